// The draw steps the NURBS geometry nodes share with the VRML 2.0 geometry:
// culling by the shell's box, applying the current appearance and queueing
// transparent shapes; and the NURBS members of the render traversal.
#pragma once

#include <cstdint>
#include <functional>

class Box3;
class YShell;
class Reporter;
class YglRenderTraversal;
class YTraversal;
class YYvglRenderTraversal;

namespace nurbsdraw {

// The render traversal's NURBS members, or null for another traversal.
YYvglRenderTraversal* Members(YTraversal& t);
// The scale of the traversal (1 for a traversal without NURBS members).
float TessellationScale(YTraversal& t);
// The reporter of the traversal's browser, else the global one.
Reporter* ReporterOf(YTraversal& t);

// Culls box (-4), applies the appearance, answers invisibleResult for an
// invisible shape and -3 when defer() queued a transparent one. 1: draw now.
int Prologue(YglRenderTraversal& t, const Box3& box, int invisibleResult, const std::function<bool()>& defer);

// Draws shell with the cull mode of solid and ccw, records the frame, the drawn
// flag and the triangles added, and adds one shape and those triangles to the
// traversal's NURBS statistics. The shell's result.
struct DrawRecord {
    int32_t& frame;
    int32_t& drawn;
    int32_t& triangles;
};
int DrawCounted(YglRenderTraversal& t, YShell& shell, bool solid, bool ccw, DrawRecord record);

}  // namespace nurbsdraw
