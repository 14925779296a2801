// Drawing of grids: the grid goes to execute buffers as rows of cells without a
// face list, in bands of rows when the device takes fewer vertices per buffer.
#include <algorithm>
#include <cstring>

#include "base/Reporter.h"
#include "geometry/ShellDeviceData.h"
#include "geometry/YMesh.h"
#include "render/RenderRecords.h"
#include "render/RenderState.h"
#include "render/ShellRenderer.h"

using namespace drawstate;

namespace {

// Used as the specular colour of pre-lit vertices: full alpha with zero colour channels.
constexpr uint32_t kOpaqueBlack = 0xFF000000;

// Vertices carry their own colour, and go to the device as lit vertices, when lighting does
// nothing or the state uses per-vertex colours and the mesh has some.
bool PreLit(const RenderState& rs, const YMesh& mesh) {
    return LightsNothing(rs) || (rs.vertexColorMode && mesh.vertexColors.count > 0);
}

}  // namespace

// Writes rows r0..r1 and columns c0..c1, both inclusive, row by row into out, which must hold
// (r1-r0+1)*(c1-c0+1) entries; rows 2..4 of a 10-column grid give 30 vertices. Normals are
// multiplied by s, so they flip when negate is set.
int ShellRenderer::FillVerticesRect(YMesh& mesh, RenderState& rs, bool negate, D3DVERTEX* out, int r0, int r1, int c0,
                                    int c1) {
    const PointArray& normals = mesh.GetVertexNormals();
    const float s = negate ? -1.0f : 1.0f;
    int written = 0;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            SetVertex(mesh, rs, r * mesh.cols + c, normals, s, out[written++]);
        }
    }
    return written;
}

// Same walk as FillVerticesRect, but each vertex gets the given diffuse and specular colours
// instead of a normal.
int ShellRenderer::FillLitVerticesRect(YMesh& mesh, RenderState& rs, uint32_t diffuse, uint32_t specular,
                                       D3DLVERTEX* out, int r0, int r1, int c0, int c1) {
    int written = 0;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            SetLitVertex(mesh, rs, r * mesh.cols + c, diffuse, specular, out[written++]);
        }
    }
    return written;
}

int ShellRenderer::BuildGridBuffer(YMesh& mesh, RenderState& rs, RenderBuffer*& record) {
    ShellDeviceCache& device = Cache(mesh);
    // A grid needs at least two rows and two columns, and the vertex array must hold rows*cols
    // points; the product is taken in 64 bits so it cannot wrap past the check.
    if (mesh.rows <= 1 || mesh.cols <= 1 || int64_t(mesh.rows) * mesh.cols > mesh.vertices.count) return 0;
    const int V = mesh.rows * mesh.cols;
    // Two triangles per cell: a 3 by 4 grid has 2*2*3 = 12 triangles over 12 vertices.
    const int T = 2 * (mesh.cols - 1) * (mesh.rows - 1);
    if (!record) record = rs.NewBuffer();
    record->ReleaseBuffer();
    const bool lit = PreLit(rs, mesh);
    std::vector<uint8_t> bytes;
    if (lit) {
        std::vector<D3DLVERTEX> v(static_cast<size_t>(V));
        FillLitVerticesRect(mesh, rs, rs.currentColorPacked, kOpaqueBlack, v.data(), 0, mesh.rows - 1, 0,
                            mesh.cols - 1);
        AppendVertices(bytes, v);
    } else {
        std::vector<D3DVERTEX> v(static_cast<size_t>(V));
        FillVerticesRect(mesh, rs, rs.clockwiseFront, v.data(), 0, mesh.rows - 1, 0, mesh.cols - 1);
        AppendVertices(bytes, v);
    }
    const size_t vertexBytes = bytes.size();
    // Pre-lit vertices only need transforming, others are transformed and lit; winding is never
    // reversed here, and a negative result fails the build.
    if (AppendGridTriangleInstructions(bytes, mesh.rows, mesh.cols, lit ? kProcessTransform : kProcessTransformLight,
                                       false) < 0)
        return 0;
    if (!WriteExecuteBuffer(rs, record, bytes, vertexBytes, ExecuteBufferSize(T, V))) return 0;
    // Records which vertex kind and texture serial the buffer was built with.
    device.bufferLit = lit;
    device.bufferTextureSerial = TextureSerial(rs);
    return 1;
}

int ShellRenderer::BuildGridBuffers(YMesh& mesh, RenderState& rs, std::vector<RenderBuffer*>& list) {
    ShellDeviceCache& device = Cache(mesh);
    if (mesh.rows <= 1 || mesh.cols <= 1 || mesh.vertices.count == 0 ||
        int64_t(mesh.rows) * mesh.cols > mesh.vertices.count)
        return 0;
    const int V = mesh.rows * mesh.cols;
    // Two-sided drawing takes a second pass over the grid with reversed winding and the opposite
    // normal sign.
    const bool twoSided = !rs.keepWinding && !rs.cullWanted;
    const int L = rs.maxVertexCount;
    // The mesh's own cache list releases through the cache; for any other list each dropped record
    // loses a reference, is released at zero, and is erased.
    const bool own = &list == &device.executeBuffers;
    auto releaseFrom = [&](size_t keep) {
        if (own) {
            device.ReleaseBuffersFrom(keep);
            return;
        }
        for (size_t i = keep; i < list.size(); ++i)
            if (--list[i]->refCount <= 0) list[i]->ReleaseBuffer();
        if (list.size() > keep) list.erase(list.begin() + std::ptrdiff_t(keep), list.end());
    };
    // Bands are needed when the device's vertex limit is below the grid's vertex count, or for
    // two-sided drawing.
    if ((L > 0 && L < V) || twoSided) {
        // No limit (0) lets a band take the whole grid.
        int g = L > 0 ? L / mesh.cols : mesh.rows;
        if (g > 65535 / mesh.cols) g = 65535 / mesh.cols;
        // A band needs two rows to hold any cell, so one row or fewer means the grid is too wide
        // for the limit.
        if (g <= 1) {
            const char* format = "Direct 3D limitation :mesh (%d  x %d ) max col size :\n";
            ReportError(theReporter, format, mesh.cols, mesh.rows, L / 2);
            return 0;
        }
        const bool lit = PreLit(rs, mesh);
        const bool reverse = !rs.keepWinding && !rs.clockwiseFront;
        size_t used = 0;
        for (int pass = 0; pass < (twoSided ? 2 : 1); ++pass) {
            const bool passReverse = pass == 0 ? reverse : !reverse;
            const bool negate = pass == 0 ? rs.clockwiseFront : !rs.clockwiseFront;
            for (int h = 0;;) {
                // Bands share their boundary row so no cell is lost: 10 rows with g = 4 give bands
                // 0-3, 3-6 and 6-9.
                const int r0 = h, r1 = std::min(mesh.rows - 1, h + g - 1);
                const int bandRows = r1 - r0 + 1;
                const int bandV = bandRows * mesh.cols;
                std::vector<uint8_t> bytes;
                if (lit) {
                    std::vector<D3DLVERTEX> v(static_cast<size_t>(bandV));
                    FillLitVerticesRect(mesh, rs, rs.currentColorPacked, kOpaqueBlack, v.data(), r0, r1, 0,
                                        mesh.cols - 1);
                    AppendVertices(bytes, v);
                } else {
                    std::vector<D3DVERTEX> v(static_cast<size_t>(bandV));
                    FillVerticesRect(mesh, rs, negate, v.data(), r0, r1, 0, mesh.cols - 1);
                    AppendVertices(bytes, v);
                }
                const size_t vertexBytes = bytes.size();
                const int T = AppendGridTriangleInstructions(
                    bytes, bandRows, mesh.cols, lit ? kProcessTransform : kProcessTransformLight, passReverse);
                if (T < 0) return 0;
                // Records are reused in order and only appended when the list runs out.
                if (used == list.size()) list.push_back(rs.NewBuffer());
                if (!WriteExecuteBuffer(rs, list[used++], bytes, vertexBytes, ExecuteBufferSize(T, bandV))) return 0;
                if (r1 == mesh.rows - 1) break;
                h = r1;
            }
        }
        // Drops records left over from an earlier build with more bands or passes.
        releaseFrom(used);
        device.bufferLit = lit;
        device.bufferTextureSerial = TextureSerial(rs);
        return 1;
    }
    // Otherwise one buffer takes the whole grid: only the first record is kept and rebuilt.
    if (list.empty()) list.push_back(rs.NewBuffer());
    releaseFrom(1);
    const int result = BuildGridBuffer(mesh, rs, list[0]);
    device.bufferTextureSerial = TextureSerial(rs);
    return result;
}
