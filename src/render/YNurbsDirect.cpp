// The direct drawing path of NURBS shells, used while the render state does its
// own vertex processing: rows of the surface are evaluated straight into eye
// space, projected, lit in software and drawn pairwise as transformed, lit
// vertices. The shell's mesh arrays stay as the last tessellation left them.
#include <algorithm>
#include <cmath>

#include "base/Matrix4.h"
#include "geometry/YNurbsShell.h"
#include "render/RenderState.h"
#include "render/ShellLighting.h"
#include "render/ShellRenderer.h"
#include "render/YD3Device.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"

using namespace drawstate;

namespace {
// w at or below this: at or behind the viewer's plane.
constexpr float kMinW = 1e-5f;

// Two rows of the widest grid stay within 16-bit vertex numbers.
static_assert(2 * (YNurbsShell::kMaxSteps + 1) <= 65535);

// Clip coordinates of an eye-space point (row vectors).
void Project(const Matrix4& P, const Point3& p, float c[4]) {
    // p is a row vector with w = 1 times a matrix stored row by row, so m[12..15] is the
    // translation row.
    const float* m = P.m;
    c[0] = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    c[1] = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    c[2] = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    c[3] = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
}

// Signed double area of a screen triangle: negative for counter-clockwise
// corners before the screen's y axis turned downwards.
float ScreenWinding(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) {
    // Doubled shoelace sum of successive corner cross products: corners (0,0), (1,0), (0,1) give
    // 1.
    return a.sx * b.sy - a.sy * b.sx + b.sx * c.sy - b.sy * c.sx + c.sx * a.sy - c.sy * a.sx;
}

// Only an exact zero counts; a tiny normal is kept as it is.
bool IsZero(const Point3& n) { return n.x == 0.0f && n.y == 0.0f && n.z == 0.0f; }

// The sign of the determinant of the linear part: a mirroring matrix turns the
// cross product of the transformed derivatives against the surface's normal.
float Handedness(const Matrix4& M) {
    // Cofactor expansion of the upper-left 3x3 along its first row, in double precision.
    const float* m = M.m;
    const double det = double(m[0]) * (double(m[5]) * m[10] - double(m[6]) * m[9]) -
                       double(m[1]) * (double(m[4]) * m[10] - double(m[6]) * m[8]) +
                       double(m[2]) * (double(m[4]) * m[9] - double(m[5]) * m[8]);
    return det < 0 ? -1.0f : 1.0f;
}
}  // namespace

// A projected point on the viewer's side of the near plane is beyond it:
// depth 0 there, or 1 where depth is reversed.
static bool InFrontOfNear(const RenderState& rs, const float c[4]) {
    return rs.reversedDepth ? c[2] <= c[3] : c[2] >= 0.0f;
}

bool ShellRenderer::DirectPathFits(YNurbsShell& shell, const RenderState& rs, const Matrix4& M) {
    // Only plain face drawing of a shell that has control points can take the direct path.
    if (drawstate::ShellDrawKind(rs) != RenderState::kFaces || shell.controlPoints().empty()) return false;
    // With positive weights the surface lies inside the hull of its control
    // points and so inside their box.
    const std::vector<float>& points = shell.controlPoints();
    // Every fourth value is a weight; the !(w > 0) test rejects zero, negative and NaN weights
    // alike.
    for (size_t k = 3; k < points.size(); k += 4)
        if (!(points[k] > 0.0f)) return false;
    const Box3& box = shell.GetBoundingBox();
    if (box.IsEmpty()) return false;
    // Corner bits 1, 2 and 4 choose max over min for x, y and z: corner 5 is (max.x, min.y,
    // max.z). Every corner must have positive w and lie in front of the near plane.
    for (int corner = 0; corner < 8; ++corner) {
        const Point3 p{corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                       corner & 4 ? box.max.z : box.min.z};
        float c[4];
        Project(rs.projectionMatrix, TransformPoint(M, p), c);
        if (!(c[3] > kMinW) || !InFrontOfNear(rs, c)) return false;
    }
    return true;
}

int ShellRenderer::RenderDirect(YNurbsShell& shell, YglRenderTraversal& t) {
    RenderState* state = RenderStateOf(t);
    if (!state) return 0;
    RenderState& rs = *state;
    // Device clipping is skipped when the traversal needs none; extents are never updated.
    const uint32_t flags =
        t.needsClip == 0 ? uint32_t(D3DDP_DONOTCLIP | D3DDP_DONOTUPDATEEXTENTS) : uint32_t(D3DDP_DONOTUPDATEEXTENTS);
    // With device culling off the device culls nothing, and EmitRows may cull in software instead.
    SetCullMode(rs, rs.deviceCulling ? CullModeFor(rs) : int(D3DCULL_NONE));

    Matrix4 model;
    model.SetIdentity();
    if (YMatrixStack* e = t.GetModelMatrixElement()) model = e->matrix;
    const Matrix4 M = MatrixProduct(model, rs.viewMatrix);
    // Control points move into eye space once, so every row evaluated below is already in eye
    // coordinates and needs only the projection.
    shell.TransformControlPoints(M);

    int x = 0, y = 0, w = 0, h = 0;
    if (rs.device) rs.device->GetViewport(x, y, w, h);
    // Screen x = centreX + ndcX*halfW and y = centreY - ndcY*halfH: a 640x480 viewport at (0,0)
    // maps NDC (1,1) to (640, 0).
    const float halfW = float(w) * 0.5f, halfH = float(h) * 0.5f;
    const float centreX = float(x) + halfW, centreY = float(y + h) - halfH;

    // The shell's box after model-view and projection; its diagonal, capped at 1, is stored before
    // the tessellation adapts.
    const Box3 screen = TransformBox(rs.projectionMatrix, TransformBox(M, shell.GetBoundingBox()));
    const Point3 d = screen.max - screen.min;
    shell.screenFactor = std::min(1.0f, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));

    const YYvglRenderTraversal* nt =
        t.IsA(&YYvglRenderTraversal::classType) ? static_cast<const YYvglRenderTraversal*>(&t) : nullptr;
    shell.AdaptTessellation(nt ? nt->nurbsTessellationMode : 0);
    ShellDeviceCache& device = Cache(shell);
    if (!device.nurbsRows) device.nurbsRows = std::make_unique<NurbsRowBuffers>();
    NurbsRowBuffers& rows = *device.nurbsRows;
    // Stored so that every evaluated normal is flipped under a mirroring transform.
    rows.handedness = Handedness(M);
    EmitRows(shell, rows, rs, rs.projectionMatrix, halfW, centreX, halfH, centreY, flags);

    // Counts assume two triangles per cell even where cells were culled or dropped: 8 by 4 steps
    // count 64 triangles over 45 vertices.
    const int triangles = 2 * shell.uSteps * shell.vSteps;
    rs.shellsDrawn += 1;
    rs.primitivesDrawn += triangles;
    CountShellDraw(triangles, (shell.uSteps + 1) * (shell.vSteps + 1), triangles);
    return 0;
}

// Evaluates row i into eyePoints and the normal slot chosen by slot, times sign; the other slot
// still holds the previous row, which the repair reads.
void ShellRenderer::EvaluateEyeRow(YNurbsShell& shell, NurbsRowBuffers& rows, int i, int slot, float sign) {
    const int cols = shell.vSteps + 1;
    Point3* normals = &rows.eyeNormals[size_t(slot) * cols];
    shell.EvaluateRow(i, shell.transformedControlPoints().data(), rows.eyePoints.data(), normals);
    bool anyZero = false;
    for (int j = 0; j < cols; ++j) {
        normals[j] = normals[j] * sign;
        anyZero = anyZero || IsZero(normals[j]);
    }
    if (!anyZero) return;
    // As the mesh repairs its normals: the next row's, the last row's, then the
    // nearest in the row, else one facing the viewer.
    const Point3* ahead = nullptr;
    if (i < shell.uSteps) {
        rows.aheadPoints.resize(cols), rows.aheadNormals.resize(cols);
        // Fills the ahead arrays, not eyePoints, so the current row's points survive.
        shell.EvaluateRow(i + 1, shell.transformedControlPoints().data(), rows.aheadPoints.data(),
                          rows.aheadNormals.data());
        ahead = rows.aheadNormals.data();
    }
    // The previous row's normals were already signed, so they are copied as they are, while the
    // ahead row's raw normals still need the sign.
    const Point3* last = i > 0 ? &rows.eyeNormals[size_t(1 - slot) * cols] : nullptr;
    for (int j = 0; j < cols; ++j) {
        if (!IsZero(normals[j])) continue;
        if (ahead && !IsZero(ahead[j])) normals[j] = ahead[j] * sign;
        else if (last && !IsZero(last[j])) normals[j] = last[j];
    }
    for (int j = 0; j < cols; ++j) {
        if (!IsZero(normals[j])) continue;
        // Searches outward, right before left at each distance: zeros at columns 0 and 1 with a
        // normal at column 2 both take column 2's.
        for (int k = 1; k < cols && IsZero(normals[j]); ++k) {
            if (j + k < cols && !IsZero(normals[j + k])) normals[j] = normals[j + k];
            else if (j - k >= 0 && !IsZero(normals[j - k])) normals[j] = normals[j - k];
        }
        // Reached only when the whole row is still zero after the row repairs.
        if (IsZero(normals[j])) normals[j] = {0, 0, -1};
    }
}

int ShellRenderer::EmitRows(YNurbsShell& shell, NurbsRowBuffers& rows, RenderState& rs, const Matrix4& P, float halfW,
                            float centreX, float halfH, float centreY, uint32_t flags) {
    // Nothing is drawn before samples exist or with zero steps; changed step counts redo the
    // sample preparation first.
    if (!shell.samplesAllocated || shell.uSteps == 0 || shell.vSteps == 0) return 0;
    if (shell.uSteps != shell.preparedUSteps || shell.vSteps != shell.preparedVSteps) shell.PrepareSamples();
    const int cols = shell.vSteps + 1;
    rows.eyePoints.resize(cols);
    rows.eyeNormals.resize(size_t(2) * cols);
    // Row i writes vertex j at 2*j + (i&1), so a cell's four corners sit at 2j..2j+3; the size
    // rounds 2*cols up to a multiple of 4, so 5 columns give 12.
    rows.screenRows.resize(size_t((2 * cols + 3) & ~3));
    rows.behindRows.assign(size_t(2) * cols, 0);
    // Rebuilt only when vSteps changes. A serves rows landing in slot 0 and B rows landing in slot
    // 1; both start each triangle on the current row, so every row pair keeps one winding.
    if (rows.indicesA.size() != size_t(6) * shell.vSteps) {
        rows.indicesA.resize(size_t(6) * shell.vSteps), rows.indicesB.resize(size_t(6) * shell.vSteps);
        for (int j = 0; j < shell.vSteps; ++j) {
            const uint16_t a = uint16_t(2 * j);
            const uint16_t A[6] = {
                a, uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 3)};
            const uint16_t B[6] = {uint16_t(a + 1), uint16_t(a + 3), a, a, uint16_t(a + 3), uint16_t(a + 2)};
            std::copy(A, A + 6, &rows.indicesA[size_t(6) * j]);
            std::copy(B, B + 6, &rows.indicesB[size_t(6) * j]);
        }
    }
    const bool lit = !LightsNothing(rs);
    Matrix4 identity;
    identity.SetIdentity();
    const SoftwareLighting lighting(rs, lit ? rs.viewMatrix : identity, Point3(0, 0, 0));
    const bool softwareCull = !rs.deviceCulling && rs.cullWanted;
    // A triangle whose winding times side is positive counts as a back face when culling in
    // software.
    const float side = rs.clockwiseFront ? -1.0f : 1.0f;

    const float du = 1.0f / float(shell.uSteps), dv = 1.0f / float(shell.vSteps);
    float s = 0.0f;
    // Each row is evaluated, projected and lit into slot i&1; from row 1 on, the strip between it
    // and the previous row is drawn.
    for (int i = 0; i <= shell.uSteps; ++i) {
        const int h = i & 1;
        EvaluateEyeRow(shell, rows, i, h, rows.handedness);
        bool anyBehind = false;
        float tv = 0.0f;
        for (int j = 0; j < cols; ++j) {
            D3DTLVERTEX& v = rows.screenRows[size_t(2 * j + h)];
            float c[4];
            Project(P, rows.eyePoints[j], c);
            // Written as !(w > kMinW) so a NaN w also counts as behind.
            const bool behind = !(c[3] > kMinW) || !InFrontOfNear(rs, c);
            if (!behind) {
                const float rhw = 1.0f / c[3];
                v.rhw = rhw;
                v.sx = centreX + c[0] * rhw * halfW;
                v.sy = centreY - c[1] * rhw * halfH;
                v.sz = c[2] * rhw;
            }
            // Never projected through the eye: its triangles are left out below.
            const bool bad = behind || !std::isfinite(v.sx) || !std::isfinite(v.sy) || !std::isfinite(v.sz);
            // Bad vertices get finite values because they stay in the vertex array handed to the
            // draw.
            if (bad) v.sx = v.sy = v.sz = 0, v.rhw = 1;
            rows.behindRows[size_t(2 * j + h)] = bad;
            anyBehind = anyBehind || bad;
            // Texture coordinates run 0..1 in both directions: 4 v-steps give tv 0, .25, .5, .75,
            // 1.
            v.tu = s, v.tv = tv;
            tv += dv;
        }
        // Stride 2 lights only this row's slot, stepping over the other row's vertices.
        LightVertices(shell, rs, &lighting, cols, rows.eyePoints.data(), &rows.eyeNormals[size_t(h) * cols],
                      &rows.screenRows[size_t(h)], 2);
        s += du;
        if (i == 0) continue;
        const std::vector<uint16_t>& list = h == 0 ? rows.indicesA : rows.indicesB;
        const std::vector<uint16_t>* drawn = &list;
        // behindRows covers both rows, so a cell touching a bad vertex on the previous row is
        // dropped too.
        if (softwareCull || anyBehind ||
            std::any_of(rows.behindRows.begin(), rows.behindRows.end(), [](uint8_t b) { return b; })) {
            rows.drawnIndices.clear();
            for (size_t k = 0; k + 2 < list.size(); k += 3) {
                const uint16_t a = list[k], b = list[k + 1], c = list[k + 2];
                if (rows.behindRows[a] || rows.behindRows[b] || rows.behindRows[c]) continue;
                if (softwareCull &&
                    side * ScreenWinding(rows.screenRows[a], rows.screenRows[b], rows.screenRows[c]) > 0)
                    continue;
                rows.drawnIndices.insert(rows.drawnIndices.end(), {a, b, c});
            }
            drawn = &rows.drawnIndices;
        }
        if (drawn->empty()) continue;
        // The whole two-row buffer goes to the device each time; only the last draw's result stays
        // in the state.
        rs.lastResult = DrawTransformed(rs, D3DPT_TRIANGLELIST, rows.screenRows.data(), 2 * cols, drawn->data(),
                                        int(drawn->size()), flags);
    }
    return 0;
}

// Colours count vertices spaced stride apart, applies a non-identity texture matrix to their
// coordinates, and records in the shell cache whether they were pre-lit; returns 1 only when lit.
int ShellRenderer::LightVertices(YNurbsShell& shell, RenderState& rs, const SoftwareLighting* lighting, int count,
                                 const Point3* points, const Point3* normals, D3DTLVERTEX* first, int stride) {
    ShellDeviceCache& device = Cache(shell);
    if (rs.texturingOn) device.vbTextureSerial = TextureSerial(rs);
    if (!rs.textureMatrixIdentity)
        for (int j = 0; j < count; ++j) {
            D3DTLVERTEX& v = first[size_t(j) * stride];
            const Point3 q = TransformPoint(rs.textureMatrix, Point3(v.tu, v.tv, 0));
            v.tu = q.x, v.tv = q.y;
        }
    if (LightsNothing(rs) || !lighting) {
        // Unlit vertices take the packed RGB with alpha from the current colour, clamped and
        // rounded: alpha 0.5 gives 128.
        const uint32_t alpha = uint32_t(std::lround(std::clamp(rs.currentColor[3], 0.0f, 1.0f) * 255.0f));
        const uint32_t colour = (rs.currentColorPacked & 0x00FFFFFF) | alpha << 24;
        for (int j = 0; j < count; ++j) {
            D3DTLVERTEX& v = first[size_t(j) * stride];
            v.color = colour;
            v.specular = 0;
        }
        device.vbPrelit = 1;
        device.vbMaterialColor = rs.currentColorPacked;
        return 0;
    }
    // Normals are negated for clockwise front faces before they are lit.
    const float negate = rs.clockwiseFront ? -1.0f : 1.0f;
    for (int j = 0; j < count; ++j) {
        D3DTLVERTEX& v = first[size_t(j) * stride];
        lighting->Light(points[j], normals[j] * negate, nullptr, v.color, v.specular);
    }
    device.vbPrelit = 0;
    return 1;
}
