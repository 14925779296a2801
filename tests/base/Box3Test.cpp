/*
 * Tests for Box3, Plane3 and CollisionVolume: empty boxes, sorting boxes, points and point arrays
 * by side of a plane, view-volume culling, separating and split planes, and per-point plane masks.
 * A point is on the positive side of Plane3(a, b, c, d) when a·x + b·y + c·z + d > 0. For example,
 * Plane3(0, 0, 1, 0) has z > 0 positive. The last test writes Point3, Box3, Plane3 and Matrix4 as
 * text through AStream on memory files and reads them back.
 */
#include "base/Box3.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/AStream.h"
#include "support/StreamCapture.h"
#include "base/CollisionVolume.h"
#include "base/Matrix4.h"
#include "base/PointArray.h"
#include "base/Reporter.h"

namespace {

// SetEmpty puts min at FLT_MAX and max at FLT_MIN, which is the smallest positive float, not the
// lowest.
TEST(Box3Test, EmptyState) {
    Box3 b;
    b.SetEmpty();
    EXPECT_EQ(b.min.x, FLT_MAX);
    EXPECT_EQ(b.max.z, FLT_MIN);
    EXPECT_TRUE(b.IsEmpty());
    // Extending an empty box leaves max at FLT_MIN when the other lies below zero,
    // because one value never moves both bounds.
    b.ExtendBy(Box3(Point3(-3, -3, -3), Point3(-1, -1, -1)));
    EXPECT_EQ(b.min.x, -3.0f);
    EXPECT_EQ(b.max.x, FLT_MIN);
    // Contains checks the point against each axis range, so z = -4 falls below min.z = -3.
    EXPECT_TRUE(b.Contains(Point3(-2, -2, -2)));
    EXPECT_FALSE(b.Contains(Point3(-2, -2, -4)));
}

TEST(Box3Test, ClassifyAgainstPlane) {
    Box3 box(Point3(0, 0, 0), Point3(1, 1, 1));
    struct Case {
        const char* name;
        Plane3 plane;
        int box, positive, classify;
    };
    // In these cases, ClassifyBoxPlane gives 1 for a box wholly on the negative side, 2 for wholly
    // positive and 3 for a box across the plane. ClassifyPlane gives 1 for wholly negative, 2 when
    // the box's top is within 1e-5 below the plane, and 0 otherwise.
    const Case cases[] = {
        {"far below", Plane3(0, 1, 0, -5), 1, 0, 1},
        {"touching from below within 1e-5", Plane3(0, 1, 0, -1 - 5e-6f), 1, 0, 2},
        {"touching from above within 1e-5", Plane3(0, 1, 0, 5e-6f), 2, 1, 0},
        {"through the middle", Plane3(0, 1, 0, -0.5f), 3, 0, 0},
        {"tilted below", Plane3(-1, -1, 0, -0.1f), 1, 0, 1},
        {"far above, tilted normal", Plane3(0.6f, 0, 0.8f, 4), 2, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyBoxPlane(box, c.plane), c.box) << c.name;
        EXPECT_EQ(IsBoxOnPositiveSide(box, c.plane), c.positive != 0) << c.name;
        EXPECT_EQ(box.ClassifyPlane(c.plane), c.classify) << c.name;
    }
    // Planes are row vectors: this matrix maps y = 5 to y = -5, below the box.
    EXPECT_EQ(box.ClassifyTransformedPlane(Transpose(TranslationMatrix(Point3(0, 10, 0))),
                                           Plane3(0, 1, 0, -5)),
              2);

    PlaneArray planes;
    planes.Append(Plane3(0, 1, 0, -0.5f));
    // The box crosses y = 0.5, so the result is 3.
    EXPECT_EQ(ClassifyBoxPlanes(box, planes), 3);
    planes.Append(Plane3(1, 0, 0, 2));
    // The box lies wholly on the positive side of x = -2, and adding that plane changes the result
    // to 2.
    EXPECT_EQ(ClassifyBoxPlanes(box, planes), 2);
}

TEST(Box3Test, ViewVolume) {
    // Eye at the origin looking down -z with the far corners of a 90 degree volume;
    // the inside is the negative side of all five planes.
    Point3 eye(0, 0, 0);
    // The four far corners lie at z = -100. With the eye at the origin they span 45 degrees on
    // each side, so |x| ≤ -z inside.
    Point3 corners[4] = {Point3(-100, -100, -100), Point3(-100, 100, -100), Point3(100, 100, -100),
                         Point3(100, -100, -100)};
    struct Case {
        const char* name;
        Box3 box;
        bool outside;
        int partial;
    };
    const Case cases[] = {
        {"inside", Box3(Point3(-0.5f, -0.5f, -5), Point3(0.5f, 0.5f, -4)), false, 0},
        {"beyond the far plane", Box3(Point3(-1, -1, -300), Point3(1, 1, -200)), true, 0},
        {"behind the eye", Box3(Point3(-0.1f, -0.1f, 1), Point3(0.1f, 0.1f, 2)), true, 0},
        {"left of the volume", Box3(Point3(-20, -1, -5), Point3(-10, 1, -4)), true, 0},
        {"across the right side", Box3(Point3(3, -1, -5), Point3(8, 1, -4)), false, 1},
        {"across the far plane", Box3(Point3(-1, -1, -150), Point3(1, 1, -50)), false, 1},
    };
    for (const Case& c : cases) {
        int partial = -1;
        // partial is set to 1 for a box across a side or the far plane, and to 0 for a box wholly
        // inside. The quick test must agree on which boxes are outside.
        EXPECT_EQ(IsBoxOutsideFrustum(c.box, eye, corners, partial), c.outside) << c.name;
        if (!c.outside) {
            EXPECT_EQ(partial, c.partial) << c.name;
        }
        EXPECT_EQ(IsBoxOutsideFrustumQuick(c.box, eye, corners), c.outside) << c.name;
    }
}

TEST(Box3Test, SeparatingAndSplitPlanes) {
    Box3 a(Point3(0, 0, 0), Point3(1, 1, 1));
    Plane3 p(9, 9, 9, 9);
    int sa = -1, sb = -1;
    // Overlapping boxes have no separating plane. The call returns false and leaves the plane
    // unchanged, so d is still 9.
    EXPECT_FALSE(FindSeparatingPlane(a, Box3(Point3(0.5f, 0.5f, 0.5f), Point3(2, 2, 2)), p, sa, sb));
    EXPECT_EQ(p.d, 9.0f);
    ASSERT_TRUE(FindSeparatingPlane(a, Box3(Point3(0, 3, 0), Point3(1, 4, 1)), p, sa, sb));
    EXPECT_EQ(p.normal, Point3(0, 1, 0));
    // The gap in y runs from 1 to 3, and the plane sits halfway at y = 2. sa = 0 puts a on the
    // negative side and sb = 1 puts the other box on the positive side.
    EXPECT_EQ(p.d, -2.0f);
    EXPECT_EQ(sa, 0);
    EXPECT_EQ(sb, 1);
    ASSERT_TRUE(FindSeparatingPlane(a, Box3(Point3(0, 0, -3), Point3(1, 1, -1)), p, sa, sb));
    EXPECT_EQ(p.normal, Point3(0, 0, 1));
    // b lies at z from -3 to -1, so the plane sits halfway between -1 and a's 0, at z = -0.5 (d =
    // 0.5). This time a is on the positive side.
    EXPECT_EQ(p.d, 0.5f);
    EXPECT_EQ(sa, 1);

    ASSERT_TRUE(FindSplitPlane(a, p));
    EXPECT_EQ(p.normal, Point3(1, 0, 0));
    // The sides of the unit cube are equal and the split is along x, through the middle at x =
    // 0.5.
    EXPECT_EQ(p.d, -0.5f);
    ASSERT_TRUE(FindSplitPlane(Box3(Point3(0, 0, 0), Point3(1, 1, 2)), p));
    EXPECT_EQ(p.normal, Point3(0, 0, 1));
    // The longest side, z from 0 to 2, is split at z = 1.
    EXPECT_EQ(p.d, -1.0f);
}

TEST(Plane3Test, PointsAndPlanes) {
    Plane3 collinear = PlaneFromPoints(Point3(0, 0, 0), Point3(1, 1, 1), Point3(2, 2, 2));
    // Three points on one line give a zero normal and d = 0.
    EXPECT_EQ(collinear.normal, Point3(0, 0, 0));
    EXPECT_EQ(collinear.d, 0.0f);
    Plane3 z1 = PlaneFromPoints(Point3(0, 0, 1), Point3(2, 0, 1), Point3(0, 3, 1));
    EXPECT_EQ(z1.normal, Point3(0, 0, 1));
    EXPECT_EQ(z1.d, -1.0f);
    // x and y have equal magnitude here, and the lower axis index is returned.
    EXPECT_EQ(Point3(1, -1, 0.5f).DominantAxis(), 0);
    EXPECT_EQ(Point3(0, -1, 1).DominantAxis(), 1);

    // With a tolerance of 0.1, a point 0.05 above counts as on the plane (0) and one 0.2 above
    // counts as positive (2).
    EXPECT_EQ(ClassifyPointPlane(Point3(0, 0, 1.05f), z1, 0.1f), 0);
    EXPECT_EQ(ClassifyPointPlane(Point3(0, 0, 1.2f), z1, 0.1f), 2);

    struct Case {
        const char* name;
        std::vector<float> zs;
        int expected;
    };
    const Case cases[] = {
        {"none", {}, 3},
        {"on the plane", {1, 1}, 0},
        {"first on, then exactly beside", {1, 1.0000001f}, 2},
        {"below", {0, 0.5f}, 1},
        {"above, one within tolerance below", {2, 1 - 5e-6f}, 2},
        {"both sides", {2, 0}, 3},
    };
    for (const Case& c : cases) {
        PointArray pts;
        for (float z : c.zs) pts.Append(Point3(0, 0, z));
        EXPECT_EQ(ClassifyPointArrayPlane(pts, z1), c.expected) << c.name;
    }
}

TEST(CollisionVolumeTest, ClassifyPoints) {
    PointArray corners;
    corners.Append(Point3(0, 0, 0));
    corners.Append(Point3(1, 0, 0));
    PlaneArray planes;
    planes.Append(Plane3(0, 0, 1, 0));   // z > 0 is positive
    planes.Append(Plane3(1, 0, 0, -2));  // x > 2 is positive
    Matrix4 id;
    id.SetIdentity();
    // The corners are moved by the translation, so the box runs from (0, 0, 5) to (1, 0, 5).
    CollisionVolume v(TranslationMatrix(Point3(0, 0, 5)), id, corners, planes);
    EXPECT_EQ(v.box.min, Point3(0, 0, 5));
    EXPECT_EQ(v.box.max, Point3(1, 0, 5));

    IntArray masks;
    PointArray pts;
    // With no points the result is 2.
    EXPECT_EQ(v.ClassifyPoints(pts, masks), 2);
    pts.Append(Point3(0, 0, -1));
    pts.Append(Point3(0, 0, -2));
    EXPECT_EQ(v.ClassifyPoints(pts, masks), 1);
    EXPECT_EQ(masks.count, 2);
    // In each mask, bit i is set when the point is on the positive side of plane i. Both points
    // have z < 0 and x < 2, so each mask is 0 and the result is 1.
    EXPECT_EQ(masks[0], 0);
    pts.Append(Point3(3, 0, -1));
    EXPECT_EQ(v.ClassifyPoints(pts, masks), 3);
    // (3, 0, -1) is positive only for plane 1, giving mask 2. A mix of zero and nonzero masks
    // gives 3.
    EXPECT_EQ(masks[2], 2);
    pts.SetLength(1);
    pts[0] = Point3(3, 0, 1);
    EXPECT_EQ(v.ClassifyPoints(pts, masks), 2);
    // (3, 0, 1) is positive for both planes, giving mask 3, and the result is 2.
    EXPECT_EQ(masks[0], 3);
}


TEST(ValueTextTest, WriteAndReadBack) {
    char* data = nullptr;
    size_t size = 0;
    // open_memstream sets data and size when the stream is closed. The buffer must then be freed
    // with free.
    std::FILE* memory = open_memstream(&data, &size);
    Matrix4 m = MatrixProduct(ScaleMatrix(Point3(2, 2, 2)), TranslationMatrix(Point3(1, -2.5f, 3)));
    {
        // The inner scope ends the AStream before the memory file is closed and its text read.
        AStream s(memory, AStream::kWrite);
        Point3 p(1, -0.25f, 1e6f);
        p.Io(s);
        Box3 b(Point3(0, 0, 0), Point3(1, 2, 3));
        b.Io(s);
        Plane3 pl(0, 1, 0, -4);
        pl.Io(s);
        m.Io(s);
        // With plainTriples set, the point is written without parentheses, as in the last part of
        // the expected text.
        s.plainTriples = 1;
        p.Io(s);
    }
    std::fclose(memory);
    std::string text(data, size);
    std::free(data);
    EXPECT_EQ(text,
              "(1 -0.25 1e+06)((0 0 0)(1 2 3))((0 1 0)-4)((2 0 0 0)(0 2 0 0)(0 0 2 0)(1 -2.5 3 1))"
              "1 -0.25 1e+06");

    testsupport::CapturingReporter reporter;
    // The written text is read back through fmemopen, which needs no copy.
    std::FILE* in = fmemopen(text.data(), text.size(), "r");
    {
        AStream s(in, AStream::kRead);
        Point3 p;
        Box3 b;
        Plane3 pl;
        Matrix4 back;
        EXPECT_EQ(p.Io(s), 1);
        EXPECT_EQ(b.Io(s), 1);
        EXPECT_EQ(pl.Io(s), 1);
        EXPECT_EQ(back.Io(s), 1);
        EXPECT_EQ(back.flags, 0x3f) << "flags are not part of the text";
        EXPECT_EQ(p, Point3(1, -0.25f, 1e6f));
        EXPECT_EQ(b.max, Point3(1, 2, 3));
        EXPECT_EQ(pl.d, -4.0f);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(back.m[i], m.m[i]) << i;
        s.plainTriples = 1;
        Point3 bare;
        EXPECT_EQ(bare.Io(s), 1);
        EXPECT_EQ(bare, p);
        // Once the text is used up, one more read returns -1.
        EXPECT_EQ(bare.Io(s), -1) << "end of text";
    }
    std::fclose(in);
    EXPECT_TRUE(reporter.warnings.empty());
}

}  // namespace
