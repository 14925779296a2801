// Groups that depend on the viewer: the Billboard's rotation towards the eye,
// the HUD's placement in the viewer's frame, and the CullGroup's levels by
// distance, drawn offscreen; and the box of a node walked with every branch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/WorldFrame.h"
#include "nodes/grouping/Yv2Billboard.h"

namespace {

// Lists a colour's channels for failure messages.
std::string Text(const std::vector<int>& c) {
    std::string s;
    for (int v : c) s += std::to_string(v) + " ";
    return s;
}

std::string Text(const Point3& p) {
    return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
}

// Compares point by point with a tolerance of 1e-4 on each axis.
bool Near(const Point3& a, const Point3& b) {
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

// True only when no entry is NaN or infinite.
bool Finite(const Matrix4& m) {
    for (float v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

// Only eye, target and up are set; every other camera field keeps its default.
YCamera Camera(Point3 eye, Point3 target, Point3 up) {
    YCamera c;
    c.eye = eye;
    c.target = target;
    c.up = up;
    return c;
}

Matrix4 Identity() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

// Colours as Pixel and Centre report them, from 0 to 255 per channel.
const std::vector<int> kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

// An unlit shape in the given emissive colour; geometry defaults to a unit Box.
std::string Emissive(const char* colour, const char* box = "Box {}") {
    return std::string("Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor ") +
           colour + " } } geometry " + box + " }";
}

}  // namespace

// With axis Y and the camera aimed at the origin, local +Z swings to face the eye projected onto
// the XZ plane. An eye at 5 3 0 gives +X because its height is ignored, and an eye at 0 -2 5 needs
// no turn.
TEST(Yv2Billboard, TurnsTheLocalZAxisTowardsTheViewer) {
    struct Case {
        const char* name;
        Point3 axis, eye, up, expectedZ;
    } const cases[] = {
        {"viewer behind: half a turn", {0, 1, 0}, {0, 0, -5}, {0, 1, 0}, {0, 0, -1}},
        {"viewer to the right and above: +Z to +X", {0, 1, 0}, {5, 3, 0}, {0, 1, 0}, {1, 0, 0}},
        {"viewer to the left", {0, 1, 0}, {-5, 0, 0}, {0, 1, 0}, {-1, 0, 0}},
        {"viewer in front: no turn", {0, 1, 0}, {0, -2, 5}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        Yv2Billboard b;
        b.axisOfRotation.setValue(c.axis.x, c.axis.y, c.axis.z);
        const YCamera camera = Camera(c.eye, {0, 0, 0}, c.up);
        Matrix4 m;
        // The rotation is written into m; an identity model matrix makes local and world axes the
        // same.
        b.computeRotation(&camera, Identity(), m);
        const Point3 z = TransformVector(m, {0, 0, 1});
        EXPECT_TRUE(Near(z, c.expectedZ)) << c.name << ": " << Text(z);
        // Turning about the axis keeps the axis vector fixed, whichever way the viewer stands.
        EXPECT_TRUE(Near(TransformVector(m, {0, 1, 0}), {0, 1, 0})) << c.name << ": the axis stays";
    }
}

TEST(Yv2Billboard, ScreenAlignedChildrenFollowTheScreensAxes) {
    Yv2Billboard b;
    // An axis of 0 0 0 makes the children align to the screen instead of turning about one axis.
    b.axisOfRotation.setValue(0, 0, 0);
    // Looking down -Z with the camera rolled: up is +X, right is -Y.
    const YCamera camera = Camera({0, 0, 10}, {0, 0, 0}, {1, 0, 0});
    Matrix4 m;
    b.computeRotation(&camera, Identity(), m);
    EXPECT_TRUE(Near(TransformVector(m, {1, 0, 0}), camera.GetXAxis())) << Text(TransformVector(m, {1, 0, 0}));
    // Local y follows the camera's up, here +X.
    EXPECT_TRUE(Near(TransformVector(m, {0, 1, 0}), {1, 0, 0})) << Text(TransformVector(m, {0, 1, 0}));
    // A local frame turned a quarter about Z sees the same screen axes turned back.
    Matrix4 turned = RotationMatrix({0, 0, 1}, 1.5707963f);
    b.computeRotation(&camera, Inverse(turned), m);
    const Point3 worldX = TransformVector(MatrixProduct(m, turned), {1, 0, 0});
    EXPECT_TRUE(Near(worldX, camera.GetXAxis())) << Text(worldX);
}

// A viewer on the axis leaves no direction to turn to: the last rotation stays
// and the matrix never holds NaN, also when rounding carries the cosine past 1.
TEST(Yv2Billboard, AViewerOnTheAxisKeepsTheLastRotation) {
    Yv2Billboard b;
    const YCamera side = Camera({5, 0, 0}, {0, 0, 0}, {0, 1, 0});
    // The first call from the side stores a valid rotation in lastMatrix, which the calls below
    // fall back on.
    b.computeRotation(&side, Identity(), b.lastMatrix);
    const Matrix4 last = b.lastMatrix;
    // Eyes above the axis, below it and at the origin leave no direction across the axis to turn
    // towards.
    for (const Point3 eye : {Point3{0, 5, 0}, Point3{0, -3, 0}, Point3{0, 0, 0}}) {
        const YCamera above = Camera(eye, {0, 0, 0}, {0, 0, 1});
        Matrix4 m;
        b.computeRotation(&above, Identity(), m);
        EXPECT_TRUE(Finite(m)) << Text(eye);
        EXPECT_TRUE(Near(TransformVector(m, {0, 0, 1}), TransformVector(last, {0, 0, 1}))) << Text(eye);
    }
    // Tiny x offsets put the eye almost straight in front, where rounding can carry the computed
    // cosine past 1.
    for (float tiny : {1e-7f, 3e-6f, 1e-5f}) {
        const YCamera nearFront = Camera({tiny, 1, 4}, {0, 0, 0}, {0, 1, 0});
        Matrix4 m;
        b.computeRotation(&nearFront, Identity(), m);
        EXPECT_TRUE(Finite(m)) << tiny;
    }
    Matrix4 m;
    // A null camera gives the identity.
    b.computeRotation(nullptr, Identity(), m);
    EXPECT_TRUE(Near(TransformVector(m, {0, 0, 1}), {0, 0, 1})) << "no camera: the identity";
}

// The child point 0 0 -2 lands 2 units ahead of the eye along the view: from 1 2 10 looking down
// -Z it reaches 1 2 8, from the origin looking at +X it reaches 2 0 0, and from 0 9 0 looking down
// it reaches 0 7 0.
TEST(YvHUD, PlacesChildrenInTheViewersFrame) {
    struct Case {
        const char* name;
        YCamera camera;
        Point3 expected;  // where the child point 0 0 -2 lands
    } const cases[] = {
        {"moved along the view", Camera({1, 2, 10}, {1, 2, 0}, {0, 1, 0}), {1, 2, 8}},
        {"turned to +X", Camera({0, 0, 0}, {5, 0, 0}, {0, 1, 0}), {2, 0, 0}},
        {"looking down", Camera({0, 9, 0}, {0, 0, 0}, {0, 0, -1}), {0, 7, 0}},
    };
    for (const Case& c : cases) {
        Matrix4 m;
        YvHUD::computeMatrix(&c.camera, Identity(), m);
        EXPECT_TRUE(Near(TransformPoint(m, {0, 0, -2}), c.expected))
            << c.name << ": " << Text(TransformPoint(m, {0, 0, -2}));
        // The HUD's local x follows the camera's right.
        EXPECT_TRUE(Near(TransformVector(m, {1, 0, 0}), c.camera.GetXAxis())) << c.name << ": x is the right";
    }
}

TEST(YvHUD, AChildInFrontStaysCentredWhileTheCameraMoves) {
    WorldFrame frame;
    ASSERT_TRUE(frame.rig.opened);
    // A small red box 2 units ahead of the viewer inside the HUD.
    const std::string world = "HUD { children Transform { translation 0 0 -2 children " +
                              Emissive("1 0 0", "Box { size 0.2 0.2 0.2 }") + " } }";
    ASSERT_NE(frame.Read(world.c_str()), nullptr);
    struct Place {
        Point3 eye, target;
    } const places[] = {{{0, 0, 10}, {0, 0, 0}}, {{7, 3, 10}, {7, 3, 0}}, {{0, 0, 0}, {5, 0, -5}}};
    for (const Place& p : places) {
        frame.camera.eye = p.eye;
        frame.camera.target = p.target;
        frame.Draw();
        EXPECT_EQ(frame.Centre(), kRed) << Text(p.eye) << ": " << Text(frame.Centre());
        // A corner pixel stays black, so the box stays small as well as centred.
        EXPECT_EQ(frame.Pixel(20, 20), kBlack) << Text(p.eye);
    }
}

// range [10, 50], level [A green, B blue]: the children up to 10, A in the box
// to 50, B beyond; a Billboard's box follows its children.
TEST(Yv2CullGroup, LevelsFollowTheViewersDistance) {
    // Green is level A and blue is level B; the red children are drawn at distances up to 10.
    const std::string levels = "CullGroup { lod TRUE range [ 10 50 ] level [ " + Emissive("0 1 0") + " " +
                               Emissive("0 0 1") + " ] children " + Emissive("1 0 0") + " }";
    // One range but no levels: past 10 there is nothing to draw.
    const std::string empty = "CullGroup { lod TRUE range [ 10 ] children " + Emissive("1 0 0") + " }";
    struct Case {
        const char* name;
        const std::string& world;
        float distance;
        std::vector<int> centre;
    } const cases[] = {
        {"near: the children", levels, 8, kRed},     {"middle: A", levels, 30, kGreen},
        {"far: B", levels, 80, kBlue},               {"lod off", levels, 0, kRed},
        {"empty level, near", empty, 8, kRed},       {"empty level beyond 10: nothing", empty, 20, kBlack},
    };
    for (const Case& c : cases) {
        WorldFrame frame;
        ASSERT_TRUE(frame.rig.opened);
        std::string world = c.world;
        // A distance of 0 marks the lod-off case: "lod TRUE" (8 characters) becomes "lod FALSE",
        // and the eye goes to 80, where B would show if lod were still on.
        if (c.distance == 0) world.replace(world.find("lod TRUE"), 8, "lod FALSE");
        ASSERT_NE(frame.Read(world.c_str()), nullptr) << c.name;
        // The shapes sit at the origin, so the eye's z is the viewer's distance.
        frame.camera.eye = {0, 0, c.distance == 0 ? 80 : c.distance};
        frame.Draw();
        EXPECT_EQ(frame.Centre(), c.centre) << c.name << ": " << Text(frame.Centre());
    }
}

TEST(Yv2CullGroup, TheCachedBoxCullsAndIsDroppedByAFieldChange) {
    WorldFrame frame;
    ASSERT_TRUE(frame.rig.opened);
    // Box {} is 2 units wide, so moving it to z = 20 gives a cached box starting at z = 19.
    const std::string world = "DEF C CullGroup { children Transform { translation 0 0 20 children " +
                              Emissive("1 0 0") + " } }";
    YvScene* scene = frame.Read(world.c_str());
    ASSERT_NE(scene, nullptr);
    auto* cull = static_cast<Yv2CullGroup*>(scene->findNode(YvAtom("C")));
    ASSERT_NE(cull, nullptr);
    // The box lies behind the viewer: the whole group is culled.
    EXPECT_EQ(frame.Draw(cull), -4);
    ASSERT_TRUE(cull->cachedBoxValid);
    EXPECT_NEAR(cull->cachedBox.min.z, 19, 1e-4);
    cull->range.setValue(5);
    // Changing any field, here range, marks the cached box invalid.
    EXPECT_FALSE(cull->cachedBoxValid);
}

TEST(YvNodeBox, AWalkOverEveryBranchGivesTheBox) {
    struct Case {
        const char* name;
        const char* world;
        bool found;
        Point3 min, max;
    } const cases[] = {
        {"a Switch choosing nothing still counts its children",
         "DEF N Switch { whichChoice -1 choice Transform { translation 3 0 0 children Shape { geometry Box {} } } }",
         true, {2, -1, -1}, {4, 1, 1}},
        {"a node without geometry", "DEF N Group { children WorldInfo {} }", false, {}, {}},
        {"a Billboard without a camera adds its children unturned",
         "DEF N Billboard { children Shape { geometry Box { size 2 4 6 } } }", true, {-1, -2, -3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        // createVrmlFromString, called on an empty scene, returns a new scene that holds the
        // parsed nodes.
        YvRef<YvScene> empty(new YvScene());
        YvRef<YvScene> scene = empty->createVrmlFromString(c.world, nullptr);
        ASSERT_TRUE(scene) << c.name;
        YvNode* node = scene->findNode(YvAtom("N"));
        ASSERT_NE(node, nullptr) << c.name;
        Box3 box;
        // The result says whether any geometry was found: the Switch's box at 3 plus or minus 1
        // still counts even though it chooses no child, and a WorldInfo alone gives false.
        EXPECT_EQ(node->computeBBoxByTraversal(box), c.found) << c.name;
        // When nothing was found, box is left unchecked.
        if (!c.found) continue;
        EXPECT_TRUE(Near(box.min, c.min)) << c.name << ": " << Text(box.min);
        EXPECT_TRUE(Near(box.max, c.max)) << c.name << ": " << Text(box.max);
    }
}
