// Circle, sphere, cylinder and plane: evaluation, inverse mapping and ray hits.
#include "geometry/YCurves.h"

#include <cmath>
#include <numbers>

RT_DEFINE_TYPE(YCurve, YvNode);
RT_DEFINE_TYPE(YCircle, YCurve);
RT_DEFINE_TYPE(YSurface, YvNode);
RT_DEFINE_TYPE(YSphereSurface, YSurface);
RT_DEFINE_TYPE(YCylinderSurface, YSurface);
RT_DEFINE_TYPE(YXYPlaneSurface, YSurface);

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;

// The angle of parameter u: 0 on +y, growing counter-clockwise seen from +z.
float Theta(float u) { return kTwoPi * (u + 0.25f); }

// The parameter of a direction about the z axis, 0 at -x.
float AngleParameter(float y, float x) { return (std::atan2(y, x) + kPi) / kTwoPi; }

// Each table names the fields one node class exposes, each tied to its member through yvFieldOf;
// the class's static fields object below is built from it.
const YvFieldDecl kCurveFields[] = {
    {"urange", kYvExposedField, yvFieldOf<&YCurve::urange>},
};
// The circle lists its radius before the range it shares with every curve.
const YvFieldDecl kCircleFields[] = {
    {"r", kYvExposedField, yvFieldOf<&YCircle::r>},
    {"urange", kYvExposedField, yvFieldOf<&YCircle::urange>},
};
const YvFieldDecl kSphereFields[] = {
    {"r", kYvExposedField, yvFieldOf<&YSphereSurface::r>},
};
const YvFieldDecl kCylinderFields[] = {
    {"r", kYvExposedField, yvFieldOf<&YCylinderSurface::r>},
    {"h", kYvExposedField, yvFieldOf<&YCylinderSurface::h>},
};
const YvFieldDecl kPlaneFields[] = {
    {"scale", kYvExposedField, yvFieldOf<&YXYPlaneSurface::scale>},
};

}  // namespace

YvClassFields YCurve::fields(kCurveFields);
YvClassFields YCircle::fields(kCircleFields);
// The surface base passes nullptr, so it declares no fields of its own.
YvClassFields YSurface::fields(nullptr);
YvClassFields YSphereSurface::fields(kSphereFields);
YvClassFields YCylinderSurface::fields(kCylinderFields);
YvClassFields YXYPlaneSurface::fields(kPlaneFields);

// --- curves ---

YCurve::YCurve() { fields.attach(this); }
YvFieldData* YCurve::getFieldData() { return fields.data(); }
// The base curve ignores its parameter; subclasses override both evaluators.
void YCurve::EvalPoint(float, Point3& point) { point.Set(0, 0, 0); }
void YCurve::EvalNormal(float, Point3& normal) { normal.Set(0, 1, 0); }

YCircle::YCircle() { fields.attach(this); }
YvFieldData* YCircle::getFieldData() { return fields.data(); }

// Theta puts t = 0 at angle pi/2, so t = 0 gives (0, r, 0) and t = 0.25 gives (-r, 0, 0); t is not
// wrapped, so t = 1.25 repeats t = 0.25.
void YCircle::EvalPoint(float t, Point3& point) {
    float a = Theta(t);
    point.Set(r.value * std::cos(a), r.value * std::sin(a), 0);
}

// The unit radial direction at the same angle as EvalPoint, independent of r.
void YCircle::EvalNormal(float t, Point3& normal) {
    float a = Theta(t);
    normal.Set(std::cos(a), std::sin(a), 0);
}

// --- surface base ---

YSurface::YSurface() { fields.attach(this); }
YvFieldData* YSurface::getFieldData() { return fields.data(); }

// The result of EvalPoint is dropped; on the base both calls answer 0, so Eval answers 0 too.
int YSurface::Eval(const float uv[2], Point3& point, Point3& normal) {
    EvalPoint(uv, point);
    return EvalNormal(uv, normal);
}
int YSurface::EvalPoint(const float*, Point3&) { return 0; }
int YSurface::EvalNormal(const float*, Point3&) { return 0; }
int YSurface::GetParameter(const Point3&, float*) { return 0; }
int YSurface::Intersect(const SurfaceRay&, float&) { return 0; }

// Relies only on the virtual Intersect, so each subclass gets its hit point from its own t; the
// base, whose Intersect answers 0, leaves point untouched.
int YSurface::IntersectPoint(const SurfaceRay& ray, Point3& point) {
    float t = 0;
    if (!Intersect(ray, t)) return 0;
    point = ray.origin + ray.direction * t;
    return 1;
}

// --- sphere ---

YSphereSurface::YSphereSurface() { fields.attach(this); }
YvFieldData* YSphereSurface::getFieldData() { return fields.data(); }

int YSphereSurface::Eval(const float uv[2], Point3& point, Point3& normal) {
    float theta = Theta(uv[0]), phi = kPi * uv[1];
    float s = std::sin(phi);
    normal.Set(s * std::cos(theta), s * std::sin(theta), std::cos(phi));
    point = normal * r.value;
    return 1;
}

int YSphereSurface::EvalPoint(const float uv[2], Point3& point) {
    float theta = Theta(uv[0]), phi = kPi * uv[1];
    float s = std::sin(phi);
    point.Set(r.value * s * std::cos(theta), r.value * s * std::sin(theta), r.value * std::cos(phi));
    return 1;
}

// The point's direction normalised, which on a sphere about the origin is the outward normal.
int YSphereSurface::EvalNormal(const float uv[2], Point3& normal) {
    EvalPoint(uv, normal);
    normal.Normalize();
    return 1;
}

// A c at or beyond ±1 is a pole and gets u = 0, with v = 1 at the bottom and 0 at the top, which
// keeps acos inside its domain; otherwise a point on +x gives u = 0.5.
int YSphereSurface::GetParameter(const Point3& p, float uv[2]) {
    Point3 n = p;
    n.Normalize();
    float c = n.z / r.value;
    if (c <= -1.0f) {
        uv[0] = 0;
        uv[1] = 1;
    } else if (c >= 1.0f) {
        uv[0] = 0;
        uv[1] = 0;
    } else {
        uv[0] = AngleParameter(n.y, n.x);
        uv[1] = std::acos(c) / kPi;
    }
    return 1;
}

// Solves |o + t d|^2 = r^2 for unit d: t^2 - 2et + |o|^2 - r^2 = 0 with e = -o·d, so t = e ±
// sqrt(d). For o = (0, 0, -5), d = (0, 0, 1), r = 1: e = 5, d = 1, t = 4.
int YSphereSurface::Intersect(const SurfaceRay& ray, float& t) {
    const Point3& o = ray.origin;
    float e = -Dot(o, ray.direction);
    float d = e * e - o.LengthSquared() + r.value * r.value;
    if (d < 0) return 0;
    float root = std::sqrt(d);
    // Takes the nearer root when it lies at least 9e-6 ahead, otherwise the farther one, the exit
    // hit for an origin inside the sphere.
    t = e - root >= 9e-6f ? e - root : e + root;
    return 1;
}

// --- cylinder ---

YCylinderSurface::YCylinderSurface() { fields.attach(this); }
YvFieldData* YCylinderSurface::getFieldData() { return fields.data(); }

// v = 0 and v = 1 map to z = -h/2 and z = h/2; u follows Theta as on the circle.
int YCylinderSurface::EvalPoint(const float uv[2], Point3& point) {
    float theta = Theta(uv[0]);
    point.Set(r.value * std::cos(theta), r.value * std::sin(theta), (uv[1] - 0.5f) * h.value);
    return 1;
}

int YCylinderSurface::EvalNormal(const float uv[2], Point3& normal) {
    float theta = Theta(uv[0]);
    normal.Set(std::cos(theta), std::sin(theta), 0);
    return 1;
}

int YCylinderSurface::GetParameter(const Point3& p, float uv[2]) {
    uv[0] = AngleParameter(p.y, p.x);
    uv[1] = p.z / h.value;
    return 1;
}

// The direction is normalised here, so t measures distance along the unit direction.
int YCylinderSurface::Intersect(const SurfaceRay& ray, float& t) {
    Point3 d = ray.direction;
    d.Normalize();
    const Point3& o = ray.origin;
    // f is the squared length of the direction's xy part; near 0 the ray runs along the axis and
    // the quadratic below degenerates.
    float f = d.x * d.x + d.y * d.y;
    if (f <= 9e-6f) return 0;
    float b = d.x * o.x + d.y * o.y;
    // Quarter discriminant of f t^2 + 2 b t + (|o_xy|^2 - r^2) = 0, whose roots are (-b ± root) /
    // f.
    float disc = b * b - f * (o.x * o.x + o.y * o.y - r.value * r.value);
    if (disc < 0) return 0;
    float root = std::sqrt(disc);
    float t1 = (root - b) / f;
    // t1 is the larger root; when it is not ahead of the origin both hits lie behind.
    if (t1 <= 1e-6f) return 0;
    float t2 = (-b - root) / f;
    // The nearer root when it is ahead, else t1, the exit for an origin inside. For o = (-3, 0,
    // 0), d = (1, 0, 0), r = 1: f = 1, b = -3, disc = 1, t1 = 4, t2 = 2, so t = 2.
    t = (t2 > 1e-6f && t1 >= t2) ? t2 : t1;
    return 1;
}

// --- plane ---

YXYPlaneSurface::YXYPlaneSurface() { fields.attach(this); }
YvFieldData* YXYPlaneSurface::getFieldData() { return fields.data(); }

int YXYPlaneSurface::EvalPoint(const float uv[2], Point3& point) {
    point.Set(scale.x * uv[0], scale.y * uv[1], 0);
    return 1;
}

int YXYPlaneSurface::EvalNormal(const float*, Point3& normal) {
    normal.Set(0, 0, 1);
    return 1;
}

// Inverse of EvalPoint: each coordinate divided by the scale on its axis; z is ignored.
int YXYPlaneSurface::GetParameter(const Point3& p, float uv[2]) {
    uv[0] = p.x / scale.x;
    uv[1] = p.y / scale.y;
    return 1;
}

int YXYPlaneSurface::Intersect(const SurfaceRay& ray, float& t) {
    if (std::fabs(ray.direction.z) < 9e-6f) return 0;
    // Solves o.z + t d.z = 0; t is negative when the plane lies behind the origin.
    t = -ray.origin.z / ray.direction.z;
    return 1;
}
