// YShellI: a shell whose four vertex attributes are indexed separately, as in an
// IndexedFaceSet with its own normal, colour and texture-coordinate indices. The
// positions, normals, colours and parameters stay in the YShell arrays; vertex
// records tie them together and the face list holds record indices. An indexed shell
// also carries material face groups (a name and an optional colour per group, and
// the group of each face).
#pragma once

#include "geometry/YShell.h"

// One vertex of an indexed shell: an index into each attribute array.
struct VertexRecord {
    int32_t position = 0, normal = 0, color = 0, parameter = 0;
    bool operator==(const VertexRecord&) const = default;
};

struct FaceGroup {
    static constexpr int kNameSize = 60;  // 59 characters and the terminator
    int32_t flags = 0;                    // bit 0: the group has a colour
    float color[3] = {-1, 0, 0};          // r < 0 when none
    char name[kNameSize] = {};

    void SetName(const char* text);
    bool HasColor() const { return (flags & 1) && color[0] >= 0; }
};

class YShellI : public YShell {
    RT_DECLARE_TYPE()
public:
    static constexpr uint32_t kChangedRecords = 0x200;

    YShellI();
    // With perCorner every face-list entry gets a record of its own (normal index =
    // its face's number); else record i = {i, i, i, i} for each point.
    YShellI(int n, const Point3* points, int length, const int32_t* list, bool perCorner);
    // The same, taking the caller's arrays over instead of copying them.
    YShellI(PointArray&& points, IntArray&& list, bool perCorner);
    // A grid of a x b points with its quad faces, records as above.
    YShellI(int a, int b, const Point3* points, bool perCorner);
    ~YShellI() override;

    YvNode* convertTo(const RtType* type, int flag) override;
    int UpdateAndStrip() override;
    // The positions and faces with the vertex records and face groups, into
    // target when it is an indexed shell, else into a new one (null when target
    // is another kind of shell).
    YShell* CopyGeometry(YShell* target) override;
    int GetVertexCount() const override { return vertexRecords.count; }
    int ValidateFaces(const char* source) const override;

    void SetVertexRecords(int n, const VertexRecord* records);
    void SetVertexRecords(const YArray<VertexRecord>& records) { SetVertexRecords(records.count, records.data); }
    // Takes the records over without copying them.
    void SetVertexRecords(YArray<VertexRecord>&& records);
    // With share, the first record with the same position and normal; else appends.
    int AddVert(const VertexRecord& record, bool share);
    void PositionIndicesOf(int n, const int32_t* recordIndices, int32_t* out) const;
    int AddVertexRecord(const VertexInfo& info) override;
    int AddVertex(const Point3& point, bool share) override;
    // Replaces record i; -1 when out of range, else 0.
    virtual int SetVertexIndices(int i, const VertexRecord& record);

    int Triangulate(IntArray& triangles, IntArray& faceMap, bool force) override;
    int GetVertexInfo(int i, VertexInfo& record) const override;
    int GetVertexIndices(int i, VertexIndices& record) const override;
    int GetAttributeCounts(int32_t counts[4]) const override;
    int ComputeFaceNormals(bool withPlanes) override;
    int ComputeVertexNormals() override;
    int ComputeVertexColors() override;
    int ComputeFaceColors() override;
    int ComputeEdges() override;
    const Point3* FaceCornerPosition(int32_t index) const override;
    // Faces of vertex records: drawn one device vertex per record, picked with
    // the facing rule of indexed shells.
    ShellForm Form() const override { return ShellForm::kRecordFaces; }

    int IO(AStream& stream) override;
    const char* ObjectKeyword() const override;
    // As YShell::WriteVrml, the attribute indices taken from the vertex records.
    int WriteVrml(AStream& stream, int version) override;

    // Colours the faces by their group; 1 when any face took a group colour, else
    // the face colours are removed and 0 returned.
    int ApplyFaceGroupColours();

    // Expands into a plain shell (one vertex per record) or copies into an indexed
    // target; a new target (reference count 0) when none is given.
    YShell* ConvertToShell(YShell* target, bool withAttributes);
    // Rebuilds `source` into `target` (new when null) keeping only what its faces use.
    static YShellI* Compact(YShellI& source, YShellI* target, bool withFaceAttributes, bool mergePositions);

    YArray<VertexRecord> vertexRecords;
    IntArray faceToGroup;
    YArray<FaceGroup> faceGroups;
};

// Chains of the records of each position index, for builders that add many records.
class VertRecordTable {
public:
    void Init(YArray<VertexRecord>* records, int bucketCount);
    // Room for n records in all, so that adding them does not reallocate.
    void Reserve(int n);
    // Index of a record equal in all four indices; appended when none and `add`, else -1.
    int FindOrAdd(const VertexRecord& record, bool add);
    void Clear();

private:
    YArray<VertexRecord>* records_ = nullptr;
    std::vector<int32_t> heads_;  // first record of each bucket, -1 for none
    std::vector<int32_t> next_;   // the next record of the same bucket
};

// A colour by name (the colour-name table, for a text starting with a letter or
// digit) or by three numbers; 0, or -1 when not found or not three numbers.
int ParseColor(const char* text, float color[3]);

// Reads a Wavefront OBJ file into `shell` (a new YShellI when null). The status of
// the stream at its end, or -1 when the file cannot be opened.
int ReadWavefront(const char* path, YShellI*& shell);
