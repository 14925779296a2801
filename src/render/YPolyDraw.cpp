// Drawing of polylines and point sets: execute buffers of line segments and of
// points, and their software transform-and-light forms.
#include <algorithm>
#include <cstring>

#include "geometry/ShellDeviceData.h"
#include "geometry/VertexSlots.h"
#include "geometry/YPolyShells.h"
#include "render/RenderRecords.h"
#include "render/RenderState.h"
#include "render/ShellDraw.h"
#include "render/ShellRenderer.h"
#include "vrml/YTraversal.h"

using namespace drawstate;

namespace {

// device.indices holds 16-bit indices, so PolylineRenderTL draws no lines (it returns -1) for a
// polyline with more vertices than this.
constexpr int kMaxLineVertices = 65000;

// Lines and points are pre-lit when the render state lights nothing, when vertex
// colours are drawn as they are, or when there are no normals to light.
bool PreLit(const RenderState& rs, const YShell& shell) {
    return LightsNothing(rs) || (rs.vertexColorMode && shell.vertexColors.count > 0) || shell.vertexNormals.count == 0;
}

// Three cases: a shell that is not pre-lit gets transform and light; a pre-lit shell with vertex
// colours gets transform only; a pre-lit shell without colours gets kProcessTransformNoColor.
uint32_t ProcessFlags(bool lit, const YShell& shell) {
    return !lit ? kProcessTransformLight : shell.vertexColors.count > 0 ? kProcessTransform : kProcessTransformNoColor;
}

// Drops every buffer from index keep on, so the first keep buffers stay for reuse. The shell's own
// cache list is handed to the cache's ReleaseBuffersFrom. Any other list has each dropped buffer's
// count lowered, with the buffer released at zero, and the list is then cut to keep.
void ReleaseFrom(YShell& shell, std::vector<RenderBuffer*>& list, size_t keep) {
    ShellDeviceCache& device = ShellRenderer::Cache(shell);
    if (&list == &device.executeBuffers) {
        device.ReleaseBuffersFrom(keep);
        return;
    }
    for (size_t i = keep; i < list.size(); ++i)
        if (--list[i]->refCount <= 0) list[i]->ReleaseBuffer();
    if (list.size() > keep) list.resize(keep);
}

// Callers pass i = used++ in sequence, so i is at most the list's size: an existing buffer is
// reused, and one past the end gets a new buffer from the render state.
RenderBuffer* RecordAt(RenderState& rs, std::vector<RenderBuffer*>& list, size_t i) {
    if (i == list.size()) list.push_back(rs.NewBuffer());
    return list[i];
}

}  // namespace

// The line execute buffers of a polyline whose faces number V device vertices:
// its plain vertices, or the vertex records of an indexed polyline.
int ShellRenderer::BuildLineBuffers(YShell& shell, int V, RenderState& rs, std::vector<RenderBuffer*>& list) {
    ShellDeviceCache& device = Cache(shell);
    const IntArray& faces = shell.faces;
    // S counts segments: a face of n >= 2 indices gives n - 1 of them (4 vertices give 3
    // segments). Faces of fewer than two indices add none.
    int S = 0;
    FaceWalker count(faces);
    FaceEntry f;
    while (count.Next(f))
        if (f.n >= 2) S += f.n - 1;
    // With nothing to draw, 0 is returned and the list is left as it was.
    if (V == 0 || S <= 0) return 0;
    const bool lit = PreLit(rs, shell);
    const uint32_t flags = ProcessFlags(lit, shell);
    // Line winding is reversed unless the state keeps winding or treats clockwise as front.
    const bool reverse = !rs.keepWinding && !rs.clockwiseFront;
    // A limit of zero or less means no limit on the vertices of one buffer.
    const int L = rs.maxVertexCount;
    size_t used = 0;
    if (L <= 0 || L >= V) {
        std::vector<uint8_t> bytes;
        AppendListedVertices(rs, shell, lit, V, nullptr, bytes);
        // vertexBytes marks where the vertex data ends and the instructions begin within bytes.
        const size_t vertexBytes = bytes.size();
        if (AppendLineInstructions(bytes, faces, V, flags, reverse) < 0) return 0;
        // The size requested is (S + 4V) * 8 + 124 bytes; for S = 3 and V = 4 that is (3 + 16) * 8
        // + 124 = 276.
        if (!WriteExecuteBuffer(rs, RecordAt(rs, list, used++), bytes, vertexBytes,
                                (int64_t(S) + 4 * int64_t(V)) * 8 + 124))
            return 0;
    } else {
        // Chunks of whole faces: a chunk takes the next face while its vertices so
        // far and the face's corners stay within the limit.
        // (Chunk numbers live in a table that grows with the chunk, so a large
        // polyline costs its chunks and not its chunks times its vertices.)
        VertexSlots slots;
        std::vector<int32_t> sources;  // chunk vertex -> shell vertex
        IntArray chunkFaces;
        int chunkVertices = 0, chunkSegments = 0;
        // Writes the current chunk as one buffer and resets the per-chunk state, so the next chunk
        // numbers its vertices from 0 again; an empty chunk is a successful no-op.
        auto flush = [&]() -> bool {
            if (chunkFaces.count == 0) return true;
            std::vector<uint8_t> bytes;
            AppendListedVertices(rs, shell, lit, chunkVertices, sources.data(), bytes);
            const size_t vertexBytes = bytes.size();
            if (AppendLineInstructions(bytes, chunkFaces, chunkVertices, flags, reverse) < 0) return false;
            // (segments + 8 * vertices) * 4 + 124 bytes; for 5 segments over 6 vertices, (5 + 48)
            // * 4 + 124 = 336.
            const int64_t size = (int64_t(chunkSegments) + 8 * int64_t(chunkVertices)) * 4 + 124;
            if (!WriteExecuteBuffer(rs, RecordAt(rs, list, used++), bytes, vertexBytes, size)) return false;
            slots.Clear();
            sources.clear();
            chunkFaces.SetLength(0);
            chunkVertices = chunkSegments = 0;
            return true;
        };
        FaceWalker walk(faces);
        FaceEntry e;
        while (walk.Next(e)) {
            if (e.n < 2) continue;
            // Any index outside [0, V) ends the whole build with 0.
            for (int k = 0; k < e.n; ++k)
                if (e.indices[k] < 0 || e.indices[k] >= V) return 0;
            // The test adds all of the face's corners, even those already in the chunk, so it can
            // close a chunk early. With L = 10 and 8 chunk vertices, a face of 3 gives 11 > 10 and
            // flushes, even if its vertices are shared.
            if (chunkVertices + e.n > L) {
                // Only an empty chunk can meet this, when a single face has more corners than L.
                if (chunkFaces.count == 0) return 0;  // one face beyond the limit
                if (!flush()) return 0;
                // After the flush the face stands alone, and it is refused if it alone exceeds L.
                if (e.n > L) return 0;
            }
            // chunkFaces is built as a count followed by that many chunk indices.
            chunkFaces.Append(e.n);
            for (int k = 0; k < e.n; ++k) {
                int32_t& v = slots.At(e.indices[k]);
                // A negative slot marks a shell vertex not yet in this chunk: it takes the next
                // chunk number, and sources records where it came from.
                if (v < 0) {
                    v = chunkVertices++;
                    sources.push_back(e.indices[k]);
                }
                chunkFaces.Append(v);
            }
            chunkSegments += e.n - 1;
        }
        // Writes the last, partly filled chunk.
        if (!flush()) return 0;
    }
    // Buffers left from an earlier build beyond those used now are released.
    ReleaseFrom(shell, list, used);
    // Records the lighting choice and texture serial that the buffers were built with.
    device.bufferLit = lit;
    device.bufferTextureSerial = TextureSerial(rs);
    return 1;
}

int ShellRenderer::BuildPointBuffers(YShell& shell, RenderState& rs, std::vector<RenderBuffer*>& list) {
    ShellDeviceCache& device = Cache(shell);
    const int V = shell.vertices.count;
    if (V == 0) return 0;
    const bool lit = PreLit(rs, shell);
    const uint32_t flags = ProcessFlags(lit, shell);
    const int L = rs.maxVertexCount;
    size_t used = 0;
    if (L <= 0 || L >= V) {
        // Without chunking, a single point buffer holds at most 65535 points; a larger set builds
        // nothing.
        if (V > 65535) return 0;
        std::vector<uint8_t> bytes;
        AppendListedVertices(rs, shell, lit, V, nullptr, bytes);
        const size_t vertexBytes = bytes.size();
        if (AppendPointInstructions(bytes, V, flags) < 0) return 0;
        if (!WriteExecuteBuffer(rs, RecordAt(rs, list, used++), bytes, vertexBytes, int64_t(V) * 32 + 60)) return 0;
    } else {
        std::vector<int32_t> sources;
        // Chunks of L consecutive vertices: V = 10 and L = 4 give chunks from 0, 4 and 8, the last
        // with n = 2.
        for (int start = 0; start < V; start += L) {
            const int n = std::min(L, V - start);
            sources.resize(size_t(n));
            for (int j = 0; j < n; ++j) sources[size_t(j)] = start + j;
            std::vector<uint8_t> bytes;
            AppendListedVertices(rs, shell, lit, n, sources.data(), bytes);
            const size_t vertexBytes = bytes.size();
            if (AppendPointInstructions(bytes, n, flags) < 0) return 0;
            // The size requested is n * 32 + 120 bytes.
            if (!WriteExecuteBuffer(rs, RecordAt(rs, list, used++), bytes, vertexBytes, int64_t(n) * 32 + 120))
                return 0;
        }
    }
    ReleaseFrom(shell, list, used);
    device.bufferLit = lit;
    device.bufferTextureSerial = TextureSerial(rs);
    return 1;
}

int ShellRenderer::PolylineRenderTL(YShell& shell, YglRenderTraversal& t) {
    ShellDeviceCache& device = Cache(shell);
    RenderState& rs = *RenderStateOf(t);
    const int V = shell.vertices.count;
    // Fewer than three face ints cannot hold one face of two vertices, so there is no line to
    // draw.
    if (V == 0 || shell.faces.count < 3) return -1;
    // On a rebuild, the cached line indices are dropped so that they are built again below.
    if (shell.stale & YShell::kStaleDeviceRebuild) {
        device.indices.clear();
        device.indexKind = kIndexNone;
    }
    std::vector<D3DTLVERTEX>& screen = device.screenVertices;
    // Fills the cached screen vertices and reports whether any vertex lies behind the viewer;
    // device.behind marks which ones do.
    const bool anyBehind = TransformVertices(shell, t, screen, false, true);
    // Clipping is turned off only when the traversal says no clip is needed.
    const uint32_t flags = D3DDP_DONOTUPDATEEXTENTS | (t.needsClip == 0 ? D3DDP_DONOTCLIP : 0);
    if (ShellDrawKind(rs) == RenderState::kVertices) return DrawPointsInFront(shell, rs, screen, anyBehind, flags);
    if (V > kMaxLineVertices) return -1;
    // Line indices are built once and then kept until the next rebuild clears them.
    if (device.indices.empty()) {
        BuildLineIndices(shell.faces, false, device.indices);
        device.indexKind = kIndexLines;
    }
    return DrawLinesInFront(shell, rs, screen, anyBehind, flags);
}

int ShellRenderer::PointsRenderTL(YShell& shell, YglRenderTraversal& t) {
    ShellDeviceCache& device = Cache(shell);
    RenderState& rs = *RenderStateOf(t);
    const int V = shell.vertices.count;
    if (V == 0) return -1;
    std::vector<D3DTLVERTEX>& screen = device.screenVertices;
    const bool anyBehind = TransformVertices(shell, t, screen, false, true);
    // D3DDP_DONOTCLIP is never passed here, so points are always clipped by the device.
    return DrawPointsInFront(shell, rs, screen, anyBehind, D3DDP_DONOTUPDATEEXTENTS);
}

int ShellRenderer::DrawPointsInFront(YShell& shell, RenderState& rs, const std::vector<D3DTLVERTEX>& screen,
                                     bool anyBehind, uint32_t flags) {
    ShellDeviceCache& device = Cache(shell);
    // With no vertex behind the viewer, all screen vertices are drawn at once.
    if (!anyBehind) {
        rs.lastResult = DrawTransformed(rs, D3DPT_POINTLIST, screen.data(), int(screen.size()), nullptr, 0, flags);
        return 0;
    }
    std::vector<D3DTLVERTEX> front;
    // Only vertices not flagged in device.behind are kept.
    for (size_t i = 0; i < screen.size(); ++i)
        if (!device.behind[i]) front.push_back(screen[i]);
    // When every point is behind the viewer, nothing is drawn and -1 is returned.
    if (front.empty()) return -1;
    rs.lastResult = DrawTransformed(rs, D3DPT_POINTLIST, front.data(), int(front.size()), nullptr, 0, flags);
    return 0;
}

int ShellRenderer::DrawLinesInFront(YShell& shell, RenderState& rs, const std::vector<D3DTLVERTEX>& screen,
                                    bool anyBehind, uint32_t flags) {
    ShellDeviceCache& device = Cache(shell);
    const std::vector<uint16_t>* lines = &device.indices;
    const std::vector<D3DTLVERTEX>* drawn = &screen;
    std::vector<uint16_t> front;
    std::vector<D3DTLVERTEX> extended;
    if (anyBehind) {
        // The clipper works on a copy, so the cached screen vertices stay as transformed; the
        // clipped index pairs in front refer to that copy.
        extended = screen;
        NearClipper clipper(device, extended);
        // Index pairs are taken two at a time, and the loop stops early when the clipper's Line
        // returns false.
        for (size_t k = 0; k + 1 < device.indices.size(); k += 2)
            if (!clipper.Line(device.indices[k], device.indices[k + 1], front)) break;
        lines = &front;
        drawn = &extended;
    }
    // No segment survived (or there were none), so -1 is returned without a draw.
    if (lines->empty()) return -1;
    rs.lastResult = DrawTransformed(rs, D3DPT_LINELIST, drawn->data(), int(drawn->size()), lines->data(),
                                    int(lines->size()), flags);
    return 0;
}
