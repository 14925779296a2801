// The traversal of the scene optimiser, which rewrites scenes as compact VRML 2.0.
#pragma once

#include "vrml/YTraversal.h"

class YOptimizeTraversal : public YRenderTraversal {
    RT_DECLARE_TYPE()
public:
    int Dispatch(YNode* node) override;
};
