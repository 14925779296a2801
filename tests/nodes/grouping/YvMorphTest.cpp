// Morph: the clock fraction, the deformation kinds on a small cube, the records
// kept per shell over evaluations and resets, and the drawn result.
#include "nodes/grouping/YvMorph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/MorphCurves.h"
#include "geometry/MorphDeform.h"
#include "geometry/YShell.h"
#include "render/RecordingRenderState.h"
#include "render/YRenderStateTraversal.h"
#include "support/WorldFrame.h"
#include "vrml/YStackableAttribute.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/grouping/YvTransform.h"

namespace {

// The eight corners of the cube from lo to hi, with its six quads.
YShell* Cube(float lo = -0.5f, float hi = 0.5f, const Point3& at = {0, 0, 0}) {
    std::vector<Point3> p;
    for (int i = 0; i < 8; ++i)
        p.push_back(at + Point3(i & 1 ? hi : lo, i & 2 ? hi : lo, i & 4 ? hi : lo));
    const int32_t faces[] = {4, 0, 2, 3, 1, 4, 4, 5, 7, 6, 4, 0, 1, 5, 4, 4, 2, 6, 7, 3, 4, 0, 4, 6, 2, 4, 1, 3, 7, 5};
    return new YShell(8, p.data(), int(std::size(faces)), faces);
}

// A render walk with a clock at `time`, drawing into a recording state (which
// must outlive the shells drawn into it).
struct ClockWalk {
    YRenderStateTraversal t;
    ClockWalk(RecordingRenderState& rs, float time, bool running) {
        t.renderState = &rs;
        t.InitElements();
        YTimeStack* clock = YTimeStack::New();
        clock->time = time;
        clock->running = running ? 1 : 0;
        t.RegisterElement(clock);
    }
};

RecordingRenderState& Recorder() {
    static RecordingRenderState* rs = new RecordingRenderState();
    return *rs;
}

void Evaluate(YvMorph& morph, float time = 0.5f, bool running = true) {
    ClockWalk w(Recorder(), time, running);
    morph.Traverse(&w.t);
}

// A morph held at the fraction a whatever the clock.
YvMorph* MorphAt(int type, float a, bool hermite = false) {
    auto* m = new YvMorph();
    m->type.setValue(type);
    m->hermite.setValue(hermite);
    m->cycle.setValue(false);
    m->t0.setValue(a);
    m->t1.setValue(a);
    return m;
}

void ExpectNear(const Point3& got, const Point3& want, const std::string& name, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance) << name;
    EXPECT_NEAR(got.y, want.y, tolerance) << name;
    EXPECT_NEAR(got.z, want.z, tolerance) << name;
}

bool Finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

TEST(YvMorph, ClockTimeGivesTheMorphFraction) {
    struct Case {
        float time;
        bool cycle;
        float want;
    };
    const Case cases[] = {
        {2.25f, true, 0.5f}, {2.25f, false, 0.25f}, {0.75f, true, 0.5f}, {0.25f, true, 0.5f},
        {0.5f, true, 1.0f},  {0.0f, true, 0.0f},    {1.0f, true, 0.0f},  {1.0f, false, 1.0f},
        {3.0f, true, 0.0f},  {3.0f, false, 0.0f},
    };
    YvRef<YvMorph> morph(new YvMorph());
    for (const Case& c : cases) {
        morph->cycle.setValue(c.cycle);
        EXPECT_NEAR(morph->MorphFraction(c.time), c.want, 1e-6) << "time " << c.time << " cycle " << c.cycle;
    }
}

TEST(YvMorph, ResetSetsValuesAndMarks) {
    YvRef<YvMorph> morph(new YvMorph());
    EXPECT_EQ(morph->type.getValue(), YvMorph::kSphere);
    EXPECT_TRUE(morph->local.getValue());
    EXPECT_TRUE(morph->hermite.isDefault());
    EXPECT_TRUE(morph->rotation.isDefault());
    EXPECT_TRUE(morph->nscale1.isDefault());
    EXPECT_FALSE(morph->type.isDefault());
    EXPECT_FALSE(morph->wave_radius.isDefault());
    // Values outside the reset survive it.
    morph->speed.setValue(3);
    morph->wave_radius.setValue(2);
    morph->rotation.setValue(1, 0, 0, 1);
    morph->targetsBuilt = true;
    morph->resetFields();
    EXPECT_EQ(morph->speed.getValue(), 3);
    EXPECT_EQ(morph->wave_radius.getValue(), 0.25f);
    EXPECT_TRUE(morph->rotation.isDefault());
    EXPECT_EQ(morph->rotation.angle, 0);
    EXPECT_FALSE(morph->targetsBuilt);
}

// Each kind on the cube from -0.5 to 0.5 (centre 0, radius 0.5): where chosen
// corners land.
TEST(YvMorph, DeformsTheCubeByKind) {
    struct Case {
        const char* name;
        int type;
        float a;
        bool hermite;
        float rscale;
        int corner;  // bits: x, y, z at the maximum
        Point3 want;
    };
    const float s = 0.5f / std::sqrt(3.0f);
    const Case cases[] = {
        {"sphere at 0 lies on the sphere", kMorphSphere, 0, false, 1, 7, {s, s, s}},
        {"sphere at 1 keeps the shape", kMorphSphere, 1, false, 1, 7, {0.5f, 0.5f, 0.5f}},
        {"hermite sphere at 0 keeps the shape", kMorphSphere, 0, true, 1, 1, {0.5f, -0.5f, -0.5f}},
        {"pinch top corner reaches the centre in x", kMorphPinch, 1, false, 1, 5, {0, -0.5f, 0.5f}},
        {"pinch bottom corner doubles its x offset", kMorphPinch, 1, false, 1, 1, {1, -0.5f, -0.5f}},
        {"rscale 2 at 1 doubles distances", kMorphSphere, 1, false, 2, 7, {1, 1, 1}},
        {"rscale 2 at 0 does nothing", kMorphTwist, 0, false, 2, 7, {0.5f, 0.5f, 0.5f}},
        {"twist at 1 turns the top by half a turn", kMorphTwist, 1, false, 1, 7, {-0.5f, -0.5f, 0.5f}},
        {"melt at 1 keeps the shape", kMorphMelt, 1, false, 1, 7, {0.5f, 0.5f, 0.5f}},
        {"none keeps the vertex at 0.5", kMorphNone, 0.5f, true, 1, 7, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        YvRef<YvMorph> morph(MorphAt(c.type, c.a, c.hermite));
        morph->rscale.setValue(c.rscale);
        YvRef<YShell> cube(Cube());
        morph->addChild(cube.get());
        Evaluate(*morph);
        ASSERT_EQ(morph->targets.size(), 1u) << c.name;
        ExpectNear(cube->GetVertices()[c.corner], c.want, c.name);
    }
}

// The kinds without a node: BOX's face normal on an edge, MELT's floor, the
// dumbbell profile.
TEST(YvMorph, TargetAndMeltDetails) {
    MorphParams p;
    p.type = kMorphBox;
    p.radius = 1;
    p.shellBox = Box3({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    const Point3 v(0.25f, 0.25f, 0);
    Point3 t, nt;
    MorphDeform(p, 0.5f, 1, &v, nullptr, nullptr, &t, &nt);
    ExpectNear(t, {0.5f, 0.5f, 0}, "box target on the edge");
    ExpectNear(nt, {1, 0, 0}, "box normal on the max x / max y edge");

    // Targets on the faces of a box whose bounds floats cannot hold exactly
    // get the normal of the face they lie on.
    MorphParams odd = p;
    odd.center = Point3(0.01f, 0.02f, 0.03f);
    odd.shellBox = Box3({-0.3f, -0.7f, -0.11f}, {0.3f, 0.7f, 0.13f});
    for (float x : {-0.2f, -0.05f, 0.15f})
        for (float y : {-0.5f, 0.1f, 0.45f})
            for (float z : {-0.07f, 0.0f, 0.09f}) {
                const Point3 w(x, y, z);
                MorphDeform(odd, 0.5f, 1, &w, nullptr, nullptr, &t, &nt);
                int axis = 0;
                for (int k = 1; k < 3; ++k)
                    if (std::fabs(nt[k]) > std::fabs(nt[axis])) axis = k;
                const float bound = nt[axis] > 0 ? odd.shellBox.max[axis] : odd.shellBox.min[axis];
                EXPECT_NEAR(t[axis], bound, 1e-5f) << "box target of " << x << " " << y << " " << z;
            }

    // MELT at 0: the floor of the box, 2 D (1 - h) from the base centre.
    p.type = kMorphMelt;
    const float D = std::sqrt(0.5f);
    const Point3 melt[] = {{0.5f, 0.5f, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0.5f, 0}};
    for (const Point3& m : melt) {
        Point3 o;
        MorphDeform(p, 0, 1, &m, nullptr, &o, nullptr, nullptr);
        const float h = m.z + 0.5f;
        EXPECT_NEAR(o.z, -0.5f, 1e-5);
        EXPECT_NEAR(std::sqrt(o.x * o.x + o.y * o.y), 2 * D * (1 - h), 1e-5) << "melt h " << h;
    }

    // The middle band runs from 0.75 at its ends to 1.25 in the middle; the
    // outer bands reach 1 where they meet it.
    EXPECT_NEAR(HantelProfile(-0.4999, 1, 0.5), 0.75f, 1e-3);
    EXPECT_NEAR(HantelProfile(-0.5, 1, 0.5), 1.0f, 1e-6);
    EXPECT_NEAR(HantelProfile(0, 1, 0.5), 1.25f, 1e-6);
    EXPECT_NEAR(HantelProfile(-1, 1, 0.5), 0.0f, 1e-6);
}

// The single-point helpers of the morph module, each against a value worked
// out by hand or against the whole-shell kind it stands for.
TEST(YvMorph, SinglePointHelpers) {
    MorphParams p;
    p.center = Point3(1, 0, 0);
    p.radius = 2;
    p.waveNWaves = 1, p.waveOffset = 0, p.waveRadius = 0.5f;
    const Point3 v(1.5f, 0.5f, 0.25f);
    auto whole = [&](int type, float a) {
        MorphParams q = p;
        q.type = type;
        Point3 o;
        MorphDeform(q, a, 1, &v, nullptr, &o, nullptr, nullptr);
        return o;
    };
    auto wavingKernel = [](const MorphParams& q, float a, const Point3& r) { return MorphWavingPoint(q, a, r); };
    Point3 driven;
    MorphApplyKernel(p, 0.7f, 1, &v, &driven, wavingKernel);
    MorphParams flat = p;
    flat.radius = 0;
    Point3 copied;
    MorphApplyKernel(flat, 0.7f, 1, &v, &copied, wavingKernel);
    double x = 3, y = 4, zx = 0, zy = 0;
    MorphRescaleOffset(x, y, 10);
    MorphRescaleOffset(zx, zy, 10);
    struct Case {
        const char* name;
        Point3 got, want;
    };
    const Case cases[] = {
        // z + 0.5 * 2 * 1 * sin(pi * 0.5)
        {"wave point", MorphWavePoint(p, 1, v), {1.5f, 0.5f, 1.25f}},
        {"wave point is WAVE", MorphWavePoint(p, 0.3f, v), whole(kMorphWave, 0.3f)},
        // theta = (0.25 + 1) / 2 * 1 * 0.2 * 2 pi = pi / 4 about (1, 0)
        {"swirl point", MorphSwirlPoint(p, 0.2f, v), {1, float(std::sqrt(0.5)), 0.25f}},
        {"swirl point is SWIRL", MorphSwirlPoint(p, 0.6f, v), whole(kMorphSwirl, 0.6f)},
        {"the driver over the waving kernel is WAVING", driven, whole(kMorphWaving, 0.7f)},
        {"the driver copies at radius 0", copied, v},
        {"sphere at 0 lies on the sphere", MorphSpherePoint(p, 0, v), p.center + (v - p.center) * (2 / (v - p.center).Length())},
        {"sphere at 1 is the vertex", MorphSpherePoint(p, 1, v), v},
        {"sphere at the centre stays", MorphSpherePoint(p, 0.5f, p.center), p.center},
        {"offset rescaled", {float(x), float(y), 0}, {6, 8, 0}},
        {"a zero offset stays", {float(zx), float(zy), 0}, {0, 0, 0}},
        {"polar map on +y", MorphPolarMap({0, 2, 5}), {0, 1, 5}},
        {"polar map on -x", MorphPolarMap({-2, 0, 1}), {-2, 0, 1}},
        {"polar map on +x", MorphPolarMap({3, 0, 1}), {0, 0, 1}},
    };
    for (const Case& c : cases) ExpectNear(c.got, c.want, c.name);
    EXPECT_TRUE(MorphBoxContainsOrigin(Box3({-1, -1, -1}, {1, 1, 1})));
    EXPECT_TRUE(MorphBoxContainsOrigin(Box3({0, 0, 0}, {1, 1, 1}))) << "a corner at the origin";
    EXPECT_FALSE(MorphBoxContainsOrigin(Box3({0.1f, -1, -1}, {1, 1, 1})));
}

// Every kind stays finite on a vertex at the centre, a radius of 0, a flat
// box and a profile argument far outside its range.
TEST(YvMorph, DegenerateInputStaysFinite) {
    const Point3 vertices[] = {{0, 0, 0}, {0, 0, 5}, {1, 2, -7}};
    const Point3 normals[] = {{0, 0, 1}, {0, 0, 1}, {1, 0, 0}};
    const float radii[] = {0, 1};
    for (int type = kMorphNone; type <= kMorphDNoise; ++type)
        for (float radius : radii)
            for (float a : {0.0f, 0.5f, 1.0f, -0.5f}) {
                MorphParams p;
                p.type = type;
                p.radius = radius;
                p.intersect = type == kMorphSphere && radius > 0;
                p.shellBox = Box3({0, 0, 0}, {0, 0, 0});
                Point3 out[3], target[3], targetNormal[3];
                MorphDeform(p, a, 3, vertices, normals, out, target, targetNormal);
                for (int i = 0; i < 3; ++i) {
                    const bool ok = IsMorphTargetKind(type) ? Finite(target[i]) && Finite(targetNormal[i])
                                                            : Finite(out[i]);
                    EXPECT_TRUE(ok) << "type " << type << " radius " << radius << " a " << a << " vertex " << i;
                }
            }
}

// NONE and DNOISE target the vertex itself with its normal; the linear blend
// then leaves it in place.
TEST(YvMorph, NoneAndNoiseTargetTheVertex) {
    for (int type : {kMorphNone, kMorphDNoise}) {
        YvRef<YvMorph> morph(MorphAt(type, 0.3f));
        YvRef<YShell> cube(Cube());
        morph->addChild(cube.get());
        Evaluate(*morph);
        ExpectNear(cube->GetVertices()[6], {-0.5f, 0.5f, 0.5f}, "type " + std::to_string(type));
    }
}

TEST(YvMorph, RecordsOverEvaluationsAndResets) {
    // Two evaluations at one fraction agree: the saved copies are the source.
    YvRef<YvMorph> morph(MorphAt(kMorphTwist, 0.5f));
    YvRef<YShell> cube(Cube());
    morph->addChild(cube.get());
    Evaluate(*morph);
    const Point3 once = cube->GetVertices()[7];
    Evaluate(*morph);
    ExpectNear(cube->GetVertices()[7], once, "second evaluation");
    EXPECT_EQ(morph->targets.size(), 1u);

    // Skipped evaluations keep the last vertices.
    morph->on.setValue(false);
    Evaluate(*morph);
    ExpectNear(cube->GetVertices()[7], once, "morph off");
    morph->on.setValue(true);
    Evaluate(*morph, 0.5f, false);
    ExpectNear(cube->GetVertices()[7], once, "clock stopped");
    Evaluate(*morph, 20.0f);
    ExpectNear(cube->GetVertices()[7], once, "clock past its end");

    // A reset appends records taken from the deformed vertices; the newest wins.
    YvRef<YvMorph> grow(MorphAt(kMorphSphere, 1));
    grow->rscale.setValue(2);
    YvRef<YShell> box(Cube());
    grow->addChild(box.get());
    Evaluate(*grow);
    ExpectNear(box->GetVertices()[7], {1, 1, 1}, "grown");
    grow->resetFields();
    grow->hermite.setValue(false);
    Evaluate(*grow);
    EXPECT_EQ(grow->targets.size(), 2u);
    ExpectNear(box->GetVertices()[7], {1, 1, 1}, "newest record");
    EXPECT_EQ(grow->morphRadius, 0.5f);
}

// Two shapes: both deform about the first one's centre and radius, each
// through the transform above it.
TEST(YvMorph, SecondShapeUsesTheFirstCentre) {
    YvRef<YvMorph> morph(MorphAt(kMorphSphere, 0));
    YvRef<YShell> first(Cube());
    morph->addChild(first.get());
    auto* move = new YvTranslation();
    move->translation.setValue(3, 0, 0);
    morph->addChild(move);
    YvRef<YShell> second(Cube());
    morph->addChild(second.get());
    Evaluate(*morph);
    ASSERT_EQ(morph->targets.size(), 2u);
    for (int i = 0; i < 8; ++i) {
        // The second shell's own coordinates are 3 to the left of morph space.
        const Point3 inMorph = second->GetVertices()[i] + Point3(3, 0, 0);
        EXPECT_NEAR(inMorph.Length(), 0.5f, 1e-4) << "vertex " << i;
    }
}

// A geometry node that builds a new shell while morphed: the record follows the
// new shell and never touches the old one.
TEST(YvMorph, FollowsARebuiltShell) {
    WorldFrame frame(32);
    ASSERT_NE(frame.ReadVrml1("#VRML V1.0 ascii\nDEF M Morph { type SPHERE hermite FALSE cycle FALSE "
                              "DEF C Cube { } }"),
              nullptr);
    auto* morph = static_cast<YvMorph*>(frame.scene->findNode(YvAtom("M")));
    auto* cube = static_cast<YvNodeShell*>(frame.scene->findNode(YvAtom("C")));
    ASSERT_TRUE(morph && cube);
    frame.worldTime = 0;
    frame.Draw();
    frame.Draw();
    ASSERT_TRUE(cube->getShell());
    ASSERT_EQ(morph->targets.size(), 1u);
    cube->getField("width")->set("4");
    EXPECT_EQ(cube->getShell(), nullptr);
    frame.Draw();
    frame.Draw();
    YShell* rebuilt = cube->getShell();
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(morph->targets.front()->shell.get(), rebuilt);
    for (const Point3& v : rebuilt->GetVertices()) {
        EXPECT_TRUE(Finite(v));
        EXPECT_NEAR(v.Length(), morph->morphRadius, 1e-4);
    }
}

// A red Cube of size 2 under a SPHERE morph: the corner pixel at (0.8, 0.8)
// is red at fraction 1 and background at 0; the centre is red at both.
TEST(YvMorph, DrawsTheDeformedShape) {
    WorldFrame frame(64);
    ASSERT_NE(frame.ReadVrml1("#VRML V1.0 ascii\nSeparator { Material { emissiveColor 1 0 0 diffuseColor 0 0 0 } "
                              "Morph { type SPHERE hermite FALSE cycle FALSE Cube { } } }"),
              nullptr);
    // 64 pixels span 8.28 units at the origin; the front face at z = 1 is seen
    // 10/9 larger: 0.8 lands about 7 pixels from the centre.
    const int corner = 32 + 7;
    const std::vector<int> black{0, 0, 0};
    struct Case {
        double time;
        bool cornerRed;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{1, true}}) {
        frame.worldTime = c.time;
        frame.Draw();
        frame.Draw();
        EXPECT_EQ(frame.Pixel(corner, 64 - corner) != black, c.cornerRed) << "time " << c.time;
        EXPECT_GT(frame.Centre()[0], 200) << "time " << c.time;
    }
}

// The red Cube of size 2 under a cycling SPHERE morph with the default
// blend: the corner pixel changes between clock times 0 and 0.5 (fractions
// 0 and 1, cube and sphere) and comes back at 1; the centre stays red.
TEST(YvMorph, CyclingSphereChangesThePicture) {
    WorldFrame frame(64);
    ASSERT_NE(frame.ReadVrml1("#VRML V1.0 ascii\nSeparator { Material { emissiveColor 1 0 0 diffuseColor 0 0 0 } "
                              "Morph { type SPHERE cycle TRUE speed 1 Cube { width 2 height 2 depth 2 } } }"),
              nullptr);
    const int corner = 32 + 7;
    std::vector<std::vector<int>> seen;
    for (double time : {0.0, 0.5, 1.0}) {
        frame.worldTime = time;
        frame.Draw();
        frame.Draw();
        seen.push_back(frame.Pixel(corner, 64 - corner));
        EXPECT_GT(frame.Centre()[0], 200) << "time " << time;
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(seen[0], seen[2]);
}

TEST(MorphCurves, ValuesAtSamplePoints) {
    struct Case {
        int curve;
        float x, want;
    };
    const Case cases[] = {
        {kCurveIdentity, 0.3f, 0.3f},     {kCurveReverse, 0.3f, 0.7f},     {kCurveClamp, 1.5f, 1.0f},
        {kCurveClamp, -1.0f, 0.0f},       {kCurveStep, 0.5f, 1.0f},        {kCurveStep, 0.49f, 0.0f},
        {kCurveMiddlePulse, 0.5f, 1.0f},  {kCurveMiddlePulse, 0.2f, 0.0f}, {kCurveMiddlePulse, 0.75f, 0.0f},
        {kCurveTent, 0.25f, 0.5f},        {kCurveTent, 1.0f, 0.0f},        {kCurveSquare, 0.5f, 0.25f},
        {kCurveCube, 0.5f, 0.125f},       {kCurveSine, 0.5f, 1.0f},        {kCurveEase, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(MorphCurveValue(c.curve, c.x), c.want, 1e-5) << "curve " << c.curve << " at " << c.x;
    for (int i = 0; i < 20; ++i) {
        const float r = MorphCurveValue(kCurveRandom, 0);
        EXPECT_TRUE(r >= 0 && r <= 1) << r;
    }
    ExpectNear(MorphPointFormValue(kFormCircle, 0.25f), {1, 0, 0}, "circle form");

    // Splines through points on a line pass through their ends and middle.
    const Point3 line[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    ExpectNear(FourPointSpline(line, 4, 0), {0, 0, 0}, "four-point start");
    ExpectNear(FourPointSpline(line, 4, 1), {3, 0, 0}, "four-point end");
    ExpectNear(CardinalSpline(line, 5, 0.5f, 0.5f), {2, 0, 0}, "cardinal middle");
    ExpectNear(CentredSpline(line, 5, 0.25f), {1, 0, 0}, "centred second point");
    ExpectNear(CatmullRomPoint(line, 5, 0), {1, 0, 0}, "Catmull-Rom start");
    ExpectNear(BSplinePoint(line, 5, 1), {3, 0, 0}, "B-spline end");
}
