/*
 * Implements the 4x4 matrix in row-vector form: entries are m[r*4+c], a vector is a row multiplied
 * on the left, translation sits in m[12..14] and a product a*b applies a first. Beside the numbers
 * each matrix keeps a flags byte for the kinds of transform it may contain. Builders set it
 * exactly, products take the union of their operands, element-wise arithmetic marks it unknown,
 * and ClassifyFlags recomputes it from the entries. Invert and SetInverse choose their path by
 * these flags, so code that writes m directly must set or reclassify them.
 */
#include "base/Matrix4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Quaternion.h"
#include "base/TextForms.h"

namespace {

// Negated > tests make zero and NaN count as not positive.
bool AnyNotPositive(float x, float y, float z) { return !(x > 0.0f) || !(y > 0.0f) || !(z > 0.0f); }

// Example: (2,2,2) gives only kScale; (1,-1,1) adds kNegativeScale and kNonUniform.
uint8_t ScaleFlags(float x, float y, float z) {
    uint8_t f = Matrix4::kScale;
    if (AnyNotPositive(x, y, z)) f |= Matrix4::kNegativeScale;
    if (!(x == y && y == z)) f |= Matrix4::kNonUniform;
    return f;
}

void Multiply(const float* a, const float* b, float* out) {
    // The product goes to a temporary first, so out may be the same array as a or b, which every
    // in-place caller relies on.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] +
                           a[i * 4 + 3] * b[12 + j];
    std::memcpy(out, r, sizeof r);
}

// The 3x3 determinant of rows r0, r1, r2 and columns c0, c1, c2 of a.
double Minor(const float* a, int r0, int r1, int r2, int c0, int c1, int c2) {
    // Entries are widened to double before the products.
    auto e = [a](int r, int c) { return double(a[r * 4 + c]); };
    return e(r0, c0) * (e(r1, c1) * e(r2, c2) - e(r2, c1) * e(r1, c2)) -
           e(r0, c1) * (e(r1, c0) * e(r2, c2) - e(r2, c0) * e(r1, c2)) +
           e(r0, c2) * (e(r1, c0) * e(r2, c1) - e(r2, c0) * e(r1, c1));
}

// The fourth column of a matrix that is not 0, 0, 0, 1 makes it projective.
bool HasProjectiveColumn(const float* a) {
    return a[3] != 0.0f || a[7] != 0.0f || a[11] != 0.0f || a[15] != 1.0f;
}

// Rows of the linear part made orthonormal by Gram-Schmidt, as Decompose leaves them.
void DecomposeRows(const Matrix4& mat, float scale[3], float shear[3], float angles[3],
                   float translation[3], Point3 rows[3]) {
    // Rows are the axes: row 0's length is scale x, row 1 less its part along row 0 gives shear xy
    // and scale y, and row 2 less its parts along rows 0 and 1 gives the other shears and scale z.
    const float* m = mat.m;
    translation[0] = m[12];
    translation[1] = m[13];
    translation[2] = m[14];
    Point3 r0(m[0], m[1], m[2]), r1(m[4], m[5], m[6]), r2(m[8], m[9], m[10]);

    scale[0] = r0.Length();
    r0.Normalize();
    shear[0] = Dot(r0, r1);
    r1 = r1 - r0 * shear[0];
    scale[1] = r1.Length();
    r1.Normalize();
    // A zero later scale leaves the shear as the raw dot product.
    if (scale[1] != 0.0f) shear[0] /= scale[1];
    shear[1] = Dot(r0, r2);
    r2 = r2 - r0 * shear[1];
    shear[2] = Dot(r1, r2);
    r2 = r2 - r1 * shear[2];
    scale[2] = r2.Length();
    r2.Normalize();
    if (scale[2] != 0.0f) {
        shear[1] /= scale[2];
        shear[2] /= scale[2];
    }
    // Example: a mirror in x has triple product -1, so scales become (-1,-1,-1) and rows (1,0,0),
    // (0,-1,0), (0,0,-1), a half turn about x.
    if (Dot(r0, Cross(r1, r2)) < 0.0f) {
        for (int i = 0; i < 3; ++i) scale[i] = -scale[i];
        r0.Scale(-1.0f);
        r1.Scale(-1.0f);
        r2.Scale(-1.0f);
    }
    angles[1] = std::asin(-r0.z);
    // At exactly cos = 0 the x and z turns share an axis, so z is set to 0 and x takes the whole
    // turn.
    if (std::cos(angles[1]) != 0.0f) {
        angles[0] = std::atan2(r1.z, r2.z);
        angles[2] = std::atan2(r0.y, r0.x);
    } else {
        angles[0] = std::atan2(r1.x, r1.y);
        angles[2] = 0.0f;
    }
    rows[0] = r0;
    rows[1] = r1;
    rows[2] = r2;
}

}  // namespace

void Matrix4::SetZero() {
    std::memset(m, 0, sizeof m);
    // Every scale factor is zero and the fourth column is not 0, 0, 0, 1.
    flags = kScale | kNegativeScale | kProjective;
}

void Matrix4::SetScale(float sx, float sy, float sz) {
    SetIdentity();
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
    // Flags come from the factors, so SetScale(1,1,1) still reports kScale.
    flags = ScaleFlags(sx, sy, sz);
}

void Matrix4::SetMirrorX() {
    SetIdentity();
    m[0] = -1.0f;
    flags = kScale | kNegativeScale | kNonUniform;
}

void Matrix4::SetMirrorY() {
    SetIdentity();
    m[5] = -1.0f;
    flags = kScale | kNegativeScale | kNonUniform;
}

void Matrix4::SetMirrorZ() {
    SetIdentity();
    m[10] = -1.0f;
    flags = kScale | kNegativeScale | kNonUniform;
}

void Matrix4::SetRotationX(float angle) {
    SetIdentity();
    float c = std::cos(angle), s = std::sin(angle);
    // Row 1 becomes (0, c, s): a point on +y turns toward +z for a positive angle.
    m[5] = c;
    m[6] = s;
    m[9] = -s;
    m[10] = c;
    flags = kRotation;
}

void Matrix4::SetRotationY(float angle) {
    SetIdentity();
    float c = std::cos(angle), s = std::sin(angle);
    m[0] = c;
    m[2] = -s;
    m[8] = s;
    m[10] = c;
    flags = kRotation;
}

void Matrix4::SetRotationZ(float angle) {
    SetIdentity();
    float c = std::cos(angle), s = std::sin(angle);
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    flags = kRotation;
}

void Matrix4::SetEulerRotation(float x, float y, float z) {
    // Builds RotX * RotY * RotZ, so x applies first; zero y or z angles skip their product.
    SetRotationX(x);
    Matrix4 r;
    if (y != 0.0f) {
        r.SetRotationY(y);
        Multiply(m, r.m, m);
    }
    if (z != 0.0f) {
        r.SetRotationZ(z);
        Multiply(m, r.m, m);
    }
    flags = kRotation;
}

void Matrix4::SetYawPitchRoll(float yaw, float pitch, float roll) {
    float cy = std::cos(yaw), sy = std::sin(yaw);
    float cp = std::cos(pitch), sp = std::sin(pitch);
    float cr = std::cos(roll), sr = std::sin(roll);
    // RotZ(roll) x RotX(pitch) x RotY(yaw).
    SetIdentity();
    m[0] = cr * cy + sr * sp * sy;
    m[1] = sr * cp;
    m[2] = -cr * sy + sr * sp * cy;
    m[4] = -sr * cy + cr * sp * sy;
    m[5] = cr * cp;
    m[6] = sr * sy + cr * sp * cy;
    m[8] = cp * sy;
    m[9] = -sp;
    m[10] = cp * cy;
    flags = kRotation;
}

void Matrix4::SetSymmetric(float xx, float yy, float zz, float xy, float yz, float xz, float xw,
                           float yw, float zw, float ww) {
    // All sixteen entries are written as a matrix equal to its transpose, and the flags are left
    // unclassified.
    m[0] = xx;
    m[5] = yy;
    m[10] = zz;
    m[15] = ww;
    m[1] = m[4] = xy;
    m[2] = m[8] = xz;
    m[3] = m[12] = xw;
    m[6] = m[9] = yz;
    m[7] = m[13] = yw;
    m[11] = m[14] = zw;
    flags = kUnknown;
}

void Matrix4::Compose(const Point3& scale, const Point3& /*shear*/, const Point3& angles,
                      const Point3& translation) {
    *this = ScaleMatrix(scale);
    PostMultiply(EulerRotationMatrix(angles));
    PostMultiply(TranslationMatrix(translation));
}

void Matrix4::PostMultiply(const Matrix4& b) {
    // this = this * b, so b applies after the current transform; flags only gain bits.
    Multiply(m, b.m, m);
    flags |= b.flags;
}

// Same product as PostMultiply with the flags unchanged.
void Matrix4::PostMultiplyKeepFlags(const Matrix4& b) { Multiply(m, b.m, m); }

void Matrix4::PreMultiply(const Matrix4& a) {
    // this = a * this, so a applies before the current transform.
    Multiply(a.m, m, m);
    flags |= a.flags;
}

void Matrix4::SetProduct(const Matrix4& a, const Matrix4& b) {
    // The flags are the union of both operands'; the temporary in Multiply lets this be a or b.
    uint8_t f = a.flags | b.flags;
    Multiply(a.m, b.m, m);
    flags = f;
}

void Matrix4::PostTranslate(float x, float y, float z) {
    // Equals this * Translation(x,y,z): each row gains its fourth-column weight times t, so an
    // affine matrix changes only in its last row (w = 1).
    for (int r = 0; r < 4; ++r) {
        float w = m[r * 4 + 3];
        m[r * 4] += w * x;
        m[r * 4 + 1] += w * y;
        m[r * 4 + 2] += w * z;
    }
    flags |= kTranslation;
}

void Matrix4::PostScale(float x, float y, float z) {
    // Equals this * Scale(x,y,z), scaling columns, translation row included.
    for (int r = 0; r < 4; ++r) {
        m[r * 4] *= x;
        m[r * 4 + 1] *= y;
        m[r * 4 + 2] *= z;
    }
    flags |= ScaleFlags(x, y, z);
}

void Matrix4::PreScale(const Point3& s) {
    // Equals Scale(s) * this: rows 0 to 2 only, so the translation row stays; s = (1,1,1) adds no
    // bit.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m[r * 4 + c] *= s[r];
    if (AnyNotPositive(s.x, s.y, s.z)) flags |= kScale | kNegativeScale;
    if (!(s.x == s.y && s.y == s.z)) flags |= kScale | kNonUniform;
    else if (s.x != 1.0f) flags |= kScale;
}

void Matrix4::PostRotateEuler(float x, float y, float z) {
    PostMultiply(EulerRotationMatrix(Point3(x, y, z)));
}

// Element-wise arithmetic can produce anything, so the result is unclassified.
Matrix4& Matrix4::operator+=(const Matrix4& b) {
    for (int i = 0; i < 16; ++i) m[i] += b.m[i];
    flags = kUnknown;
    return *this;
}

Matrix4& Matrix4::operator-=(const Matrix4& b) {
    for (int i = 0; i < 16; ++i) m[i] -= b.m[i];
    flags = kUnknown;
    return *this;
}

Matrix4& Matrix4::operator*=(float s) {
    for (float& v : m) v *= s;
    // Bits are ORed in without classifying, so even s = 1 marks all scale bits.
    flags |= kScale | kNegativeScale | kNonUniform;
    if (s != 1.0f) flags |= kProjective;  // m[15] is scaled too
    return *this;
}

void Matrix4::Transpose() {
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            float t = m[i * 4 + j];
            m[i * 4 + j] = m[j * 4 + i];
            m[j * 4 + i] = t;
        }
    // The translation row and the projective column trade places.
    uint8_t f = flags;
    // f holds the bits before the swap; old bits stay set, so the flags only widen.
    if (f & kTranslation) flags |= kProjective;
    if (f & kProjective) flags |= kTranslation;
}

void Matrix4::ClassifyFlags() {
    // Starts from kIdentity and adds a bit per feature found; entries are compared exactly except
    // lengths and orthogonality.
    uint8_t f = kIdentity;
    if (m[12] != 0.0f || m[13] != 0.0f || m[14] != 0.0f) f |= kTranslation;
    if (HasProjectiveColumn(m)) f |= kProjective;
    // A zero off-diagonal linear part is a pure axis scale, classified by its diagonal; exactly 1
    // on all three adds nothing.
    if (m[1] == 0.0f && m[2] == 0.0f && m[4] == 0.0f && m[6] == 0.0f && m[8] == 0.0f && m[9] == 0.0f) {
        if (!(m[0] == 1.0f && m[5] == 1.0f && m[10] == 1.0f)) f |= ScaleFlags(m[0], m[5], m[10]);
    } else {
        f |= kRotation;
        const Point3 r0(m[0], m[1], m[2]), r1(m[4], m[5], m[6]), r2(m[8], m[9], m[10]);
        // A mirroring or collapsing linear part turns faces inside out.
        if (!(Dot(Cross(r0, r1), r2) > 0.0f)) f |= kScale | kNegativeScale;
        constexpr float kTolerance = 1e-5f;
        const float l0 = r0.Length(), l1 = r1.Length(), l2 = r2.Length();
        // Relative once |b| exceeds 1, absolute 1e-5 below: lengths 1000 and 1000.005 count as the
        // same.
        auto same = [](float a, float b) { return std::fabs(a - b) <= kTolerance * std::max(1.0f, std::fabs(b)); };
        if (!same(l0, 1) || !same(l1, 1) || !same(l2, 1)) f |= kScale;
        // Sheared rows stretch some directions more than others.
        const bool orthogonal = std::fabs(Dot(r0, r1)) <= kTolerance * l0 * l1 &&
                                std::fabs(Dot(r1, r2)) <= kTolerance * l1 * l2 &&
                                std::fabs(Dot(r0, r2)) <= kTolerance * l0 * l2;
        if (!same(l0, l1) || !same(l1, l2) || !orthogonal) f |= kScale | kNonUniform;
    }
    flags = f;
}

double Matrix4::Determinant() const {
    double det = 0.0;
    static const int kCols[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    // Cofactor expansion along row 0; a zero entry skips its minor, so row 0 of (0,0,0,1) costs
    // one minor.
    for (int j = 0; j < 4; ++j) {
        if (m[j] == 0.0f) continue;
        double minor = Minor(m, 1, 2, 3, kCols[j][0], kCols[j][1], kCols[j][2]);
        det += (j % 2 ? -1.0 : 1.0) * double(m[j]) * minor;
    }
    return det;
}

void Matrix4::Adjoint(Matrix4& out) const {
    static const int kOther[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The minor drops row i and column j, and the result is stored transposed.
            double c = Minor(m, kOther[i][0], kOther[i][1], kOther[i][2], kOther[j][0], kOther[j][1],
                             kOther[j][2]);
            // Cofactor (i, j) goes to (j, i).
            r[j * 4 + i] = float(((i + j) % 2 ? -c : c));
        }
    // r is a temporary, so out may be this, as Invert uses it.
    std::memcpy(out.m, r, sizeof r);
    out.flags = flags;
    // The adjugate of an affine matrix carries its determinant in m[15].
    if (HasProjectiveColumn(out.m)) out.flags |= kProjective;
}

bool Matrix4::InvertAffine(Matrix4& out, const Matrix4& src) {
    const float* a = src.m;
    // Inverts the 3x3 linear part by cofactors over its determinant and takes the fourth column to
    // be 0, 0, 0, 1.
    float c00 = a[5] * a[10] - a[6] * a[9];
    float c01 = a[6] * a[8] - a[4] * a[10];
    float c02 = a[4] * a[9] - a[5] * a[8];
    float det = a[0] * c00 + a[1] * c01 + a[2] * c02;
    float inv = 1.0f / det;
    float r[16];
    r[0] = c00 * inv;
    r[1] = (a[2] * a[9] - a[1] * a[10]) * inv;
    r[2] = (a[1] * a[6] - a[2] * a[5]) * inv;
    r[4] = c01 * inv;
    r[5] = (a[0] * a[10] - a[2] * a[8]) * inv;
    r[6] = (a[2] * a[4] - a[0] * a[6]) * inv;
    r[8] = c02 * inv;
    r[9] = (a[1] * a[8] - a[0] * a[9]) * inv;
    r[10] = (a[0] * a[5] - a[1] * a[4]) * inv;
    // The translation row becomes -t times the inverse linear part; a pure translation by (1,2,3)
    // gives (-1,-2,-3).
    for (int j = 0; j < 3; ++j)
        r[12 + j] = -(a[12] * r[j] + a[13] * r[4 + j] + a[14] * r[8 + j]);
    r[3] = r[7] = r[11] = 0.0f;
    r[15] = 1.0f;
    std::memcpy(out.m, r, sizeof r);
    // The inverse keeps the source flags, since each kind of transform inverts to the same kind.
    out.flags = src.flags;
    return true;
}

void Matrix4::Invert() {
    if (flags == kIdentity) return;
    // Saved because MatrixScaled sets kUnknown; restored after either path.
    uint8_t f = flags;
    if (!(flags & kProjective)) {
        InvertAffine(*this, *this);
    } else {
        // Taken before Adjoint overwrites m.
        double det = Determinant();
        Adjoint(*this);
        *this = MatrixScaled(*this, float(1.0 / det));
    }
    flags = f;
}

void Matrix4::SetInverse(const Matrix4& src) {
    if (src.flags == kIdentity) {
        SetIdentity();
        return;
    }
    if (!(src.flags & kProjective)) {
        InvertAffine(*this, src);
    } else {
        float s = float(1.0 / src.Determinant());
        src.Adjoint(*this);
        // Exactly 1 skips the scaling pass.
        if (s != 1.0f)
            for (float& v : m) v *= s;
    }
    flags = src.flags;
}

// Length of the image of (s,0,0), so only the x axis is measured.
float Matrix4::AxisScale(float s) const { return TransformVector(*this, Point3(s, 0, 0)).Length(); }

float Matrix4::GetScaleFactor() const {
    // A uniform scale 2 gives |(2,2,2)| / sqrt(3) = 2.
    return TransformVector(*this, Point3(1, 1, 1)).Length() / std::sqrt(3.0f);
}

int Matrix4::Decompose(float scale[3], float shear[3], float angles[3], float translation[3]) const {
    Point3 rows[3];
    DecomposeRows(*this, scale, shear, angles, translation, rows);
    // The orthonormal rows are dropped; the result is always 1.
    return 1;
}

Matrix4 TranslationMatrix(const Point3& t) {
    Matrix4 r;
    r.SetTranslation(t);
    return r;
}

Matrix4 ScaleMatrix(const Point3& s) {
    Matrix4 r;
    r.SetScale(s);
    return r;
}

Matrix4 EulerRotationMatrix(const Point3& angles) {
    Matrix4 r;
    r.SetEulerRotation(angles.x, angles.y, angles.z);
    return r;
}

Matrix4 RotationMatrix(const Point3& axis, float angle) {
    Matrix4 r;
    r.SetIdentity();
    // A zero angle returns before the axis is normalized.
    if (angle == 0.0f) return r;
    Point3 a = axis;
    a.Normalize();
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    float x = a.x, y = a.y, z = a.z;
    // x*x + c*(1 - x*x) equals c + t*x*x, the usual diagonal term.
    r.m[0] = x * x + c * (1 - x * x);
    r.m[1] = t * x * y + s * z;
    r.m[2] = t * x * z - s * y;
    r.m[4] = t * x * y - s * z;
    r.m[5] = y * y + c * (1 - y * y);
    r.m[6] = t * y * z + s * x;
    r.m[8] = t * x * z + s * y;
    r.m[9] = t * y * z - s * x;
    r.m[10] = z * z + c * (1 - z * z);
    r.flags = Matrix4::kRotation;
    return r;
}

Matrix4 RotationAboutLineMatrix(const Point3& point, const Point3& axis, float angle) {
    // Translate to the origin, rotate, translate back; in row-vector order the left factor applies
    // first.
    Matrix4 r = TranslationMatrix(Point3(-point.x, -point.y, -point.z));
    r.PostMultiply(RotationMatrix(axis, angle));
    r.PostMultiply(TranslationMatrix(point));
    return r;
}

Matrix4 MatrixFromAxes(const Point3& a, const Point3& b, const Point3& c) {
    Matrix4 r;
    r.SetIdentity();
    // a, b and c become columns 0, 1 and 2, and flags are kRotation whatever they hold.
    for (int i = 0; i < 3; ++i) {
        r.m[i * 4] = a[i];
        r.m[i * 4 + 1] = b[i];
        r.m[i * 4 + 2] = c[i];
    }
    r.flags = Matrix4::kRotation;
    return r;
}

Matrix4 RotationBetweenVectors(float ax, float ay, float az, float bx, float by, float bz) {
    Point3 a(ax, ay, az), b(bx, by, bz);
    Point3 axis = Cross(a, b);
    float len = axis.Length();
    axis.Normalize();
    return RotationMatrix(axis, std::atan2(Dot(a, b), len));
}

Matrix4 LookAtMatrix(const Point3& target, const Point3& eye, const Point3& up) {
    // z runs from eye to target and y is up with its z part removed, so up must not be parallel to
    // the view; x = y cross z.
    Point3 u = up * (1.0f / up.Length());
    Point3 z = target - eye;
    z = z * (1.0f / z.Length());
    Point3 y = u - z * Dot(u, z);
    y.Normalize();
    Point3 x = Cross(y, z);
    x.Normalize();
    Matrix4 r;
    r.SetIdentity();
    // Axes go in columns so a point is projected onto x, y and z, and the translation row maps the
    // eye to the origin.
    for (int i = 0; i < 3; ++i) {
        r.m[i * 4] = x[i];
        r.m[i * 4 + 1] = y[i];
        r.m[i * 4 + 2] = z[i];
    }
    r.m[12] = -Dot(x, eye);
    r.m[13] = -Dot(y, eye);
    r.m[14] = -Dot(z, eye);
    r.flags = Matrix4::kTranslation | Matrix4::kRotation;
    return r;
}

Matrix4 MatrixProduct(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    r.SetProduct(a, b);
    return r;
}

void MultiplyMatrices(const Matrix4& a, const Matrix4& b, Matrix4& out) { out.SetProduct(a, b); }

Matrix4 MatrixSum(const Matrix4& a, const Matrix4& b) {
    Matrix4 r = a;
    r += b;
    r.flags = Matrix4::kUnknown;
    return r;
}

Matrix4 MatrixDifference(const Matrix4& a, const Matrix4& b) {
    Matrix4 r = a;
    r -= b;
    r.flags = Matrix4::kUnknown;
    return r;
}

Matrix4 MatrixScaled(const Matrix4& m, float s) {
    Matrix4 r = m;
    for (float& v : r.m) v *= s;
    // Unlike operator*=, which ORs in bits, this marks the result kUnknown.
    r.flags = Matrix4::kUnknown;
    return r;
}

Matrix4 Transpose(const Matrix4& m) {
    Matrix4 r = m;
    r.Transpose();
    return r;
}

Matrix4 WithoutTranslation(const Matrix4& m) {
    Matrix4 r = m;
    // Clears the translation row and its bit only; a projective column stays.
    r.m[12] = r.m[13] = r.m[14] = 0.0f;
    r.flags &= uint8_t(~Matrix4::kTranslation);
    return r;
}

Matrix4 Adjoint(const Matrix4& m) {
    Matrix4 r;
    m.Adjoint(r);
    return r;
}

Matrix4 Inverse(const Matrix4& m) {
    Matrix4 r = m;
    r.Invert();
    return r;
}

void TransformHomogeneous(const Matrix4& mat, const float q[4], float out[4]) {
    const float* m = mat.m;
    float r[4];
    // Row vector q times m; the temporary lets out alias q.
    for (int j = 0; j < 4; ++j) r[j] = q[0] * m[j] + q[1] * m[4 + j] + q[2] * m[8 + j] + q[3] * m[12 + j];
    std::memcpy(out, r, sizeof r);
}

Point3 TransformNormal(const Matrix4& m, const Point3& n) {
    // The inverse transpose keeps normals perpendicular to surfaces under non-uniform scale.
    return TransformVector(Transpose(Inverse(m)), n);
}

MatrixParts DecomposeMatrixParts(const Matrix4& m) {
    MatrixParts p;
    m.Decompose(p.scale, p.shear, p.angles, p.translation);
    return p;
}

int DecomposeMatrix(const Matrix4& src, float scale[3], float shear[3], float rotation[4],
                    float translation[3]) {
    Matrix4 m = src;
    // m[15] != 1 is divided through first; m[15] = 2 halves every entry.
    if (m.m[15] != 1.0f) {
        float w = m.m[15];
        for (float& v : m.m) v /= w;
    }
    float angles[3];
    Point3 rows[3];
    DecomposeRows(m, scale, shear, angles, translation, rows);
    // The linear part becomes the orthonormal rows, so the quaternion sees a pure rotation with
    // scale, shear and mirror removed.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r * 4 + c] = rows[r][c];
    Quaternion q;
    QuaternionFromMatrix(q, m);
    q.GetAxisAngleParts(rotation[0], rotation[1], rotation[2], rotation[3]);
    return 1;
}

void Point3::Transform(const Matrix4& m) { *this = TransformPoint(m, *this); }

void Point3::RotateAboutAxis(const Point3& axis, float angle) {
    *this = TransformPoint(RotationMatrix(axis, angle), *this);
}

void Point3::RotateAboutLine(const Point3& point, const Point3& axis, float angle) {
    *this = TransformPoint(RotationAboutLineMatrix(point, axis, angle), *this);
}

// Four parenthesized rows of four floats inside an outer pair; flags are not in the text and stay
// as they were.
int Matrix4::Io(AStream& s) {
    if (IoFailed(s, s.IoChar('('))) return -1;
    for (int r = 0; r < 4; ++r) {
        if (IoFailed(s, s.IoChar('('))) return -1;
        for (int c = 0; c < 4; ++c)
            if (IoFailed(s, s.IoFloat(m[r * 4 + c]))) return s.status;
        if (IoFailed(s, s.IoChar(')'))) return -1;
    }
    if (IoFailed(s, s.IoChar(')'))) return -1;
    return s.status;
}
