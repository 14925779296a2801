// Crease-angle normal indices for a -1-separated coordinate index list: corners
// at one vertex whose polygons meet at less than the crease angle share a
// normal index; every other corner takes its polygon's flat normal index.
#pragma once

#include <cstdint>

#include "base/PointArray.h"
#include "base/YArray.h"

// `normals` receives the unit normal of each polygon (by polygon number, from
// 0 in list order); `normalIndex` receives, per position of `indices`, the
// normal index of that corner, -1 at separators, dropped closing repeats and
// vertex indices not below `vertexCount`. Returns 1 when any two corners were
// smoothed together, -1 when every corner kept its polygon's flat index.
int32_t ComputeCreaseNormals(int length, const int32_t* indices, int vertexCount,
                             const Point3* positions, float creaseAngle, bool ccw,
                             PointArray& normals, IntArray& normalIndex);
