// Convex hull of a point set (incremental insertion in doubles) and a
// separating-plane test between two convex point sets given with their hulls.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Plane3.h"
#include "base/Point3.h"

// Fills `triangles` with three input indices per hull triangle and sets
// `triangleCount`; returns 1. Triangles run counter-clockwise seen from outside,
// and every input point lies inside or on every triangle's plane. Flat input
// gives a thin hull (three points alone give the two sides of their triangle),
// coincident points none. The working lists grow with the input. The result is
// repeatable: the jitter that breaks coplanar ties comes from a fixed seed of the
// hull's own generator and stays within 1e-5 of the input's largest extent.
int ComputeConvexHull(int n, const Point3* points, int& triangleCount,
                      std::vector<int32_t>& triangles);

// 0 when the points the faces reference lie on both sides of n.p = d, 1 when
// some lie above and none below, -1 otherwise (all below or on the plane).
int ClassifyAgainstPlane(int faceCount, const int32_t* faces, float nx, float ny, float nz,
                         float d, const Point3* points);

// Returns 1 and a plane with A and B on opposite sides (or touching it) when
// the two hulls can be separated, else 0. Faces as ComputeConvexHull makes them.
// The plane is stored as normal.p + d = 0.
int FindSeparatingPlane(const Point3* pointsA, int faceCountA, const int32_t* facesA,
                        const Point3* pointsB, int faceCountB, const int32_t* facesB,
                        Plane3& plane);

// Computes both hulls and runs the separation test on them.
int SeparatePointSets(int nA, const Point3* pointsA, int nB, const Point3* pointsB,
                      Plane3& plane);
