// B-spline utilities on single-precision knot vectors and control points: the
// knot-span search, the non-zero basis functions at a parameter, points of a
// rational curve in 3D and 2D, and the global interpolation of a cubic curve
// through points followed by knot removal.
//
// Conventions: n is the index of the last control point (n + 1 points), p the
// degree, U the knot vector of n + p + 2 values. Control points are stored as
// already multiplied by their weights: a point is sum N(i) P(i) divided by
// sum N(i) w(i), or the plain sum N(i) P(i) without weights. Degrees up to
// kMaxBSplineDegree are supported; callers reject larger ones.
#pragma once

#include <vector>

constexpr int kMaxBSplineOrder = 16;
constexpr int kMaxBSplineDegree = kMaxBSplineOrder - 1;

// The span i with U[i] <= u < U[i + 1], i from p to n. A parameter at or beyond
// U[n + 1] lies in the last span n, one below U[p] in the first span p. The
// search ends after a bounded number of steps even for decreasing knots.
int FindKnotSpan(int n, int p, float u, const float* U);

// The p + 1 non-zero basis values N(span - p) .. N(span) at u into N[0..p].
void BasisFunctions(int span, int p, float u, const float* U, float* N);

// The curve point at u; points hold 3 (or 2) floats each, weights may be null.
void CurvePoint(int n, int p, const float* U, const float* points, const float* weights, float u, float out[3]);
void CurvePoint2D(int n, int p, const float* U, const float* points, const float* weights, float u, float out[2]);

// The averaged knot vector of m + 1 values for parameters t[0..n].
void AveragedKnotVector(int n, int p, int m, const float* t, float* U);

// The (n + 1) x (n + 1) collocation matrix of a cubic B-spline at t[0..n]
// (rows[k] holds row k).
void CubicBasisRows(int n, int p, const float* t, const float* U, std::vector<std::vector<double>>& rows);

// Crout decomposition with implicit partial pivoting of the (n + 1) x (n + 1)
// matrix in place; false for a singular matrix (a zero row or pivot).
bool LuDecompose(std::vector<std::vector<double>>& a, int n, std::vector<int>& pivots);
// Solves A x = b with the decomposed matrix; b is overwritten by x.
void LuBackSubstitute(const std::vector<std::vector<double>>& a, int n, const std::vector<int>& pivots,
                      std::vector<double>& b);

// The cubic curve interpolating count points (3 floats each) at the parameter
// values keys[0..count - 1], then interior knots removed while the curve moves
// less than tolerance. The parameters are the keys shifted and divided by their
// span. False (outputs untouched) for fewer than 4 points, keys without a span
// or a singular system.
bool InterpolateCubicCurve(int count, const float* keys, const float* points, float tolerance, int& outCount,
                           int& outOrder, std::vector<float>& outKnots, std::vector<float>& outPoints);
