/*
 * Evaluates shaping curves, point forms and splines for morphing at a parameter x. Scalar curves
 * and point forms are picked by enum value in a switch, and unknown values give 0 or the origin.
 * Each spline turns x into a segment and a local parameter through Segment. It then evaluates
 * either the Hermite form through HermitePoint or a 4x4 basis matrix through CubicBasis.
 */
#include "geometry/MorphCurves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/Noise.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Divides by the generator's stated maximum, turning each draw into a fraction of that maximum.
float RandomUnit() { return float(scriptRandom()) / float(kScriptRandomMax); }

// The segment of `segments` that x falls in and the local parameter in it.
int Segment(int segments, float x, float& local) {
    const float s = segments * x;
    // The clamp puts x = 1 in the last segment at local 1 instead of one segment past it; with 3
    // segments, x = 1 gives s = 3, i = 2 and local 1, while x below 0 gives segment 0 with a
    // negative local.
    int i = int(std::floor(s));
    i = std::clamp(i, 0, segments - 1);
    local = s - float(i);
    return i;
}

// The cubic of four points with a basis matrix (rows for s^3, s^2, s, 1) and factor.
Point3 CubicBasis(const float basis[4][4], float factor, const Point3* p, float s) {
    const float powers[4] = {s * s * s, s * s, s, 1};
    Point3 out(0, 0, 0);
    for (int k = 0; k < 4; ++k) {
        float w = 0;
        // The weight of point k is the row (s³, s², s, 1) times column k of the basis.
        for (int row = 0; row < 4; ++row) w += powers[row] * basis[row][k];
        out = out + p[k] * (w * factor);
    }
    return out;
}

Point3 FirstOrOrigin(const Point3* points, int n) { return n > 0 ? points[0] : Point3(0, 0, 0); }

}  // namespace

float MorphCurveValue(int curve, float x) {
    switch (curve) {
        case kCurveIdentity:
            return x;
        case kCurveReverse:
            return 1 - x;
        case kCurveClamp:
            return std::clamp(x, 0.0f, 1.0f);
        case kCurveStep:
            return x >= 0.5f ? 1.0f : 0.0f;
        case kCurveMiddlePulse:
            if (x < 1.0f / 3 || x >= 2.0f / 3) return 0;
            // Rises linearly from 0 at 1/3 to 1 at 1/2, then falls back toward 0 at 2/3.
            return x <= 0.5f ? (x - 1.0f / 3) / (1.0f / 6) : 1 - (x - 0.5f) / (1.0f / 6);
        case kCurveTent:
            if (x <= 0 || x >= 1) return 0;
            // Peaks at 1 when x = 0.5.
            return x <= 0.5f ? 2 * x : 1 - 2 * (x - 0.5f);
        case kCurveSquare:
            return x * x;
        case kCurveCube:
            return x * x * x;
        case kCurveSine:
            return std::sin(kPi * x);
        case kCurveEase:
            // Goes from 0 at x = 0 to 1 at x = 1, with zero slope at both ends.
            return (1 - std::cos(kPi * x)) / 2;
        case kCurveRandom:
            return RandomUnit();
        default:
            return 0;
    }
}

Point3 MorphPointFormValue(int form, float x) {
    switch (form) {
        case kFormLinear:
            return {x, x, x};
        case kFormSquare:
            return {x * x, x * x, x * x};
        case kFormCube:
            return {x * x * x, x * x * x, x * x * x};
        case kFormSine: {
            const float s = std::sin(kPi * x);
            return {s, s, s};
        }
        case kFormRandom: {
            // The three coordinates are drawn in x, y, z order.
            const float a = RandomUnit(), b = RandomUnit();
            return {a, b, RandomUnit()};
        }
        case kFormWaves:
            return {std::sin(2 * kPi * x), std::sin(3 * kPi * x), std::sin(4 * kPi * x)};
        case kFormCircle:
            return {std::sin(2 * kPi * x), std::cos(2 * kPi * x), 0};
        default:
            return {0, 0, 0};
    }
}

Point3 HermitePoint(const Point3& p0, const Point3& t0, const Point3& p1, const Point3& t1, float s) {
    const float s2 = s * s, s3 = s2 * s;
    // At s = 0 only h00 is 1, giving p0; at s = 1 only h01 is 1, giving p1.
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = 3 * s2 - 2 * s3, h11 = s3 - s2;
    return p0 * h00 + t0 * h10 + p1 * h01 + t1 * h11;
}

Point3 FourPointSpline(const Point3* points, int n, float x) {
    // Segments share end points, and segment i uses points 3i to 3i + 3; 7 points give 2 segments,
    // and x = 0.6 gives segment 1 (points 3 to 6) at local 0.2.
    const int segments = (n - 1) / 3;
    if (segments < 1) return FirstOrOrigin(points, n);
    float s;
    const Point3* p = points + 3 * Segment(segments, x, s);
    return HermitePoint(p[0], p[1] - p[0], p[3], p[3] - p[2], s);
}

Point3 CardinalSpline(const Point3* points, int n, float x, float tension) {
    if (n < 2) return FirstOrOrigin(points, n);
    float s;
    const int i = Segment(n - 1, x, s);
    // In the first segment the start point stands in for its missing predecessor, and in the last
    // the end point for its missing successor.
    const Point3& before = points[i > 0 ? i - 1 : i];
    const Point3& after = points[i + 2 < n ? i + 2 : i + 1];
    const Point3 t0 = (points[i + 1] - before) * tension;
    const Point3 t1 = (after - points[i]) * tension;
    return HermitePoint(points[i], t0, points[i + 1], t1, s);
}

Point3 CentredSpline(const Point3* points, int n, float x) {
    if (n < 2) return FirstOrOrigin(points, n);
    float s;
    const int i = Segment(n - 1, x, s);
    // The same tangent, taken at point i, is used at both ends of the segment.
    const Point3 t = i == 0 ? (points[1] - points[0]) * 0.5f : (points[i + 1] - points[i - 1]) * 0.5f;
    return HermitePoint(points[i], t, points[i + 1], t, s);
}

Point3 BSplinePoint(const Point3* points, int n, float x) {
    static const float kBasis[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 0, 3, 0}, {1, 4, 1, 0}};
    if (n < 4) return FirstOrOrigin(points, n);
    float s;
    // Each of the n - 3 segments uses the window of four points that starts at i.
    const int i = Segment(n - 3, x, s);
    return CubicBasis(kBasis, 1.0f / 6, points + i, s);
}

Point3 CatmullRomPoint(const Point3* points, int n, float x) {
    static const float kBasis[4][4] = {{-1, 3, -3, 1}, {2, -5, 4, -1}, {-1, 0, 1, 0}, {0, 2, 0, 0}};
    if (n < 4) return FirstOrOrigin(points, n);
    float s;
    const int i = Segment(n - 3, x, s);
    return CubicBasis(kBasis, 0.5f, points + i, s);
}
