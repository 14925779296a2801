/*
 * Deforms a vertex array for the morph module according to MorphParams.type. MorphDeform
 * dispatches on the kind. The sphere, cylinder, cone, Hantel and box kinds fill target and
 * targetNormal with each vertex's place on the shape. Melt, wave, swirl and the per-point kinds
 * write the moved vertices to out, and IsMorphTargetKind tells the two groups apart. Per-point
 * kinds, like MorphApplyKernel with a caller's kernel, work in coordinates taken relative to
 * center and divided by radius. The box work stays in double precision until the final point is
 * stored.
 */
#include "geometry/MorphDeform.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// A negative argument from rounding gives 0 rather than a NaN.
double RootOf(double x) { return std::sqrt(std::max(0.0, x)); }

// (d.x, d.y) scaled to unit length, (0, 0) for a zero offset.
void UnitXY(const Point3& d, float& ux, float& uy) {
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len > 0) {
        ux = d.x / len, uy = d.y / len;
    } else {
        ux = uy = 0;
    }
}

// The normal of a radial surface: (ux, uy, z), normalised when asked and not zero.
Point3 RadialNormal(float ux, float uy, float z, bool normalise) {
    Point3 n(ux, uy, z);
    if (normalise && n.LengthSquared() > 0) n.Normalize();
    return n;
}

void SphereTargets(const MorphParams& p, int n, const Point3* v, Point3* target, Point3* targetNormal) {
    float lastT = 0;
    for (int i = 0; i < n; ++i) {
        const Point3 d = v[i] - p.center;
        const float len = d.Length();
        const Point3 u = len > 0 ? d * (1.0f / len) : Point3(0, 0, 0);
        targetNormal[i] = u;
        // Without intersect, the vertex goes onto the sphere along its direction from the centre,
        // and a vertex at the centre lands on the centre.
        if (!p.intersect) {
            target[i] = p.center + u * p.radius;
            continue;
        }
        // The sphere about the centre with no offset; a miss keeps the last
        // parameter found.
        float t = lastT;
        // A vertex at the centre has a zero u, so the ray test fails and the vertex stays where it
        // is; before the first hit the fallback t is 0.
        if (MorphRaySphere(v[i], u, p.center, p.radius, t)) lastT = t;
        target[i] = v[i] + u * lastT;
    }
}

void RadialTargets(const MorphParams& p, int n, const Point3* v, Point3* target, Point3* targetNormal) {
    const Point3& c = p.center;
    const float R = p.radius;
    for (int i = 0; i < n; ++i) {
        const Point3 d = v[i] - c;
        float ux, uy;
        UnitXY(d, ux, uy);
        float rho = R;
        bool normalise = true;
        if (p.type == kMorphCone) {
            // Equals (R - d.z) / 2, so the radius is R at d.z = -R, R / 2 at d.z = 0 and 0 at d.z
            // = R.
            rho = R != 0 ? R * (1 - (R + d.z) / (2 * R)) : 0.0f;
        } else if (p.type == kMorphHantel) {
            // Uses the vertex's own z over R, not its offset from the centre; the profile takes
            // base 1 and dip 0.5, and the normal is left unscaled.
            rho = R != 0 ? R * HantelProfile(v[i].z / R, 1, 0.5) : 0.0f;
            normalise = false;
        }
        target[i] = Point3(c.x + rho * ux, c.y + rho * uy, v[i].z);
        // The normal's z component is the vertex's height above the centre, d.z.
        targetNormal[i] = RadialNormal(ux, uy, d.z, normalise);
    }
}

// The face normal of the box face a point lies on, max x first. The point is
// taken in double precision: a float rounding of it misses the tolerance.
Point3 BoxFaceNormal(const Box3& b, const double q[3]) {
    constexpr double tol = 1e-10;
    if (std::fabs(q[0] - b.max.x) <= tol) return {1, 0, 0};
    if (std::fabs(q[0] - b.min.x) <= tol) return {-1, 0, 0};
    if (std::fabs(q[1] - b.max.y) <= tol) return {0, 1, 0};
    if (std::fabs(q[1] - b.min.y) <= tol) return {0, -1, 0};
    if (std::fabs(q[2] - b.max.z) <= tol) return {0, 0, 1};
    if (std::fabs(q[2] - b.min.z) <= tol) return {0, 0, -1};
    // A point on no face gets the +x normal.
    return {1, 0, 0};
}

// Where the ray v + t g leaves the box (slab test); false on a miss.
bool BoxExit(const Box3& b, const double v[3], const double g[3], double& t) {
    double entry = 0, exit = DBL_MAX;
    for (int axis = 0; axis < 3; ++axis) {
        const double gi = g[axis], vi = v[axis], lo = b.min[axis], hi = b.max[axis];
        double farT, nearT;
        // Along a negative direction the low bound is crossed last; components within 1e-10 of
        // zero count as parallel, and a parallel ray outside that slab misses.
        if (gi < -1e-10) {
            farT = (lo - vi) / gi, nearT = (hi - vi) / gi;
        } else if (gi > 1e-10) {
            farT = (hi - vi) / gi, nearT = (lo - vi) / gi;
        } else {
            if (vi < lo || vi > hi) return false;
            continue;
        }
        // A slab left before the latest entry means the slabs do not overlap.
        if (farT < entry) return false;
        exit = std::min(exit, farT);
        if (nearT >= entry) {
            if (nearT > exit) return false;
            entry = nearT;
        }
    }
    auto inRange = [](double x) { return x >= 0.00001 && x <= 1e10; };
    // The entry is used when the ray starts outside the box; from inside, entry stays 0 and fails
    // the 0.00001 floor, so the exit is used.
    if (inRange(entry)) {
        t = entry;
        return true;
    }
    if (inRange(exit)) {
        t = exit;
        return true;
    }
    return false;
}

// The target point and its face are found in double precision; only the
// target is stored as float.
void BoxTargets(const MorphParams& p, int n, const Point3* v, Point3* target, Point3* targetNormal) {
    for (int i = 0; i < n; ++i) {
        const double from[3] = {v[i].x, v[i].y, v[i].z};
        // The direction is three times the offset from the centre, and t is measured in those
        // units; with the centre at the origin, box [-1, 1]³ and vertex (0.5, 0, 0), g = (1.5, 0,
        // 0), exit t = 1/3, target (1, 0, 0) and normal (1, 0, 0).
        const double g[3] = {3.0 * (from[0] - p.center.x), 3.0 * (from[1] - p.center.y), 3.0 * (from[2] - p.center.z)};
        double t = 0;
        double q[3] = {from[0], from[1], from[2]};
        if (BoxExit(p.shellBox, from, g, t))
            for (int k = 0; k < 3; ++k) q[k] = from[k] + g[k] * t;
        // On a miss q is still the vertex itself.
        target[i] = Point3(float(q[0]), float(q[1]), float(q[2]));
        targetNormal[i] = BoxFaceNormal(p.shellBox, q);
    }
}

void Melt(const MorphParams& p, double a, int n, const Point3* v, Point3* out) {
    const Point3& m = p.shellBox.min;
    const Point3& M = p.shellBox.max;
    // A, B is the box centre in x and y, and D is its half diagonal in that plane; h below is the
    // vertex height as a fraction of the box height H.
    const double A = (m.x + M.x) / 2.0, B = (m.y + M.y) / 2.0;
    const double hx = (M.x - m.x) / 2.0, hy = (M.y - m.y) / 2.0;
    const double D = std::sqrt(hx * hx + hy * hy);
    const double H = M.z - m.z;
    const double mu = 0.9 * a * D;
    const double sigma = D * (a + 2 * (1 - a));
    const double kappa = sigma != 0 ? mu / sigma : 0.0;
    // The guard avoids dividing by zero at a = -0.5.
    const double beta = a + 0.5 != 0 ? (1 - a * a) / (a + 0.5) : 0.0;
    for (int i = 0; i < n; ++i) {
        const double h = H != 0 ? (v[i].z - m.z) / H : 0.0;
        const double L = 1 - h;
        const double J = RootOf(1 - h * h);
        const double Y = L * sigma >= mu ? L * sigma : mu;
        const double P = (1.1 * L * beta + 0.9 * a) * D;
        double X = 0;
        // X is a smoothstep of L, from 0 at kappa to 1 at L = 1.
        if (L >= kappa && kappa != 1) {
            const double W = (L - kappa) / (1 - kappa);
            X = W * W * (3 - 2 * W);
        }
        const double Z = ((1 - a) * (1 - X) + a * (1 - J)) * a * H;
        const double rho = (1 - a) * Y + a * P;
        double nx = v[i].x - A, ny = v[i].y - B;
        // The offset from the box's vertical axis is rescaled to length rho.
        MorphRescaleOffset(nx, ny, rho);
        // At a = 1 the weights keep the vertex's x, y and z. At a = 0, Z is 0, so each vertex
        // drops to the floor m.z at distance 2 D (1 - h) from the axis.
        out[i] = Point3(float((1 - a) * (A + nx) + a * v[i].x), float((1 - a) * (B + ny) + a * v[i].y),
                        float(a * (a * H * h + m.z) + (1 - a) * (Z + m.z)));
    }
}

void Wave(const MorphParams& p, float a, int n, const Point3* v, Point3* out) {
    for (int i = 0; i < n; ++i) out[i] = MorphWavePoint(p, a, v[i]);
}

void Swirl(const MorphParams& p, float a, int n, const Point3* v, Point3* out) {
    for (int i = 0; i < n; ++i) out[i] = MorphSwirlPoint(p, a, v[i]);
}

// The kinds that move r = (v - c) / R and map back with o = c + R r'.
void PerPoint(const MorphParams& p, float a, int n, const Point3* v, Point3* out) {
    const float R = p.radius;
    // A zero radius would divide by zero, so the vertices are copied unchanged.
    if (R == 0) {
        std::copy(v, v + n, out);
        return;
    }
    const Point3& c = p.center;
    const float inv = 1.0f / R;
    const float turn = float(kPi) * a;
    for (int i = 0; i < n; ++i) {
        const Point3 r = (v[i] - c) * inv;
        Point3 q = r;
        switch (p.type) {
            case kMorphPinch:
                // Pinch scales x alone by 1 - a r.z; taper scales x and y alike, so a = 0.5 at r.z
                // = 1 halves them.
                q.x = (1 - a * r.z) * r.x;
                break;
            case kMorphTaper:
                q.x = (1 - a * r.z) * r.x;
                q.y = (1 - a * r.z) * r.y;
                break;
            case kMorphTwist: {
                // Turns about the z axis by pi a r.z, so with a = 1 the plane r.z = 1 turns half a
                // turn.
                const float phi = turn * r.z, cs = std::cos(phi), sn = std::sin(phi);
                q.x = r.x * cs - r.y * sn;
                q.y = r.x * sn + r.y * cs;
                break;
            }
            case kMorphBend: {
                // Turns the point in the x-z plane by the same angle.
                const float phi = turn * r.z, cs = std::cos(phi), sn = std::sin(phi);
                q.x = r.x * cs + r.z * sn;
                q.z = r.z * cs - r.x * sn;
                break;
            }
            case kMorphWaving:
                q = MorphWavingPoint(p, a, r);
                break;
            default:
                break;
        }
        out[i] = c + q * R;
    }
}

}  // namespace

// True for the kinds that MorphDeform answers through target and targetNormal rather than out.
bool IsMorphTargetKind(int type) {
    switch (type) {
        case kMorphNone:
        case kMorphSphere:
        case kMorphCylinder:
        case kMorphCone:
        case kMorphBox:
        case kMorphHantel:
        case kMorphDNoise:
            return true;
        default:
            return false;
    }
}

void MorphDeform(const MorphParams& params, float a, int n, const Point3* vertices, const Point3* normals,
                 Point3* out, Point3* target, Point3* targetNormal) {
    // Callers supply target and targetNormal for the kinds IsMorphTargetKind accepts and out for
    // the others; only that group is written.
    switch (params.type) {
        case kMorphSphere:
            SphereTargets(params, n, vertices, target, targetNormal);
            break;
        case kMorphCylinder:
        case kMorphCone:
        case kMorphHantel:
            RadialTargets(params, n, vertices, target, targetNormal);
            break;
        case kMorphBox:
            BoxTargets(params, n, vertices, target, targetNormal);
            break;
        case kMorphMelt:
            Melt(params, a, n, vertices, out);
            break;
        case kMorphWave:
            Wave(params, a, n, vertices, out);
            break;
        case kMorphSwirl:
            Swirl(params, a, n, vertices, out);
            break;
        case kMorphWaving:
        case kMorphPinch:
        case kMorphTaper:
        case kMorphTwist:
        case kMorphBend:
            PerPoint(params, a, n, vertices, out);
            break;
        default:
            // NONE, DNOISE and unknown kinds: the vertex is its own target.
            if (!IsMorphTargetKind(params.type)) {
                std::copy(vertices, vertices + n, out);
                break;
            }
            for (int i = 0; i < n; ++i) {
                target[i] = vertices[i];
                // With no normals array the target normals are zero.
                targetNormal[i] = normals ? normals[i] : Point3(0, 0, 0);
            }
            break;
    }
}

Point3 MorphWavePoint(const MorphParams& p, float a, const Point3& v) {
    const double dx = v.x - p.center.x;
    // The amplitude scales with waveRadius, radius and a, so a = 0 leaves the vertex in place;
    // only z moves, by a sine of the x offset from the centre.
    const double amp = double(p.waveRadius) * p.radius * a;
    return Point3(v.x, v.y, float(v.z + amp * std::sin(p.waveNWaves * kPi * (dx + p.waveOffset))));
}

Point3 MorphSwirlPoint(const MorphParams& p, float a, const Point3& v) {
    const Point3& c = p.center;
    const Point3 d = v - c;
    // The angle grows with d.z, from zero at d.z = -1 to waveNWaves · a full turns at d.z = 1; z
    // is kept.
    const double theta = (d.z + 1) / 2.0 * p.waveNWaves * a * 2 * kPi;
    const double cs = std::cos(theta), sn = std::sin(theta);
    return Point3(float(c.x + d.x * cs - d.y * sn), float(c.y + d.y * cs + d.x * sn), v.z);
}

Point3 MorphWavingPoint(const MorphParams& p, float a, const Point3& r) {
    const float b = 1 - a;
    // Each parameter blends from its set-1 value at a = 0 to its set-2 value at a = 1.
    const float ps0 = b * p.phaseScale1[0] + a * p.phaseScale2[0];
    const float ps1 = b * p.phaseScale1[1] + a * p.phaseScale2[1];
    const float amp0 = b * p.amplitude1[0] + a * p.amplitude2[0];
    const float amp1 = b * p.amplitude1[1] + a * p.amplitude2[1];
    const float shift = b * p.phaseShift1 + a * p.phaseShift2;
    const float u = r.x;
    // The amplitude runs linearly from amp0 at r.x = 0 to amp1 at r.x = 1, and the phase is
    // quadratic in r.x; only x is displaced.
    const float A = (1 - u) * amp0 + u * amp1;
    const float theta = float(2 * kPi) * (u * ((1 - u) * ps0 + u * ps1) + shift);
    return Point3(r.x + A * std::sin(theta), r.y, r.z);
}

void MorphApplyKernel(const MorphParams& p, float a, int n, const Point3* vertices, Point3* out,
                      MorphPointKernel kernel) {
    const float R = p.radius;
    // A zero radius or a null kernel copies the vertices unchanged.
    if (R == 0 || !kernel) {
        std::copy(vertices, vertices + n, out);
        return;
    }
    const Point3& c = p.center;
    const float inv = 1.0f / R;
    for (int i = 0; i < n; ++i) out[i] = c + kernel(p, a, (vertices[i] - c) * inv) * R;
}

Point3 MorphSpherePoint(const MorphParams& p, float a, const Point3& v) {
    const Point3 d = v - p.center;
    const float len = d.Length();
    // Also true for a NaN length, whose comparison fails, and the vertex is then returned as it
    // is.
    if (!(len > 0)) return v;
    const Point3 target = p.center + d * (p.radius / len);
    // a = 1 keeps the vertex, and a = 0 puts it on the sphere.
    return v * a + target * (1 - a);
}

void MorphRescaleOffset(double& x, double& y, double length) {
    const double len = std::sqrt(x * x + y * y);
    // A zero offset stays zero; (3, 4) rescaled to 10 gives (6, 8).
    if (len > 0) x *= length / len, y *= length / len;
}

bool MorphBoxContainsOrigin(const Box3& box) {
    // The bounds are closed, so an origin on a face counts as inside.
    return box.min.x <= 0 && box.max.x >= 0 && box.min.y <= 0 && box.max.y >= 0 && box.min.z <= 0 &&
           box.max.z >= 0;
}

Point3 MorphPolarMap(const Point3& p) {
    // s is the polar angle over pi, in [-1, 1]; (0, 1) gives s = 0.5 and maps to (0, 0.5, z).
    const float s = float(std::atan2(double(p.y), double(p.x)) / kPi);
    return Point3(p.x * s, p.y * s, p.z);
}

float HantelProfile(double x, double base, double dip) {
    // Maps x in [-1, 1] to q in [0, 1], capped at 1.
    const double q = std::min(1.0, std::fabs((x + 1) / 2));
    double result;
    if (q <= 0.25) {
        const double s = 1 - q / 0.25;
        // The ends are quarter circles: q = 0 gives 0 and q = 0.25 gives base, mirrored from q =
        // 0.75 to 1.
        result = base * RootOf(1 - s * s);
    } else if (q >= 0.75) {
        const double s = (q - 0.75) / 0.25;
        result = base * RootOf(1 - s * s);
    } else {
        // The middle swings by dip / 2 about base and is highest at q = 0.5; x = 0 with
        // RadialTargets' base 1 and dip 0.5 gives 1.25.
        result = base - 0.5 * dip * std::cos(4 * kPi * (q - 0.25));
    }
    return float(result);
}

bool MorphRaySphere(const Point3& origin, const Point3& direction, const Point3& centre, float radius, float& t) {
    const Point3 oc = origin - centre;
    const double qa = Dot(direction, direction);
    // A zero direction gives no quadratic, so it counts as a miss.
    if (qa == 0) return false;
    const double qb = 2.0 * Dot(direction, oc);
    const double qc = double(Dot(oc, oc)) - double(radius) * radius;
    const double disc = qb * qb - 4 * qa * qc;
    if (disc < 0) return false;
    const double root = std::sqrt(disc);
    const double t0 = (-qb - root) / (2 * qa), t1 = (-qb + root) / (2 * qa);
    // The near root is used when it lies at least 9e-6 ahead, otherwise the far root whatever its
    // sign; from inside the sphere that is the exit point.
    if (t0 >= 9e-6) {
        t = float(t0);
    } else {
        t = float(t1);
    }
    return true;
}
