#include "interaction/YRaySelectTraversal.h"

RT_DEFINE_TYPE(YRaySelectTraversal, YPathTraversal);

int YRaySelectTraversal::Dispatch(YNode* node) { return node->Do(*this); }

int YNode::Do(YRaySelectTraversal& t) { return Do(static_cast<YPathTraversal&>(t)); }
