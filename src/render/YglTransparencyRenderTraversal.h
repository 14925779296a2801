// The render traversal of the two-pass transparency mode: the browser walks the
// scene once for the opaque and once for the transparent shapes. Nodes answer it
// through their transparency slot, which defaults to the render slot.
#pragma once

#include "render/YYvglRenderTraversal.h"

class YglTransparencyRenderTraversal : public YYvglRenderTraversal {
    RT_DECLARE_TYPE()
public:
    int Dispatch(YNode* node) override;
    int EndTraversal() override { return -1; }
};
