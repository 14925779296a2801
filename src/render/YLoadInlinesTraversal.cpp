#include "render/YLoadInlinesTraversal.h"

RT_DEFINE_TYPE(YLoadInlinesTraversal, YGeometryTraversal);

int YLoadInlinesTraversal::Dispatch(YNode* node) { return node->Do(*this); }

void YLoadInlinesTraversal::InitElements() {
    PushDefaultVrmlElements();
    YGeometryTraversal::InitElements();
}

int YNode::Do(YLoadInlinesTraversal& t) { return Do(static_cast<YTraversal&>(t)); }
