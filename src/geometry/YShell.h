// YShell: the polygon mesh of the system. It holds vertex positions, normals,
// colours and texture parameters, a count-prefixed face list (see FaceList.h) and
// per-face normals and colours, with three words that drive lazy recomputation:
// `changed` says what the setters changed since the last Update, Update turns that
// into `stale` marks, and each derived datum (box, normals, face count, planes,
// edges, strips, collision model) is recomputed only when asked for and stale.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Box3.h"
#include "base/Plane3.h"
#include "base/PointArray.h"
#include "base/YArray.h"
#include "geometry/collision/Rapid/RapidModel.h"
#include "geometry/FaceList.h"
#include "geometry/YObject.h"
#include "geometry/YShellDrawer.h"

class AStream;
class CollisionVolume;
class Matrix4;
class YShell;

// One sub-shell of a shell drawn in pieces under the vertex limit. The nodes form a
// singly linked list, the last sub-shell made at its head.
struct Submesh {
    Submesh();
    ~Submesh();
    YShell* shell = nullptr;       // owned (one reference)
    IntArray vertexMap;            // parent vertex (or vertex record) of each sub-shell vertex
    std::unique_ptr<Submesh> next;
    int32_t firstFace = -1;        // parent faces held, non-hole faces counted from 0
    int32_t lastFace = -1;
};

// Where one sub-shell of a split starts: the face-list entry of the face it opens
// with and that face's number (non-hole faces counted from 0).
struct SubmeshStart {
    int32_t entry = 0;
    int32_t face = -1;
};

// The process-wide number of vertices above which a shell is drawn in sub-shells.
// It starts at 1020; a setting above 8 replaces it, clamped so that 16-bit vertex
// numbers of a device buffer never wrap.
int GetShellVertexLimit();
void SetShellVertexLimit(int setting);
// Reads Direct3D/maxverts from the application settings into the limit.
void LoadShellVertexLimit();

// The process-wide merge tolerance of shared vertices, as a squared distance:
// YShell::AddVertex with sharing reuses a vertex this close. It starts at
// 1e-6 (a distance of 0.001); the editor sets the square of its grid step.
float GetShellMergeTolerance();
void SetShellMergeTolerance(float squaredDistance);

// The attribute indices of one vertex (a plain shell answers with the vertex's own
// index for every array long enough to hold it).
struct VertexIndices {
    int32_t position, normal, color, parameter;
};

// A face's plane: its distance and the two coordinate indices kept when the face is
// projected to 2D (first in bits 0-1, second in bits 2-3).
struct FacePlane {
    float distance;
    uint32_t axes;
};

// An undirected edge, lower vertex index first.
struct EdgePair {
    int32_t a, b;
};

// What a shell's face list holds, as the drawing and picking code read it.
enum class ShellForm : uint8_t {
    kFaces,            // faces of the vertices
    kRecordFaces,      // faces of vertex records (YShellI)
    kGrid,             // the cells of a grid, stored or implicit (YMesh)
    kPolylines,        // open polylines of the vertices (YPolyline)
    kRecordPolylines,  // open polylines of vertex records (YPolylineI)
    kPoints,           // the vertices alone (YPoints)
};

class YShell : public YObject {
    RT_DECLARE_TYPE()
public:
    // props bits
    static constexpr uint32_t kConvex = 0x1;
    static constexpr uint32_t kClosed = 0x2;
    static constexpr uint32_t kFaceted = 0x4;
    static constexpr uint32_t kVertexNormalsComputed = 0x10;
    static constexpr uint32_t kFaceNormalsComputed = 0x20;
    static constexpr uint32_t kAllTriangles = 0x80;
    static constexpr uint32_t kEdgesPresent = 0x100;
    static constexpr uint32_t kBuildStrips = 0x200;
    static constexpr uint32_t kFlipNormals = 0x400;
    static constexpr uint32_t kFaceColorsComputed = 0x800;
    static constexpr uint32_t kHasHoles = 0x2000;
    static constexpr uint32_t kConvexFaces = 0x4000;
    static constexpr uint32_t kPlanar = 0x8000;

    // changed bits
    static constexpr uint32_t kChangedVertices = 0x1;
    static constexpr uint32_t kChangedFaces = 0x2;
    static constexpr uint32_t kChangedPrimitives = 0x4;
    static constexpr uint32_t kChangedVertexAttributes = 0x10;
    static constexpr uint32_t kChangedFaceAttributes = 0x20;
    static constexpr uint32_t kChangedTouched = 0x40;
    static constexpr uint32_t kChangedCreated = 0x80;
    static constexpr uint32_t kChangedVertexCount = 0x400;

    // stale bits
    static constexpr uint32_t kStaleCounts = 0x1;
    static constexpr uint32_t kStaleFaceNormals = 0x2;
    static constexpr uint32_t kStaleVertexNormals = 0x4;
    static constexpr uint32_t kStaleBox = 0x8;
    static constexpr uint32_t kStaleStrips = 0x20;
    static constexpr uint32_t kStaleDeviceRebuild = 0x200;
    static constexpr uint32_t kStaleDeviceRefill = 0x400;
    static constexpr uint32_t kStaleCollision = 0x1000;

    // Strip markers written into `primitives`.
    static constexpr int32_t kStripBegin = -12;
    static constexpr int32_t kStripEnd = -1;

    YShell();
    YShell(int n, const Point3* points, int length, const int32_t* list);
    // A grid of a x b vertices with the quad faces of b rows of a vertices.
    YShell(int a, int b, const Point3* points);
    ~YShell() override;

    // The process-wide word new shells take their props from; the view sets or
    // clears build_strips in it from the user's strip option.
    static uint32_t GetDefaultProps();
    static void SetDefaultBuildStrips(bool on);

    // Node slots. A shell is a leaf: the generic traversal slot answers done (0).
    using YNode::Do;
    int Do(YTraversal& t) override { return 0; }
    // The VRML writer's slot: the shell's geometry node in the writer's version.
    int Do(YioTraversal& t) override;
    // The render slot (Render) and the bounding-box slot: 0 without vertices, else 1.
    int Do(YglRenderTraversal& t) override { return Render(t); }
    int Do(YBBoxTraversal& t) override;
    bool getBBox(Box3& box) override;
    YvNode* convertTo(const RtType* type, int flag) override;

    // ---- Picking and collision ----
    // The ray-select slot, answered by the picker (YShellPicker.h): box, submesh
    // and face tests, or the moving volume in collision modes.
    int Do(YPathTraversal& t) override;
    // How the drawing and picking code read the face list.
    virtual ShellForm Form() const { return ShellForm::kFaces; }
    // Where the volume lies against the shell: 1 wholly inside, 2 apart, 3 when
    // it straddles a face (its index in `face`); -1 without face normals.
    virtual int ClassifyVolume(const IntArray& list, const CollisionVolume& volume, int& face);

    void Touch() override { changed |= kChangedTouched; }
    void ClearTouched() override { changed = 0; }
    bool IsTouched() const override { return changed != 0; }
    const Box3& GetBoundingBox() override;
    void InitState() override;
    virtual int UpdateAndStrip();
    // Turns `changed` into stale marks; 0 when nothing changed, else 1.
    virtual int Update();
    virtual YShell* CopyGeometry(YShell* target);
    virtual YShell* Copy(YShell* target);

    // Setters. Each copies (growing exactly) unless it borrows the caller's buffer.
    virtual void SetVertices(int n, const Point3* points);
    void SetVertices(const PointArray& points) { SetVertices(points.count, points.data); }
    // The rvalue setters take the caller's array over instead of copying it; the
    // shell changes as with the copying setters.
    void SetVertices(PointArray&& points);
    void SetVertexNormals(PointArray&& normals);  // not normalised
    void SetVertexColors(PointArray&& colors);
    void SetVertexParameters(PointArray&& parameters);
    void SetFaceList(IntArray&& list);
    virtual void SetVerticesNoCopy(int n, Point3* points);
    virtual void SetVertexNormals(int n, const Point3* normals, bool normalise);
    void SetVertexNormals(const PointArray& normals, bool normalise) {
        SetVertexNormals(normals.count, normals.data, normalise);
    }
    // Copies and normalises when `copy`, else borrows the caller's buffer as it is.
    virtual void SetVertexNormalsCopy(int n, Point3* normals, bool copy);
    virtual void SetVertexColors(int n, const Point3* colors);
    void SetVertexColors(const PointArray& colors) { SetVertexColors(colors.count, colors.data); }
    void SetVertexColorsNoCopy(int n, Point3* colors);
    virtual void SetVertexParameters(int n, const Point3* parameters);
    void SetVertexParameters(const PointArray& p) { SetVertexParameters(p.count, p.data); }
    void SetVertexParametersNoCopy(int n, Point3* parameters);
    virtual void SetFaceNormals(int n, const Point3* normals, bool normalise);
    void SetFaceNormals(const PointArray& normals, bool normalise) {
        SetFaceNormals(normals.count, normals.data, normalise);
    }
    virtual void SetFaceColors(int n, const Point3* colors);
    void SetFaceColors(const PointArray& colors) { SetFaceColors(colors.count, colors.data); }
    // Face i takes colors[indices[i]], white for an index outside the table; without
    // faces, indices or colours the face colours are removed.
    virtual void SetFaceColorsIndexed(int faceCount, const int32_t* indices, int colorCount,
                                      const Point3* colors);
    void SetFaceColorIndices(int n, const int32_t* indices);
    void SetFaceColorIndices(const IntArray& indices) { SetFaceColorIndices(indices.count, indices.data); }
    // The face list is taken as given: readers check lists from files with
    // ValidateFaces (or ValidateFaceList) first, and every walk below stays inside
    // the list and the vertex arrays whatever it holds.
    void SetFaceList(int n, const int32_t* list);
    // Checks the face list against the vertices; reports a fault naming source and
    // returns -1, or returns 0 for a sound list.
    virtual int ValidateFaces(const char* source) const {
        return ValidateFaceList(faces, GetVertexCount(), source);
    }
    void SetFaceList(const IntArray& list) { SetFaceList(list.count, list.data); }
    void SetGeometry(int n, const Point3* points, int length, const int32_t* list);
    void SetPrimitives(int n, const int32_t* list);
    void SetPrimitives(const IntArray& list) { SetPrimitives(list.count, list.data); }
    void SetEdges(int n, const EdgePair* pairs);
    void SetEdgesNoCopy(std::vector<EdgePair>&& pairs);

    // Getters; the lazy ones compute first when empty or stale.
    virtual PointArray& GetVertices() { return vertices; }
    virtual PointArray& GetVertexNormals();
    virtual PointArray& GetVertexParameters() { return vertexParameters; }
    virtual PointArray& GetVertexColors() { return vertexColors; }
    virtual PointArray& GetFaceNormals();
    virtual PointArray& GetFaceColors() { return faceColors; }
    // Index of the vertex nearest to point and its squared distance; -1 when empty.
    virtual int FindVertex(const Point3& point, float& squaredDistance) const;
    virtual int GetVertexCount() const { return vertices.count; }

    // Growing the shell.
    virtual int AddVertices(const PointArray& points, bool share, IntArray* indexMap, const Matrix4* matrix);
    virtual int AddVertexRecord(const VertexInfo& record);
    // Appends the point, or with `share` returns a vertex within the merge
    // tolerance of it.
    virtual int AddVertex(const Point3& point, bool share);
    virtual int AddShell(YShell& other, bool share, const Matrix4* matrix);
    int AppendFaces(int m, const int32_t* list);
    int AppendFaces(const IntArray& list) { return AppendFaces(list.count, list.data); }
    int AddLine(const Point3& p0, const Point3& p1, bool share);
    int AddTriangle(const Point3& p0, const Point3& p1, const Point3& p2, bool share);
    int AddPolygon(const PointArray& points, bool share);
    void RemoveVertices(int first, int count);
    void RemoveFaceEntries(int first, int count);
    void FreeFacePlanes() { facePlanes.clear(); }

    // Derived data. Results: 1 done, 0 empty face list, -1 missing input.
    virtual void ComputeBoundingBox(Box3& box) const;
    virtual void ComputeCenter(Point3& point) const;
    // 0 without a plane; 1 for a planar shell, else the face count.
    virtual int GetPlane(Plane3& plane);
    virtual bool IsConvex() const { return (props & kConvex) != 0; }
    virtual int IsOutsideBBox(const Point3& point);
    virtual int CopyVertices(int n, Point3* out) const;
    // 0; an indexed shell answers -1 for a vertex record out of range.
    virtual int GetVertexInfo(int i, VertexInfo& record) const;
    virtual void SetVertexInfo(int i, const VertexInfo& record);
    virtual int GetVertexIndices(int i, VertexIndices& record) const;
    virtual int GetAttributeCounts(int32_t counts[4]) const;
    virtual const int32_t* GetAttributeCountsCached();
    virtual int CountFaces() const;
    virtual int GetFaceCount();
    virtual int GetFaceList(IntArray& list) const;
    virtual int ComputeFaceNormals(bool withPlanes);
    virtual int ComputeVertexNormals();
    virtual int FlipNormals();
    virtual int ComputeVertexColors();
    virtual int ComputeFaceColors();
    virtual int ComputeEdges();
    virtual int ComputeTriangleStrips(int flags);
    virtual void BuildCollisionModel();
    // The position a face-list entry stands for, or null when the index is out
    // of range. Indexed shells map their entries through vertex records.
    virtual const Point3* FaceCornerPosition(int32_t index) const;

    // Triangles of the face list as [3, a, b, c] entries with the face of each in
    // faceMap; 0 for an all-triangle shell (a copy of its list), else the count.
    virtual int Triangulate(IntArray& triangles, IntArray& faceMap, bool force);
    // Replaces the face list by its triangulation, keeping smooth normals and
    // remapping face attributes; 0.
    int TriangulateFaces();

    // Sub-shells under `limit` vertices: 1, 0 without a face list, -1 without faces.
    virtual int CreateSubmeshes(int limit);
    // Copies the current attributes into the existing sub-shells.
    virtual void UpdateSubmeshes();
    // Where the sub-shells of the split under `limit` start, first to last, with
    // CreateSubmeshes' results; with MakeSubmesh a drawer can make one sub-shell
    // at a time instead of keeping them all. This is the split of a shell above
    // the limit: a shell within it is taken whole, its vertices in the order
    // they are first named.
    int SubmeshStarts(int limit, std::vector<SubmeshStart>& starts);
    // Makes into `node` (empty) the sub-shell of the split under `limit` that
    // starts at `start`, holding the current attributes as UpdateSubmeshes
    // leaves them.
    void MakeSubmesh(int limit, const SubmeshStart& start, Submesh& node);
    void DeleteSubmeshes() {
        submeshes.reset();
        soleSubmesh = {};
    }
    // Rebuilds the sub-shells (at the vertex limit) or refreshes their
    // attributes, as the stale marks ask; nothing without sub-shells.
    void RefreshSubmeshes();

    // ---- Drawing ----
    // The render slot: the drawer (YShellDrawer.h) updates and draws the shell,
    // or its sub-shells; the result of the last draw, 0 without a drawer.
    virtual int Render(YglRenderTraversal& t);
    // Drops the device geometry (buffers, screen vertices, index lists).
    void ReleaseDeviceData() {
        if (drawData) drawData->Release();
    }

    // Object-file block: the stream's last result, or 0 when the current token is
    // not this shell's keyword.
    virtual int IO(AStream& stream);
    virtual const char* ObjectKeyword() const;
    // Whether the block read by IO may start with `token` (lower case).
    virtual bool ReadsKeyword(const char* token) const;
    // The items of the block; 0.
    virtual int WriteBody(AStream& stream);
    // The block's keyword and opening character: 1 to go on with the block, 0 when
    // a reader stands at another keyword, -1 on failure.
    int IoBlockOpening(AStream& stream);
    // The shell as one VRML geometry node (an IndexedFaceSet or IndexedLineSet, or
    // a VRML 1.0 Separator holding the nodes of its data); version 0 writes VRML
    // 1.0, any other VRML 2.0. The stream's last result.
    virtual int WriteVrml(AStream& stream, int version);
    // 1 when the current token was an item keyword, else 0.
    virtual int ReadItem(AStream& stream);
    // The collision model, built first when there is none or it is stale. Its
    // triangles point into `vertices`.
    RapidModel& GetCollisionModel() {
        if (!collisionModel || (stale & kStaleCollision)) BuildCollisionModel();
        return *collisionModel;
    }

    PointArray vertices;
    PointArray vertexNormals;
    PointArray vertexColors;
    PointArray vertexParameters;
    int32_t attributeCounts[4] = {0, 0, 0, 0};
    IntArray faces;
    int32_t faceCount = 0;
    IntArray primitives;
    PointArray faceNormals;
    PointArray faceColors;
    IntArray faceColorIndices;
    std::vector<FacePlane> facePlanes;
    std::vector<EdgePair> edges;
    uint32_t props = 0;
    uint32_t changed = kChangedCreated;
    uint32_t stale = 0;
    uint32_t present = 0;
    std::unique_ptr<RapidModel> collisionModel;
    std::unique_ptr<Submesh> submeshes;
    // The list node and shell of a sole submesh, as CreateSubmeshes left them:
    // drawing reaches the shell without reading the node, which lies elsewhere
    // in memory. It holds only while `submeshes` is still that node.
    struct SoleSubmesh {
        const Submesh* node = nullptr;
        YShell* shell = nullptr;
    } soleSubmesh;
    // What the drawer keeps for the shell; made by the drawer on the first draw.
    std::unique_ptr<ShellDrawData> drawData;

protected:
    // Copies the vertex and face normals, colours and parameters this shell has
    // into target (another shell), as they are.
    void CopyAttributesTo(YShell& target) const;

private:
    void MarkFacesChanged();
    // The length of the face list that faceCount and the kinds in props were
    // counted over, when its last entry ends at the end (else -1): faces
    // appended to such a list are counted on their own.
    int32_t countedLength_ = -1;
};

// Fills the shell (or a new one, reference count 0) with the built-in model offered
// under the type name "tilbo": a closed body of 623 vertices and 691 faces (551
// quadrilaterals, 140 triangles). With compute, face and vertex normals follow.
YShell* BuildBuiltinModelShell(YShell* shell, bool compute);
