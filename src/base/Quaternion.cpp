/*
 * Builds and converts double-precision rotation quaternions: from axis-angle, Euler angles, two
 * directions or a virtual trackball drag, and to and from 4x4 matrices and Float4 axis-angle
 * values. Products, conjugate, inverse, exp and log work on the four components directly. The two
 * spherical interpolations blend through the file-local weighted sum Combine. Random rotations
 * come from a seeded linear congruential generator or from three uniform numbers, and ParseFloat4
 * reads four numbers from text. No state is shared; each function writes only its output or the
 * object it is called on.
 */
#include "base/Quaternion.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/Matrix4.h"

namespace {

constexpr double kPi = std::numbers::pi;

Quaternion Combine(double wa, const Quaternion& a, double wb, const Quaternion& b) {
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

}  // namespace

void Quaternion::SetAxisAngle(double ax, double ay, double az, double angle) {
    double half = angle / 2.0;
    double len = std::sqrt(ax * ax + ay * ay + az * az);
    // Below 1e-10 the axis cannot be normalised, so the vector part becomes zero and only w =
    // cos(angle/2) remains; for angle 0 this is the identity.
    if (len >= 1e-10) {
        double s = std::sin(half) / len;
        x = ax * s;
        y = ay * s;
        z = az * s;
    } else {
        x = y = z = 0.0;
    }
    w = std::cos(half);
}

void Quaternion::SetAxisCosine(const Point3& axis, double c) {
    // Clamping keeps acos defined when rounding pushes c just outside [-1, 1].
    if (c < -1.0) c = -1.0;
    if (c > 1.0) c = 1.0;
    SetAxisAngle(axis, std::acos(c));
}

void Quaternion::SetAxisAngleTurns(double ax, double ay, double az, double angle, int& turns) {
    double half = angle / 2.0;
    double s = std::sin(half) / std::sqrt(ax * ax + ay * ay + az * az);
    x = ax * s;
    y = ay * s;
    z = az * s;
    w = std::cos(half);
    // turns counts whole 2π multiples of angle, truncated towards zero: angle 7 gives 1, angle -7
    // gives -1.
    turns = int(angle / (2.0 * kPi));
}

void Quaternion::GetAxisAngle(Point3& axis, double& angle) const {
    double len = std::sqrt(x * x + y * y + z * z);
    // atan2 of the vector length (never negative) and w gives an angle in [0, 2π] without
    // normalising first. A near-zero vector part, as in the identity, gets the z axis.
    angle = 2.0 * std::atan2(len, w);
    if (len < 1e-10) axis.Set(0, 0, 1);
    else axis.Set(float(x / len), float(y / len), float(z / len));
}

void Quaternion::GetAxisAngleParts(float& ax, float& ay, float& az, float& angle) const {
    Point3 axis;
    double a;
    GetAxisAngle(axis, a);
    ax = axis.x;
    ay = axis.y;
    az = axis.z;
    angle = float(a);
}

void Quaternion::SetRotationBetween(const Point3& from, const Point3& to) {
    Point3 f = from * (1.0f / from.Length());
    Point3 g = to * (1.0f / to.Length());
    Point3 a = Cross(f, g);
    // asin of the cross length alone only reaches π/2, so the sign of the dot product picks π -
    // alpha for obtuse pairs. s is clamped because rounding can push |f x g| slightly above 1.
    double s = a.Length();
    if (s > 1.0) s = 1.0;
    double alpha = std::asin(s);
    double theta = ::Dot(f, g) >= 0.0f ? alpha : kPi - alpha;
    if (theta < 1e-10) {
        *this = Quaternion(0, 0, 0, 1);
        return;
    }
    // For opposite directions the cross product gives no usable axis, so a perpendicular to f is
    // taken: (0, f.z, -f.y) has zero dot with f. When f lies on the x axis, z is used instead.
    if (kPi - theta < 1e-10) {
        if (double(f.y) * f.y + double(f.z) * f.z >= 1e-10) a.Set(0, f.z, -f.y);
        else a.Set(0, 0, 1);
    }
    SetAxisAngle(a, theta);
}

void Quaternion::SetEuler(double a, double b, double c) {
    Quaternion qz(0, 0, std::sin(a / 2), std::cos(a / 2));
    Quaternion qy(0, std::sin(b / 2), 0, std::cos(b / 2));
    Quaternion qx(std::sin(c / 2), 0, 0, std::cos(c / 2));
    *this = QuaternionProduct(QuaternionProduct(qz, qy), qx);
}

int Quaternion::TrackballRotation(float x1, float y1, float x2, float y2, float size) {
    if (x1 == x2 && y1 == y2) {
        *this = Quaternion(0, 0, 0, 1);
        return 0;
    }
    // Within size/√2 of the centre a point is lifted onto the sphere of radius size. Beyond that
    // it is lifted onto edge²/d, which meets the sphere at d = edge (both heights equal edge), so
    // far points still get a positive height.
    auto height = [size](float px, float py) {
        float d = std::sqrt(px * px + py * py);
        float edge = size / std::sqrt(2.0f);
        if (d < edge) return std::sqrt(size * size - d * d);
        return edge * edge / d;
    };
    Point3 p1(x1, y1, height(x1, y1));
    Point3 p2(x2, y2, height(x2, y2));
    Point3 axis = Cross(p2, p1);
    // The angle is 2·asin of half the chord over the radius. t is clamped because points lifted
    // onto the outer curve can lie farther apart than the sphere's diameter.
    float t = (p1 - p2).Length() / (2.0f * size);
    if (t > 1.0f) t = 1.0f;
    if (t < -1.0f) t = -1.0f;
    SetAxisAngle(axis, 2.0 * std::asin(t));
    return 1;
}

void Float4::GetRotationMatrix(Matrix4& out) const {
    out = RotationMatrix(Point3(v[0], v[1], v[2]), v[3]);
}

int FloatQuadEqual(const Float4& a, const Float4& b) {
    return a.v[0] == b.v[0] && a.v[1] == b.v[1] && a.v[2] == b.v[2] && a.v[3] == b.v[3];
}

Quaternion AxisAngleToQuaternion(const Float4& r) {
    Quaternion q;
    q.SetAxisAngle(r.v[0], r.v[1], r.v[2], r.v[3]);
    return q;
}

Float4 QuaternionToAxisAngle(const Quaternion& q) {
    Float4 r;
    q.GetAxisAngleParts(r.v[0], r.v[1], r.v[2], r.v[3]);
    return r;
}

void QuaternionToMatrix(const Quaternion& q, Matrix4& out) {
    double n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // s = 2/|q|² gives a pure rotation for a non-unit quaternion too. A zero quaternion gives s =
    // 0 and hence the identity.
    double s = n > 0.0 ? 2.0 / n : 0.0;
    float* m = out.m;
    m[0] = float(1 - s * (q.y * q.y + q.z * q.z));
    m[1] = float(s * (q.x * q.y + q.w * q.z));
    m[2] = float(s * (q.x * q.z - q.w * q.y));
    m[4] = float(s * (q.x * q.y - q.w * q.z));
    m[5] = float(1 - s * (q.x * q.x + q.z * q.z));
    m[6] = float(s * (q.y * q.z + q.w * q.x));
    m[8] = float(s * (q.x * q.z + q.w * q.y));
    m[9] = float(s * (q.y * q.z - q.w * q.x));
    m[10] = float(1 - s * (q.x * q.x + q.y * q.y));
    // Translation and projection entries are cleared, so out holds only the rotation.
    m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

void QuaternionFromMatrix(Quaternion& q, const Matrix4& mat) {
    auto e = [&mat](int r, int c) { return double(mat.m[r * 4 + c]); };
    double t = e(0, 0) + e(1, 1) + e(2, 2);
    // With a positive trace, |w| exceeds 1/2, so dividing the other components by 4w is well
    // conditioned.
    if (t > 0.0) {
        double r = std::sqrt(t + 1.0);
        double f = 0.5 / r;
        q.w = r / 2;
        q.x = (e(1, 2) - e(2, 1)) * f;
        q.y = (e(2, 0) - e(0, 2)) * f;
        q.z = (e(0, 1) - e(1, 0)) * f;
        return;
    }
    // Otherwise the largest diagonal element picks the vector component of largest magnitude to
    // compute first. j and k are the next axes cyclically: i = 2 gives j = 0, k = 1.
    int i = 0;
    if (e(1, 1) > e(0, 0)) i = 1;
    if (e(2, 2) > e(i, i)) i = 2;
    int j = (i + 1) % 3, k = (j + 1) % 3;
    double r = std::sqrt(e(i, i) - (e(j, j) + e(k, k)) + 1.0);
    double f = 0.5 / r;
    double v[3];
    v[i] = r / 2;
    q.w = (e(j, k) - e(k, j)) * f;
    v[j] = (e(i, j) + e(j, i)) * f;
    v[k] = (e(i, k) + e(k, i)) * f;
    q.x = v[0];
    q.y = v[1];
    q.z = v[2];
}

void QuaternionProduct(const Quaternion& a, const Quaternion& b, Quaternion& out) {
    out = Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                     a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                     a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                     a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

Quaternion QuaternionProduct(const Quaternion& a, const Quaternion& b) {
    Quaternion r;
    QuaternionProduct(a, b, r);
    return r;
}

Quaternion QuaternionNormalized(const Quaternion& q) {
    double n = std::sqrt(q.Dot(q));
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

Quaternion QuaternionConjugate(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

Quaternion QuaternionInverse(const Quaternion& q) {
    // Dividing the conjugate by |q|² inverts non-unit quaternions too; for a unit quaternion the
    // result equals the conjugate.
    double n = q.Dot(q);
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion QuaternionExp(const Quaternion& v) {
    double theta = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // sin(θ)/θ tends to 1 as θ goes to 0, so tiny vectors use 1 instead of dividing by zero. The
    // exp of θ·axis is the unit rotation by 2θ about that axis.
    double s = theta > 1e-10 ? std::sin(theta) / theta : 1.0;
    return {s * v.x, s * v.y, s * v.z, std::cos(theta)};
}

Quaternion QuaternionLog(const Quaternion& q) {
    double r = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // A zero vector part returns all zeros whatever w is, so the log of the identity is zero.
    // Every result has w = 0, matching the pure-vector input QuaternionExp expects.
    if (r == 0.0) return {0, 0, 0, 0};
    double a = std::atan2(r, q.w) / r;
    return {q.x * a, q.y * a, q.z * a, 0};
}

void QuaternionSlerp(const Quaternion& a0, const Quaternion& b, double t, Quaternion& out) {
    Quaternion a = a0;
    double c = a.Dot(b);
    // q and -q are the same rotation, and negating a when the dot is negative makes the blend
    // follow the shorter arc.
    if (c < 0.0) {
        a = Quaternion(-a.x, -a.y, -a.z, -a.w);
        c = -c;
    }
    // When the inputs nearly coincide, sin(omega) approaches zero, so a plain linear blend is
    // used.
    if (1.0 - c > 1e-10) {
        double omega = std::acos(c), s = std::sin(omega);
        out = Combine(std::sin((1 - t) * omega) / s, a, std::sin(t * omega) / s, b);
    } else {
        out = Combine(1 - t, a, t, b);
    }
}

void QuaternionSlerpSpins(const Quaternion& a, const Quaternion& b, double t, Quaternion& out,
                          int spins) {
    // Here the flip is carried by sign on b's weight rather than by negating a.
    double c = a.Dot(b);
    double sign = 1.0;
    if (c < 0.0) {
        c = -c;
        sign = -1.0;
    }
    if (1.0 - c >= 9e-6) {
        double omega = std::acos(c), s = std::sin(omega);
        // phi runs over omega plus spins half turns. With spins = 1 and t = 1, phi = omega + π,
        // the a weight is sin(-π) = 0 and out = -sign·b, the same rotation as b. The near-equal
        // branch blends linearly and does not use spins.
        double phi = t * (omega + spins * kPi);
        out = Combine(std::sin(omega - phi) / s, a, sign * std::sin(phi) / s, b);
    } else {
        out = Combine(1 - t, a, sign * t, b);
    }
}

namespace {

// One linear congruential step; unsigned 32-bit wraparound acts as the modulus. RandomValue reads
// the state as signed and divides by 2^31, giving a value in [-1, 1).
uint32_t RandomStep(uint32_t s) { return 69069u * s + 69069u; }
double RandomValue(uint32_t s) { return double(int32_t(s)) / 2147483648.0; }

}  // namespace

Quaternion RandomRotation(uint32_t& seed) {
    uint32_t s1 = RandomStep(seed), s2 = RandomStep(s1), s3 = RandomStep(s2), s4 = RandomStep(s3);
    uint32_t f = s4;
    double e = RandomValue(s1), d = RandomValue(s2);
    // Pairs are redrawn until they fall in the unit disc. Each redraw advances f, and the final f
    // becomes the new seed.
    while (e * e + d * d > 1.0) {
        uint32_t f1 = RandomStep(f), f2 = RandomStep(f1);
        e = RandomValue(f1);
        d = RandomValue(f2);
        f = f2;
    }
    double h = RandomValue(s4), l = RandomValue(s3);
    while (h * h + l * l > 1.0) {
        uint32_t f1 = RandomStep(f), f2 = RandomStep(f1);
        l = RandomValue(f1);
        h = RandomValue(f2);
        f = f2;
    }
    double g = e * e + d * d, k = h * h + l * l;
    // With o = -2·log g and r = -2·log k, the scaling makes the squares of the four components sum
    // to 1: g·o/(g·total) + k·r/(k·total) = (o + r)/total.
    double o = -2.0 * std::log(g), r = -2.0 * std::log(k), total = o + r;
    double a = std::sqrt(o / g / total), b = std::sqrt(r / k / total);
    seed = f;
    return {e * a, d * a, l * b, h * b};
}

Quaternion RandomRotationFromUniforms(double u0, double u1, double u2) {
    // The two pairs have squared lengths 1 - u0 and u0, so for u0 in [0, 1] the result is a unit
    // quaternion; u1 and u2 set the angles within each pair.
    double a = std::sqrt(1.0 - u0), b = std::sqrt(u0);
    double t1 = 2.0 * kPi * u1, t2 = 2.0 * kPi * u2;
    return {a * std::sin(t1), a * std::cos(t1), b * std::sin(t2), b * std::cos(t2)};
}

void RandomRotationFromUniforms(double u0, double u1, double u2, Matrix4& out) {
    QuaternionToMatrix(RandomRotationFromUniforms(u0, u1, u2), out);
}

bool ParseFloat4(Float4& value, const char* text) {
    if (!text) return false;
    const char* p = text;
    const char* end = text + std::strlen(text);
    for (int i = 0; i < 4; ++i) {
        while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
        // std::from_chars skips no whitespace and rejects a leading '+', so both are consumed by
        // hand. Each number starts where the previous parse stopped.
        if (p < end && *p == '+') ++p;
        float v;
        auto r = std::from_chars(p, end, v);
        // On a failed number, the components already parsed stay written in value.
        if (r.ec != std::errc()) return false;
        value.v[i] = v;
        p = r.ptr;
    }
    return true;
}
