/*
 * Makes an OpenGL 3.0 compatibility-profile context on Mesa's surfaceless EGL platform, with no
 * config and no surface, and wraps it in a GlContext whose Present does nothing.
 * CreateSurfacelessGlContext resolves the platform-display entry point, initializes the display,
 * binds the desktop OpenGL API, creates the context and makes it current once before handing it
 * back. MakeCurrent compares the thread's record with the context's serial, so only a change of
 * context reaches EGL. The destructor clears that record before it destroys the context and
 * terminates the display.
 */
#include "platform/d3d/egl/EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

namespace {

class EglSurfacelessContext final : public GlContext {
public:
    EglSurfacelessContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    ~EglSurfacelessContext() override {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // Cleared so that the thread's record no longer matches this context's serial once the
        // context is gone.
        CurrentOnThread() = 0;
        eglDestroyContext(display_, context_);
        eglTerminate(display_);
    }

    // Called for every draw: the thread's record answers without asking EGL.
    bool MakeCurrent() override {
        if (CurrentOnThread() == Serial()) return true;
        const bool made = eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
        // A failed switch leaves the record at 0, so the next call asks EGL again instead of
        // trusting a stale match.
        CurrentOnThread() = made ? Serial() : 0;
        return made;
    }

    // Off screen the frame stays in its framebuffer, where read-back finds it.
    void Present(RenderWindow*, uint32_t, int, int) override {}

private:
    EGLDisplay display_;
    EGLContext context_;
};

std::string EglErrorText(const char* what) {
    char text[96];
    // eglGetError gives the thread's last EGL error, written in hex after the text; the whole
    // message is cut to the 96-byte buffer.
    std::snprintf(text, sizeof text, "%s (EGL error 0x%04X)", what, static_cast<unsigned>(eglGetError()));
    return text;
}

}  // namespace

// error is written only on the failure paths; on success it is left untouched.
std::unique_ptr<GlContext> CreateSurfacelessGlContext(std::string& error) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "EGL has no eglGetPlatformDisplayEXT";
        return nullptr;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error = EglErrorText("no surfaceless EGL display");
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = EglErrorText("eglInitialize failed");
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = EglErrorText("eglBindAPI(OpenGL) failed");
        eglTerminate(display);
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 0,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                 EGL_NONE};
    // No config is chosen; the context is meant to be current with no surface at all.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        error = EglErrorText("eglCreateContext failed");
        eglTerminate(display);
        return nullptr;
    }
    auto result = std::make_unique<EglSurfacelessContext>(display, context);
    // On failure the object is dropped as this returns, and its destructor destroys the context
    // and terminates the display.
    if (!result->MakeCurrent()) {
        error = EglErrorText("eglMakeCurrent failed");
        return nullptr;
    }
    return result;
}
