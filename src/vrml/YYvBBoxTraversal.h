// The bounding-box traversal of VRML scenes: the default VRML state elements, then
// those of YBBoxTraversal.
#pragma once

#include "vrml/YTraversal.h"

class YYvBBoxTraversal : public YBBoxTraversal {
    RT_DECLARE_TYPE()
public:
    void InitElements() override;
};
