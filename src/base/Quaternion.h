// Quaternion: double-precision rotation (x, y, z) = axis sin(angle / 2), w = cos(angle / 2),
// with the conversions to and from axis-angle values and matrices and the interpolations.
#pragma once

#include <cstdint>

#include "base/Point3.h"

class Matrix4;

class Quaternion {
public:
    double x, y, z, w;

    Quaternion() = default;
    constexpr Quaternion(double ax, double ay, double az, double aw) : x(ax), y(ay), z(az), w(aw) {}

    void SetAxisAngle(double ax, double ay, double az, double angle);
    void SetAxisAngle(const Point3& axis, double angle) { SetAxisAngle(axis.x, axis.y, axis.z, angle); }
    void SetAxisCosine(const Point3& axis, double c);
    // As SetAxisAngle without the short-axis test; turns = angle / 2pi truncated.
    void SetAxisAngleTurns(double ax, double ay, double az, double angle, int& turns);
    void GetAxisAngle(Point3& axis, double& angle) const;
    void GetAxisAngleParts(float& ax, float& ay, float& az, float& angle) const;
    // The rotation that turns direction from into direction to.
    void SetRotationBetween(const Point3& from, const Point3& to);
    // Half-angle quaternions about z (a), y (b) and x (c) multiplied in that order.
    void SetEuler(double a, double b, double c);
    // Virtual trackball between two window points; 0 and the identity when they are equal.
    int TrackballRotation(float x1, float y1, float x2, float y2, float size);

    double Dot(const Quaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
};

// A quaternion and a count of full turns, as the spin interpolation reads them.
struct QuaternionSpin {
    Quaternion q;
    int turns;
};

// Four floats; as a rotation the axis x, y, z and the angle in radians.
struct Float4 {
    float v[4];

    void Set(float a, float b, float c, float d) {
        v[0] = a;
        v[1] = b;
        v[2] = c;
        v[3] = d;
    }
    float& operator[](int i) { return v[i]; }
    float operator[](int i) const { return v[i]; }
    void GetRotationMatrix(Matrix4& out) const;
};

int FloatQuadEqual(const Float4& a, const Float4& b);
Quaternion AxisAngleToQuaternion(const Float4& rotation);
Float4 QuaternionToAxisAngle(const Quaternion& q);

// Writes the rotation into the sixteen numbers of out; its flags stay as they were.
void QuaternionToMatrix(const Quaternion& q, Matrix4& out);
void QuaternionFromMatrix(Quaternion& q, const Matrix4& m);

Quaternion QuaternionProduct(const Quaternion& a, const Quaternion& b);
void QuaternionProduct(const Quaternion& a, const Quaternion& b, Quaternion& out);
Quaternion QuaternionNormalized(const Quaternion& q);
Quaternion QuaternionConjugate(const Quaternion& q);
Quaternion QuaternionInverse(const Quaternion& q);
Quaternion QuaternionExp(const Quaternion& v);
Quaternion QuaternionLog(const Quaternion& q);

// Shortest-arc spherical interpolation from a (t = 0) to b (t = 1).
void QuaternionSlerp(const Quaternion& a, const Quaternion& b, double t, Quaternion& out);
// Spherical interpolation that adds spins half turns of extra phase.
void QuaternionSlerpSpins(const Quaternion& a, const Quaternion& b, double t, Quaternion& out,
                          int spins);

Quaternion RandomRotation(uint32_t& seed);
Quaternion RandomRotationFromUniforms(double u0, double u1, double u2);
void RandomRotationFromUniforms(double u0, double u1, double u2, Matrix4& out);

// Scans four numbers; true when all four were read.
bool ParseFloat4(Float4& value, const char* text);
