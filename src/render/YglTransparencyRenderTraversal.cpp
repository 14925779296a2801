#include "render/YglTransparencyRenderTraversal.h"

RT_DEFINE_TYPE(YglTransparencyRenderTraversal, YYvglRenderTraversal);

int YglTransparencyRenderTraversal::Dispatch(YNode* node) { return node->Do(*this); }

int YNode::Do(YglTransparencyRenderTraversal& t) { return Do(static_cast<YglRenderTraversal&>(t)); }
