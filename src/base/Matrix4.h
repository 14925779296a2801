// Matrix4: 4x4 float transform in the row-vector convention (p' = p x M, translation
// in m[12..14]) with a byte of type flags. The flags say what the matrix may hold;
// every operation keeps them so that they may overstate, never understate it.
#pragma once

#include <cstdint>

#include "base/Point3.h"

class AStream;
class Quaternion;

class Matrix4 {
public:
    enum : uint8_t {
        kTranslation = 0x01,
        kScale = 0x02,
        kNegativeScale = 0x04,  // some scale factor is zero or negative
        kRotation = 0x08,       // any general linear part
        kProjective = 0x10,     // fourth column is not 0, 0, 0, 1
        kNonUniform = 0x20,
        kIdentity = 0,
        kUnknown = 0x3f,
    };

    float m[16];
    uint8_t flags;

    // Only the flags are set: the numbers are undefined and the matrix may hold anything.
    Matrix4() : flags(kUnknown) {}

    float& operator()(int row, int col) { return m[row * 4 + col]; }
    float operator()(int row, int col) const { return m[row * 4 + col]; }

    void SetIdentity() {
        for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        flags = kIdentity;
    }
    void SetZero();
    void SetTranslation(const Point3& t) { SetTranslationXYZ(t.x, t.y, t.z); }
    void SetTranslationXYZ(float x, float y, float z) {
        SetIdentity();
        m[12] = x;
        m[13] = y;
        m[14] = z;
        flags = kTranslation;
    }
    void SetScale(float sx, float sy, float sz);
    void SetScale(const Point3& s) { SetScale(s.x, s.y, s.z); }
    void SetMirrorX();
    void SetMirrorY();
    void SetMirrorZ();
    void SetRotationX(float angle);
    void SetRotationY(float angle);
    void SetRotationZ(float angle);
    void SetEulerRotation(float x, float y, float z);
    void SetYawPitchRoll(float yaw, float pitch, float roll);
    void SetSymmetric(float xx, float yy, float zz, float xy, float yz, float xz, float xw, float yw,
                      float zw, float ww);
    // Scale x Euler rotation x translation; the shear is not used.
    void Compose(const Point3& scale, const Point3& shear, const Point3& angles,
                 const Point3& translation);
    void Copy(const Matrix4& other) { *this = other; }

    void PostMultiply(const Matrix4& b);  // this = this x b
    // this = this x b with this matrix's type flags left as they were, for a
    // product that only ever transforms points (which read no flags).
    void PostMultiplyKeepFlags(const Matrix4& b);
    void PreMultiply(const Matrix4& a);   // this = a x this
    void SetProduct(const Matrix4& a, const Matrix4& b);
    Matrix4& operator*=(const Matrix4& b) {
        PostMultiply(b);
        return *this;
    }
    void PostTranslate(float x, float y, float z);
    void PostTranslate(const Point3& t) { PostTranslate(t.x, t.y, t.z); }
    void PostScale(float x, float y, float z);
    void PostScale(const Point3& s) { PostScale(s.x, s.y, s.z); }
    void PreScale(const Point3& s);
    void PostRotateEuler(float x, float y, float z);
    void PostRotateEuler(const Point3& angles) { PostRotateEuler(angles.x, angles.y, angles.z); }
    Matrix4& operator+=(const Matrix4& b);
    Matrix4& operator-=(const Matrix4& b);
    Matrix4& operator*=(float s);
    void Transpose();

    // Sets the flags from the numbers: what the matrix holds, not what made it.
    void ClassifyFlags();
    // Classifies a matrix whose flags are unknown; returns it.
    Matrix4& Classified() {
        if (flags == kUnknown) ClassifyFlags();
        return *this;
    }

    double Determinant() const;
    void Adjoint(Matrix4& out) const;
    // Affine inverse of m into out: linear part by cofactors, translation -(t x L^-1).
    static bool InvertAffine(Matrix4& out, const Matrix4& m);
    void Invert();
    void SetInverse(const Matrix4& src);

    float GetScaleFactor() const;
    // The length s along x becomes under the matrix: |TransformVector((s, 0, 0))|.
    float AxisScale(float s) const;
    // Splits the matrix into scale, shear (xy, xz, yz), Euler angles and translation;
    // the angles rebuild the rotation with EulerRotationMatrix. Returns 1.
    int Decompose(float scale[3], float shear[3], float angles[3], float translation[3]) const;

    // "(" four rows of "(" a b c d ")" ")"; the flags are not part of the text.
    int Io(AStream& s);
};

Matrix4 TranslationMatrix(const Point3& t);
Matrix4 ScaleMatrix(const Point3& s);
Matrix4 EulerRotationMatrix(const Point3& angles);
Matrix4 RotationMatrix(const Point3& axis, float angle);
Matrix4 RotationAboutLineMatrix(const Point3& point, const Point3& axis, float angle);
Matrix4 MatrixFromAxes(const Point3& a, const Point3& b, const Point3& c);
Matrix4 RotationBetweenVectors(float ax, float ay, float az, float bx, float by, float bz);
Matrix4 LookAtMatrix(const Point3& target, const Point3& eye, const Point3& up);

Matrix4 MatrixProduct(const Matrix4& a, const Matrix4& b);
void MultiplyMatrices(const Matrix4& a, const Matrix4& b, Matrix4& out);
Matrix4 MatrixSum(const Matrix4& a, const Matrix4& b);
Matrix4 MatrixDifference(const Matrix4& a, const Matrix4& b);
Matrix4 MatrixScaled(const Matrix4& m, float s);
Matrix4 Transpose(const Matrix4& m);
Matrix4 WithoutTranslation(const Matrix4& m);
Matrix4 Adjoint(const Matrix4& m);
Matrix4 Inverse(const Matrix4& m);

// p x m with the translation row, divided by w unless w is exactly 1 or 0.
inline Point3 TransformPoint(const Matrix4& mat, const Point3& p) {
    const float* m = mat.m;
    float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    if (w != 1.0f && w != 0.0f) return {x / w, y / w, z / w};
    return {x, y, z};
}

// As TransformPoint without the translation row (w still includes m[15]).
inline Point3 TransformVector(const Matrix4& mat, const Point3& v) {
    const float* m = mat.m;
    float x = v.x * m[0] + v.y * m[4] + v.z * m[8];
    float y = v.x * m[1] + v.y * m[5] + v.z * m[9];
    float z = v.x * m[2] + v.y * m[6] + v.z * m[10];
    float w = v.x * m[3] + v.y * m[7] + v.z * m[11] + m[15];
    if (w != 1.0f && w != 0.0f) return {x / w, y / w, z / w};
    return {x, y, z};
}

// p x m with the linear part and the translation only; no w.
inline Point3 TransformPointAffine(const Matrix4& m, const Point3& p) {
    const float* a = m.m;
    return {p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12], p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13],
            p.x * a[2] + p.y * a[6] + p.z * a[10] + a[14]};
}
// The row vector q (four floats) times all sixteen numbers of m.
void TransformHomogeneous(const Matrix4& m, const float q[4], float out[4]);
Point3 TransformNormal(const Matrix4& m, const Point3& n);

struct MatrixParts {
    float scale[3], shear[3], angles[3], translation[3];
};
MatrixParts DecomposeMatrixParts(const Matrix4& m);
// As Matrix4::Decompose after dividing by m[15], with the rotation as axis and angle.
int DecomposeMatrix(const Matrix4& m, float scale[3], float shear[3], float rotation[4],
                    float translation[3]);
