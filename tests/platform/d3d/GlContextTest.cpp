// Making a context current answers from the thread's record of the context last
// made current, without asking EGL: every context that takes over must leave
// the record so that the off-screen context makes itself current again.
#include <gtest/gtest.h>

#include <EGL/egl.h>

#include "platform/d3d/DxObjects.h"
#include "platform/d3d/canvas/CanvasGlContext.h"

namespace {

TEST(GlContextRecord, TheOffscreenContextComesBackAfterACanvasTookOver) {
    DxSystem system(MachineProfile::Mesa());
    GlContext* offscreen = system.Context();
    if (!offscreen) GTEST_SKIP() << "no GL";
    ASSERT_TRUE(offscreen->MakeCurrent());
    const EGLContext ours = eglGetCurrentContext();
    const EGLDisplay display = eglGetCurrentDisplay();
    ASSERT_NE(ours, EGL_NO_CONTEXT);
    EXPECT_TRUE(offscreen->MakeCurrent());  // answered from the record
    EXPECT_EQ(eglGetCurrentContext(), ours);

    // A canvas making its own context current leaves ours not current: this one
    // only releases ours. A hidden canvas refuses and changes nothing.
    bool refuse = false;
    CanvasGlCalls calls;
    calls.makeCurrent = [&] {
        return !refuse && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
    };
    std::unique_ptr<GlContext> canvas = CreateCanvasGlContext(calls);
    ASSERT_TRUE(canvas->MakeCurrent());
    ASSERT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_TRUE(offscreen->MakeCurrent());
    EXPECT_EQ(eglGetCurrentContext(), ours);

    refuse = true;
    EXPECT_FALSE(canvas->MakeCurrent());
    EXPECT_TRUE(offscreen->MakeCurrent());
    EXPECT_EQ(eglGetCurrentContext(), ours);
}

}  // namespace
