/*
 * Shared draw steps of the NURBS geometry nodes. Members narrows a traversal to the render
 * traversal that carries the NURBS scale and counters. TessellationScale and ReporterOf fall back
 * to 1 and to the global reporter when that traversal is missing. A node calls Prologue first and
 * draws with DrawCounted only when Prologue answers 1.
 */
#include "nodes/geometry/YvNurbsDraw.h"

#include "base/Reporter.h"
#include "nodes/YNodeBrowser.h"
#include "geometry/YShell.h"
#include "render/RenderState.h"
#include "render/YYvglRenderTraversal.h"
#include "nodes/geometry/YvShape.h"

namespace nurbsdraw {

YYvglRenderTraversal* Members(YTraversal& t) {
    return t.IsA(&YYvglRenderTraversal::classType) ? static_cast<YYvglRenderTraversal*>(&t) : nullptr;
}

float TessellationScale(YTraversal& t) {
    YYvglRenderTraversal* m = Members(t);
    return m ? m->nurbsTessellationScale : 1.0f;
}

Reporter* ReporterOf(YTraversal& t) { return t.browser ? t.browser->GetReporter() : theReporter; }

int Prologue(YglRenderTraversal& t, const Box3& box, int invisibleResult, const std::function<bool()>& defer) {
    if (t.IsOutsideView(box)) return -4;
    YvNode* a = t.currentAppearance;
    if (!t.appearanceApplied && a && a->IsA(&YvAppearance::classType)) static_cast<YvAppearance*>(a)->apply(t);
    if (t.appearanceFlags & YvAppearanceFlags::kInvisible) return invisibleResult;
    const bool textureAlpha = t.textureFlags > 0 && (t.textureFlags & 2);
    const bool transparent = (t.appearanceFlags & YvAppearanceFlags::kTransparent) || textureAlpha;
    // defer() runs only for a transparent shape while deferring is on; when it cannot queue the
    // shape, the shape is drawn at once.
    if (t.deferTransparent > 0 && transparent && defer()) return -3;
    return 1;
}

int DrawCounted(YglRenderTraversal& t, YShell& shell, bool solid, bool ccw, DrawRecord record) {
    int32_t before = 0;
    if (RenderState* rs = RenderStateOf(t)) {
        rs->SetCullFlags(solid, !ccw);
        record.frame = rs->frameNumber;
        before = rs->primitivesDrawn;
    }
    const int result = shell.Traverse(&t);
    record.drawn = 1;
    // The triangles are what the render state's primitive count gained over the traverse: 1000
    // before and 1240 after record 240.
    record.triangles = RenderStateOf(t) ? RenderStateOf(t)->primitivesDrawn - before : 0;
    if (YYvglRenderTraversal* m = Members(t)) {
        m->nurbsShapesDrawn += 1;
        m->nurbsTrianglesDrawn += record.triangles;
    }
    return result;
}

}  // namespace nurbsdraw
