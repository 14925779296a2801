// Drawing of shells through the render state: the render slot, the choice
// between execute buffers, vertex buffers and the software path, the
// execute-buffer and vertex-buffer builders, the vertex fills and the statistics.
#include "render/ShellDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/ShellDeviceData.h"
#include "geometry/VertexSlots.h"
#include "geometry/YMesh.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShell.h"
#include "geometry/YShellI.h"
#include "render/RenderRecords.h"
#include "render/RenderState.h"
#include "render/ShellRenderer.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YTraversal.h"

namespace {

// File-wide counters. DrawShell and CountShellDraw add to them, and ResetShellRenderStats restores
// their defaults.
ShellRenderStats theStats;

// Opaque black, used as the specular colour of every pre-lit vertex.
constexpr uint32_t kOpaqueBlack = 0xFF000000;

float Clamp01(float c) { return c < 0 ? 0 : c > 1 ? 1 : c; }

// Truncation and rounding differ by one step: 0.5 gives 127 truncated and 128 rounded. Each fill
// uses one of the two consistently.
uint32_t Truncated(float c) { return uint32_t(Clamp01(c) * 255.0f); }
uint32_t Rounded(float c) { return uint32_t(std::lround(Clamp01(c) * 255.0f)); }

// Sets the execute data of a buffer whose first vertexBytes are vertices.
bool SetExecuteData(RenderState& rs, RenderBuffer* record, size_t vertexBytes, size_t totalBytes) {
    D3DEXECUTEDATA exec;
    exec.dwSize = sizeof exec;
    // Vertices come first and instructions follow them. For example, 3200 vertex bytes of 32-byte
    // D3DVERTEX records give 100 vertices, and the instructions start at offset 3200.
    exec.dwVertexCount = DWORD(vertexBytes / sizeof(D3DVERTEX));
    exec.dwInstructionOffset = DWORD(vertexBytes);
    exec.dwInstructionLength = DWORD(totalBytes - vertexBytes);
    return !DxFailed(rs.lastResult = record->buffer->SetExecuteData(&exec));
}

// Locks the record's buffer and copies `bytes` to its start; false when the lock
// fails or the buffer is too small.
bool CopyIntoBuffer(RenderState& rs, RenderBuffer* record, const uint8_t* bytes, size_t length) {
    D3DEXECUTEBUFFERDESC desc;
    desc.dwSize = sizeof desc;
    void* data = nullptr;
    if (DxFailed(rs.lastResult = record->buffer->Lock(&desc, &data)) || !data) return false;
    // A buffer smaller than the data is unlocked untouched, and the call fails without copying
    // anything.
    if (desc.dwBufferSize < length) {
        record->buffer->Unlock();
        return false;
    }
    record->start = static_cast<uint8_t*>(data);
    std::memcpy(record->start, bytes, length);
    record->position = record->start + length;
    record->buffer->Unlock();
    // After the copy, start and position are cleared, because the memory behind them is no longer
    // locked.
    record->start = record->position = nullptr;  // the memory is the device's again
    return true;
}

}  // namespace

// ---- Device cache, statistics, render-state questions ----

void ShellDeviceCache::ReleaseBuffersFrom(size_t keep) {
    // Drops one reference on each buffer from index keep onward and releases its device buffer
    // when the count reaches 0. For example, keep 2 of 5 drops three references and leaves two
    // entries in the list.
    for (size_t i = keep; i < executeBuffers.size(); ++i) {
        RenderBuffer* b = executeBuffers[i];
        if (b && --b->refCount <= 0) b->ReleaseBuffer();
    }
    if (executeBuffers.size() > keep) executeBuffers.resize(keep);
}

void ShellDeviceCache::ReleaseVertexBuffer() {
    // The cache forgets the pointer even when other holders keep the buffer alive.
    if (vertexBuffer && --vertexBuffer->refCount <= 0) vertexBuffer->ReleaseBuffer();
    vertexBuffer = nullptr;
}

void ShellDeviceCache::Release() {
    ReleaseBuffersFrom(0);
    ReleaseVertexBuffer();
    screenVertices.clear();
    indices.clear();
    // Resetting the index kind makes the next CachedIndices rebuild its list.
    indexKind = kIndexNone;
    indexVertexCount = 0;
    screenFilled = 0;
    if (boxOutline) boxOutline->ReleaseDeviceData();
}

ShellRenderStats& GetShellRenderStats() { return theStats; }

void ResetShellRenderStats() { theStats = ShellRenderStats(); }

// Totals grow with every draw, while the maxima keep the largest single draw seen.
void CountShellDraw(int faces, int vertices, int triangles) {
    theStats.faces += faces;
    theStats.vertices += vertices;
    theStats.triangles += triangles;
    theStats.maxTriangles = std::max(theStats.maxTriangles, triangles);
    theStats.maxVertices = std::max(theStats.maxVertices, vertices);
}

uint32_t PackColorTruncated(float r, float g, float b) {
    return 0xFF000000u | Truncated(r) << 16 | Truncated(g) << 8 | Truncated(b);
}

// Only the low 8 bits of alpha are used, so 0x1FF gives an alpha of 0xFF.
uint32_t PackColorRounded(float r, float g, float b, uint32_t alpha) {
    return (alpha & 0xFF) << 24 | Rounded(r) << 16 | Rounded(g) << 8 | Rounded(b);
}

namespace drawstate {

// True when the device will not light the shell: lighting is off, nothing is lit, or the style is
// unlit. Callers then send pre-coloured vertices.
bool LightsNothing(const RenderState& rs) { return !rs.lighting || !rs.lit || rs.unlit; }

// The identity matrix is serial 0. Buffers record the serial they were filled under, and a
// differing serial forces a refill of their texture coordinates.
int32_t TextureSerial(const RenderState& rs) { return rs.textureMatrixIdentity ? 0 : rs.textureMatrixId; }

bool TextureMatrixApplies(const RenderState& rs) { return rs.texturingOn; }

bool GouraudWanted(const RenderState& rs) { return (rs.drawKinds[RenderState::kFaces] & RenderState::kSmooth) != 0; }

// Kinds are tried in the order faces, edges, vertices, boxes. So the Solid style, which draws
// faces and edges, is drawn as faces, and the result is -1 when no kind draws.
int ShellDrawKind(const RenderState& rs) {
    for (int kind : {RenderState::kFaces, RenderState::kEdges, RenderState::kVertices, RenderState::kBoxes})
        if (rs.drawKinds[size_t(kind)] & RenderState::kDraw) return kind;
    return -1;
}

KindColor::KindColor(RenderState& rs, int kind) : rs_(rs) {
    // A kind that keeps its colour, or no kind at all, leaves the colour and lighting untouched,
    // and the destructor then does nothing.
    if (kind < 0 || (rs.drawKinds[size_t(kind)] & RenderState::kKeepColor)) return;
    active_ = true;
    packed_ = rs.currentColorPacked;
    unlit_ = rs.unlit;
    const auto& c = rs.drawKindColors[size_t(kind)];
    // The kind's colour replaces the current colour, and its alpha is clamped and rounded: an
    // alpha of 0.5 becomes 128. Forcing unlit makes the shell draw flat in that colour.
    rs.currentColorPacked = PackColorRounded(c[0], c[1], c[2], uint32_t(std::lround(std::clamp(c[3], 0.0f, 1.0f) * 255)));
    rs.unlit = true;
}

KindColor::~KindColor() {
    if (!active_) return;
    rs_.currentColorPacked = packed_;
    rs_.unlit = unlit_;
}

// With clockwise fronts the counter-clockwise triangles are the back faces, so those are culled.
int CullModeFor(const RenderState& rs) {
    if (!rs.cullWanted) return D3DCULL_NONE;
    return rs.clockwiseFront ? D3DCULL_CCW : D3DCULL_CW;
}

void SetCullMode(RenderState& rs, int mode) {
    // The mode is sent only when it differs from the one last sent.
    if (rs.cullModeSent != mode) rs.SetCullMode(mode);
}

// The execute-buffer builders turn the triangles of counter-clockwise shapes
// round, so that every solid shape's buffer shows its front with the same
// winding: one cull mode serves them all. Buffers that keep the model's
// winding are culled as the shape says, as vertex buffers are.
int ExecuteBufferCullMode(const RenderState& rs) {
    if (rs.keepWinding) return CullModeFor(rs);
    return rs.cullWanted ? D3DCULL_CCW : D3DCULL_NONE;
}

void FlushPending(RenderState& rs) {
    // Primitives already queued are executed first, so they keep their place in the drawing order
    // ahead of this shell.
    if (rs.PendingBytes() > 0) rs.FlushExecuteBuffer();
}

void AppendListedVertices(RenderState& rs, YShell& shell, bool lit, int count, const int32_t* sources,
                          std::vector<uint8_t>& bytes) {
    // Pre-lit vertices carry a colour and no normal, while the others carry normals for device
    // lighting. Without sources the count vertices are taken in shell order; with sources, vertex
    // j of the buffer is shell vertex sources[j].
    if (lit) {
        std::vector<D3DLVERTEX> v(static_cast<size_t>(count));
        if (sources)
            ShellRenderer::FillLitVerticesListed(shell, rs, rs.currentColorPacked, kOpaqueBlack, v.data(), sources,
                                                 count);
        else ShellRenderer::FillLitVertices(shell, rs, rs.currentColorPacked, kOpaqueBlack, v.data());
        AppendVertices(bytes, v);
    } else {
        std::vector<D3DVERTEX> v(static_cast<size_t>(count));
        if (sources) ShellRenderer::FillVerticesListed(shell, rs, rs.clockwiseFront, v.data(), sources, count);
        else ShellRenderer::FillVertices(shell, rs, rs.clockwiseFront, v.data());
        AppendVertices(bytes, v);
    }
}

}  // namespace drawstate

int drawstate::WriteExecuteBuffer(RenderState& rs, RenderBuffer* record, const std::vector<uint8_t>& bytes,
                                  size_t vertexBytes, int64_t size) {
    // Rejects a size above the 32-bit range and data larger than the requested size, before the
    // old buffer is released.
    if (!rs.lpD3DDevice || size > INT32_MAX || int64_t(bytes.size()) > size) return 0;
    record->ReleaseBuffer();
    D3DEXECUTEBUFFERDESC desc;
    desc.dwSize = sizeof desc;
    desc.dwFlags = D3DDEB_BUFSIZE;
    desc.dwBufferSize = DWORD(size);
    if (DxFailed(rs.lastResult = rs.lpD3DDevice->CreateExecuteBuffer(&desc, &record->buffer, nullptr))) {
        record->buffer = nullptr;
        return 0;
    }
    // If the copy below fails, the new buffer stays in the record with its capacity set, and the
    // result is 0.
    record->capacity = int32_t(size);
    if (!CopyIntoBuffer(rs, record, bytes.data(), bytes.size())) return 0;
    record->vertexBytes = int32_t(vertexBytes);
    // The vertex part is remembered so that a refill can check it rewrites exactly the same number
    // of bytes.
    return SetExecuteData(rs, record, vertexBytes, bytes.size()) ? 1 : 0;
}

using namespace drawstate;

// ---- The render slot ----

int ShellRenderer::DrawShell(YShell& shell, YglRenderTraversal& t) {
    shell.UpdateAndStrip();
    // A frame traversal can decline to fill this shell, which then draws nothing.
    if (auto* frame = dynamic_cast<YYvglRenderTraversal*>(&t); frame && !frame->TakeFill(shell)) return 0;
    if (!shell.submeshes) {
        shell.changed = 0;
        ++theStats.shells;
        // Shells without submeshes are the only ones counted here, and they draw with clipping.
        return D3dRender(shell, t, D3DEXECUTE_CLIPPED);
    }
    shell.RefreshSubmeshes();
    shell.changed = 0;
    if (shell.soleSubmesh.node && shell.submeshes.get() == shell.soleSubmesh.node)
        return shell.soleSubmesh.shell ? shell.soleSubmesh.shell->Render(t) : 0;
    int result = 0;
    // Every sub-shell renders, but only the last one's result is returned.
    for (Submesh* sub = shell.submeshes.get(); sub; sub = sub->next.get())
        if (sub->shell) result = sub->shell->Render(t);
    return result;
}

// Every drawing path colours vertices, not faces: a shell with face colours
// gets vertex colours, each the mean of the colours of the faces around it,
// whenever they are missing or its face attributes changed.
void ShellRenderer::SpreadFaceColors(YShell& shell, const RenderState& rs) {
    // Nothing is done without face colours or with the option off. Existing vertex colours are
    // kept unless a device rebuild is pending.
    if (shell.faceColors.count == 0 || !rs.faceColorsAsVertexColors) return;
    if (shell.vertexColors.count > 0 && !(shell.stale & YShell::kStaleDeviceRebuild)) return;
    if (shell.Form() == ShellForm::kGrid) {
        auto& mesh = static_cast<YMesh&>(shell);
        // A grid with implicit cells gets explicit faces first, so that each vertex has faces
        // around it to average.
        if (mesh.faces.count == 0 && mesh.cols > 0) mesh.MakeFaces(true);
    }
    shell.ComputeVertexColors();
}

namespace {

// The twelve edges of a box as line segments.
YShell* MakeBoxOutline(const Box3& b) {
    Point3 corners[8];
    // Bits 0, 1 and 2 of i pick the maximum in x, y and z. Corner 5, binary 101, is (max.x, min.y,
    // max.z).
    for (int i = 0; i < 8; ++i)
        corners[i] = Point3(i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z);
    // Each edge joins two corners that differ in one bit: the first four run along x, the next
    // four along y, the last four along z.
    static constexpr int32_t kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                              {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    int32_t list[36];
    // Each edge is a polyline entry of count 2 followed by its two corners, so the list holds 36
    // entries.
    for (int e = 0; e < 12; ++e) list[e * 3] = 2, list[e * 3 + 1] = kEdges[e][0], list[e * 3 + 2] = kEdges[e][1];
    return new YPolyline(8, corners, 36, list);
}

}  // namespace

// The bounding-box style draws the outline of the shell's box as edges, in
// the box kind's colour unless it keeps the current one.
int ShellRenderer::DrawBoundingBox(YShell& shell, YglRenderTraversal& t, uint32_t flags) {
    RenderState& rs = *RenderStateOf(t);
    Box3 box;
    box.SetEmpty();
    shell.ComputeBoundingBox(box);
    // An empty box, where min stays above max, draws nothing. The negated test also rejects NaN
    // bounds.
    if (!(box.min.x <= box.max.x)) return 0;
    ShellDeviceCache& device = Cache(shell);
    // The outline is remade only when the box changes, so a static shell reuses its outline and
    // that outline's device data.
    if (!device.boxOutline || !(device.outlinedBox.min == box.min && device.outlinedBox.max == box.max)) {
        device.boxOutline = MakeBoxOutline(box);
        device.outlinedBox = box;
    }
    // Faces and vertices are switched off and edges take the box kind's bits and colour. D3dRender
    // then picks the edge kind, so it never recurses into boxes. Everything is restored after the
    // draw.
    const auto kinds = rs.drawKinds;
    const auto edgeColor = rs.drawKindColors[RenderState::kEdges];
    rs.drawKinds[RenderState::kFaces] &= ~RenderState::kDraw;
    rs.drawKinds[RenderState::kVertices] &= ~RenderState::kDraw;
    rs.drawKinds[RenderState::kEdges] = kinds[RenderState::kBoxes];
    rs.drawKindColors[RenderState::kEdges] = rs.drawKindColors[RenderState::kBoxes];
    const int result = D3dRender(*device.boxOutline, t, flags);
    rs.drawKinds = kinds;
    rs.drawKindColors[RenderState::kEdges] = edgeColor;
    return result;
}

int ShellRenderer::D3dRender(YShell& shell, YglRenderTraversal& t, uint32_t flags) {
    RenderState* state = RenderStateOf(t);
    if (!state) return 0;
    RenderState& rs = *state;
    // The draw style's kinds decide what is drawn: faces, edges, vertices,
    // the box around the shell, or nothing.
    const int kind = ShellDrawKind(rs);
    if (kind < 0) return 0;
    if (kind == RenderState::kBoxes) return DrawBoundingBox(shell, t, flags);
    // The kind colour stays in force until the function returns and is restored on every exit
    // path.
    const KindColor color(rs, kind);
    ShellDeviceCache& device = Cache(shell);
    SpreadFaceColors(shell, rs);
    if (rs.ownVertexProcessing) {
        // On the software path the texture serial is compared with the vertex-buffer serial, and a
        // mismatch asks for a refill.
        if (TextureMatrixApplies(rs) && TextureSerial(rs) != device.vbTextureSerial)
            shell.stale |= YShell::kStaleDeviceRefill;
        if (GouraudWanted(rs) && rs.shadeMode != D3DSHADE_GOURAUD) rs.SetShadeMode(D3DSHADE_GOURAUD);
        FlushPending(rs);
        const int result = D3dRenderTL(shell, t);
        // Both stale marks are cleared whatever the draw returned.
        shell.stale &= ~(YShell::kStaleDeviceRebuild | YShell::kStaleDeviceRefill);
        return result;
    }
    rs.shellsDrawn += 1;
    rs.primitivesDrawn += shell.faceCount;
    if (TextureMatrixApplies(rs) && TextureSerial(rs) != device.bufferTextureSerial)
        shell.stale |= YShell::kStaleDeviceRefill;
    // Vertex buffers need the Device3 interface. Without it the shell falls back to execute
    // buffers.
    if (rs.vertexBuffersOn && rs.lpD3DDevice3) return D3dRenderVB(shell, t);

    std::vector<RenderBuffer*>& list = device.executeBuffers;
    int result = 0;
    bool built = false;
    // The list is rebuilt when a rebuild is pending, the list is empty, or its first buffer was
    // lost. A rebuild also refills, so both marks go.
    if ((shell.stale & YShell::kStaleDeviceRebuild) || list.empty() || !list[0]->buffer) {
        result = BuildExecuteBuffers(shell, rs, list);
        shell.stale &= ~(YShell::kStaleDeviceRebuild | YShell::kStaleDeviceRefill);
        if (result < 1) return result;
        built = true;
    } else if (shell.stale & YShell::kStaleDeviceRefill) {
        // Only a single buffer is refilled in place. Lists of several runs, or two-sided passes,
        // are rebuilt whole.
        if (list.size() == 1) {
            result = RefillExecuteBuffer(shell, rs, list[0], device.bufferLit != 0);
            device.bufferTextureSerial = TextureSerial(rs);
        } else {
            result = BuildExecuteBuffers(shell, rs, list);
        }
        shell.stale &= ~YShell::kStaleDeviceRefill;
        if (result < 1) return result;
        built = true;
    }
    if (list.empty() || !list[0]->buffer) return result;

    // Faceted shells without vertex colours draw flat unless smoothing is forced. Otherwise
    // Gouraud is set when the face kind wants it, and any other shade mode is left as it is.
    if ((shell.props & YShell::kFaceted) && shell.vertexColors.count == 0 && !rs.forceSmooth)
        rs.SetShadeMode(D3DSHADE_FLAT);
    else if (GouraudWanted(rs)) rs.SetShadeMode(D3DSHADE_GOURAUD);
    SetCullMode(rs, ExecuteBufferCullMode(rs));
    FlushPending(rs);
    if (!rs.lpD3DDevice || !rs.lpD3DViewport) return 0;
    // If Execute throws, a list built in this call still reports its build result, while a cached
    // list reports 0.
    try {
        for (RenderBuffer* b : list) {
            // A buffer lost partway ends the draw with 0, after the earlier buffers have already
            // run.
            if (!b->buffer) return 0;
            if (DxFailed(rs.lastResult = rs.lpD3DDevice->Execute(b->buffer, rs.lpD3DViewport, flags))) return 0;
        }
    } catch (...) {
        return built ? result : 0;
    }
    return 1;
}

// ---- What each form draws with ----

int ShellRenderer::BuildExecuteBuffer(YShell& shell, RenderState& rs, RenderBuffer*& record) {
    if (shell.Form() == ShellForm::kGrid) return BuildGridBuffer(static_cast<YMesh&>(shell), rs, record);
    return BuildShellBuffer(shell, rs, record);
}

int ShellRenderer::BuildExecuteBuffers(YShell& shell, RenderState& rs, std::vector<RenderBuffer*>& list) {
    // Grids, both kinds of polylines and points have their own builders. Every other form goes
    // through the general shell builder.
    switch (shell.Form()) {
        case ShellForm::kGrid:
            return BuildGridBuffers(static_cast<YMesh&>(shell), rs, list);
        case ShellForm::kPolylines:
            return BuildLineBuffers(shell, shell.vertices.count, rs, list);
        case ShellForm::kRecordPolylines:
            // The faces number vertex records, and so do the record fills.
            return BuildLineBuffers(shell, static_cast<YShellI&>(shell).vertexRecords.count, rs, list);
        case ShellForm::kPoints:
            return BuildPointBuffers(shell, rs, list);
        default:
            return BuildShellBuffers(shell, rs, list);
    }
}

int ShellRenderer::D3dRenderTL(YShell& shell, YglRenderTraversal& t) {
    switch (shell.Form()) {
        case ShellForm::kGrid: {
            auto& mesh = static_cast<YMesh&>(shell);
            // Grids with implicit cells get explicit faces before the software path reads them.
            if (mesh.faces.count == 0 && mesh.cols > 0) mesh.MakeFaces(true);
            return ShellRenderTL(shell, t);
        }
        case ShellForm::kPolylines:
            return PolylineRenderTL(shell, t);
        case ShellForm::kPoints:
            return PointsRenderTL(shell, t);
        case ShellForm::kRecordFaces:
            // An indexed shell that one draw can take is drawn through its
            // records; larger ones in sub-shells under the limit.
            if (static_cast<YShellI&>(shell).vertexRecords.count <= GetShellVertexLimit())
                return ShellRenderTL(shell, t);
            return SliceRenderTL(shell, t);
        case ShellForm::kRecordPolylines:
            return SubmeshRenderTL(shell, t);
        default:
            return ShellRenderTL(shell, t);
    }
}

// Grids with implicit cells store their quads here too, so that they draw from
// vertex buffers as they do through the other paths.
int ShellRenderer::D3dRenderVB(YShell& shell, YglRenderTraversal& t) {
    if (shell.Form() == ShellForm::kGrid) {
        auto& mesh = static_cast<YMesh&>(shell);
        if (mesh.faces.count == 0 && mesh.cols > 0) mesh.MakeFaces(true);
    }
    return ShellRenderVB(shell, t);
}

namespace {
bool HasRecords(const YShell& shell) {
    return shell.Form() == ShellForm::kRecordFaces || shell.Form() == ShellForm::kRecordPolylines;
}
}  // namespace

// Each fill dispatches the same way: shells whose faces number vertex records use the record
// fills, and all others use the plain fills.
int ShellRenderer::FillVerticesMapped(YShell& shell, RenderState& rs, bool negate, D3DVERTEX* out, const int32_t* map) {
    if (HasRecords(shell)) return RecordFillVerticesMapped(static_cast<YShellI&>(shell), rs, negate, out, map);
    return PlainFillVerticesMapped(shell, rs, negate, out, map);
}

int ShellRenderer::FillLitVerticesMapped(YShell& shell, RenderState& rs, uint32_t diffuse, uint32_t specular,
                                         D3DLVERTEX* out, const int32_t* map) {
    if (HasRecords(shell))
        return RecordFillLitVerticesMapped(static_cast<YShellI&>(shell), rs, diffuse, specular, out, map);
    return PlainFillLitVerticesMapped(shell, rs, diffuse, specular, out, map);
}

int ShellRenderer::FillVerticesListed(YShell& shell, RenderState& rs, bool negate, D3DVERTEX* out,
                                      const int32_t* sources, int count) {
    // Fills out[j] from shell vertex sources[j]. The normals are negated when negate is set, and
    // count is returned.
    const PointArray& normals = shell.GetVertexNormals();
    const float s = negate ? -1.0f : 1.0f;
    if (HasRecords(shell)) {
        const YShellI& records = static_cast<const YShellI&>(shell);
        for (int j = 0; j < count; ++j) SetRecordVertex(records, rs, sources[j], normals, s, out[j]);
    } else {
        for (int j = 0; j < count; ++j) SetVertex(shell, rs, sources[j], normals, s, out[j]);
    }
    return count;
}

int ShellRenderer::FillLitVerticesListed(YShell& shell, RenderState& rs, uint32_t diffuse, uint32_t specular,
                                         D3DLVERTEX* out, const int32_t* sources, int count) {
    if (HasRecords(shell)) {
        const YShellI& records = static_cast<const YShellI&>(shell);
        for (int j = 0; j < count; ++j) SetRecordLitVertex(records, rs, sources[j], diffuse, specular, out[j]);
    } else {
        for (int j = 0; j < count; ++j) SetLitVertex(shell, rs, sources[j], diffuse, specular, out[j]);
    }
    return count;
}

int ShellRenderer::FillFlexibleVertices(YShell& shell, RenderState& rs, bool negate, uint32_t format, uint32_t diffuse,
                                        uint8_t* out) {
    if (HasRecords(shell))
        return RecordFillFlexibleVertices(static_cast<YShellI&>(shell), rs, negate, format, diffuse, out);
    return PlainFillFlexibleVertices(shell, rs, negate, format, diffuse, out);
}

int ShellRenderer::FillVerticesWithColor(YShell& shell, RenderState& rs, bool negate, ShellColorVertex* out) {
    if (HasRecords(shell)) return RecordFillVerticesWithColor(static_cast<YShellI&>(shell), rs, negate, out);
    return PlainFillVerticesWithColor(shell, rs, negate, out);
}

// ---- Execute buffers ----

namespace {

// One run of faces renumbered into its own vertices.
struct FaceRun {
    IntArray faces;
    std::vector<int32_t> sources;  // run vertex -> shell vertex, in first-use order
};

// Cuts the faces into runs whose distinct vertices stay within `limit`; false when
// one face alone is larger or a corner is outside the vertices. The table of a
// run's numbers grows with the run, so the split costs the runs and not the
// runs times the shell.
bool SplitIntoRuns(const IntArray& faces, int vertexCount, int limit, std::vector<FaceRun>& runs) {
    // Walks the faces in order. For each one it counts the distinct vertices not yet in the
    // current run; if they do not fit, it opens a new run and counts again. With a limit of 4,
    // faces (0,1,2) and (2,3,4) make two runs, and the second run's sources are [2,3,4],
    // renumbered 0, 1, 2.
    VertexSlots slots;
    runs.emplace_back();
    FaceWalker walk(faces);
    FaceEntry e;
    while (walk.Next(e)) {
        for (int pass = 0; pass < 2; ++pass) {
            const FaceRun& run = runs.back();
            int added = 0;
            for (int k = 0; k < e.n; ++k) {
                const int32_t q = e.indices[k];
                if (q < 0 || q >= vertexCount) return false;
                if (slots.Has(q)) continue;
                bool seen = false;
                // A vertex that appears twice in one face is counted once.
                for (int j = 0; j < k && !seen; ++j) seen = e.indices[j] == q;
                added += !seen;
            }
            if (run.sources.size() + size_t(added) <= size_t(limit)) break;
            // When even a fresh run cannot hold the face, the split fails and the shell is not
            // built.
            if (run.sources.empty()) return false;  // one face larger than the limit
            runs.emplace_back();
            slots.Clear();
        }
        FaceRun& run = runs.back();
        // The face's own count entry is copied as it stands, then its corners are appended in run
        // numbering.
        run.faces.Append(e.count);
        for (int k = 0; k < e.n; ++k) {
            int32_t& v = slots.At(e.indices[k]);
            // A vertex new to the run takes the next run number, and sources records which shell
            // vertex it came from.
            if (v < 0) {
                v = int32_t(run.sources.size());
                run.sources.push_back(e.indices[k]);
            }
            run.faces.Append(v);
        }
    }
    return true;
}

}  // namespace

int ShellRenderer::BuildShellBuffer(YShell& shell, RenderState& rs, RenderBuffer*& record) {
    ShellDeviceCache& device = Cache(shell);
    // The buffer is always built from unlit D3DVERTEX records and transformed and lit by the
    // device.
    const int V = shell.GetVertexCount();  // one per vertex record of an indexed shell
    const int T = CountExecuteTriangles(shell.faces);
    if (V <= 0 || T <= 0) return 0;
    if (!record) record = rs.NewBuffer();
    record->ReleaseBuffer();
    std::vector<D3DVERTEX> vertexData(static_cast<size_t>(V));
    FillVertices(shell, rs, rs.clockwiseFront, vertexData.data());
    std::vector<uint8_t> bytes;
    AppendVertices(bytes, vertexData);
    // Triangles are reversed unless fronts are clockwise or the winding is kept, matching the
    // single cull mode of ExecuteBufferCullMode.
    const bool reverse = !(rs.clockwiseFront || rs.keepWinding);
    if (AppendTriangleInstructions(bytes, shell.faces, V, kProcessTransformLight, reverse) < 0) return 0;
    if (!WriteExecuteBuffer(rs, record, bytes, size_t(V) * sizeof(D3DVERTEX), ExecuteBufferSize(T, V))) return 0;
    device.bufferTextureSerial = TextureSerial(rs);
    return 1;
}

int ShellRenderer::BuildShellBuffers(YShell& shell, RenderState& rs, std::vector<RenderBuffer*>& list) {
    ShellDeviceCache& device = Cache(shell);
    const int V = shell.GetVertexCount();
    const int T = CountExecuteTriangles(shell.faces);
    if (V <= 0 || T <= 0) return 0;
    const bool hasColors = shell.vertexColors.count > 0;
    // Here lit means pre-coloured vertices: the device does not light them, or vertex colour mode
    // has colours to show.
    const bool lit = LightsNothing(rs) || (rs.vertexColorMode && hasColors);
    const bool reverse = !(rs.clockwiseFront || rs.keepWinding);
    // With no culling, a second pass writes every run again with the opposite winding, so both
    // sides show. Three runs then make six buffers.
    const bool twoSided = !rs.cullWanted && !rs.keepWinding;
    const uint32_t processFlags = !lit        ? kProcessTransformLight
                                  : hasColors ? kProcessTransform
                                              : kProcessTransformNoColor;
    const int L = rs.maxVertexCount;

    std::vector<FaceRun> runs;
    // Splitting happens only when a positive limit is below the vertex count.
    const bool split = L > 0 && L < V;
    if (split && !SplitIntoRuns(shell.faces, V, L, runs)) return 0;
    // An unsplit buffer numbers its vertices in 16 bits, so shells of more than 65535 vertices
    // fail here.
    if (!split && V > 65535) return 0;  // vertex numbers are 16 bits

    size_t used = 0;
    for (int pass = 0; pass < (twoSided ? 2 : 1); ++pass) {
        const bool passReverse = pass == 0 ? reverse : !reverse;
        const size_t runCount = split ? runs.size() : 1;
        for (size_t r = 0; r < runCount; ++r) {
            const IntArray& runFaces = split ? runs[r].faces : shell.faces;
            const int runV = split ? int(runs[r].sources.size()) : V;
            const int32_t* sources = split ? runs[r].sources.data() : nullptr;
            std::vector<uint8_t> bytes;
            AppendListedVertices(rs, shell, lit, runV, sources, bytes);
            const size_t vertexBytes = bytes.size();
            if (AppendTriangleInstructions(bytes, runFaces, runV, processFlags, passReverse) < 0) return 0;
            // Existing records are reused in order, and new ones are appended only when the list
            // runs out.
            if (used == list.size()) list.push_back(rs.NewBuffer());
            RenderBuffer* record = list[used++];
            const int runT = CountExecuteTriangles(runFaces);
            if (!WriteExecuteBuffer(rs, record, bytes, vertexBytes, ExecuteBufferSize(runT, runV))) return 0;
        }
    }
    // Records past the last one used lose a reference and leave the list. The cache's own list
    // goes through ReleaseBuffersFrom, while any other list is trimmed the same way by hand.
    if (&list == &device.executeBuffers) {
        device.ReleaseBuffersFrom(used);
    } else {
        for (size_t i = used; i < list.size(); ++i)
            if (--list[i]->refCount <= 0) list[i]->ReleaseBuffer();
        list.resize(used);
    }
    // The vertex type is remembered so that a refill writes the same kind of vertices.
    device.bufferLit = lit;
    device.bufferTextureSerial = TextureSerial(rs);
    return 1;
}

int ShellRenderer::RefillExecuteBuffer(YShell& shell, RenderState& rs, RenderBuffer* record, bool lit) {
    if (!record) return 0;
    // A record without a device buffer is built afresh instead of refilled.
    if (!record->buffer) return BuildExecuteBuffer(shell, rs, record);
    const int V = shell.GetVertexCount();
    // A shell without vertices has nothing to rewrite and counts as done.
    if (V == 0) return 1;
    // A buffer made for another number of vertices is built again rather than
    // written past its vertex part.
    if (size_t(record->vertexBytes) != size_t(V) * sizeof(D3DVERTEX)) return BuildExecuteBuffer(shell, rs, record);
    std::vector<uint8_t> bytes;
    if (lit) {
        std::vector<D3DLVERTEX> v(static_cast<size_t>(V));
        FillLitVertices(shell, rs, rs.currentColorPacked, kOpaqueBlack, v.data());
        AppendVertices(bytes, v);
    } else {
        std::vector<D3DVERTEX> v(static_cast<size_t>(V));
        FillVertices(shell, rs, rs.clockwiseFront, v.data());
        AppendVertices(bytes, v);
    }
    D3DEXECUTEDATA exec;
    exec.dwSize = sizeof exec;
    // The execute data is read before the copy and set back after it, so the instruction part
    // keeps the offsets and length set when the buffer was built.
    if (DxFailed(rs.lastResult = record->buffer->GetExecuteData(&exec))) return 0;
    if (!CopyIntoBuffer(rs, record, bytes.data(), bytes.size())) return 0;
    return DxFailed(rs.lastResult = record->buffer->SetExecuteData(&exec)) ? 0 : 1;
}

// ---- Vertex fills ----

void ShellRenderer::TexCoord(const YShell& shell, const RenderState& rs, int i, float& tu, float& tv) {
    // Texture coordinates come from the vertex parameters where present, else from the vertex's
    // own x and y.
    const Point3& p = i < shell.vertexParameters.count ? shell.vertexParameters[i] : shell.vertices[i];
    if (rs.textureMatrixIdentity) {
        tu = p.x, tv = p.y;
        return;
    }
    // A non-identity texture matrix transforms (u, v, 0), and only the resulting x and y are kept.
    const Point3 q = TransformPoint(rs.textureMatrix, Point3(p.x, p.y, 0));
    tu = q.x, tv = q.y;
}

void ShellRenderer::SetVertex(const YShell& shell, const RenderState& rs, int i, const PointArray& normals, float sign,
                              D3DVERTEX& v) {
    v.x = shell.vertices[i].x, v.y = shell.vertices[i].y, v.z = shell.vertices[i].z;
    // A vertex without a normal gets a zero normal.
    const Point3 n = i < normals.count ? normals[i] : Point3(0, 0, 0);
    v.nx = sign * n.x, v.ny = sign * n.y, v.nz = sign * n.z;
    TexCoord(shell, rs, i, v.tu, v.tv);
}

void ShellRenderer::SetLitVertex(const YShell& shell, const RenderState& rs, int i, uint32_t diffuse, uint32_t specular,
                                 D3DLVERTEX& v) {
    v.x = shell.vertices[i].x, v.y = shell.vertices[i].y, v.z = shell.vertices[i].z;
    v.dwReserved = 0;
    // A vertex without its own colour takes the diffuse colour passed in.
    v.color = i < shell.vertexColors.count
                  ? PackColorTruncated(shell.vertexColors[i].x, shell.vertexColors[i].y, shell.vertexColors[i].z)
                  : diffuse;
    v.specular = specular;
    TexCoord(shell, rs, i, v.tu, v.tv);
}

int ShellRenderer::PlainFillVerticesMapped(YShell& shell, RenderState& rs, bool negate, D3DVERTEX* out,
                                           const int32_t* map) {
    const int V = shell.vertices.count;
    const PointArray& normals = shell.GetVertexNormals();
    const float s = negate ? -1.0f : 1.0f;
    int written = 0;
    for (int i = 0; i < V; ++i) {
        // A map entry gives the output slot of shell vertex i. Negative entries are skipped, and a
        // null map keeps shell order. The result counts only the vertices written.
        const int at = map ? map[i] : i;
        if (at < 0) continue;
        SetVertex(shell, rs, i, normals, s, out[at]);
        ++written;
    }
    return written;
}

int ShellRenderer::FillVertices(YShell& shell, RenderState& rs, bool negate, D3DVERTEX* out) {
    return FillVerticesMapped(shell, rs, negate, out, nullptr);
}

int ShellRenderer::PlainFillLitVerticesMapped(YShell& shell, RenderState& rs, uint32_t diffuse, uint32_t specular,
                                              D3DLVERTEX* out, const int32_t* map) {
    const int V = shell.vertices.count;
    int written = 0;
    for (int i = 0; i < V; ++i) {
        const int at = map ? map[i] : i;
        if (at < 0) continue;
        SetLitVertex(shell, rs, i, diffuse, specular, out[at]);
        ++written;
    }
    return written;
}

int ShellRenderer::FillLitVertices(YShell& shell, RenderState& rs, uint32_t diffuse, uint32_t specular,
                                   D3DLVERTEX* out) {
    return FillLitVerticesMapped(shell, rs, diffuse, specular, out, nullptr);
}

int ShellRenderer::PlainFillFlexibleVertices(YShell& shell, RenderState& rs, bool negate, uint32_t format,
                                             uint32_t diffuse, uint8_t* out) {
    const int V = shell.vertices.count;
    // Fields are written in FVF order: position, normal, diffuse, then one texture pair. For
    // example, XYZ, NORMAL, DIFFUSE and TEX1 make 36 bytes per vertex, as FormatSize computes.
    const bool hasNormal = format & D3DFVF_NORMAL;
    const bool hasDiffuse = format & D3DFVF_DIFFUSE;
    // Only exactly one texture set is written, matching FormatSize.
    const bool hasTex = (format & D3DFVF_TEXCOUNT_MASK) == D3DFVF_TEX1;
    const PointArray* normals = hasNormal ? &shell.GetVertexNormals() : nullptr;
    const float s = negate ? -1.0f : 1.0f;
    for (int i = 0; i < V; ++i) {
        float f[3] = {shell.vertices[i].x, shell.vertices[i].y, shell.vertices[i].z};
        std::memcpy(out, f, sizeof f);
        out += sizeof f;
        if (hasNormal) {
            const Point3 n = i < normals->count ? (*normals)[i] : Point3(0, 0, 0);
            const float nf[3] = {s * n.x, s * n.y, s * n.z};
            std::memcpy(out, nf, sizeof nf);
            out += sizeof nf;
        }
        if (hasDiffuse) {
            const uint32_t c =
                i < shell.vertexColors.count
                    ? PackColorRounded(shell.vertexColors[i].x, shell.vertexColors[i].y, shell.vertexColors[i].z)
                    : diffuse;
            std::memcpy(out, &c, sizeof c);
            out += sizeof c;
        }
        if (hasTex) {
            float uv[2];
            TexCoord(shell, rs, i, uv[0], uv[1]);
            std::memcpy(out, uv, sizeof uv);
            out += sizeof uv;
        }
    }
    return V;
}

int ShellRenderer::PlainFillVerticesWithColor(YShell& shell, RenderState& rs, bool negate, ShellColorVertex* out) {
    const int V = shell.vertices.count;
    const PointArray& normals = shell.GetVertexNormals();
    const float s = negate ? -1.0f : 1.0f;
    for (int i = 0; i < V; ++i) {
        ShellColorVertex& v = out[i];
        v.x = shell.vertices[i].x, v.y = shell.vertices[i].y, v.z = shell.vertices[i].z;
        const Point3 n = i < normals.count ? normals[i] : Point3(0, 0, 0);
        v.nx = s * n.x, v.ny = s * n.y, v.nz = s * n.z;
        // Vertices without a colour of their own take the current packed colour.
        v.color = i < shell.vertexColors.count
                      ? PackColorTruncated(shell.vertexColors[i].x, shell.vertexColors[i].y, shell.vertexColors[i].z)
                      : rs.currentColorPacked;
        TexCoord(shell, rs, i, v.tu, v.tv);
    }
    return V;
}

// ---- Index lists ----

bool ShellRenderer::CachedIndices(YShell& shell, int32_t kind, int vertexCount) {
    ShellDeviceCache& device = Cache(shell);
    // The list is reused while the kind and vertex count match. An empty list is always rebuilt,
    // so a shell with no drawable faces rebuilds on each call.
    if (device.indexKind == kind && device.indexVertexCount == vertexCount && !device.indices.empty()) return true;
    device.indices.clear();
    device.indexKind = kind;
    device.indexVertexCount = vertexCount;
    const int V = vertexCount;
    if (kind == kIndexLines) {
        BuildLineIndices(shell.faces, true, device.indices);
    } else {
        FaceWalker walk(shell.faces);
        FaceEntry e;
        while (walk.Next(e)) {
            // Holes, faces of fewer than three corners, and faces with any corner outside the
            // vertices are skipped.
            if (e.IsHole() || e.n < 3) continue;
            bool inside = true;
            for (int k = 0; k < e.n && inside; ++k) inside = e.indices[k] >= 0 && e.indices[k] < V;
            if (!inside) continue;
            // Each face is fanned from its first corner, so a pentagon gives (0,1,2), (0,2,3) and
            // (0,3,4).
            for (int i = 1; i + 1 < e.n; ++i) {
                device.indices.push_back(uint16_t(e.indices[0]));
                device.indices.push_back(uint16_t(e.indices[i]));
                device.indices.push_back(uint16_t(e.indices[i + 1]));
            }
        }
    }
    return !device.indices.empty();
}

// ---- Vertex buffers ----

namespace {

uint32_t VertexBufferFormat(const RenderState& rs, const YShell& shell, bool prelit) {
    // Pre-lit vertices carry a position and a colour. The others carry a normal for device
    // lighting and a colour only when the shell has vertex colours. Texture coordinates are added
    // only while texturing is on and the shell has parameters.
    uint32_t format = prelit ? (D3DFVF_XYZ | D3DFVF_DIFFUSE)
                             : (D3DFVF_XYZ | D3DFVF_NORMAL | (shell.vertexColors.count > 0 ? D3DFVF_DIFFUSE : 0));
    if (rs.texturingOn && shell.vertexParameters.count > 0) format |= D3DFVF_TEX1;
    return format;
}

uint32_t FormatSize(uint32_t format) {
    return 12 + (format & D3DFVF_NORMAL ? 12 : 0) + (format & D3DFVF_DIFFUSE ? 4 : 0) +
           ((format & D3DFVF_TEXCOUNT_MASK) == D3DFVF_TEX1 ? 8 : 0);
}

}  // namespace

int ShellRenderer::ShellRenderVB(YShell& shell, YglRenderTraversal& t) {
    ShellDeviceCache& device = Cache(shell);
    RenderState& rs = *RenderStateOf(t);
    SetCullMode(rs, CullModeFor(rs));
    const int V = shell.GetVertexCount();  // one buffer vertex per vertex record of an indexed shell
    // A result of -1 means this path cannot draw the shell: no vertices, more than 16-bit indices
    // allow, or fewer than the four entries of a single triangle.
    if (V == 0 || V > 65534 || shell.faces.count < 4) return -1;
    const bool prelit = LightsNothing(rs);
    if (prelit) {
        // A buffer filled without pre-lit colours is rebuilt. A pre-lit buffer is refilled when
        // the material colour has changed since it was filled.
        if (!device.vbPrelit) shell.stale |= YShell::kStaleDeviceRebuild;
        else if (rs.currentColorPacked != device.vbMaterialColor) shell.stale |= YShell::kStaleDeviceRefill;
    }
    const uint32_t format = VertexBufferFormat(rs, shell, prelit);
    auto fill = [&](RenderVertexBuffer* vb) -> int {
        void* data = nullptr;
        DWORD size = 0;
        if (DxFailed(rs.lastResult = vb->buffer->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &data, &size)) || !data) return 0;
        // A locked buffer too small for V vertices of this format is unlocked unfilled, and the
        // call fails.
        if (size < uint64_t(V) * FormatSize(format)) {
            vb->buffer->Unlock();
            return 0;
        }
        FillFlexibleVertices(shell, rs, rs.clockwiseFront, format, rs.currentColorPacked, static_cast<uint8_t*>(data));
        vb->buffer->Unlock();
        // Records how the buffer was filled, so that later draws can tell when a refill or rebuild
        // is needed.
        device.vbPrelit = prelit;
        if (prelit) device.vbMaterialColor = rs.currentColorPacked;
        device.vbTextureSerial = TextureSerial(rs);
        return 1;
    };
    auto create = [&]() -> int {
        // A new buffer resets the cached index kind, so the indices are built again for it.
        device.indexKind = kIndexNone;
        if (!rs.NewVertexBuffer(device.vertexBuffer, format, DWORD(V))) return 0;
        return fill(device.vertexBuffer);
    };
    RenderVertexBuffer* vb = device.vertexBuffer;
    if ((shell.stale & YShell::kStaleDeviceRebuild) || !vb || !vb->buffer) {
        const int r = create();
        shell.stale &= ~(YShell::kStaleDeviceRebuild | YShell::kStaleDeviceRefill);
        if (r < 1) return r;
    } else if (shell.stale & YShell::kStaleDeviceRefill) {
        int r = 0;
        if (vb->desc.dwNumVertices != DWORD(V)) r = 0;
        // A buffer of another vertex format is made again rather than filled with
        // vertices of a different size.
        else if (vb->desc.dwFVF != format) r = create();
        else r = fill(vb) ? V : 0;
        shell.stale &= ~YShell::kStaleDeviceRefill;
        if (r < 1) return r;
    }
    vb = device.vertexBuffer;
    // Pre-lit buffers are drawn with device lighting turned off.
    const DWORD drawFlags = device.vbPrelit ? (D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT) : D3DDP_DONOTUPDATEEXTENTS;
    Direct3DDevice* d3d = rs.lpD3DDevice3;
    if (!d3d) return -1;
    // Edges draw as a line list and vertices as a point list. Anything else draws as triangles and
    // updates the statistics.
    const int kind = ShellDrawKind(rs);
    if (kind == RenderState::kEdges) {
        if (!CachedIndices(shell, kIndexLines, V)) return -1;
        rs.lastResult = d3d->DrawIndexedPrimitiveVB(D3DPT_LINELIST, vb->buffer, device.indices.data(),
                                                    DWORD(device.indices.size()), drawFlags);
    } else if (kind == RenderState::kVertices) {
        rs.lastResult = d3d->DrawPrimitiveVB(D3DPT_POINTLIST, vb->buffer, 0, DWORD(V), drawFlags);
    } else {
        if (!CachedIndices(shell, kIndexTriangles, V)) return -1;
        const int triangles = int(device.indices.size() / 3);
        CountShellDraw(shell.faceCount, V, triangles);
        rs.shellsDrawn += 1;
        rs.primitivesDrawn += triangles;
        rs.lastResult = d3d->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb->buffer, device.indices.data(),
                                                    DWORD(device.indices.size()), drawFlags);
    }
    // The result is 0 once a draw has been issued, and the device's outcome is kept only in
    // lastResult.
    return 0;
}
