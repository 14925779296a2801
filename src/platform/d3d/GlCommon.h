// GL declarations for the stand-in's own sources; nothing outside
// src/platform/d3d includes this.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/d3d/DxObjects.h"
#include "platform/d3d/GlContext.h"

namespace dxgl {

// A top-down rectangle of a surface 'height' rows high, as GL's bottom-up
// x, y, width, height. The one place where rectangles change direction.
struct GlRect {
    GLint x, y;
    GLsizei width, height;
};
inline GlRect ToGl(const RECT& r, int height) {
    return GlRect{r.left, height - r.bottom, r.right - r.left, r.bottom - r.top};
}

// Makes the system's context current; false when there is no GL.
inline bool MakeCurrent(DxSystem& system) {
    GlContext* context = system.Context();
    return context && context->MakeCurrent();
}

// Whether the current context can take the device's depth range 0..w as it
// is (clip control: GL 4.5 or ARB_clip_control). Asked once per process, with
// a context current: every context of the process comes from one driver.
bool HasClipControl();

}  // namespace dxgl
