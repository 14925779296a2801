// ColorGradient: the colour each vertex gets, the scroll by time, and the
// modifier element it installs for the geometry drawn after it.
#include "vrml/nodes/grouping/YvColorGradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/Ymodel.h"
#include "core/geometry/YShell.h"
#include "render/RecordingRenderState.h"
#include "support/WorldFrame.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"
#include "vrml/nodes/geometry/YvCube.h"
#include "vrml/nodes/grouping/YvGroup.h"

namespace {

// A render walk with a clock running from 0 to 10.
struct ClockWalk {
    RecordingRenderState rs;
    YglRenderTraversal t;
    // InitElements runs before the clock is registered, so the time stack holding the given time
    // is the one the walk reads.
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
    // Modify must hand back the shell it was given, colouring it in place.
    EXPECT_EQ(g.Modify(w.t, shell.get()), shell.get());
    // Returns (-1, -1, -1), a colour no case expects, when the shell did not get exactly one
    // vertex colour, so that failure shows in all three checks.
    if (shell->vertexColors.count != 1) return Point3(-1, -1, -1);
    return shell->vertexColors[0];
}

// Records the node of the current modifier element on each visit.
class ModifierProbe : public YvNode {
public:
    using YNode::Do;
    YvFieldData* getFieldData() override { return nullptr; }
    int Do(YTraversal& t) override {
        // Reads whichever modifier element is in effect at this point of the walk; a null element
        // is recorded as a null node.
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
    // Worked values for red to blue along Y: y = 0.25 gives (0.75, 0, 0.25); y = 1.25 wraps to
    // 0.25; y = -0.25 wraps to 0.75 and gives (0.25, 0, 0.75); RADIAL2 at distance sqrt(0.3² +
    // 0.4²) = 0.5 gives the midpoint; scaleFactor 2 turns 0.25 into 0.5; with three colours, 0.75
    // falls halfway between green and blue. Far, infinite and NaN vertices fall back to the first
    // colour.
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
    // A fresh node for each case, so no field value set by one case reaches the next.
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
    // Within this Separator, the inner gradient comes before the probe, so the probe should see
    // inner.
    separator->addChild(inner);
    separator->addChild(inside);
    // A Separator holding only a gradient: its modifier has to end with it and must not reach the
    // siblings that follow.
    auto* lone = new YvSeparator();
    lone->addChild(new YvColorGradient());
    root->addChild(first);
    root->addChild(lone);
    root->addChild(outer);
    root->addChild(separator);
    root->addChild(after);
    root->Traverse(&w.t);
    ASSERT_EQ(first->seen.size(), 1u);
    // The first probe is visited before any gradient, so no modifier is in effect yet.
    EXPECT_EQ(first->seen[0], nullptr);
    EXPECT_EQ(inside->seen[0], inner);
    // After the separator is left, inner is popped and the outer gradient is in effect again;
    // lone's gradient ended with lone.
    EXPECT_EQ(after->seen[0], outer);

    // Outside rendering the node does nothing.
    YTraversal plain;
    EXPECT_EQ(outer->Traverse(&plain), 0);
}

// Geometry drawn under a ColorGradient gets its vertex colours; geometry
// after the Separator that held it does not.
TEST(ColorGradient, ColoursTheShapesDrawnAfterIt) {
    WorldFrame frame(32);
    // A is drawn after the gradient inside the inner Separator; B comes after that Separator has
    // closed.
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
    // Every vertex of A has a colour, while B, outside the gradient's group, has none.
    EXPECT_EQ(a->getShell()->vertexColors.count, a->getShell()->vertices.count);
    EXPECT_GT(a->getShell()->vertexColors.count, 0);
    EXPECT_EQ(b->getShell()->vertexColors.count, 0);
}
