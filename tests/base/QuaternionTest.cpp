/*
 * Checks Quaternion interpolation, axis-angle and matrix conversions, rotations between vectors,
 * trackball drags and the algebra, then Float4 parsing and formatting. Since q and -q give one
 * rotation, most comparisons go through ExpectSameRotation, which tests |q·r| near 1 rather than
 * the components. Matrix cases go from a Matrix4 rotation to a quaternion and back, and also
 * through the Float4 axis-angle form. The locale test switches the process locale and puts it back
 * before checking anything.
 */
#include "base/Quaternion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <numbers>
#include <string>

#include "base/Matrix4.h"
#include "vrml/YvString.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Same rotation: q and -q are equal as rotations.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, const std::string& name) {
    EXPECT_NEAR(std::fabs(a.Dot(b)), 1.0, 1e-6) << name;
}

// Slerp from q to its negation must stay on q's rotation at every t with unit length, and from
// identity to 2 radians about y, t = 0.5 must land on 1 radian about y.
TEST(QuaternionTest, Slerp) {
    Quaternion q;
    q.SetAxisAngle(1, 2, 3, 0.8);
    Quaternion minus(-q.x, -q.y, -q.z, -q.w);
    Quaternion r;
    r.SetAxisAngle(0, 1, 0, 2.0);
    for (double t : {0.0, 0.3, 1.0}) {
        Quaternion out;
        QuaternionSlerp(q, minus, t, out);
        ExpectSameRotation(out, q, "q to -q at " + std::to_string(t));
        EXPECT_NEAR(out.Dot(out), 1.0, 1e-9);
    }
    Quaternion half, expected;
    QuaternionSlerp(Quaternion(0, 0, 0, 1), r, 0.5, half);
    expected.SetAxisAngle(0, 1, 0, 1.0);
    ExpectSameRotation(half, expected, "halfway");

    // Nearly equal quaternions blend linearly whatever the spins.
    Quaternion spun;
    // With a equal to b the result matches q to 1e-12 although three spins are asked for.
    QuaternionSlerpSpins(q, q, 0.5, spun, 3);
    EXPECT_NEAR(spun.x, q.x, 1e-12);
    EXPECT_NEAR(spun.w, q.w, 1e-12);
    // One extra spin at the end of the range arrives at b (as a rotation).
    QuaternionSlerpSpins(Quaternion(0, 0, 0, 1), r, 1.0, spun, 1);
    ExpectSameRotation(spun, r, "spin end");
}

TEST(QuaternionTest, AxisAngleConversions) {
    Point3 axis;
    double angle = -1;
    // The identity has no axis; the call returns the z axis (0,0,1) and replaces the starting -1
    // with angle 0.
    Quaternion(0, 0, 0, 1).GetAxisAngle(axis, angle);
    EXPECT_EQ(axis, Point3(0, 0, 1));
    EXPECT_EQ(angle, 0.0);

    Quaternion zero;
    // A zero axis is accepted: x stays 0 and w becomes cos(0.5), the cosine of half the angle 1.
    zero.SetAxisAngle(0, 0, 0, 1.0);
    EXPECT_EQ(zero.x, 0.0);
    EXPECT_EQ(zero.w, std::cos(0.5));

    Float4 r;
    r.Set(0, 3, 0, 1.5f);
    // The axis (0,3,0) comes back as the unit y axis with the angle 1.5 intact, so the round trip
    // normalises the axis.
    Float4 back = QuaternionToAxisAngle(AxisAngleToQuaternion(r));
    EXPECT_NEAR(back[1], 1.0f, 1e-6f);
    EXPECT_NEAR(back[3], 1.5f, 1e-6f);

    int turns = 0;
    Quaternion q;
    // -5π is two whole turns of -2π plus -π, and turns receives -2.
    q.SetAxisAngleTurns(0, 0, 1, -5 * kPi, turns);
    EXPECT_EQ(turns, -2);
}

// A half turn gives a matrix with trace -1 and w = cos(π/2) = 0, so those cases need q taken from
// the diagonal rather than the trace.
TEST(QuaternionTest, MatrixConversions) {
    struct Case {
        const char* name;
        Point3 axis;
        float angle;
    };
    const Case cases[] = {
        {"small", Point3(1, 1, 0), 0.3f},
        {"half turn about x (trace -1)", Point3(1, 0, 0), float(kPi)},
        {"half turn about y", Point3(0, 1, 0), float(kPi)},
        {"large about z", Point3(0, 0.2f, 1), 2.9f},
    };
    for (const Case& c : cases) {
        Matrix4 m = RotationMatrix(c.axis, c.angle);
        Quaternion q, expected;
        QuaternionFromMatrix(q, m);
        expected.SetAxisAngle(c.axis, c.angle);
        ExpectSameRotation(q, expected, c.name);
        Matrix4 back;
        // The flags are set to 0x08 first; QuaternionToMatrix must write only the numbers and
        // leave them.
        back.flags = 0x08;
        QuaternionToMatrix(q, back);
        EXPECT_EQ(back.flags, 0x08) << c.name;
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(back.m[i], m.m[i], 1e-5f) << c.name << " " << i;
        Float4 f = QuaternionToAxisAngle(q);
        Matrix4 fromFloat4;
        f.GetRotationMatrix(fromFloat4);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(fromFloat4.m[i], m.m[i], 1e-5f) << c.name << " " << i;
    }
}

// to may differ in length from from, so both vectors are normalised before comparing. The opposite
// cases have no single rotation axis, and the same direction must give no turn.
TEST(QuaternionTest, RotationBetweenAndTrackball) {
    struct Case {
        const char* name;
        Point3 from, to;
    };
    const Case cases[] = {
        {"right angle", Point3(1, 0, 0), Point3(0, 2, 0)},
        {"obtuse", Point3(1, 0, 0), Point3(-1, 1, 0)},
        {"opposite", Point3(0, 1, 1), Point3(0, -1, -1)},
        {"opposite along x", Point3(2, 0, 0), Point3(-1, 0, 0)},
        {"same", Point3(0, 0, 3), Point3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        Quaternion q;
        q.SetRotationBetween(c.from, c.to);
        Matrix4 m;
        m.SetIdentity();
        QuaternionToMatrix(q, m);
        Point3 turned = TransformVector(m, c.from);
        turned.Normalize();
        Point3 target = c.to;
        target.Normalize();
        EXPECT_LT((turned - target).Length(), 1e-5f) << c.name;
    }

    Quaternion q(1, 2, 3, 4);
    // Equal start and end points return 0 and reset q from (1,2,3,4) to the identity.
    EXPECT_EQ(q.TrackballRotation(0.2f, 0.1f, 0.2f, 0.1f, 0.8f), 0);
    EXPECT_EQ(q.w, 1.0);
    EXPECT_EQ(q.x, 0.0);
    // Dragging to the right turns about +y (the axis is p2 x p1).
    EXPECT_EQ(q.TrackballRotation(0, 0, 0.2f, 0, 0.8f), 1);
    EXPECT_NEAR(q.x, 0.0, 1e-9);
    EXPECT_LT(q.y, 0.0);
}

// A product with b's inverse undoes b, Exp of Log gives a back to 1e-12, and (0,0,3,4) has length
// 5, so its normalised z is 0.6.
TEST(QuaternionTest, Algebra) {
    Quaternion a, b;
    a.SetAxisAngle(1, 0, 0, 0.7);
    b.SetAxisAngle(0, 1, 1, -1.2);
    Quaternion ab = QuaternionProduct(a, b);
    Quaternion back = QuaternionProduct(ab, QuaternionInverse(b));
    ExpectSameRotation(back, a, "product with inverse");
    Quaternion lg = QuaternionLog(a);
    Quaternion ex = QuaternionExp(lg);
    EXPECT_NEAR(ex.x, a.x, 1e-12);
    EXPECT_NEAR(ex.w, a.w, 1e-12);
    Quaternion n = QuaternionNormalized(Quaternion(0, 0, 3, 4));
    EXPECT_DOUBLE_EQ(n.z, 0.6);
    Quaternion e;
    // The comparison with 0.3 radians about z shows the first Euler angle turns about z.
    e.SetEuler(0.3, 0, 0);
    Quaternion z;
    z.SetAxisAngle(0, 0, 1, 0.3);
    ExpectSameRotation(e, z, "euler about z");
    uint32_t seed = 12345;
    // RandomRotation takes the seed by reference and advances it, besides returning a unit
    // quaternion.
    Quaternion rnd = RandomRotation(seed);
    EXPECT_NEAR(rnd.Dot(rnd), 1.0, 1e-9);
    EXPECT_NE(seed, 12345u);
}

}  // namespace

namespace {

TEST(Float4Test, TextForms) {
    struct Case {
        const char* text;
        bool ok;
        float last;
    };
    // Parsing succeeds only with four numbers: leading blanks, tabs, a plus sign, an exponent and
    // a leading dot are accepted, while three numbers, a non-number or empty text fail.
    const Case cases[] = {
        {"0 1 0 1.57", true, 1.57f}, {"  -1e2\t+2 .5 3", true, 3.0f}, {"1 2 3", false, 0},
        {"1 2 x 4", false, 0},       {"", false, 0},
    };
    for (const Case& c : cases) {
        Float4 v;
        v.Set(0, 0, 0, 0);
        EXPECT_EQ(ParseFloat4(v, c.text), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v[3], c.last) << c.text;
        }
    }
    Float4 v;
    // Formatting keeps six significant digits and uses an exponent for tiny values: 3.14159274
    // becomes 3.14159 and 1e-7 becomes 1e-07.
    v.Set(0.5f, -2.0f, 1e-7f, 3.14159274f);
    YvString text;
    ASSERT_TRUE(FormatFloat4(v, text));
    EXPECT_STREQ(text.getString(), "0.5 -2 1e-07 3.14159");
    Float4 a, b;
    a.Set(1, 2, 3, 4);
    b.Set(1, 2, 3, 4);
    EXPECT_EQ(FloatQuadEqual(a, b), 1);
    // A change of 0.0001 in one component already makes the quads unequal.
    b[2] = 3.0001f;
    EXPECT_EQ(FloatQuadEqual(a, b), 0);
}

// A decimal-comma locale must not leak into the four-float text.
TEST(Float4Test, TextIgnoresProcessLocale) {
    // setlocale with nullptr only queries, and the result is copied because a later setlocale call
    // may overwrite the string it returned.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "run scripts/deps.sh to generate it";
    Float4 v;
    bool parsed = ParseFloat4(v, "1.5 2.25 -0.5 4");
    // v is reset to known values, so the formatted text does not depend on how the parse went.
    v.Set(1.5f, 2.25f, -0.5f, 4);
    YvString text;
    FormatFloat4(v, text);
    // Restored before any check, so a failing expectation cannot leave the decimal-comma locale
    // active for later tests.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(parsed);
    EXPECT_EQ(v[1], 2.25f);
    EXPECT_STREQ(text.getString(), "1.5 2.25 -0.5 4");
}

}  // namespace
