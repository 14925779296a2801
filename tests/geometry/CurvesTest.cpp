// Curves and surfaces: evaluation, inverse mapping and ray hits, and the display
// nodes that sample them into polylines and grids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "nodes/geometry/YCurveDisplay.h"
#include "geometry/YCurves.h"
#include "geometry/YMesh.h"
#include "geometry/YPolyShells.h"
#include "support/SceneWriting.h"
#include "support/StreamCapture.h"
#include "vrml/YTraversal.h"
#include "vrml/YioTraversal.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvScene.h"

namespace {

void ExpectNear(const Point3& p, float x, float y, float z, const std::string& what, float eps = 1e-5f) {
    EXPECT_NEAR(p.x, x, eps) << what;
    EXPECT_NEAR(p.y, y, eps) << what;
    EXPECT_NEAR(p.z, z, eps) << what;
}

// Builds with a fresh traversal and returns whatever shell the node then holds, null when nothing
// was built.
YShell* Build(YvNodeShell& node) {
    YTraversal t;
    node.BuildShell(t);
    return node.getShell();
}

}  // namespace

// A positive step samples a, a + step and so on and adds b itself at the end, and -4 asks for four
// equal intervals. An empty range gives one sample, and a zero step samples like 0.1 here: 0, 0.1,
// 0.2, then 0.25.
TEST(CurveDisplay, SamplesTheCurveOverItsRangeEndingAtTheEnd) {
    struct Case {
        const char* name;
        float a, b, step;
        std::vector<float> ts;
    };
    const Case cases[] = {
        {"default step", 0, 1, 0.1f, {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1}},
        {"four intervals", 0, 1, -4, {0, 0.25f, 0.5f, 0.75f, 1}},
        {"empty range", 0.5f, 0.5f, 0.1f, {0.5f}},
        {"zero step", 0, 0.25f, 0, {0, 0.1f, 0.2f, 0.25f}},
    };
    for (const Case& c : cases) {
        YvRef<YCurveDisplay> display = new YCurveDisplay();
        YvRef<YCircle> circle = new YCircle();
        display->curve.setValue(circle.get());
        display->range.setValue(c.a, c.b);
        display->parameterStep.setValue(c.step);
        YShell* shell = Build(*display);
        ASSERT_NE(shell, nullptr) << c.name;
        ASSERT_TRUE(shell->IsA(&YPolyline::classType)) << c.name;
        ASSERT_EQ(shell->vertices.count, int(c.ts.size())) << c.name;
        for (size_t i = 0; i < c.ts.size(); ++i) {
            Point3 expected;
            // The expected points come from the circle's own evaluation, so only the choice of
            // parameters is tested.
            circle->EvalPoint(c.ts[i], expected);
            ExpectNear(shell->vertices[int(i)], expected.x, expected.y, expected.z,
                       std::string(c.name) + " point " + std::to_string(i), 1e-4f);
        }
    }
}

TEST(CurveDisplay, DefaultCircleStartsAndEndsOnPlusY) {
    YvRef<YCurveDisplay> display = new YCurveDisplay();
    display->curve.setValue(new YCircle());
    YShell* shell = Build(*display);
    ASSERT_NE(shell, nullptr);
    // The default range 0 to 1 at step 0.1 gives 11 samples.
    ASSERT_EQ(shell->vertices.count, 11);
    ExpectNear(shell->vertices[0], 0, 1, 0, "first");
    ExpectNear(shell->vertices[10], 0, 1, 0, "last");
    ExpectNear(shell->vertices[5], 0, -1, 0, "half way");
    // At t = 0.1 the point has turned 0.2π counter-clockwise from +y, giving x = -sin and y = cos.
    ExpectNear(shell->vertices[1], -std::sin(0.2f * 3.14159265f), std::cos(0.2f * 3.14159265f), 0,
               "counter-clockwise");
    // The circle's normal points outward.
    Point3 n;
    YCircle c;
    // At t = 0.25 the point is (-1, 0, 0), and the normal points the same way, away from the
    // centre.
    c.EvalNormal(0.25f, n);
    ExpectNear(n, -1, 0, 0, "normal");
}

TEST(SurfaceDisplay, SamplesRowsWithoutAnExtraRowAtTheEnd) {
    YvRef<YSurfaceDisplay> display = new YSurfaceDisplay();
    display->surface.setValue(new YSphereSurface());
    YShell* shell = Build(*display);
    ASSERT_NE(shell, nullptr);
    ASSERT_TRUE(shell->IsA(&YMesh::classType));
    auto* mesh = static_cast<YMesh*>(shell);
    // Ten rows across v and eleven columns across u, stored row by row, so vertex r·11 + c is row
    // r, column c.
    EXPECT_EQ(mesh->rows, 10);
    EXPECT_EQ(mesh->cols, 11);
    ASSERT_EQ(mesh->vertices.count, 110);
    // Row 0 is the north pole for every u.
    for (int c = 0; c < 11; ++c) ExpectNear(mesh->vertices[c], 0, 0, 1, "north pole column " + std::to_string(c));
    // Row 5 lies on the equator; u = 0 on +y.
    ExpectNear(mesh->vertices[5 * 11], 0, 1, 0, "equator at u 0", 1e-4f);

    // An empty v range leaves one row of the eleven columns.
    display->vrange.setValue(0.5f, 0.5f);
    shell = Build(*display);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(static_cast<YMesh*>(shell)->rows, 1);
    EXPECT_EQ(shell->vertices.count, 11);

    // A reversed range gives no rows, yet a shell is still built.
    display->vrange.setValue(1, 0);
    shell = Build(*display);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(static_cast<YMesh*>(shell)->rows, 0);
    EXPECT_EQ(shell->vertices.count, 0);
}

TEST(CurveDisplay, WithoutACurveOrSurfaceBuildsNothing) {
    YvRef<YCurveDisplay> curve = new YCurveDisplay();
    YTraversal t;
    EXPECT_EQ(curve->BuildShell(t), 0);
    EXPECT_EQ(curve->getShell(), nullptr);
    // A node of another kind in the field is not sampled.
    curve->curve.setValue(new YSphereSurface());
    EXPECT_EQ(curve->BuildShell(t), 0);

    YvRef<YSurfaceDisplay> surface = new YSurfaceDisplay();
    EXPECT_EQ(surface->BuildShell(t), 0);
    surface->surface.setValue(new YCircle());
    EXPECT_EQ(surface->BuildShell(t), 0);
    EXPECT_EQ(surface->getShell(), nullptr);
}

TEST(CurveDisplay, RefusesSamplingsThatNeverEndOrExhaustMemory) {
    testsupport::CapturingReporter reporter;
    struct Case {
        const char* name;
        float a, b, step;
    };
    // At 1e8 floats are spaced 8 apart, so adding a step of 1 leaves the value unchanged and the
    // loop could not advance; a step of 1e-9 over a range of 1 would need about 10⁹ samples.
    const Case cases[] = {
        {"step lost in the range", 1e8f, 1e8f + 100, 1},
        {"step too fine", 0, 1, 1e-9f},
    };
    for (const Case& c : cases) {
        YvRef<YCurveDisplay> display = new YCurveDisplay();
        display->curve.setValue(new YCircle());
        display->range.setValue(c.a, c.b);
        display->parameterStep.setValue(c.step);
        EXPECT_EQ(Build(*display), nullptr) << c.name;

        YvRef<YSurfaceDisplay> surface = new YSurfaceDisplay();
        surface->surface.setValue(new YXYPlaneSurface());
        surface->vrange.setValue(c.a, c.b);
        // The second step is the v step, which walks the v range set above.
        surface->parameterStep.setValue(0.5f, c.step);
        EXPECT_EQ(Build(*surface), nullptr) << c.name;
    }
    // Two cases refused by both display nodes give four warnings.
    EXPECT_EQ(reporter.warnings.size(), 4u);
}

TEST(CurveDisplay, ReadsFromVrmlByTypeName) {
    YvTextReader in(
        "DEF D CurveDisplay { range 0 0.5 parameterStep -2 curve Circle { r 2 } }\n"
        "DEF S SurfaceDisplay { urange 0 2 parameterStep 1 1 surface XYPlaneSurface { scale 2 3 } }\n",
        true);
    YvRef<YvScene> scene = new YvScene();
    ASSERT_TRUE(scene->read(in.reader));
    auto* d = static_cast<YCurveDisplay*>(scene->findNode(YvAtom("D")));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->IsA(&YCurveDisplay::classType));
    // These nodes are read by type name but are not flagged as standard VRML nodes.
    EXPECT_FALSE(d->hasFlag(YvNode::kStandardNode));
    YShell* shell = Build(*d);
    ASSERT_NE(shell, nullptr);
    // The range 0 to 0.5 in two intervals gives 3 samples; with radius 2 they run from (0, 2, 0)
    // to (0, -2, 0).
    ASSERT_EQ(shell->vertices.count, 3);
    ExpectNear(shell->vertices[0], 0, 2, 0, "circle start");
    ExpectNear(shell->vertices[2], 0, -2, 0, "circle half way");

    auto* s = static_cast<YSurfaceDisplay*>(scene->findNode(YvAtom("S")));
    ASSERT_NE(s, nullptr);
    shell = Build(*s);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(static_cast<YMesh*>(shell)->rows, 2);
    EXPECT_EQ(static_cast<YMesh*>(shell)->cols, 3);
    // Vertex 5 is row 1, column 2 of three columns; the scale 2 3 places it at (4, 3, 0).
    ExpectNear(shell->vertices[5], 4, 3, 0, "plane corner");

    // The circle's fields: its radius, then the range every curve has.
    YvRef<YCircle> circle = new YCircle();
    // The radius comes first, then the u range that every curve has.
    ASSERT_EQ(circle->getNumFields(), 2);
    EXPECT_STREQ(circle->getFieldEntry(0)->name.getString(), "r");
    EXPECT_STREQ(circle->getFieldEntry(1)->name.getString(), "urange");
    EXPECT_STREQ(circle->getTypeName(), "Circle");
}

TEST(CurveDisplay, WritesAndReadsBackAsVrml) {
    const char* text =
        "#VRML V2.0 utf8\n"
        "DEF D CurveDisplay { range 0 0.5 parameterStep -2 curve Circle { r 2 } }\n"
        "DEF S SurfaceDisplay { vrange 0 0.5 surface CylinderSurface { h 4 } }\n";
    YvTextReader in(text, true);
    YvRef<YvScene> scene = new YvScene();
    ASSERT_TRUE(scene->read(in.reader));

    const std::string written = testsupport::WrittenScene(scene.get(), true);

    YvTextReader again(written.c_str(), true);
    YvRef<YvScene> back = new YvScene();
    ASSERT_TRUE(back->read(again.reader)) << written;
    // The written text must read back without any message from the reader.
    EXPECT_TRUE(again.sink.messages.empty()) << again.sink.last() << "\n" << written;
    auto* d = static_cast<YCurveDisplay*>(back->findNode(YvAtom("D")));
    auto* s = static_cast<YSurfaceDisplay*>(back->findNode(YvAtom("S")));
    ASSERT_TRUE(d && d->IsA(&YCurveDisplay::classType)) << written;
    ASSERT_TRUE(s && s->IsA(&YSurfaceDisplay::classType)) << written;
    YShell* shell = Build(*d);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->vertices.count, 3);
    ExpectNear(shell->vertices[2], 0, -2, 0, "circle radius kept");
    shell = Build(*s);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(static_cast<YMesh*>(shell)->rows, 6);
    // With h 4 the first row sits at z = -2, half the height below the origin.
    ExpectNear(shell->vertices[0], 0, 1, -2, "cylinder height kept", 1e-4f);
}

TEST(Surfaces, EvaluateAndMapBack) {
    YSphereSurface sphere;
    sphere.r.setValue(2);
    // u = 0.25, v = 0.5 is on the equator a quarter turn from +y; at radius 2 that is (-2, 0, 0),
    // and the normal is of unit length.
    const float equator[2] = {0.25f, 0.5f};
    Point3 p, n;
    EXPECT_EQ(sphere.Eval(equator, p, n), 1);
    ExpectNear(p, -2, 0, 0, "sphere point");
    ExpectNear(n, -1, 0, 0, "sphere normal");
    EXPECT_EQ(sphere.EvalNormal(equator, n), 1);
    ExpectNear(n, -1, 0, 0, "sphere EvalNormal");

    YSphereSurface unit;
    float uv[2];
    struct Pole {
        const char* name;
        Point3 p;
        float u, v;
    };
    // At the poles every u maps to the same point, and GetParameter reports u = 0 there.
    const Pole poles[] = {{"north", {0, 0, 1}, 0, 0}, {"south", {0, 0, -1}, 0, 1}, {"+x", {1, 0, 0}, 0.5f, 0.5f}};
    for (const Pole& pole : poles) {
        EXPECT_EQ(unit.GetParameter(pole.p, uv), 1) << pole.name;
        EXPECT_NEAR(uv[0], pole.u, 1e-6f) << pole.name;
        EXPECT_NEAR(uv[1], pole.v, 1e-6f) << pole.name;
    }

    YCylinderSurface cylinder;
    // u = 0 lies on +y and v = 1 at z = 1, with the normal pointing straight out from the axis.
    const float side[2] = {0, 1};
    EXPECT_EQ(cylinder.Eval(side, p, n), 1);
    ExpectNear(p, 0, 1, 1, "cylinder point");
    ExpectNear(n, 0, 1, 0, "cylinder normal");
    EXPECT_EQ(cylinder.GetParameter(Point3(1, 0, 1), uv), 1);
    EXPECT_NEAR(uv[0], 0.5f, 1e-6f);
    EXPECT_NEAR(uv[1], 0.5f, 1e-6f);

    YXYPlaneSurface plane;
    // The scale stretches u by 2 and v by 4, so (1, 1) maps to (2, 4, 0) and mapping back divides:
    // (1, 1, 7) gives 0.5 and 0.25, ignoring z.
    plane.scale.setValue(2, 4);
    const float corner[2] = {1, 1};
    EXPECT_EQ(plane.Eval(corner, p, n), 1);
    ExpectNear(p, 2, 4, 0, "plane point");
    ExpectNear(n, 0, 0, 1, "plane normal");
    EXPECT_EQ(plane.GetParameter(Point3(1, 1, 7), uv), 1);
    EXPECT_FLOAT_EQ(uv[0], 0.5f);
    EXPECT_FLOAT_EQ(uv[1], 0.25f);

    EXPECT_EQ(sphere.IsClosedU() + sphere.IsClosedV(), 2);
    EXPECT_EQ(cylinder.IsClosedU(), 1);
    EXPECT_EQ(cylinder.IsClosedV(), 0);
    EXPECT_EQ(plane.IsClosedU() + plane.IsClosedV(), 0);
}

TEST(Surfaces, IntersectRays) {
    YSphereSurface sphere;
    YCylinderSurface cylinder;
    YXYPlaneSurface plane;
    YSurface base;
    struct Case {
        const char* name;
        YSurface* surface;
        SurfaceRay ray;
        int hit;
        float t;
    };
    // t is the ray parameter, giving the hit point origin + direction·t. From x = -3 the unit
    // cylinder is met at x = -1, t = 2, and from z = -5 the sphere at z = -1, t = 4. A plane hit
    // behind the origin still counts, with a negative t.
    const Case cases[] = {
        {"cylinder from the origin along +x", &cylinder, {{0, 0, 0}, {1, 0, 0}}, 1, 1},
        {"cylinder along its axis", &cylinder, {{0, 0, -5}, {0, 0, 1}}, 0, 0},
        {"cylinder from outside", &cylinder, {{-3, 0, 0}, {1, 0, 0}}, 1, 2},
        {"cylinder pointing away", &cylinder, {{3, 0, 0}, {1, 0, 0}}, 0, 0},
        {"cylinder passing by", &cylinder, {{-3, 2, 0}, {1, 0, 0}}, 0, 0},
        {"sphere from outside", &sphere, {{0, 0, -5}, {0, 0, 1}}, 1, 4},
        {"sphere from the centre", &sphere, {{0, 0, 0}, {0, 1, 0}}, 1, 1},
        {"sphere missed", &sphere, {{0, 2, -5}, {0, 0, 1}}, 0, 0},
        {"plane from above", &plane, {{1, 1, 3}, {0, 0, -1}}, 1, 3},
        {"plane behind the origin", &plane, {{1, 1, 3}, {0, 0, 1}}, 1, -3},
        {"plane parallel", &plane, {{0, 0, 1}, {1, 0, 0}}, 0, 0},
        {"base surface", &base, {{0, 0, 0}, {1, 0, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        float t = -99;
        EXPECT_EQ(c.surface->Intersect(c.ray, t), c.hit) << c.name;
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-5f) << c.name;
        }
        // Starting at (7, 7, 7) shows that a miss leaves the point untouched.
        Point3 p(7, 7, 7);
        EXPECT_EQ(c.surface->IntersectPoint(c.ray, p), c.hit) << c.name;
        if (c.hit) {
            Point3 expected = c.ray.origin + c.ray.direction * c.t;
            ExpectNear(p, expected.x, expected.y, expected.z, c.name);
        } else {
            ExpectNear(p, 7, 7, 7, std::string(c.name) + " untouched");
        }
    }
    // The base answers every evaluation with 0.
    const float uv0[2] = {0, 0};
    Point3 p, n;
    float uv[2];
    // The plain surface has no shape, so every query answers 0.
    EXPECT_EQ(base.Eval(uv0, p, n), 0);
    EXPECT_EQ(base.EvalPoint(uv0, p), 0);
    EXPECT_EQ(base.GetParameter(p, uv), 0);
    EXPECT_EQ(base.IsClosedU() + base.IsClosedV(), 0);
}
