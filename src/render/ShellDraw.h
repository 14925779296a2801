// What a shell keeps for the device between frames, the process-wide drawing
// statistics, and the render-state questions every shell drawing path asks.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/Box3.h"
#include "base/Point3.h"
#include "geometry/YShell.h"
#include "geometry/YShellDrawer.h"
#include "platform/d3d/DxTypes.h"
#include "vrml/YvNodeRef.h"

class RenderState;
struct RenderBuffer;
struct RenderVertexBuffer;

// A vertex of the flexible format position | normal | diffuse | one texture
// coordinate pair (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1).
struct ShellColorVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
    float tu, tv;
};
static_assert(sizeof(ShellColorVertex) == 36);

// Kinds of the cached index list.
enum : int32_t { kIndexNone = 0, kIndexLines = 2, kIndexTriangles = 4 };

// The buffers of the direct path of a NURBS shell: one row of eye-space points,
// two rows of unit normals (this row's and the last), a look-ahead row for
// repairs, the two interleaved rows of screen vertices, their behind marks and
// the index lists.
struct NurbsRowBuffers {
    std::vector<Point3> eyePoints, eyeNormals, aheadPoints, aheadNormals;
    std::vector<D3DTLVERTEX> screenRows;
    std::vector<uint8_t> behindRows;
    std::vector<uint16_t> indicesA, indicesB, drawnIndices;
    float handedness = 1.0f;  // -1 when the model-view matrix mirrors
};

// Device geometry of one shell: its execute buffers or vertex buffer, the
// transformed-and-lit vertices of the software path and the index list drawn
// from either. Each record reference counts one. The shell owns it as its
// draw data (YShellDrawer.h).
struct ShellDeviceCache final : ShellDrawData {
    ShellDeviceCache() = default;
    ShellDeviceCache(const ShellDeviceCache&) = delete;
    ShellDeviceCache& operator=(const ShellDeviceCache&) = delete;
    ~ShellDeviceCache() override { Release(); }
    // Drops every record reference (a buffer whose count reaches 0 loses its
    // Direct3D object; the render state's sweep deletes the record).
    void Release() override;
    // Drops the execute-buffer records from index `keep` on.
    void ReleaseBuffersFrom(size_t keep);
    void ReleaseVertexBuffer();

    std::vector<RenderBuffer*> executeBuffers;
    int32_t bufferTextureSerial = 0;
    uint8_t bufferLit = 0;
    std::vector<D3DTLVERTEX> screenVertices;
    // Per screen vertex: outside the near side of the view (behind the viewer or
    // before the near plane); such primitives are clipped before they are drawn.
    std::vector<uint8_t> behind;
    std::vector<float> clip;   // x, y, z, w of every vertex after the projection
    float viewport[4] = {0, 0, 0, 0};  // centre x, centre y, half width, half height
    int nearPlane = 0;                  // the clipper's near plane: 2 where depth is reversed
    std::vector<uint16_t> indices;
    int32_t indexKind = kIndexNone;
    // The number of device vertices the index list was checked against.
    int32_t indexVertexCount = 0;
    int32_t vbTextureSerial = 0;
    uint32_t vbMaterialColor = 0;
    uint8_t vbPrelit = 0;
    // Whether the software path has filled texture coordinates and colours once.
    uint8_t screenFilled = 0;
    RenderVertexBuffer* vertexBuffer = nullptr;
    // Where the sub-shells of an indexed shell above the vertex limit start, for
    // the software path, which makes each for its draw alone; the split's limit
    // and the face-list length and vertex count it was made for.
    std::vector<SubmeshStart> submeshStarts;
    int32_t startsLimit = 0;
    int32_t startsFaceLength = -1;
    int32_t startsVertexCount = -1;
    // The rows of the NURBS direct path, made on its first draw.
    std::unique_ptr<NurbsRowBuffers> nurbsRows;
    // The outline of the shell's box drawn in its place by the bounding-box
    // draw style, and the box it was made for.
    YvRef<YShell> boxOutline;
    Box3 outlinedBox;
};

// Cuts primitives of transformed vertices at the near side of the view (clip z >= 0
// and w > 0), so that a vertex behind the viewer is never projected through the
// eye. New vertices are interpolated in clip space and appended to `vertices`,
// which starts as the shell's screen vertices.
class NearClipper {
public:
    NearClipper(const ShellDeviceCache& cache, std::vector<D3DTLVERTEX>& vertices)
        : cache_(cache), vertices_(vertices) {}
    // Appends the part of the triangle in front as triangles of `out`; false when
    // the vertices would pass 16-bit numbers.
    bool Triangle(uint16_t a, uint16_t b, uint16_t c, std::vector<uint16_t>& out);
    bool Line(uint16_t a, uint16_t b, std::vector<uint16_t>& out);
    // The clipped polygon of a triangle, 0 to 5 transformed vertices.
    int ClipTriangle(int a, int b, int c, D3DTLVERTEX* out) const;

private:
    const ShellDeviceCache& cache_;
    std::vector<D3DTLVERTEX>& vertices_;
};

// Process-wide drawing statistics, read by the statistics display.
struct ShellRenderStats {
    int32_t shells = 0;
    int32_t faces = 0;
    int32_t vertices = 0;
    int32_t triangles = 0;
    int32_t maxTriangles = -1;
    int32_t maxVertices = -1;
};
ShellRenderStats& GetShellRenderStats();
void ResetShellRenderStats();
// Adds one draw of the given size to the statistics.
void CountShellDraw(int faces, int vertices, int triangles);

// The render state seen from the shell drawing code.
namespace drawstate {
// The render state lights nothing itself: lighting is off or it draws pre-lit.
bool LightsNothing(const RenderState& rs);
// The serial of the texture matrix; 0 for the identity.
int32_t TextureSerial(const RenderState& rs);
// A texture matrix applies to what is drawn.
bool TextureMatrixApplies(const RenderState& rs);
bool GouraudWanted(const RenderState& rs);
// What a shell is drawn as (a draw kind of RenderState): the first of faces,
// edges and vertices whose draw bit is set, else bounding boxes when theirs
// is; -1 when no kind is drawn.
int ShellDrawKind(const RenderState& rs);

// While it lives, a kind drawn without its keep-colour bit is drawn unlit in
// the kind's own colour instead of the current one.
class KindColor {
public:
    KindColor(RenderState& rs, int kind);
    ~KindColor();
    KindColor(const KindColor&) = delete;
    KindColor& operator=(const KindColor&) = delete;

private:
    RenderState& rs_;
    bool active_ = false;
    uint32_t packed_ = 0;
    bool unlit_ = false;
};
// The cull mode for the render state's solid and clockwise flags.
int CullModeFor(const RenderState& rs);
// Sets the cull mode unless the cached value already is that.
void SetCullMode(RenderState& rs, int mode);
// The device cull mode for execute buffers, whose solid triangles all face one way.
int ExecuteBufferCullMode(const RenderState& rs);
// Flushes the pending state instructions when there are any.
void FlushPending(RenderState& rs);

// Appends the vertex part of an execute buffer as bytes.
template <class V>
void AppendVertices(std::vector<uint8_t>& bytes, const std::vector<V>& vertices) {
    const size_t at = bytes.size();
    bytes.resize(at + vertices.size() * sizeof(V));
    if (!vertices.empty()) std::memcpy(bytes.data() + at, vertices.data(), vertices.size() * sizeof(V));
}

// Appends the vertex part of an execute buffer: pre-lit vertices (the render
// state's material colour where a vertex has none) or device-lit ones, every
// vertex in order without `sources`, else the `count` listed ones.
void AppendListedVertices(RenderState& rs, YShell& shell, bool lit, int count, const int32_t* sources,
                          std::vector<uint8_t>& bytes);

// Creates the record's execute buffer of `size` bytes and writes the bytes (the
// first vertexBytes of them vertices) into it; 1, or 0 on failure.
int WriteExecuteBuffer(RenderState& rs, RenderBuffer* record, const std::vector<uint8_t>& bytes,
                       size_t vertexBytes, int64_t size);
}  // namespace drawstate

// Colour packing of the vertex fills: alpha 0xFF, then red, green and blue times
// 255, truncated (clamped to [0, 1] first).
uint32_t PackColorTruncated(float r, float g, float b);
// The same, rounded to the nearest integer, with the given alpha byte.
uint32_t PackColorRounded(float r, float g, float b, uint32_t alpha = 0xFF);
