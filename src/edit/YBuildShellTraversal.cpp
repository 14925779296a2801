/*
 * Each node goes to its Do overload for this traversal; by default that is the generic YTraversal
 * one.
 */
#include "edit/YBuildShellTraversal.h"

RT_DEFINE_TYPE(YBuildShellTraversal, YRenderTraversal);

int YBuildShellTraversal::Dispatch(YNode* node) { return node->Do(*this); }

int YNode::Do(YBuildShellTraversal& t) { return Do(static_cast<YTraversal&>(t)); }
