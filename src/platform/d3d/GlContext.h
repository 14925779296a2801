// The GL context the Direct3D stand-in draws with. Surfaces live in framebuffer
// objects of this context; showing a finished frame is the context's business
// (an off-screen context keeps it, a window canvas copies it and swaps).
#pragma once

#include <cstdint>

class RenderWindow;

class GlContext {
public:
    virtual ~GlContext() = default;
    virtual bool MakeCurrent() = 0;
    // 'framebuffer' holds the window's client image, width x height, bottom-up.
    virtual void Present(RenderWindow* window, uint32_t framebuffer, int width, int height) = 0;
};
