// The triangle test of the shells' face picking (ShellPick.cpp).
#pragma once

#include "base/Point3.h"

// Whether p, projected on the coordinates i and j, lies in the triangle v0 v1 v2
// (tolerance 0.01 in the weights). On success `snapped` is the point on the
// triangle's plane and weights holds u and v, the weights of v1 and v2. A
// triangle without area in the projection, or weights that are not finite,
// give no hit.
bool TriangleBarycentric(const Point3& p, const Point3& v0, const Point3& v1, const Point3& v2, int i, int j,
                         Point3& snapped, float weights[2]);
