// The one traversal for pointer picks, ground following and collision. Nodes
// answer it through their ray-select slot, which defaults to the path slot.
#pragma once

#include "vrml/YTraversal.h"

class YRaySelectTraversal : public YPathTraversal {
    RT_DECLARE_TYPE()
public:
    int Dispatch(YNode* node) override;
};
