#include "edit/YDisplayTreeTraversal.h"

RT_DEFINE_TYPE(YDisplayTreeTraversal, YGeometryTraversal);

int YDisplayTreeTraversal::Dispatch(YNode* node) { return node->Do(*this); }

int YNode::Do(YDisplayTreeTraversal& t) { return Do(static_cast<YTraversal&>(t)); }
