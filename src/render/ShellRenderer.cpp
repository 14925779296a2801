// The renderer's side of the shells' render slots: its registration with the
// geometry kernel and the render slot of NURBS shells, which chooses between
// the tessellated mesh and the direct path.
#include "render/ShellRenderer.h"

#include <algorithm>
#include <cmath>

#include "base/Matrix4.h"
#include "geometry/YNurbsShell.h"
#include "render/RenderState.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YStackableAttribute.h"

namespace {

ShellRenderer theRenderer;
const bool registered = (SetShellDrawer(&theRenderer), true);

YYvglRenderTraversal* NurbsTraversal(YTraversal& t) {
    return t.IsA(&YYvglRenderTraversal::classType) ? static_cast<YYvglRenderTraversal*>(&t) : nullptr;
}

// Model x view of the traversal, or the view alone without a model matrix.
Matrix4 ModelView(YglRenderTraversal& t, const RenderState& rs) {
    Matrix4 m;
    m.SetIdentity();
    if (YMatrixStack* e = t.GetModelMatrixElement()) m = e->matrix;
    Matrix4 out;
    MultiplyMatrices(m, rs.viewMatrix, out);
    return out;
}

}  // namespace

int ShellRenderer::DrawNurbs(YNurbsShell& shell, YglRenderTraversal& t) {
    RenderState* state = RenderStateOf(t);
    if (state && state->ownVertexProcessing) {
        // Surfaces reaching the near plane take the mesh path, which clips its
        // triangles there.
        RenderState& rs = *state;
        if (DirectPathFits(shell, rs, ModelView(t, rs))) {
            if (drawstate::GouraudWanted(rs) && rs.shadeMode != D3DSHADE_GOURAUD) rs.SetShadeMode(D3DSHADE_GOURAUD);
            drawstate::FlushPending(rs);
            return RenderDirect(shell, t);
        }
    }
    YYvglRenderTraversal* nt = NurbsTraversal(t);
    const int mode = nt ? nt->nurbsTessellationMode : 0;
    if (state && (mode & 1)) {
        const RenderState& rs = *state;
        const Box3 eye = TransformBox(ModelView(t, rs), shell.GetBoundingBox());
        if (eye.min.z <= 0.0f) {
            shell.screenFactor = 1.0f;  // reaching the viewer's plane: as large as can be
        } else {
            const Box3 screen = TransformBox(rs.projectionMatrix, eye);
            const Point3 d = screen.max - screen.min;
            shell.screenFactor = std::min(1.0f, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        }
    }
    shell.AdaptTessellation(mode);
    shell.TessellateIfStale();
    return DrawShell(shell, t);
}
