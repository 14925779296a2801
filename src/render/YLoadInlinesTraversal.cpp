/*
 * Registers the inline-loading traversal, routes each node to its inline-loading handler and sets
 * up the default VRML elements before the geometry ones.
 */
#include "render/YLoadInlinesTraversal.h"

RT_DEFINE_TYPE(YLoadInlinesTraversal, YGeometryTraversal);

int YLoadInlinesTraversal::Dispatch(YNode* node) { return node->DoLoadInlines(*this); }

void YLoadInlinesTraversal::InitElements() {
    PushDefaultVrmlElements();
    YGeometryTraversal::InitElements();
}
