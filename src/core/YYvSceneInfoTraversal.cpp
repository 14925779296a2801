#include "core/YYvSceneInfoTraversal.h"

#include "vrml/YvNodeCycles.h"

RT_DEFINE_TYPE(YYvSceneInfoTraversal, YPathTraversal);

YYvSceneInfoTraversal::YYvSceneInfoTraversal(bool full) {
    info.collectInfo = full ? 1 : 0;
    visitAll = 1;
}

int YYvSceneInfoTraversal::Dispatch(YNode* node) {
    // A group that a script made its own descendant is not entered again, and
    // nodes that reach each other through node fields (scripts holding each
    // other) end at the deepest level. The nearest frames are looked at here;
    // a longer cycle is met again deeper, where the node walk finds it in
    // constant time, so that a deep world is not walked in quadratic time.
    if (level >= maxLevel) return 0;
    int32_t frames = 0;
    for (const YPathFrame* f = pathFrame; f && frames < YvNodeCycles::kCheckedDepth; f = f->previous, ++frames)
        if (f->node == node) return 0;
    if (!info.add(*this, node)) return 0;
    return node->Do(static_cast<YPathTraversal&>(*this));
}

void YYvSceneInfoTraversal::InitElements() {
    PushDefaultVrmlElements();
    YGeometryTraversal::InitElements();
}
