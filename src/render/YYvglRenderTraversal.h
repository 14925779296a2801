// The render traversal of VRML scenes: installs the device-applying VRML
// elements before the default VRML elements and those of YglRenderTraversal.
#pragma once

#include "vrml/YTraversal.h"

class YYvglRenderTraversal : public YglRenderTraversal {
    RT_DECLARE_TYPE()
public:
    void InitElements() override;
};
