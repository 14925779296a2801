// Worlds and scene pieces the browser builds itself rather than reading them
// from files: the textured squares of a Background's panorama cube and of a
// movie opened as a world, the "wheel" of the Create Object dialog and the
// animated start world shown when the program folder holds no world of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Point3.h"
#include "base/PointArray.h"
#include "base/Quaternion.h"

class YGroup;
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
// Points with angles in turns, a quarter turn back so that 0 lies at -y:
// PolarPoint on the sphere of radius r (a round the y axis, b down from +y),
// CirclePoint on the circle of radius r in the plane at height z.
Point3 PolarPoint(float a, float b, float r);
Point3 CirclePoint(float a, float r, float z);

// The start world: 25 balls on a 5 x 5 grid, each with a random one of three
// appearances, moved through a 41-key path by one 25 s looping TimeSensor. The
// random choices come from a generator seeded with seed. A new scene
// (reference count 0).
YvScene* BuildDefaultStartScene(uint32_t seed);

// The demonstration carousel. CarouselKeyValues: 23 positions of item i of n
// on the circle of radius 5 in the plane z = 0, from the angle 2 pi i / n on
// in steps of 15 degrees. EvenKeys: count keys evenly spaced from 0 to 1 (a
// single key is 0).
PointArray CarouselKeyValues(int i, int n);
std::vector<float> EvenKeys(int count);
// A Transform holding shape and moved by interpolators that clock drives:
// positions to translation, scales (when given) to scale, orientations to
// rotation, each over EvenKeys; the routes go into scene. A new node
// (reference count 0).
YvNode* BuildAnimatedItem(YvScene& scene, YvNode* shape, YvNode* clock, const PointArray& positions,
                          const PointArray* scales, const std::vector<Float4>& orientations);
// One Group of the n shapes, item i going round on CarouselKeyValues (i, n)
// and turning half a turn about y and back.
YvNode* BuildCarouselGroup(YvScene& scene, YvNode* const* shapes, int n, YvNode* clock);
// A VRML 2.0 scene of twelve boxes with random ones of three appearances,
// going round one carousel on a 20 s looping clock. A new scene (reference
// count 0).
YvScene* BuildCarouselScene(uint32_t seed);

// Nested groups of the group database: a group instancing b and, for a depth
// above 0, the group of (depth - 1, b, 1, 0.5) under a matrix that scales by
// s and then moves by (-x / 2, 0, 0). A new group that the caller owns.
YGroup* BuildNestedGroups(int depth, YGroup* b, float x, float s);
