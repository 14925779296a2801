// ShellRenderer: the drawing of shells through the render state. It implements
// the geometry kernel's YShellDrawer and registers itself at static
// initialisation, so that every shell reached by a render traversal is drawn
// here. What it keeps for a shell between frames is the shell's
// ShellDeviceCache (ShellDraw.h), made on the first draw.
//
// A shell's form (YShell::Form) chooses the builders and fills: faces of
// vertices or of vertex records, grids, open polylines and point sets. The
// paths are execute buffers (ShellDraw.cpp; grids in YMeshDraw.cpp, lines and
// points in YPolyDraw.cpp), vertex buffers and the software transform-and-light
// path (ShellSoftware.cpp); NURBS shells also draw rows straight to the screen
// (YNurbsDirect.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/YShell.h"
#include "geometry/YShellDrawer.h"
#include "platform/d3d/DxTypes.h"
#include "render/ShellDraw.h"

class Matrix4;
class PointArray;
class RenderState;
class YMesh;
class YNurbsShell;
class YShellI;
class YglRenderTraversal;
struct RenderBuffer;
struct SoftwareLighting;

class ShellRenderer final : public YShellDrawer {
public:
    int DrawShell(YShell& shell, YglRenderTraversal& t) override;
    int DrawNurbs(YNurbsShell& shell, YglRenderTraversal& t) override;

    // The device data kept for the shell, made when it has none.
    static ShellDeviceCache& Cache(YShell& shell) {
        if (!shell.drawData) shell.drawData = std::make_unique<ShellDeviceCache>();
        return static_cast<ShellDeviceCache&>(*shell.drawData);
    }

    // Draws through the render state's mode: software transform, vertex buffer or
    // execute buffers. 1 drawn, 0 failed, or a builder's negative result.
    static int D3dRender(YShell& shell, YglRenderTraversal& t, uint32_t flags);
    // The bounding-box draw style: the outline of the shell's box.
    static int DrawBoundingBox(YShell& shell, YglRenderTraversal& t, uint32_t flags);
    static void SpreadFaceColors(YShell& shell, const RenderState& rs);
    // The whole shell in one execute buffer: 1, 0 on failure or nothing to draw.
    // A grid goes as its rows of cells without a face list.
    static int BuildExecuteBuffer(YShell& shell, RenderState& rs, RenderBuffer*& record);
    // One or more execute buffers (runs under the vertex limit, a two-sided pass;
    // bands of rows of a grid; line segments; points).
    static int BuildExecuteBuffers(YShell& shell, RenderState& rs, std::vector<RenderBuffer*>& list);
    // The software transform-and-light path: 0 drawn, -1 nothing drawn. Indexed
    // shells draw their submeshes, plain shells of the records, under the
    // process-wide vertex limit; a grid stores its quad list first when its
    // cells are implicit.
    static int D3dRenderTL(YShell& shell, YglRenderTraversal& t);
    static int D3dRenderVB(YShell& shell, YglRenderTraversal& t);
    // Rewrites only the vertices of a single execute buffer.
    static int RefillExecuteBuffer(YShell& shell, RenderState& rs, RenderBuffer* record, bool lit);
    // Vertex fills, one output vertex per vertex (per record of an indexed
    // shell); each returns the number of vertices written. The mapped forms
    // write vertex i at map[i] and skip it when map[i] is negative.
    static int FillLitVerticesMapped(YShell& shell, RenderState& rs, uint32_t diffuse, uint32_t specular,
                                     D3DLVERTEX* out, const int32_t* map);
    static int FillVerticesMapped(YShell& shell, RenderState& rs, bool negate, D3DVERTEX* out, const int32_t* map);
    // The listed forms write vertex sources[j] at j for j below count and visit
    // no other vertex: a part of a large shell costs only its own vertices.
    static int FillLitVerticesListed(YShell& shell, RenderState& rs, uint32_t diffuse, uint32_t specular,
                                     D3DLVERTEX* out, const int32_t* sources, int count);
    static int FillVerticesListed(YShell& shell, RenderState& rs, bool negate, D3DVERTEX* out, const int32_t* sources,
                                  int count);
    static int FillLitVertices(YShell& shell, RenderState& rs, uint32_t diffuse, uint32_t specular, D3DLVERTEX* out);
    // Position, normal with D3DFVF_NORMAL, diffuse with D3DFVF_DIFFUSE, tu and tv with
    // D3DFVF_TEX1, packed by the format's vertex size. An indexed shell brings
    // stale normals up to date even for a format without them.
    static int FillFlexibleVertices(YShell& shell, RenderState& rs, bool negate, uint32_t format, uint32_t diffuse,
                                    uint8_t* out);
    // Position, normal, diffuse (the render state's material colour for a shell
    // without vertex colours) and tu, tv.
    static int FillVerticesWithColor(YShell& shell, RenderState& rs, bool negate, ShellColorVertex* out);
    static int FillVertices(YShell& shell, RenderState& rs, bool negate, D3DVERTEX* out);
    // One transformed-and-lit vertex per shell vertex into out (resized).
    static void TransformAndLight(YShell& shell, YglRenderTraversal& t, std::vector<D3DTLVERTEX>& out);

    // ---- NURBS direct path (YNurbsDirect.cpp) ----
    // Evaluates rows in eye space, lights them in software and draws each pair
    // of rows as transformed, lit vertices; 0.
    static int RenderDirect(YNurbsShell& shell, YglRenderTraversal& t);
    // The direct path can draw the surface under the model-view matrix M: solid
    // fill, positive weights, and the control box wholly in front of the near plane.
    static bool DirectPathFits(YNurbsShell& shell, const RenderState& rs, const Matrix4& M);

private:
    // The texture coordinates of vertex i, through the render state's texture
    // matrix unless that is the identity.
    static void TexCoord(const YShell& shell, const RenderState& rs, int i, float& tu, float& tv);
    // Texture coordinates of a record's parameter (YShellIDraw.cpp).
    static void RecordTexCoord(const YShellI& shell, const RenderState& rs, int32_t parameter, float& tu, float& tv);
    // Vertex i in the device's vertex formats: position, normal times `sign` (from
    // `normals`, zero where it has none) and texture coordinates; or position,
    // its colour (`diffuse` where it has none), `specular` and texture coordinates.
    static void SetVertex(const YShell& shell, const RenderState& rs, int i, const PointArray& normals, float sign,
                          D3DVERTEX& v);
    static void SetLitVertex(const YShell& shell, const RenderState& rs, int i, uint32_t diffuse, uint32_t specular,
                             D3DLVERTEX& v);
    // The index list of the face list over vertexCount device vertices (positions,
    // or the vertex records of an indexed shell): triangles (kind 4) or closed
    // lines (kind 2), cached by kind and count. False when it is empty.
    static bool CachedIndices(YShell& shell, int32_t kind, int vertexCount);
    // The vertex step of the software path: every vertex (every vertex record of
    // an indexed shell of faces) to the screen, with its
    // colour (lit, or pre-lit with the render state's alpha on the shell path and
    // the material's on the others) and texture coordinates. With `attributes`
    // false on the shell path, pre-lit colours and texture coordinates already in
    // `out` are kept. Vertices at or behind the viewer's plane are marked in
    // the cache's behind marks; true when there is one. With `bothSides`, the
    // lit vertices are followed by as many copies lit from their back (the
    // normal reversed), with the same clip coordinates and behind marks, for
    // the faces seen from behind.
    static bool TransformVertices(YShell& shell, YglRenderTraversal& t, std::vector<D3DTLVERTEX>& out, bool shellPath,
                                  bool attributes, bool bothSides = false);
    // Draws the transformed vertices in front of the viewer as points: 0, or -1
    // when none is.
    static int DrawPointsInFront(YShell& shell, RenderState& rs, const std::vector<D3DTLVERTEX>& screen, bool anyBehind,
                                 uint32_t flags);
    // Draws the line list in the cache's indices over the transformed vertices,
    // the segments reaching behind the viewer cut at the near side: 0, or -1
    // when no segment is left.
    static int DrawLinesInFront(YShell& shell, RenderState& rs, const std::vector<D3DTLVERTEX>& screen, bool anyBehind,
                                uint32_t flags);
    // Draws transformed vertices on the level-6 or level-5 device; the device's result.
    static int32_t DrawTransformed(RenderState& rs, D3DPRIMITIVETYPE type, const D3DTLVERTEX* vertices, int count,
                                   const uint16_t* indices, int indexCount, uint32_t flags);

    // The paths of shells whose faces are faces of their vertices (ShellDraw.cpp,
    // ShellSoftware.cpp). The software path also takes an indexed shell of faces,
    // whose faces name its vertex records.
    static int BuildShellBuffer(YShell& shell, RenderState& rs, RenderBuffer*& record);
    static int BuildShellBuffers(YShell& shell, RenderState& rs, std::vector<RenderBuffer*>& list);
    static int ShellRenderTL(YShell& shell, YglRenderTraversal& t);
    static int ShellRenderVB(YShell& shell, YglRenderTraversal& t);
    static int PlainFillVerticesMapped(YShell& shell, RenderState& rs, bool negate, D3DVERTEX* out, const int32_t* map);
    static int PlainFillLitVerticesMapped(YShell& shell, RenderState& rs, uint32_t diffuse, uint32_t specular,
                                          D3DLVERTEX* out, const int32_t* map);
    static int PlainFillFlexibleVertices(YShell& shell, RenderState& rs, bool negate, uint32_t format, uint32_t diffuse,
                                         uint8_t* out);
    static int PlainFillVerticesWithColor(YShell& shell, RenderState& rs, bool negate, ShellColorVertex* out);

    // Indexed shells: one device vertex per record (YShellIDraw.cpp).
    static int RecordFillVerticesMapped(YShellI& shell, RenderState& rs, bool negate, D3DVERTEX* out,
                                        const int32_t* map);
    static int RecordFillLitVerticesMapped(YShellI& shell, RenderState& rs, uint32_t diffuse, uint32_t specular,
                                           D3DLVERTEX* out, const int32_t* map);
    // Record i in the device's vertex formats, as SetVertex and SetLitVertex.
    static void SetRecordVertex(const YShellI& shell, const RenderState& rs, int i, const PointArray& normals,
                                float sign, D3DVERTEX& v);
    static void SetRecordLitVertex(const YShellI& shell, const RenderState& rs, int i, uint32_t diffuse,
                                   uint32_t specular, D3DLVERTEX& v);
    static int RecordFillFlexibleVertices(YShellI& shell, RenderState& rs, bool negate, uint32_t format,
                                          uint32_t diffuse, uint8_t* out);
    static int RecordFillVerticesWithColor(YShellI& shell, RenderState& rs, bool negate, ShellColorVertex* out);
    // Indexed polylines on the software path: drawn as their sub-shells.
    static int SubmeshRenderTL(YShell& shell, YglRenderTraversal& t);
    // Indexed shells of faces above the vertex limit on the software path: each
    // sub-shell of the split is made from the shell's records when it is drawn
    // and dropped after, last first as the split's list runs, so that drawing
    // keeps no copy of the shell.
    static int SliceRenderTL(YShell& shell, YglRenderTraversal& t);

    // Grids (YMeshDraw.cpp): the whole grid in one execute buffer, or bands of
    // rows under the render state's vertex limit and for the two-sided pass;
    // pre-lit and device-lit vertices of the sub-grid rows r0..r1, columns c0..c1.
    static int BuildGridBuffer(YMesh& mesh, RenderState& rs, RenderBuffer*& record);
    static int BuildGridBuffers(YMesh& mesh, RenderState& rs, std::vector<RenderBuffer*>& list);
    static int FillLitVerticesRect(YMesh& mesh, RenderState& rs, uint32_t diffuse, uint32_t specular, D3DLVERTEX* out,
                                   int r0, int r1, int c0, int c1);
    static int FillVerticesRect(YMesh& mesh, RenderState& rs, bool negate, D3DVERTEX* out, int r0, int r1, int c0,
                                int c1);

    // Polylines and point sets (YPolyDraw.cpp): execute buffers of line segments
    // over V device vertices, and of points; their software forms.
    static int BuildLineBuffers(YShell& shell, int V, RenderState& rs, std::vector<RenderBuffer*>& list);
    static int BuildPointBuffers(YShell& shell, RenderState& rs, std::vector<RenderBuffer*>& list);
    static int PolylineRenderTL(YShell& shell, YglRenderTraversal& t);
    static int PointsRenderTL(YShell& shell, YglRenderTraversal& t);

    // NURBS direct path (YNurbsDirect.cpp).
    // Evaluates and draws every row with the projection and viewport given; 0.
    static int EmitRows(YNurbsShell& shell, NurbsRowBuffers& rows, RenderState& rs, const Matrix4& projection,
                        float halfWidth, float centreX, float halfHeight, float centreY, uint32_t flags);
    // Fills the colours of count vertices from first on, stride apart, from the
    // eye-space points and unit normals: 1 when lit, 0 when the unlit colour was used.
    static int LightVertices(YNurbsShell& shell, RenderState& rs, const SoftwareLighting* lighting, int count,
                             const Point3* points, const Point3* normals, D3DTLVERTEX* first, int stride);
    // Evaluates row i of the direct path into the eye-space points and the
    // normal row `slot`, zero normals replaced by a neighbour's.
    static void EvaluateEyeRow(YNurbsShell& shell, NurbsRowBuffers& rows, int i, int slot, float sign);
};
