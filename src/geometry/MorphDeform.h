// The vertex deformations of the Morph node. Each works on all n vertices of one
// shell, already taken into the morph's space: direct and per-point kinds write
// the output array, target kinds fill a target array and a target-normal array
// that the node then blends (see YvMorph::BlendTargets).
//
// Degenerate input (a vertex at the centre, a radius of 0, a flat box, a profile
// argument outside its range) is guarded so that every vertex stays finite.
#pragma once

#include "base/Box3.h"
#include "base/Point3.h"

// The deformation kinds, numbered as the node's MorphType.
enum MorphKind : int {
    kMorphNone = 0,
    kMorphMelt,
    kMorphSphere,
    kMorphCylinder,
    kMorphCone,
    kMorphBox,
    kMorphHantel,
    kMorphWave,
    kMorphWaving,
    kMorphSwirl,
    kMorphPinch,
    kMorphTaper,
    kMorphTwist,
    kMorphBend,
    kMorphDNoise,
};

// What a deformation reads besides the vertices.
struct MorphParams {
    int type = kMorphSphere;
    Point3 center{0, 0, 0};
    float radius = 1.0f;
    Box3 shellBox;  // MELT and BOX
    bool intersect = false;
    float waveNWaves = 1.5f, waveOffset = 0.0f, waveRadius = 0.25f;
    float amplitude1[2] = {0.25f, 0.25f}, amplitude2[2] = {0.25f, 0.25f};
    float phaseShift1 = 0.0f, phaseShift2 = 1.0f;
    float phaseScale1[2] = {1, 1}, phaseScale2[2] = {1, 1};
};

// True for the kinds that pull vertices towards a target surface (NONE, SPHERE,
// CYLINDER, CONE, BOX, HANTEL, DNOISE).
bool IsMorphTargetKind(int type);

// Deforms n vertices at morph fraction a. A target kind fills target and
// targetNormal (normals may be null: NONE and DNOISE then take zero normals);
// any other kind writes out. BOX expects params.radius already set to 1.
void MorphDeform(const MorphParams& params, float a, int n, const Point3* vertices, const Point3* normals,
                 Point3* out, Point3* target, Point3* targetNormal);

// The dumbbell profile of HANTEL: q = |(x + 1)/2|, clamped to [0, 1]; rounded
// ends below 0.25 and above 0.75, a cosine dip between them.
float HantelProfile(double x, double base, double dip);

// Single-point forms. WAVE and SWIRL move one vertex v (morph space) as the
// whole-shell kinds do; WAVING moves one point r = (v - c) / R.
Point3 MorphWavePoint(const MorphParams& p, float a, const Point3& v);
Point3 MorphSwirlPoint(const MorphParams& p, float a, const Point3& v);
Point3 MorphWavingPoint(const MorphParams& p, float a, const Point3& r);
// A single-point kernel on r, and the driver that applies it to n vertices:
// out = c + R * kernel(r) with r = (v - c) / R (a copy for a radius of 0).
using MorphPointKernel = Point3 (*)(const MorphParams& p, float a, const Point3& r);
void MorphApplyKernel(const MorphParams& p, float a, int n, const Point3* vertices, Point3* out,
                      MorphPointKernel kernel);
// SPHERE's target and its blend in one step: the vertex at a = 1, its point on
// the sphere (c, R) at a = 0, in a straight line between; a vertex at the
// centre stays.
Point3 MorphSpherePoint(const MorphParams& p, float a, const Point3& v);
// (x, y) scaled to the given length; unchanged when both are 0 (MELT's
// spreading of a vertex about the box's base centre).
void MorphRescaleOffset(double& x, double& y, double length);
// Whether the box (corners included) contains the origin.
bool MorphBoxContainsOrigin(const Box3& box);
// (x, y) scaled by atan2(y, x) / pi; z unchanged.
Point3 MorphPolarMap(const Point3& p);

// The nearest parameter t >= 9e-6 where origin + t * direction meets the sphere
// (centre, radius), else the farther root; false when the ray misses.
bool MorphRaySphere(const Point3& origin, const Point3& direction, const Point3& centre, float radius, float& t);
