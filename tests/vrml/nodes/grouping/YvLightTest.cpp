/*
 * Checks that lights switched on inside nested Separators take consecutive slots after the
 * headlight and are removed, newest first, as each group is left. Also checks that a traversal
 * without light elements pushes nothing. TestLight records each slot it is applied at in the
 * shared switchedOn list.
 */
#include "vrml/nodes/grouping/YvLight.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/RecordingRenderState.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"
#include "vrml/nodes/grouping/YvGroup.h"

namespace {

// Shared by every TestLight and cleared at the start of the test that reads it.
std::vector<int> switchedOn;

class TestLight : public YvLight {
public:
    void ApplyAtIndex(int index, YTraversal&) override { switchedOn.push_back(index); }
};

}  // namespace

TEST(YvLight, SlotsFollowNestingAndLeavingAGroupSwitchesItsLightsOff) {
    switchedOn.clear();
    RecordingRenderState rs;
    YglRenderTraversal t;
    t.renderState = &rs;
    t.lightsOn = 1;  // the headlight holds slot 0
    auto* base = YvglLightElement::New();
    // The base element takes slot 0, the headlight's, so the first light switched on gets slot 1.
    base->lightIndex = t.lightsOn - 1;
    t.RegisterElement(base);
    t.InitElements();

    YvSeparator outer;
    auto* inner = new YvSeparator();
    inner->addChild(new TestLight());
    auto* off = new TestLight();
    off->on.setValue(false);
    outer.addChild(new TestLight());
    outer.addChild(off);
    outer.addChild(inner);
    outer.Traverse(&t);

    // The outer light takes slot 1, the light that is off gets no slot, and the inner Separator's
    // light takes slot 2; leaving inner removes 2, then leaving outer removes 1.
    EXPECT_EQ(switchedOn, (std::vector<int>{1, 2}));
    EXPECT_EQ(rs.removedLights, (std::vector<int>{2, 1}));
    EXPECT_EQ(rs.lightsInEffect, 0);
    // After the walk, the base element is current again and no light is in effect.
    EXPECT_EQ(t.GetElement(YvLightElement::Kind()), base);
}

TEST(YvLight, TraversalsWithoutLightElementsGetNoPush) {
    YGeometryTraversal t;
    t.PushDefaultVrmlElements();
    t.InitElements();
    TestLight light;
    EXPECT_EQ(light.Traverse(&t), 0);
    // Nothing was pushed, so the undo list is empty.
    EXPECT_EQ(t.UndoHead(), nullptr);
    EXPECT_TRUE(light.on.getValue());
    EXPECT_FLOAT_EQ(light.intensity.getValue(), 1);
    // on and intensity start at true and 1; the node has 5 fields in all.
    EXPECT_EQ(light.getNumFields(), 5);
}
