// The GL context of a window canvas (GLX or EGL, whichever the GUI toolkit
// made). The toolkit side hands over how to make its context current and how to
// swap; presenting copies the finished frame from its framebuffer object to the
// canvas's back buffer, scaled to the canvas's client size, and swaps.
#pragma once

#include <functional>
#include <memory>

#include "platform/d3d/GlContext.h"

struct CanvasGlCalls {
    std::function<bool()> makeCurrent;
    std::function<void()> swapBuffers;
};

std::unique_ptr<GlContext> CreateCanvasGlContext(CanvasGlCalls calls);
