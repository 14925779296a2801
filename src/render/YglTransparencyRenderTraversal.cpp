/*
 * Sends each node to its transparency slot until the shape bound is reached.
 */
#include "render/YglTransparencyRenderTraversal.h"

RT_DEFINE_TYPE(YglTransparencyRenderTraversal, YYvglRenderTraversal);

int YglTransparencyRenderTraversal::Dispatch(YNode* node) {
    return ReachedShapeBound() ? 0 : node->DoTransparency(*this);
}
