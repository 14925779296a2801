// Polygon tessellation: turns a count-prefixed face list whose faces may be
// non-convex and may carry holes into triangles [3, a, b, c] and a map from each
// triangle to its face. Two back ends: the system GLU tessellator, loaded at run
// time, and the built-in trapezoidation triangulator. Tessellation keeps
// process-wide state and runs on one thread at a time.
#pragma once

#include <cstdint>

class IntArray;
class PointArray;
class YShell;

// Chooses the back end (GLU when it loads, else the built-in one) and tessellates.
// faces, positions and outTriangles are required; map (face-list index -> position
// index), outFaceMap and shell may be null. New vertices made at intersections are
// added to the shell, or appended to positions without one. Returns 0.
int Tessellate(const IntArray& faces, PointArray& positions, const IntArray* map,
               IntArray& outTriangles, IntArray* outFaceMap, YShell* shell);

// The GLU back end; falls back to the built-in one when GLU is not available.
int TessellateWithGlu(const IntArray& faces, PointArray& positions, const IntArray* map,
                      IntArray& outTriangles, IntArray* outFaceMap, YShell* shell);

// Loops in the z = 0 plane as one polygon by the positive winding rule: kept
// is where the loops wind a positive number of times round +z (a
// counter-clockwise loop adds one, a clockwise one takes one away), whether
// they nest or overlap. New vertices are appended to positions. GLU's rule;
// without GLU the built-in back end, which takes the first loop as the
// outline and the others as its holes.
int TessellatePositiveWinding(const IntArray& faces, PointArray& positions, IntArray& outTriangles);

// The built-in back end. It never creates vertices; shell is not used.
int TrapezoidTriangulate(const IntArray& faces, const PointArray& positions, const IntArray* map,
                         IntArray& outTriangles, IntArray* outFaceMap, YShell* shell = nullptr);

// The built-in back end for one polygon given as points in the plane: counts[c]
// points of xy (x, y pairs, one contour after the other) form contour c, the
// first the outer contour and the others its holes, which run the other way
// round. Repeated points and the reading direction are handled as for a face.
// outTriangles receives triangles [3, a, b, c] whose indices count the points,
// with the winding of the outer contour; the number of triangles. The polygon's
// trapezoidal map stays on this thread for TrapezoidPointInside until the next
// triangulation.
int TrapezoidTriangulateContours(const double* xy, const int32_t* counts, int contours, IntArray& outTriangles);

// Whether (x, y) lies inside the polygon last given to
// TrapezoidTriangulateContours on this thread (inside its outer contour and
// outside its holes); false when there is none or its map could not be built.
bool TrapezoidPointInside(double x, double y);

// Whether the GLU tessellator library and all its entry points were found (loads
// it on the first call; the outcome holds for the rest of the process).
bool GluTessellatorAvailable();

// Which back end Tessellate uses: the automatic choice, or one forced (for tests).
// Forcing GLU where it is missing still falls back to the built-in back end.
enum class TessBackend { kAuto, kGlu, kBuiltin };
void SetTessellationBackend(TessBackend backend);

// Seeds the generator that orders the segments of the built-in triangulator. It is
// seeded from the clock when first used; a set seed makes results repeatable.
void SetTrapezoidSeed(uint32_t seed);
