// The render traversal of the two-pass transparency mode: the browser walks the
// scene once for the opaque and once for the transparent shapes. Nodes answer it
// through their transparency slot, which defaults to the render slot.
#pragma once

#include <cstdint>

#include "render/YYvglRenderTraversal.h"

class YglTransparencyRenderTraversal : public YYvglRenderTraversal {
    RT_DECLARE_TYPE()
public:
    enum : int32_t { kDrawAll = 0, kOpaquePass = 1, kTransparentPass = 2 };

    int Dispatch(YNode* node) override;
    // The browser draws the two passes itself: nothing queued, nothing drawn.
    int EndTraversal() override { return -1; }

    // 0 draw all, 1 opaque shapes only, 2 transparent shapes only.
    int32_t passMode = kDrawAll;
    // Transparent shapes skipped by the opaque pass.
    int32_t skippedCount = 0;
};
