// The traversal that fills the tree editor with one item per node.
#pragma once

#include "vrml/YTraversal.h"

class YDisplayTreeTraversal : public YGeometryTraversal {
    RT_DECLARE_TYPE()
public:
    int Dispatch(YNode* node) override;
};
