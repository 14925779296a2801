// Worlds and scene pieces the browser builds itself rather than reading them
// from files: the textured squares of a Background's panorama cube and of a
// movie opened as a world, the "wheel" of the Create Object dialog and the
// animated start world shown when the program folder holds no world of its own.
#pragma once

#include <cstdint>

#include "base/Point3.h"

class YShell;
class YvMFString;
class YvNode;
class YvScene;

// The squares a background cube and a movie world are made of, each seen from
// the origin.
enum class QuadFace { kFront, kBack, kBottom, kTop, kLeft, kRight, kMovie };

// The four corners of a face, counter-clockwise as seen from the origin.
const Point3* QuadCorners(QuadFace face);

// A new Shape (reference count 0): an ImageTexture of urls (no repeat) on a
// one-face polygon of the four corners, texture (0, 0) at the first corner and
// (511/512, 511/512) at the third.
YvNode* BuildTexturedQuadShape(const Point3 corners[4], const YvMFString& urls);
// The same with a looping MovieTexture of urls.
YvNode* BuildMovieQuadShape(const Point3 corners[4], const YvMFString& urls);

// The toothed wheel: n teeth (at least 3) of the given height around the z
// axis, each reaching from the centre to radius, its base at inner x radius;
// faces alternately red and blue. A new shell (reference count 0).
YShell* BuildToothedWheelShell(int n, float radius, float height, float inner);

// The point at t (one counter-clockwise loop per unit) on the boundary of the
// square of half-size s in the plane z = 0; t = 0 is (0, -s, 0).
Point3 SquarePathPoint(float t, float s);

// The start world: 25 balls on a 5 x 5 grid, each with a random one of three
// appearances, moved through a 41-key path by one 25 s looping TimeSensor. The
// random choices come from a generator seeded with seed. A new scene
// (reference count 0).
YvScene* BuildDefaultStartScene(uint32_t seed);
