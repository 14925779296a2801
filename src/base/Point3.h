// Point3: the three-float point, direction, normal, colour and parameter type.
#pragma once

#include <cmath>

class AStream;
class Matrix4;

class Point3 {
public:
    float x, y, z;

    Point3() = default;
    constexpr Point3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    void Set(float ax, float ay, float az) { x = ax; y = ay; z = az; }
    void Fill(float v) { x = y = z = v; }
    void Copy(const Point3& p) { *this = p; }

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    void SetDifference(const Point3& a, const Point3& b) { Set(a.x - b.x, a.y - b.y, a.z - b.z); }
    void Add(const Point3& v) { x += v.x; y += v.y; z += v.z; }
    void MultiplyComponents(const Point3& v) { x *= v.x; y *= v.y; z *= v.z; }
    void Scale(float s) { x *= s; y *= s; z *= s; }
    void DivideBy(float s) { x /= s; y /= s; z /= s; }
    void SetQuotient(const Point3& v, float s) { Set(v.x / s, v.y / s, v.z / s); }
    void SetCross(const Point3& a, const Point3& b) {
        Set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    void Negated(Point3& out) const { out.Set(-x, -y, -z); }

    float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(LengthSquared()); }
    // Divides by the length; a zero vector stays unchanged.
    void Normalize() {
        float len = Length();
        if (len != 0.0f) DivideBy(len);
    }
    // The axis of the largest absolute component; ties go to the earlier axis.
    int DominantAxis() const {
        float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
        int axis = 0;
        float best = ax;
        if (ay > best) { axis = 1; best = ay; }
        if (az > best) axis = 2;
        return axis;
    }

    // Widens [min, max] to hold this point. A value below min moves only min, so one
    // point never moves both bounds of an axis.
    void ExtendBox(Point3& min, Point3& max) const {
        for (int i = 0; i < 3; ++i) {
            float v = (*this)[i];
            if (v < min[i]) min[i] = v;
            else if (v > max[i]) max[i] = v;
        }
    }

    // out = point with every coordinate v snapped to step * trunc(scale * v),
    // truncating towards zero; out may be point itself.
    static void Quantize(Point3& out, const Point3& point, float step, float scale) {
        out.Set(step * std::trunc(scale * point.x), step * std::trunc(scale * point.y),
                step * std::trunc(scale * point.z));
    }

    void Transform(const Matrix4& m);
    void RotateAboutAxis(const Point3& axis, float angle);
    void RotateAboutLine(const Point3& point, const Point3& axis, float angle);

    // Reads or writes "(x y z)", or three bare numbers when the stream's plainTriples is set.
    int Io(AStream& s);
};

inline Point3 operator+(const Point3& a, const Point3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3 operator-(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3 operator*(const Point3& p, float s) { return {p.x * s, p.y * s, p.z * s}; }
inline Point3 operator*(float s, const Point3& p) { return {p.x * s, p.y * s, p.z * s}; }
inline bool operator==(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline float Dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3 Cross(const Point3& a, const Point3& b) {
    Point3 c;
    c.SetCross(a, b);
    return c;
}
// a x b scaled to unit length; a zero cross product is returned unscaled.
inline Point3 UnitCross(const Point3& a, const Point3& b) {
    Point3 c = Cross(a, b);
    c.Normalize();
    return c;
}
