// Sphere and lattice deformers and the free deforms.
#include <gtest/gtest.h>

#include <string>

#include "geometry/YDeformer.h"

namespace {

void ExpectNear(const Point3& p, const Point3& q, const std::string& what, float eps = 1e-5f) {
    EXPECT_NEAR(p.x, q.x, eps) << what;
    EXPECT_NEAR(p.y, q.y, eps) << what;
    EXPECT_NEAR(p.z, q.z, eps) << what;
}

}  // namespace

TEST(SphereDeformer, PushesPointsInsideTheBallOutward) {
    YSphereDeformer d(0, 0, 0, 2, 1);
    const Point3 in[3] = {{1, 0, 0}, {3, 0, 0}, {0, -2, 0}};
    Point3 out[3];
    EXPECT_EQ(d.Deform(3, in, out), 2);
    ExpectNear(out[0], {1.5f, 0, 0}, "inside");
    ExpectNear(out[1], {3, 0, 0}, "outside");
    ExpectNear(out[2], {0, -2, 0}, "on the sphere");

    // The user interface's deformer, moved by Translate.
    YSphereDeformer ui(5, 0, 0, 3, 0.5f);
    ui.Translate(Point3(0, 1, 0));
    const Point3 near[1] = {{6, 1, 0}};
    EXPECT_EQ(ui.DeformPoints(1, near, out), 1);
    ExpectNear(out[0], {6 + 1.0f / 3.0f, 1, 0}, "translated centre");

    // With a transform the point is deformed in the deformer's frame.
    YSphereDeformer moved(0, 0, 0, 2, 1);
    moved.hasTransform = 1;
    moved.transform.SetTranslationXYZ(10, 0, 0);
    moved.inverseTransform.SetTranslationXYZ(-10, 0, 0);
    const Point3 far[1] = {{11, 0, 0}};
    EXPECT_EQ(moved.DeformPoints(1, far, out), 1);
    ExpectNear(out[0], {11.5f, 0, 0}, "through the transform");
}

TEST(Deformer, OverlapsOnlyItsRegionWhenBounded) {
    YSphereDeformer d(0, 0, 0, 1, 1);
    Box3 box(Point3(5, 5, 5), Point3(6, 6, 6));
    EXPECT_EQ(d.OverlapsBox(box), 1);
    d.bounded = 1;
    EXPECT_EQ(d.OverlapsBox(box), 0);  // the region starts empty
    d.region = Box3(Point3(0, 0, 0), Point3(5, 5, 5));
    EXPECT_EQ(d.OverlapsBox(box), 1);  // touching counts
    d.region = Box3(Point3(0, 0, 0), Point3(5, 4.9f, 5));
    EXPECT_EQ(d.OverlapsBox(box), 0);
}

TEST(Deformer, IdentityAndTaper) {
    Point3 out;
    EXPECT_EQ(IdentityDeform(Point3(1, 2, 3), out), 0);
    ExpectNear(out, {1, 2, 3}, "identity");
    struct Case {
        const char* name;
        Point3 in;
        int result;
        Point3 out;
    };
    const Case cases[] = {
        {"bottom", {1, 1, 0}, 1, {2, 2, 0}},
        {"middle", {1, 2, 0.5f}, 1, {1.25f, 2.5f, 0.5f}},
        {"top", {1, 1, 1}, 1, {0.5f, 0.5f, 1}},
        {"above", {1, 1, 1.5f}, 0, {1, 1, 1.5f}},
        {"below", {1, 1, -0.1f}, 0, {1, 1, -0.1f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TaperDeform(c.in, out, 2, 0.5f), c.result) << c.name;
        ExpectNear(out, c.out, c.name);
    }
}

TEST(LatticeDeformer, MapsThroughTheControlPoints) {
    // A unit lattice whose control points sit at their own lattice positions maps
    // every point to itself; moving the lattice moves the points.
    const Box3 box(Point3(-1, 0, 0), Point3(1, 2, 4));
    const Point3 positions[4] = {{0, 1, 2}, {-1, 0, 0}, {1, 2, 4}, {0.5f, 0.5f, 3}};
    Point3 coords[4];
    YLatticeDeformer::LatticeCoordinates(4, positions, coords, box);
    ExpectNear(coords[0], {0.5f, 0.5f, 0.5f}, "lattice coordinates");
    ExpectNear(coords[3], {0.75f, 0.25f, 0.75f}, "lattice coordinates");

    YLatticeDeformer cube(2, 2, 2, true);
    // P0..P3 at w = 0 as the blend orders them: (u, v) = (0, 0), (0, 1), (1, 1), (1, 0).
    const Point3 corners[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    for (int i = 0; i < 8; ++i) {
        cube.controlPoints[size_t(i)] = corners[i % 4];
        cube.controlPoints[size_t(i)].z = i < 4 ? 0.0f : 1.0f;
    }
    YLatticeDeformer bezier(3, 3, 3, false);
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                bezier.controlPoints[size_t(i + 3 * (j + 3 * k))] = Point3(i * 0.5f, j * 0.5f, k * 0.5f);

    for (YLatticeDeformer* lattice : {&cube, &bezier}) {
        const char* name = lattice->trilinear ? "trilinear" : "bezier";
        Point3 out[4];
        EXPECT_EQ(lattice->DeformPoints(4, coords, positions, out), 4) << name;
        for (int i = 0; i < 4; ++i) ExpectNear(out[i], coords[i], std::string(name) + " identity");
        for (Point3& p : lattice->controlPoints) p.Add(Point3(0, 0, 10));
        EXPECT_EQ(lattice->DeformPoints(4, coords, positions, out), 4) << name;
        ExpectNear(out[3], coords[3] + Point3(0, 0, 10), std::string(name) + " moved");
    }

    // Points outside the lattice are copied from the positions.
    const Point3 outside[3] = {{1.00002f, 0.5f, 0.5f}, {0.5f, -0.00002f, 0.5f}, {0.5f, 0.5f, 1.00001f}};
    Point3 out[3];
    EXPECT_EQ(bezier.DeformPoints(3, outside, positions, out), 1);
    ExpectNear(out[0], positions[0], "x beyond 1.00001");
    ExpectNear(out[1], positions[1], "y below -0.00001");
}

TEST(LatticeDeformer, HighDegreesAndShortLatticesStaySound) {
    // Bernstein weights of a high degree still sum to one (no factorial overflow).
    double sum = 0;
    for (int i = 0; i <= 40; ++i) sum += BernsteinWeight(i, 40, 0.3);
    EXPECT_NEAR(sum, 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(BernsteinWeight(0, 0, 0.7), 1.0);

    // A lattice without the control points it needs maps nothing.
    YLatticeDeformer lattice(2, 2, 2, false);
    lattice.controlPoints.resize(3);
    const Point3 c[1] = {{0.5f, 0.5f, 0.5f}};
    const Point3 p[1] = {{7, 8, 9}};
    Point3 out[1];
    EXPECT_EQ(lattice.DeformPoints(1, c, p, out), 0);
    ExpectNear(out[0], p[0], "copied");
}
