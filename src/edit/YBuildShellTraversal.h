// The traversal that merges the geometry of a scene into one shell.
#pragma once

#include "vrml/YTraversal.h"

class YBuildShellTraversal : public YRenderTraversal {
    RT_DECLARE_TYPE()
public:
    int Dispatch(YNode* node) override;
};
