#include "render/YYvSceneInfoTraversal.h"

RT_DEFINE_TYPE(YYvSceneInfoTraversal, YPathTraversal);

YYvSceneInfoTraversal::YYvSceneInfoTraversal(bool full) {
    info.collectInfo = full ? 1 : 0;
    visitAll = 1;
}

int YYvSceneInfoTraversal::Dispatch(YNode* node) {
    // A group that a script made its own descendant is not entered again.
    for (const YPathFrame* f = pathFrame; f; f = f->previous)
        if (f->node == node) return 0;
    if (!info.add(*this, node)) return 0;
    return node->Do(static_cast<YPathTraversal&>(*this));
}

void YYvSceneInfoTraversal::InitElements() {
    PushDefaultVrmlElements();
    YGeometryTraversal::InitElements();
}
