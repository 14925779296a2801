/*
 * Shared helpers for the NURBS draw paths: the render traversal's NURBS state, its tessellation
 * scale, the reporter to use, and the checks made before a draw.
 */
#include "vrml/nodes/geometry/YvNurbsDraw.h"

#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/nodes/geometry/YvShape.h"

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
    // Return codes: -4 when the box is outside the view, invisibleResult when the appearance hides
    // the shape, -3 when defer took the shape, and 1 to draw now.
    if (t.IsOutsideView(box)) return -4;
    YvNode* a = t.currentAppearance;
    if (!t.appearanceApplied && a && a->IsA(&YvAppearance::classType)) static_cast<YvAppearance*>(a)->apply(t);
    if (t.appearanceFlags & YvAppearanceFlags::kInvisible) return invisibleResult;
    // Texture alpha needs a positive flag word with the 2 bit set, so 3 counts and 1 does not.
    const bool textureAlpha = t.textureFlags > 0 && (t.textureFlags & 2);
    const bool transparent = (t.appearanceFlags & YvAppearanceFlags::kTransparent) || textureAlpha;
    // defer is called only when deferral is on and the shape is transparent. If it returns false,
    // the shape draws now.
    if (t.deferTransparent > 0 && transparent && defer()) return -3;
    return 1;
}

}  // namespace nurbsdraw
