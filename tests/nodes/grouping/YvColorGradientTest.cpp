// ColorGradient: the colour each vertex gets, the scroll by time, and the
// modifier element it installs for the geometry drawn after it.
#include "nodes/grouping/YvColorGradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "core/Ymodel.h"
#include "geometry/YShell.h"
#include "render/RecordingRenderState.h"
#include "render/YRenderStateTraversal.h"
#include "support/WorldFrame.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"
#include "nodes/geometry/YvCube.h"
#include "nodes/grouping/YvGroup.h"

namespace {

// A render walk with a clock running from 0 to 10.
struct ClockWalk {
    RecordingRenderState rs;
    YRenderStateTraversal t;
    explicit ClockWalk(float time) {
        t.renderState = &rs;
        t.InitElements();
        YTimeStack* clock = YTimeStack::New();
        clock->time = time;
        t.RegisterElement(clock);
    }
};

// The colour that Modify gives one vertex.
Point3 ColourOf(YvColorGradient& g, const Point3& vertex, float time = 0) {
    ClockWalk w(time);
    YvRef<YShell> shell(new YShell());
    PointArray v;
    v.Append(vertex);
    shell->SetVertices(v);
    EXPECT_EQ(g.Modify(w.t, shell.get()), shell.get());
    if (shell->vertexColors.count != 1) return Point3(-1, -1, -1);
    return shell->vertexColors[0];
}

// Records the node of the current modifier element on each visit.
class ModifierProbe : public YvNode {
public:
    using YNode::Do;
    YvFieldData* getFieldData() override { return nullptr; }
    int Do(YTraversal& t) override {
        auto* e = static_cast<YvModifierElement*>(t.GetElement(YvModifierElement::Kind()));
        seen.push_back(e ? e->node : nullptr);
        return 1;
    }
    std::vector<YvNode*> seen;
};

}  // namespace

TEST(ColorGradient, ColoursVerticesAlongItsAxis) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Point3> colors;
        int32_t axis;
        float scale;
        bool cycle;
        float time;
        Point3 vertex, want;
    };
    using G = YvColorGradient;
    const std::vector<Point3> rb{{1, 0, 0}, {0, 0, 1}};
    const Case cases[] = {
        {"Y a quarter", rb, G::kY, 1, false, 0, {0, 0.25f, 0}, {0.75f, 0, 0.25f}},
        {"Y repeats", rb, G::kY, 1, false, 0, {0, 1.25f, 0}, {0.75f, 0, 0.25f}},
        {"Y below zero", rb, G::kY, 1, false, 0, {0, -0.25f, 0}, {0.25f, 0, 0.75f}},
        {"X", rb, G::kX, 1, false, 0, {0.25f, 9, 9}, {0.75f, 0, 0.25f}},
        {"Z", rb, G::kZ, 1, false, 0, {9, 9, 0.25f}, {0.75f, 0, 0.25f}},
        {"RADIAL2", rb, G::kRadial2, 1, false, 0, {0.3f, 0.4f, 5}, {0.5f, 0, 0.5f}},
        {"RADIAL", rb, G::kRadial, 1, false, 0, {0.3f, 0, 0.4f}, {0.5f, 0, 0.5f}},
        {"SINXY on x = 0", rb, G::kSinXY, 1, false, 0, {0, 0.3f, 0}, {1, 0, 0}},
        {"SINXY inside", rb, G::kSinXY, 1, false, 0, {0.25f, 0.25f, 0}, {1, 0, 0}},
        {"scaleFactor", rb, G::kY, 2, false, 0, {0, 0.25f, 0}, {0.5f, 0, 0.5f}},
        {"three colours", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, G::kY, 1, false, 0, {0, 0.75f, 0}, {0, 0.5f, 0.5f}},
        {"one colour", {{0, 1, 0}}, G::kY, 1, false, 0, {0, 0.3f, 0}, {0, 1, 0}},
        {"no colour", {}, G::kY, 1, false, 0, {0, 0.3f, 0}, {0, 0, 0}},
        {"cycle scrolls by the time", rb, G::kY, 1, true, 0.25f, {0, 0, 0}, {0.75f, 0, 0.25f}},
        {"no scroll without cycle", rb, G::kY, 1, false, 0.25f, {0, 0, 0}, {1, 0, 0}},
        {"no scroll outside the window", rb, G::kY, 1, true, 10.25f, {0, 0, 0}, {1, 0, 0}},
        {"far vertex", rb, G::kY, 1, false, 0, {0, 1e30f, 0}, {1, 0, 0}},
        {"overflowing product", rb, G::kY, 1e30f, false, 0, {0, 1e30f, 0}, {1, 0, 0}},
        {"infinite vertex", rb, G::kY, 1, false, 0, {0, inf, 0}, {1, 0, 0}},
        {"NaN vertex", rb, G::kY, 1, false, 0, {0, nan, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        YvRef<G> g(new G());
        PointArray colors;
        for (const Point3& p : c.colors) colors.Append(p);
        g->colors.setValues(colors);
        g->axis.setValue(c.axis);
        g->scaleFactor.setValue(c.scale);
        g->cycle.setValue(c.cycle);
        const Point3 got = ColourOf(*g, c.vertex, c.time);
        EXPECT_NEAR(got.x, c.want.x, 1e-4) << c.name;
        EXPECT_NEAR(got.y, c.want.y, 1e-4) << c.name;
        EXPECT_NEAR(got.z, c.want.z, 1e-4) << c.name;
    }
}

// The modifier installed in a Separator ends with it, and the one outside is
// in effect again.
TEST(ColorGradient, ModifierEndsWithItsGroup) {
    ClockWalk w(0);
    YvRef<YvGroup> root(new YvGroup());
    auto* outer = new YvColorGradient();
    auto* inner = new YvColorGradient();
    auto* first = new ModifierProbe();
    auto* inside = new ModifierProbe();
    auto* after = new ModifierProbe();
    auto* separator = new YvSeparator();
    separator->addChild(inner);
    separator->addChild(inside);
    auto* lone = new YvSeparator();
    lone->addChild(new YvColorGradient());
    root->addChild(first);
    root->addChild(lone);
    root->addChild(outer);
    root->addChild(separator);
    root->addChild(after);
    root->Traverse(&w.t);
    ASSERT_EQ(first->seen.size(), 1u);
    EXPECT_EQ(first->seen[0], nullptr);
    EXPECT_EQ(inside->seen[0], inner);
    EXPECT_EQ(after->seen[0], outer);

    // Outside rendering the node does nothing.
    YTraversal plain;
    EXPECT_EQ(outer->Traverse(&plain), 0);
}

// Geometry drawn under a ColorGradient is drawn coloured (the pixels below),
// yet the shells the nodes keep stay as they were built, under the gradient and
// after the Separator that held it.
TEST(ColorGradient, KeepsTheNodesShellsUncoloured) {
    WorldFrame frame(32);
    ASSERT_NE(frame.ReadVrml1("#VRML V1.0 ascii\nSeparator { Separator { ColorGradient { colors [1 0 0, 0 0 1] } "
                              "DEF A Cube {} } DEF B Cube {} }"),
              nullptr);
    frame.Draw();
    auto* a = static_cast<YvNodeShell*>(frame.scene->findNode(YvAtom("A")));
    auto* b = static_cast<YvNodeShell*>(frame.scene->findNode(YvAtom("B")));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a->getShell(), nullptr);
    ASSERT_NE(b->getShell(), nullptr);
    EXPECT_GT(a->getShell()->vertices.count, 0);
    EXPECT_EQ(a->getShell()->vertexColors.count, 0);
    EXPECT_EQ(b->getShell()->vertexColors.count, 0);
}

// A shape drawn without a gradient shows its own colours: the same Cube drawn
// under a gradient and outside one, in either order, and a Cube whose gradient
// has been taken away. The light makes vertex colours show; the Cube's own
// colour is the default grey, the gradient's is blue.
TEST(ColorGradient, LeavesTheShapesOwnColours) {
    const std::string light = "DirectionalLight { direction 0 0 -1 } ";
    const std::string blue = "ColorGradient { colors [0 0 1] } ";
    struct Case {
        const char* name;
        std::string world;
        bool removeGradient;
        bool leftBlue, rightBlue;
    } const cases[] = {
        {"under, then after",
         "Separator { Separator { " + blue + "Translation { translation -2 0 0 } DEF A Cube {} } "
             "Translation { translation 2 0 0 } USE A }",
         false, true, false},
        {"after, then under",
         "Separator { Translation { translation 2 0 0 } DEF A Cube {} "
             "Separator { " + blue + "Translation { translation -4 0 0 } USE A } }",
         false, true, false},
        {"gradient removed",
         "Separator { DEF S Separator { DEF G " + blue + "Translation { translation -2 0 0 } Cube {} } }", true,
         false, false},
    };
    // Blue from the gradient: little red, plenty of blue; grey has both alike.
    auto isBlue = [](const std::vector<int>& p) { return p.size() >= 3 && p[0] < 40 && p[2] > 100; };
    auto isGrey = [](const std::vector<int>& p) { return p.size() >= 3 && p[0] > 60 && std::abs(p[0] - p[2]) < 20; };
    for (const Case& c : cases) {
        WorldFrame frame(64);
        ASSERT_NE(frame.ReadVrml1("#VRML V1.0 ascii\nSeparator { " + light + c.world + " }"), nullptr) << c.name;
        frame.Draw();
        if (c.removeGradient) {
            EXPECT_TRUE(isBlue(frame.Pixel(15, 32))) << c.name;
            auto* s = static_cast<YvGroup*>(frame.scene->findNode(YvAtom("S")));
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(s->getChild(0), frame.scene->findNode(YvAtom("G")));
            s->removeChild(0);
            frame.Draw();
        }
        const std::vector<int> left = frame.Pixel(15, 32), right = frame.Pixel(49, 32);
        EXPECT_TRUE(c.leftBlue ? isBlue(left) : isGrey(left)) << c.name << " left " << ::testing::PrintToString(left);
        if (!c.removeGradient) {
            EXPECT_TRUE(c.rightBlue ? isBlue(right) : isGrey(right))
                << c.name << " right " << ::testing::PrintToString(right); }
    }
}
