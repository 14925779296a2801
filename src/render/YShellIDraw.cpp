// Vertex fills of indexed shells: every vertex record becomes one device vertex,
// its position, normal, colour and texture parameter taken through the record.
#include <cstring>

#include "geometry/YShellI.h"
#include "render/RenderState.h"
#include "render/ShellDraw.h"
#include "render/ShellRenderer.h"

namespace {

// Copies size bytes and advances the cursor, so successive calls lay the fields out back to back.
void Put(uint8_t*& out, const void* data, size_t size) {
    std::memcpy(out, data, size);
    out += size;
}

}  // namespace

// Texture coordinates of a record: its parameter, or the position with the
// parameter's number when the shell has no parameters; (0, 0) when that number
// names nothing.
void ShellRenderer::RecordTexCoord(const YShellI& shell, const RenderState& rs, int32_t parameter, float& tu,
                                   float& tv) {
    // The parameter is checked against the parameter count when the shell has parameters, and
    // otherwise against the vertex count.
    const bool known = shell.vertexParameters.count > 0 ? ValidIndex(parameter, shell.vertexParameters.count)
                                                        : ValidIndex(parameter, shell.vertices.count);
    if (!known) {
        tu = tv = 0;
        return;
    }
    TexCoord(shell, rs, parameter, tu, tv);
}

void ShellRenderer::SetRecordVertex(const YShellI& shell, const RenderState& rs, int i, const PointArray& normals,
                                    float sign, D3DVERTEX& v) {
    const VertexRecord& r = shell.vertexRecords[i];
    // A record whose position index names nothing is placed at the origin.
    const Point3 p = ValidIndex(r.position, shell.vertices.count) ? shell.vertices[r.position] : Point3(0, 0, 0);
    v.x = p.x, v.y = p.y, v.z = p.z;
    const Point3 n = ValidIndex(r.normal, normals.count) ? normals[r.normal] : Point3(0, 0, 0);
    // sign is -1 when the fill is negated, flipping every normal.
    v.nx = sign * n.x, v.ny = sign * n.y, v.nz = sign * n.z;
    RecordTexCoord(shell, rs, r.parameter, v.tu, v.tv);
}

void ShellRenderer::SetRecordLitVertex(const YShellI& shell, const RenderState& rs, int i, uint32_t diffuse,
                                       uint32_t specular, D3DLVERTEX& v) {
    const VertexRecord& r = shell.vertexRecords[i];
    const Point3 p = ValidIndex(r.position, shell.vertices.count) ? shell.vertices[r.position] : Point3(0, 0, 0);
    v.x = p.x, v.y = p.y, v.z = p.z;
    v.dwReserved = 0;
    // A valid colour index packs the record's colour by truncation; otherwise the diffuse colour
    // passed in is used.
    if (ValidIndex(r.color, shell.vertexColors.count)) {
        const Point3& c = shell.vertexColors[r.color];
        v.color = PackColorTruncated(c.x, c.y, c.z);
    } else {
        v.color = diffuse;
    }
    v.specular = specular;
    RecordTexCoord(shell, rs, r.parameter, v.tu, v.tv);
}

// map[i] is the output slot for record i, a negative slot skips the record, and a null map writes
// record i to out[i]. For example, map {2, -1, 0} writes record 0 to out[2] and record 2 to
// out[0], and returns 2, the number written.
int ShellRenderer::RecordFillVerticesMapped(YShellI& shell, RenderState& rs, bool negate, D3DVERTEX* out,
                                            const int32_t* map) {
    const int R = shell.vertexRecords.count;
    // The normals are fetched once for all records rather than per vertex.
    const PointArray& normals = shell.GetVertexNormals();
    const float s = negate ? -1.0f : 1.0f;
    int written = 0;
    for (int i = 0; i < R; ++i) {
        const int at = map ? map[i] : i;
        if (at < 0) continue;
        SetRecordVertex(shell, rs, i, normals, s, out[at]);
        ++written;
    }
    return written;
}

// Same slot mapping as RecordFillVerticesMapped, but for pre-lit vertices coloured from the record
// or from diffuse.
int ShellRenderer::RecordFillLitVerticesMapped(YShellI& shell, RenderState& rs, uint32_t diffuse, uint32_t specular,
                                               D3DLVERTEX* out, const int32_t* map) {
    const int R = shell.vertexRecords.count;
    int written = 0;
    for (int i = 0; i < R; ++i) {
        const int at = map ? map[i] : i;
        if (at < 0) continue;
        SetRecordLitVertex(shell, rs, i, diffuse, specular, out[at]);
        ++written;
    }
    return written;
}

// Each record is written as position, then the normal, diffuse colour and texture pair that the
// format asks for, in that order. out must hold R vertices of that stride, and R is returned.
int ShellRenderer::RecordFillFlexibleVertices(YShellI& shell, RenderState& rs, bool negate, uint32_t format,
                                              uint32_t diffuse, uint8_t* out) {
    const int R = shell.vertexRecords.count;
    const bool hasNormal = format & D3DFVF_NORMAL;
    const bool hasDiffuse = format & D3DFVF_DIFFUSE;
    // Texture coordinates are written only when the format names exactly one texture set.
    const bool hasTex = (format & D3DFVF_TEXCOUNT_MASK) == D3DFVF_TEX1;
    // Stale normals are recomputed whatever the format, so that a later lit fill
    // finds them current.
    if (hasNormal || (shell.stale & YShell::kStaleVertexNormals)) shell.GetVertexNormals();
    const PointArray& normals = shell.vertexNormals;
    const float s = negate ? -1.0f : 1.0f;
    for (int i = 0; i < R; ++i) {
        const VertexRecord& r = shell.vertexRecords[i];
        const Point3 p = ValidIndex(r.position, shell.vertices.count) ? shell.vertices[r.position] : Point3(0, 0, 0);
        const float position[3] = {p.x, p.y, p.z};
        Put(out, position, sizeof position);
        if (hasNormal) {
            const Point3 n = ValidIndex(r.normal, normals.count) ? normals[r.normal] : Point3(0, 0, 0);
            const float normal[3] = {s * n.x, s * n.y, s * n.z};
            Put(out, normal, sizeof normal);
        }
        if (hasDiffuse) {
            uint32_t c = diffuse;
            if (ValidIndex(r.color, shell.vertexColors.count)) {
                const Point3& v = shell.vertexColors[r.color];
                // This fill packs record colours rounded, where the other fills truncate.
                c = PackColorRounded(v.x, v.y, v.z);
            }
            Put(out, &c, sizeof c);
        }
        if (hasTex) {
            float uv[2];
            RecordTexCoord(shell, rs, r.parameter, uv[0], uv[1]);
            Put(out, uv, sizeof uv);
        }
    }
    return R;
}

int ShellRenderer::RecordFillVerticesWithColor(YShellI& shell, RenderState& rs, bool negate, ShellColorVertex* out) {
    const int R = shell.vertexRecords.count;
    const PointArray& normals = shell.GetVertexNormals();
    const float s = negate ? -1.0f : 1.0f;
    for (int i = 0; i < R; ++i) {
        const VertexRecord& r = shell.vertexRecords[i];
        ShellColorVertex& v = out[i];
        const Point3 p = ValidIndex(r.position, shell.vertices.count) ? shell.vertices[r.position] : Point3(0, 0, 0);
        v.x = p.x, v.y = p.y, v.z = p.z;
        const Point3 n = ValidIndex(r.normal, normals.count) ? normals[r.normal] : Point3(0, 0, 0);
        v.nx = s * n.x, v.ny = s * n.y, v.nz = s * n.z;
        if (ValidIndex(r.color, shell.vertexColors.count)) {
            const Point3& c = shell.vertexColors[r.color];
            v.color = PackColorTruncated(c.x, c.y, c.z);
        } else {
            // Records without a valid colour take the render state's current packed colour.
            v.color = rs.currentColorPacked;
        }
        RecordTexCoord(shell, rs, r.parameter, v.tu, v.tv);
    }
    return R;
}

int ShellRenderer::SubmeshRenderTL(YShell& shell, YglRenderTraversal& t) {
    // Submeshes are built on first use or on a rebuild, with the shell vertex limit; a refill only
    // updates them.
    if (!shell.submeshes || (shell.stale & YShell::kStaleDeviceRebuild)) shell.CreateSubmeshes(GetShellVertexLimit());
    else if (shell.stale & YShell::kStaleDeviceRefill) shell.UpdateSubmeshes();
    int result = -1;
    // Every submesh that has a shell is rendered; the result is that of the last one rendered, or
    // -1 when none is.
    for (Submesh* s = shell.submeshes.get(); s; s = s->next.get())
        if (s->shell) result = s->shell->Render(t);
    return result;
}

int ShellRenderer::SliceRenderTL(YShell& shell, YglRenderTraversal& t) {
    ShellDeviceCache& device = Cache(shell);
    const int limit = GetShellVertexLimit();
    // The cached submesh starts are recomputed on a rebuild, or when the limit, face length or
    // vertex count differs from those they were made for.
    if ((shell.stale & YShell::kStaleDeviceRebuild) || device.startsLimit != limit ||
        device.startsFaceLength != shell.faces.count || device.startsVertexCount != shell.GetVertexCount()) {
        shell.SubmeshStarts(limit, device.submeshStarts);
        device.startsLimit = limit;
        device.startsFaceLength = shell.faces.count;
        device.startsVertexCount = shell.GetVertexCount();
    }
    int result = -1;
    // Each submesh is made into a temporary node from its start, walking the starts from last to
    // first, and is rendered; the result is that of the last one rendered, or -1.
    for (auto start = device.submeshStarts.rbegin(); start != device.submeshStarts.rend(); ++start) {
        Submesh node;
        shell.MakeSubmesh(limit, *start, node);
        if (node.shell) result = node.shell->Render(t);
    }
    return result;
}
