// The GL context the Direct3D stand-in draws with. Surfaces live in framebuffer
// objects of this context; showing a finished frame is the context's business
// (an off-screen context keeps it, a window canvas copies it and swaps).
#pragma once

#include <atomic>
#include <cstdint>

class RenderWindow;

class GlContext {
public:
    virtual ~GlContext() = default;
    virtual bool MakeCurrent() = 0;
    // 'framebuffer' holds the window's client image, width x height, bottom-up.
    virtual void Present(RenderWindow* window, uint32_t framebuffer, int width, int height) = 0;
    // Every context of the process has its own serial, never reused.
    uint64_t Serial() const { return serial_; }

protected:
    GlContext() : serial_(NextSerial()) {}
    // The serial of the context this thread last made current through a
    // GlContext, 0 when none is known to be: asking the window system which
    // context is current costs a system call, too much for every draw. All
    // contexts of the process are made current only through this class, so
    // the record holds as long as each one keeps it up to date.
    static uint64_t& CurrentOnThread() {
        thread_local uint64_t serial = 0;
        return serial;
    }

private:
    static uint64_t NextSerial() {
        static std::atomic<uint64_t> next{0};
        return ++next;
    }
    uint64_t serial_;
};
