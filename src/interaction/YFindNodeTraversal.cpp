/*
 * Finds the traversal path to one target node, searching every LOD level and Switch choice rather
 * than only the one shown.
 */
#include "interaction/YFindNodeTraversal.h"

RT_DEFINE_TYPE(YFindNodeTraversal, YPathTraversal);

YFindNodeTraversal::YFindNodeTraversal() { visitAll = 1; }

int YFindNodeTraversal::Dispatch(YNode* node) {
    if (node != target) return node->Do(static_cast<YPathTraversal&>(*this));
    YPathScope frame(*this, node);
    found = true;
    foundPath.setFromTraversalPath(pathFrame);
    return 0;
}
