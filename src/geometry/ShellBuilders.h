// Builders of the primitive shapes as indexed shells (box, cylinder, cone, sphere,
// prism), two fixed plain shells (faceted box, icosahedron) and the default texture
// coordinates of any shape. A builder given no shell creates one (reference count 0).
#pragma once

#include "geometry/YShellI.h"

YShellI* BuildBoxShell(YShellI* shell, float x0, float y0, float z0, float sx, float sy, float sz);
// parts: 1 side, 2 top, 4 bottom.
YShellI* BuildCylinderShell(int segments, int parts, float cx, float cy, float cz, float radius, float height,
                            YShellI* shell);
// parts: 1 side, 2 bottom.
YShellI* BuildConeShell(int segments, int parts, float cx, float cy, float cz, float radius, float height,
                        YShellI* shell);
YShellI* BuildSphereShell(int segments, int rings, float cx, float cy, float cz, float radius, YShellI* shell);
YShellI* BuildPrismShell(int segments, YShellI* shell, float cx, float cy, float cz, float radius, float height);
YShell* BuildFacetedBoxShell(YShell* shell, float x0, float y0, float z0, float sx, float sy, float sz);
YShell* BuildIcosahedronShell(YShell* shell, bool withNormals);

// The VRML default texture coordinates: s along the longest box axis, t along the
// second, both divided by the longest size.
void ComputeDefaultTexCoords(const Box3& box, const PointArray& points, PointArray& parameters);
void ComputeDefaultTexCoordsIndexed(const Box3& box, const YArray<VertexRecord>& records,
                                    const PointArray& positions, PointArray& parameters);
