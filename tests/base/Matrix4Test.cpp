/*
 * Checks Matrix4's type flags, inversion, point transforms, products, compose and decompose, and
 * box tests against known numbers. Each builder or operation sets m.flags, and several cases show
 * those flags follow the operation rather than the numbers, while ClassifyFlags and Classified
 * work them out from the sixteen values. Matrices use the row-vector layout with the translation
 * in m[12..14], so a product applies its left factor first. Most tests walk a table of named cases
 * and print the name on failure.
 */
#include "base/Matrix4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/Box3.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Turns a setter into a value, so setters that return void can fill entries of a const table; the
// captureless lambdas in the tables convert to this function pointer type.
Matrix4 Make(void (*set)(Matrix4&)) {
    Matrix4 m;
    set(m);
    return m;
}

void ExpectNear(const Matrix4& a, const Matrix4& b, const std::string& name, float eps = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], eps) << name << " element " << i;
}

void ExpectNear(const Point3& a, const Point3& b, const std::string& name, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps) << name;
    EXPECT_NEAR(a.y, b.y, eps) << name;
    EXPECT_NEAR(a.z, b.z, eps) << name;
}

// Pairs in this table show the flags come from the operation and not the numbers: SetScale(1,1,1)
// gives 0x02 while PreScale by (1,1,1) on identity gives 0, and an Euler rotation by zero gives
// 0x08 while RotationMatrix with angle 0 gives 0.
TEST(Matrix4Test, TypeFlags) {
    struct Case {
        const char* name;
        Matrix4 m;
        int flags;
    };
    // Its flags are 0x01; Inverse keeps them, and WithoutTranslation of its product with a uniform
    // scale leaves only 0x02.
    Matrix4 translated = TranslationMatrix(Point3(1, 2, 3));
    const Case cases[] = {
        {"default", Matrix4(), 0x3f},
        {"identity", Make([](Matrix4& m) { m.SetIdentity(); }), 0},
        {"translation", translated, 0x01},
        {"scale 1 1 1", Make([](Matrix4& m) { m.SetScale(1, 1, 1); }), 0x02},
        {"scale 2 2 -1", Make([](Matrix4& m) { m.SetScale(2, 2, -1); }), 0x26},
        {"scale 0 1 1", Make([](Matrix4& m) { m.SetScale(0, 1, 1); }), 0x26},
        {"mirror y", Make([](Matrix4& m) { m.SetMirrorY(); }), 0x26},
        {"prescale 1 1 1", Make([](Matrix4& m) { m.SetIdentity(); m.PreScale(Point3(1, 1, 1)); }), 0},
        {"prescale 2 2 2", Make([](Matrix4& m) { m.SetIdentity(); m.PreScale(Point3(2, 2, 2)); }), 0x02},
        {"prescale 1 2 1", Make([](Matrix4& m) { m.SetIdentity(); m.PreScale(Point3(1, 2, 1)); }), 0x22},
        {"prescale -1 -1 -1", Make([](Matrix4& m) { m.SetIdentity(); m.PreScale(Point3(-1, -1, -1)); }), 0x06},
        {"postscale 3 3 3", Make([](Matrix4& m) { m.SetTranslationXYZ(1, 0, 0); m.PostScale(3, 3, 3); }), 0x03},
        {"euler 0 0 0", EulerRotationMatrix(Point3(0, 0, 0)), 0x08},
        {"rotation angle 0", RotationMatrix(Point3(0, 1, 0), 0), 0},
        {"about line", RotationAboutLineMatrix(Point3(1, 0, 0), Point3(0, 0, 1), 1), 0x09},
        {"look at", LookAtMatrix(Point3(0, 0, 1), Point3(0, 0, 0), Point3(0, 1, 0)), 0x09},
        {"compose", Make([](Matrix4& m) { m.Compose(Point3(2, 2, 2), Point3(), Point3(0, 1, 0), Point3(1, 1, 1)); }), 0x0b},
        {"product", MatrixProduct(translated, EulerRotationMatrix(Point3(1, 0, 0))), 0x09},
        {"invert keeps", Inverse(translated), 0x01},
        {"set inverse takes source", Make([](Matrix4& m) { m.SetInverse(ScaleMatrix(Point3(1, 2, 3))); }), 0x22},
        {"without translation", WithoutTranslation(MatrixProduct(translated, ScaleMatrix(Point3(2, 2, 2)))), 0x02},
        // Transposing moves the translation into the projective column.
        {"transpose of translation", Transpose(translated), 0x11},
        // Element-wise arithmetic can leave anything, e.g. 2 on the diagonal or zero.
        {"sum", Make([](Matrix4& m) { m.SetIdentity(); Matrix4 i; i.SetIdentity(); m += i; }), 0x3f},
        {"difference", Make([](Matrix4& m) { m.SetIdentity(); Matrix4 i; i.SetIdentity(); m -= i; }), 0x3f},
        {"times scalar", Make([](Matrix4& m) { m.SetIdentity(); m *= 2.0f; }), 0x36},
        {"zero", Make([](Matrix4& m) { m.SetZero(); }), 0x16},
        // The adjugate of an affine matrix carries its determinant in m[15].
        {"adjoint of scale", Adjoint(ScaleMatrix(Point3(2, 2, 2))), 0x12},
    };
    for (const Case& c : cases) EXPECT_EQ(int(c.m.flags), c.flags) << c.name;
}

// Flags classified from the sixteen numbers (row-vector convention: the
// translation in the last row).
TEST(Matrix4Test, ClassifyFlagsDescribesTheNumbers) {
    // Each m holds sixteen floats in storage order, so indices 12 to 14 carry the translation and
    // index 3 lies in the projective column.
    struct Case {
        const char* name;
        float m[16];
        int flags;
    };
    // In "scale and translation" the scales 2, 3 and 1 differ and m[12] is 1, giving 0x23, whereas
    // a uniform 2 alone gives 0x02; the shear puts a 1 at m[4], off the diagonal.
    const Case cases[] = {
        {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0x00},
        {"translation", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -4, 5, 1}, 0x01},
        {"uniform scale", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}, 0x02},
        {"scale and translation", {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}, 0x23},
        {"mirror x", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0x26},
        {"collapsed z", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0x26},
        {"quarter turn about z", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0x08},
        {"turn and uniform scale", {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}, 0x0a},
        {"turn with a mirror", {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0x0e},
        {"shear", {1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0x2a},
        {"projective column", {1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0x10},
    };
    for (const Case& c : cases) {
        Matrix4 m;
        // Copying only the numbers leaves the new matrix's flags at the 0x3f a default
        // construction gives in TypeFlags, and Classified replaces that value from the numbers.
        std::copy(c.m, c.m + 16, m.m);
        EXPECT_EQ(int(m.Classified().flags), c.flags) << c.name;
        // Known flags are kept as they are.
        m.flags = Matrix4::kTranslation;
        EXPECT_EQ(int(m.Classified().flags), Matrix4::kTranslation) << c.name;
    }
    // Rotations built by the library classify as they were flagged.
    Matrix4 turn = RotationMatrix(Point3(1, 2, 3), 0.7f);
    const int built = turn.flags;
    turn.ClassifyFlags();
    EXPECT_EQ(int(turn.flags), built);
}

TEST(Matrix4Test, Inversion) {
    // Flags are forced to 0, the value identity gets, so Invert returns without touching m[0],
    // which still holds the scale 2.
    Matrix4 notIdentity;
    notIdentity.SetScale(2, 2, 2);
    notIdentity.flags = 0;
    notIdentity.Invert();
    EXPECT_EQ(notIdentity.m[0], 2.0f) << "flags 0 leave the numbers untouched";

    Matrix4 t;
    t.SetInverse(TranslationMatrix(Point3(1, -2, 3)));
    ExpectNear(TransformPoint(t, Point3(0, 0, 0)), Point3(-1, 2, -3), "inverse translation");
    EXPECT_EQ(t.flags, 1);

    struct Case {
        const char* name;
        Matrix4 m;
    };
    // A scale with a negative and a fractional factor, a general Euler rotation and a translation,
    // so the affine inversion meets all three parts.
    Matrix4 general = MatrixProduct(
        MatrixProduct(ScaleMatrix(Point3(2, -3, 0.5f)), EulerRotationMatrix(Point3(0.3f, -1.1f, 2.0f))),
        TranslationMatrix(Point3(4, 5, -6)));
    Matrix4 projective = general;
    projective.m[3] = 0.1f;
    projective.m[11] = -0.2f;
    // Nonzero m[3] and m[11] plus the kProjective flag send this copy down the projective
    // inversion path.
    projective.flags |= Matrix4::kProjective;
    const Case cases[] = {{"affine", general}, {"projective", projective},
                          {"transposed translation", Transpose(TranslationMatrix(Point3(1, 2, 3)))}};
    for (const Case& c : cases) {
        Matrix4 id;
        id.SetIdentity();
        // Both Inverse and SetInverse must give the identity when multiplied with their source;
        // 1e-4 allows for the float error built up in the product.
        ExpectNear(MatrixProduct(c.m, Inverse(c.m)), id, std::string(c.name) + " invert", 1e-4f);
        Matrix4 s;
        s.SetInverse(c.m);
        ExpectNear(MatrixProduct(s, c.m), id, std::string(c.name) + " set inverse", 1e-4f);
    }

    // With every entry zero except m[15], the determinant is 0, and the test pins that Invert then
    // leaves non-finite numbers rather than reporting a failure.
    Matrix4 singular;
    singular.SetZero();
    singular.m[15] = 1.0f;
    singular.Invert();
    EXPECT_FALSE(std::isfinite(singular.m[0])) << "singular matrices are not caught";
}

TEST(Matrix4Test, TransformAndProducts) {
    // Row vectors: rotating x about y by pi/2 gives -z.
    ExpectNear(TransformPoint(RotationMatrix(Point3(0, 1, 0), kPi / 2), Point3(1, 0, 0)),
               Point3(0, 0, -1), "rotation convention");
    // x is applied first in an Euler rotation and in a product.
    Matrix4 e = EulerRotationMatrix(Point3(kPi / 2, kPi / 2, 0));
    ExpectNear(TransformPoint(e, Point3(0, 1, 0)), TransformPoint(RotationMatrix(Point3(0, 1, 0), kPi / 2),
                                                                 TransformPoint(RotationMatrix(Point3(1, 0, 0), kPi / 2),
                                                                                Point3(0, 1, 0))),
               "euler order");
    // For the point (0,2,3), w = x·m[3] + m[15] = 0·1 + 0 = 0, and TransformPoint must return x, y
    // and z as they are.
    Matrix4 w0;
    w0.SetIdentity();
    w0.m[3] = 1.0f;
    w0.m[15] = 0.0f;
    w0.flags = Matrix4::kProjective;
    ExpectNear(TransformPoint(w0, Point3(0, 2, 3)), Point3(0, 2, 3), "w of 0 is not divided");
    // The translation (1,2,3) and the post-translation (1,1,1) add up, so the origin lands on
    // (2,3,4).
    Matrix4 shifted = TranslationMatrix(Point3(1, 2, 3));
    shifted.PostTranslate(Point3(1, 1, 1));
    ExpectNear(TransformPoint(shifted, Point3(0, 0, 0)), Point3(2, 3, 4), "post translate");
    Matrix4 yaw;
    yaw.SetYawPitchRoll(0.4f, -0.7f, 1.3f);
    Matrix4 rz, rx, ry;
    rz.SetRotationZ(1.3f);
    rx.SetRotationX(-0.7f);
    ry.SetRotationY(0.4f);
    // In this row-vector product the roll about z applies first, then the pitch about x, then the
    // yaw about y.
    ExpectNear(yaw, MatrixProduct(MatrixProduct(rz, rx), ry), "yaw pitch roll");
    EXPECT_NEAR(ScaleMatrix(Point3(3, 3, 3)).GetScaleFactor(), 3.0f, 1e-5f);
    // 1.5 times the x scale 2 gives 3; the 5s on y and z do not enter.
    EXPECT_NEAR(ScaleMatrix(Point3(2, 5, 5)).AxisScale(1.5f), 3.0f, 1e-5f);  // along x only
    // The flag-keeping product is the same product with this matrix's flags.
    const Matrix4 turn = RotationMatrix(Point3(0, 0, 1), kPi / 3);
    Matrix4 kept = TranslationMatrix(Point3(1, 2, 3));
    kept.PostMultiplyKeepFlags(turn);
    ExpectNear(kept, MatrixProduct(TranslationMatrix(Point3(1, 2, 3)), turn), "flag-keeping product");
    // MatrixProduct of a translation and a rotation gives 0x09 in TypeFlags; here only 0x01
    // remains.
    EXPECT_EQ(kept.flags, Matrix4::kTranslation);
}

// Compose must equal scale times Euler rotation with the translation written into the last row,
// and decomposing then recomposing must give that matrix back.
TEST(Matrix4Test, DecomposeAndCompose) {
    struct Case {
        const char* name;
        Point3 scale, angles, translation;
    };
    const Case cases[] = {
        {"plain", Point3(1, 2, 3), Point3(0.2f, -0.4f, 1.0f), Point3(5, 6, 7)},
        {"mirror", Point3(-1, -1, -1), Point3(kPi, 0, 0), Point3(0, 0, 0)},
        {"uniform", Point3(0.5f, 0.5f, 0.5f), Point3(-1.0f, 0.3f, -2.5f), Point3(-1, 0, 2)},
    };
    for (const Case& c : cases) {
        Matrix4 composed;
        // The second argument, (9,9,9), has no part in the expected matrix below, so the test
        // requires it to change nothing.
        composed.Compose(c.scale, Point3(9, 9, 9), c.angles, c.translation);
        Matrix4 expected = MatrixProduct(ScaleMatrix(c.scale), EulerRotationMatrix(c.angles));
        expected.m[12] = c.translation.x;
        expected.m[13] = c.translation.y;
        expected.m[14] = c.translation.z;
        ExpectNear(composed, expected, std::string(c.name) + " compose");

        // The parts go back into Compose with a zero second argument; 1e-4 covers the
        // trigonometric round trip.
        MatrixParts p = DecomposeMatrixParts(composed);
        Matrix4 rebuilt;
        rebuilt.Compose(Point3(p.scale[0], p.scale[1], p.scale[2]), Point3(),
                        Point3(p.angles[0], p.angles[1], p.angles[2]),
                        Point3(p.translation[0], p.translation[1], p.translation[2]));
        ExpectNear(rebuilt, composed, std::string(c.name) + " decompose", 1e-4f);
    }

    // A mirror gives negative scales and a rotation that rebuilds it.
    Matrix4 mirror;
    // SetMirrorX must decompose to three scales of -1 and angles whose rotation, applied after
    // that scale, rebuilds the mirror.
    mirror.SetMirrorX();
    MatrixParts p = DecomposeMatrixParts(mirror);
    for (float s : p.scale) EXPECT_EQ(s, -1.0f);
    Matrix4 rebuilt = MatrixProduct(ScaleMatrix(Point3(-1, -1, -1)),
                                    EulerRotationMatrix(Point3(p.angles[0], p.angles[1], p.angles[2])));
    ExpectNear(rebuilt, mirror, "mirror");

    // The axis-angle form divides by m[15] first.
    Matrix4 scaled = MatrixProduct(RotationMatrix(Point3(0, 0, 1), 0.5f), TranslationMatrix(Point3(2, 0, 0)));
    // Doubling every entry makes m[15] equal 2; once divided out, the parts read scale 1,
    // translation 2, axis z in rotation[2] and angle 0.5 in rotation[3], and the call returns 1.
    for (float& v : scaled.m) v *= 2.0f;
    float scale[3], shear[3], rotation[4], translation[3];
    EXPECT_EQ(DecomposeMatrix(scaled, scale, shear, rotation, translation), 1);
    EXPECT_NEAR(scale[0], 1.0f, 1e-5f);
    EXPECT_NEAR(translation[0], 2.0f, 1e-5f);
    EXPECT_NEAR(rotation[2], 1.0f, 1e-5f);
    EXPECT_NEAR(rotation[3], 0.5f, 1e-5f);
}

// Box a is the unit cube and b the next cube along x, sharing the face x = 1. The cases agree with
// m moving b while a stays: +0.5 in x puts b at 1.5..2.5, apart from a, and -0.5 at 0.5..1.5,
// overlapping. A half turn about z sends b to x -2..-1, y -1..0, and adding (2,1,0) after it
// brings b to 0..1 in x and y, onto a.
TEST(Matrix4Test, BoxesAgainstMatrices) {
    Box3 a(Point3(0, 0, 0), Point3(1, 1, 1));
    Box3 b(Point3(1, 0, 0), Point3(2, 1, 1));
    Matrix4 id;
    id.SetIdentity();
    struct Case {
        const char* name;
        Matrix4 m;
        int disjoint;
    };
    // Boxes that only touch, as with the identity, count as not disjoint.
    const Case cases[] = {
        {"shared face", id, 0},
        {"moved away", TranslationMatrix(Point3(0.5f, 0, 0)), 1},
        {"moved back", TranslationMatrix(Point3(-0.5f, 0, 0)), 0},
        {"uniform scale", ScaleMatrix(Point3(0.25f, 0.25f, 0.25f)), 0},
        {"mirror", Make([](Matrix4& m) { m.SetMirrorX(); }), 1},
        {"rotated onto a", RotationMatrix(Point3(0, 0, 1), kPi), 1},
        {"turned and moved onto a",
         MatrixProduct(RotationMatrix(Point3(0, 0, 1), kPi), TranslationMatrix(Point3(2, 1, 0))), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(BoxesDisjoint(a, c.m, b), c.disjoint) << c.name;

    // Turning the unit cube by pi/4 about z sends corner (1,1) to (0, sqrt 2) and corner (0,1) to
    // (-sqrt 0.5, sqrt 0.5), which fix the result's max.y and min.x.
    Box3 t = TransformBox(RotationMatrix(Point3(0, 0, 1), kPi / 4), a);
    EXPECT_NEAR(t.max.y, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(t.min.x, -std::sqrt(0.5f), 1e-5f);
}

}  // namespace
