// Finds the path along which a node is reached in a scene, so that its
// accumulated transformation can be computed (YvNodePath::getMatrix). Every
// LOD level and Switch choice is searched, not only the one shown.
#pragma once

#include "vrml/YTraversal.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodePath.h"

class YFindNodeTraversal : public YPathTraversal {
    RT_DECLARE_TYPE()
public:
    YFindNodeTraversal();

    // A node other than the target takes its path slot; the target is recorded
    // (its children are not visited) and answers 0. The walk goes on, so a node
    // used several times ends with the path of its last occurrence.
    int Dispatch(YNode* node) override;

    YNode* target = nullptr;  // not counted
    bool found = false;
    YvNodePath foundPath;     // root ... target, VRML nodes only
};
