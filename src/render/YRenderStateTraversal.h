// The render traversal that draws through a RenderState. The render slots of
// the nodes reach its render state through RenderStateOf (RenderState.h).
#pragma once

#include "vrml/YTraversal.h"

class RenderState;

class YRenderStateTraversal : public YglRenderTraversal {
    RT_DECLARE_TYPE()
public:
    YRenderStateTraversal() = default;
    // Takes back the device-applying elements while this still draws through
    // its render state, so the render state ends with the values from before
    // the walk.
    ~YRenderStateTraversal() override;

    RenderState* renderState = nullptr;
};
