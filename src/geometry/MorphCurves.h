// Shaping curves and spline evaluators of the morph module: scalar curves of x,
// point forms of x, and splines through a point list at a parameter in [0, 1].
// The random forms draw from the script library's 15-bit generator.
#pragma once

#include "base/Point3.h"

enum MorphCurve : int {
    kCurveIdentity = 0,
    kCurveReverse,
    kCurveClamp,
    kCurveStep,
    kCurveMiddlePulse,
    kCurveTent,
    kCurveSquare,
    kCurveCube,
    kCurveSine,
    kCurveEase,
    kCurveRandom,
};

enum MorphPointForm : int {
    kFormLinear = 0,  // (x, x, x)
    kFormSquare,      // (x², x², x²)
    kFormCube,        // (x³, x³, x³)
    kFormSine,        // sin(pi x) in each coordinate
    kFormRandom,      // three independent random values
    kFormWaves,       // (sin 2 pi x, sin 3 pi x, sin 4 pi x)
    kFormCircle,      // (sin 2 pi x, cos 2 pi x, 0)
};

// The value of a curve at x; 0 for an unknown curve.
float MorphCurveValue(int curve, float x);
// The point of a form at x; the origin for an unknown form.
Point3 MorphPointFormValue(int form, float x);

// The cubic Hermite curve from p0 (tangent t0) to p1 (tangent t1) at s.
Point3 HermitePoint(const Point3& p0, const Point3& t0, const Point3& p1, const Point3& t1, float s);

// Splines over n points at x in [0, 1]; the segment is the integer part of
// segments * x, capped at the last, and the remainder its local parameter. Each
// answers the first point (or the origin without points) when the list is too
// short for one segment.
// Segments of four points P0..P3: Hermite from P0 to P3, tangents P1 - P0 and P3 - P2.
Point3 FourPointSpline(const Point3* points, int n, float x);
// n - 1 segments, tangent tension * (P(i+1) - P(i-1)); the end points use
// themselves in place of the missing neighbour.
Point3 CardinalSpline(const Point3* points, int n, float x, float tension);
// n - 1 segments, both tangents 0.5 * (P(i+1) - P(i-1)), or 0.5 * (P1 - P0) first.
Point3 CentredSpline(const Point3* points, int n, float x);
// n - 3 segments of four points with the uniform cubic B-spline (1/6) or the
// Catmull-Rom (0.5) basis.
Point3 BSplinePoint(const Point3* points, int n, float x);
Point3 CatmullRomPoint(const Point3* points, int n, float x);
