/*
 * Registers YRenderStateTraversal under YglRenderTraversal, unwinds it on destruction, and gives
 * its render state through RenderStateOf, or null for other traversals.
 */
#include "render/YRenderStateTraversal.h"

#include "render/RenderState.h"

RT_DEFINE_TYPE(YRenderStateTraversal, YglRenderTraversal);

YRenderStateTraversal::~YRenderStateTraversal() { Unwind(true); }

RenderState* RenderStateOf(YTraversal& t) {
    if (!t.IsA(&YRenderStateTraversal::classType)) return nullptr;
    return static_cast<YRenderStateTraversal&>(t).renderState;
}
