#include "edit/YOptimizeTraversal.h"

RT_DEFINE_TYPE(YOptimizeTraversal, YRenderTraversal);

int YOptimizeTraversal::Dispatch(YNode* node) { return node->Do(*this); }

int YNode::Do(YOptimizeTraversal& t) { return Do(static_cast<YTraversal&>(t)); }
