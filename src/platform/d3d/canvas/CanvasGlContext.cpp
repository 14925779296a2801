/*
 * Wraps a toolkit canvas as a GlContext that is reached only through the calls given at creation.
 * MakeCurrent keeps the per-thread record of the current context up to date, and Present scales
 * the finished framebuffer into the window and swaps.
 */
#include "platform/d3d/canvas/CanvasGlContext.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/RenderWindow.h"

namespace {

class CanvasGlContext final : public GlContext {
public:
    explicit CanvasGlContext(CanvasGlCalls calls) : calls_(std::move(calls)) {}

    // Always asks the toolkit, which also refuses while the canvas is not shown;
    // the record tells the other contexts that theirs is no longer current.
    bool MakeCurrent() override {
        // A missing callback counts as a failure.
        const bool made = calls_.makeCurrent && calls_.makeCurrent();
        CurrentOnThread() = made ? Serial() : 0;
        return made;
    }

    void Present(RenderWindow* window, uint32_t framebuffer, int width, int height) override {
        if (!framebuffer || !window || !MakeCurrent()) return;
        int cw = 0, ch = 0;
        window->GetClientSize(cw, ch);
        if (cw <= 0 || ch <= 0) return;
        // Saves both framebuffer bindings so the blit leaves the caller's framebuffers bound.
        GLint read = 0, draw = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Scales to the client size with nearest filtering; for example, a 640×480 frame in a
        // 1280×960 client area doubles each pixel.
        glBlitFramebuffer(0, 0, width, height, 0, 0, cw, ch, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
        if (calls_.swapBuffers) calls_.swapBuffers();
    }

private:
    CanvasGlCalls calls_;
};

}  // namespace

std::unique_ptr<GlContext> CreateCanvasGlContext(CanvasGlCalls calls) {
    return std::make_unique<CanvasGlContext>(std::move(calls));
}
