// An OpenGL compatibility-profile context on Mesa's surfaceless EGL platform:
// no display and no window, everything drawn into framebuffer objects.
#pragma once

#include <memory>
#include <string>

#include "platform/d3d/GlContext.h"

// Null with a reason in 'error' when EGL or the context cannot be had.
std::unique_ptr<GlContext> CreateSurfacelessGlContext(std::string& error);
