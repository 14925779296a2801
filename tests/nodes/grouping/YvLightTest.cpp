/*
 * Checks the YvLight nodes against a recording render state instead of a device. A separator walk
 * over TestLight nodes shows how light slots are numbered as groups nest, and in what order the
 * lights are removed when the walk leaves each group. ApplyLight is called directly on a render
 * state that lights in software, and the tests read the D3DLIGHT record it fills in. They cover
 * colour and alpha, spot angles, and when a light is sent again. Further tests cover suppressed
 * walks, walks that have no light element, effect boxes and instance copying.
 */
#include "nodes/grouping/YvLight.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/RecordingRenderState.h"
#include "render/YRenderStateTraversal.h"
#include "vrml/YTraversal.h"
#include "render/YvglElements.h"
#include "vrml/YvElement.h"
#include "vrml/YvNodeRef.h"
#include "nodes/grouping/YvGroup.h"

namespace {

// Holds the slot index of each ApplyAtIndex call in walk order. It is shared by the whole file, so
// a test that reads it must clear it first.
std::vector<int> switchedOn;

// Records the slot it is given instead of sending a light, so slot numbering can be checked
// without a device.
class TestLight : public YvLight {
public:
    void ApplyAtIndex(int index, YTraversal&) override { switchedOn.push_back(index); }
};

}  // namespace

TEST(YvLight, SlotsFollowNestingAndLeavingAGroupSwitchesItsLightsOff) {
    switchedOn.clear();
    RecordingRenderState rs;
    YRenderStateTraversal t;
    t.renderState = &rs;
    t.lightsOn = 1;  // the headlight holds slot 0
    auto* base = YvglLightElement::New();
    // The base element's index is lightsOn - 1 = 0, so the first light pushed under it takes slot
    // 1.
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

    // The first light takes slot 1. The light that is off takes no slot, so the inner separator's
    // light gets 2.
    EXPECT_EQ(switchedOn, (std::vector<int>{1, 2}));
    // Leaving the inner separator removes slot 2 before the outer one removes slot 1, so lights
    // come off in reverse order.
    EXPECT_EQ(rs.removedLights, (std::vector<int>{2, 1}));
    EXPECT_EQ(rs.lightsInEffect, 0);
    // The base element is on top again after the walk, which shows each separator popped what it
    // pushed.
    EXPECT_EQ(t.GetElement(YvLightElement::Kind()), base);
}

// While the walk suppresses lights, point and spot lights push nothing;
// directional lights still light their group.
TEST(YvLight, SuppressedWalksSkipPointAndSpotLights) {
    struct Case {
        const char* type;
        int result;
    };
    for (const Case& c : {Case{"PointLight", 0}, Case{"SpotLight", 0}, Case{"DirectionalLight", 1}}) {
        // The render state outlives the light, whose record it holds; the light
        // outlives the walk's elements.
        RecordingRenderState rs;
        YvRef<YvNode> light(YvNode::createBuiltinNode(c.type, true));
        ASSERT_TRUE(light) << c.type;
        YRenderStateTraversal t;
        t.renderState = &rs;
        t.RegisterElement(YvglLightElement::New());
        t.InitElements();
        // With lights suppressed, point and spot lights return 0 and a directional light returns
        // 1.
        t.suppressLights = 1;
        EXPECT_EQ(light->Traverse(&t), c.result) << c.type;
        t.suppressLights = 0;
        EXPECT_EQ(light->Traverse(&t), 1) << c.type;
    }
}

TEST(YvLight, TraversalsWithoutLightElementsGetNoPush) {
    YGeometryTraversal t;
    t.PushDefaultVrmlElements();
    t.InitElements();
    TestLight light;
    // A YGeometryTraversal with the default VRML elements has no light element, so Traverse
    // returns 0 and records no undo entry.
    EXPECT_EQ(light.Traverse(&t), 0);
    EXPECT_EQ(t.UndoHead(), nullptr);
    // Defaults: on is true, intensity is 1, and the node has five fields.
    EXPECT_TRUE(light.on.getValue());
    EXPECT_FLOAT_EQ(light.intensity.getValue(), 1);
    EXPECT_EQ(light.getNumFields(), 5);
}

namespace {

// A render state that lights in software, so that SetLight needs no device.
struct SoftwareLights : RecordingRenderState {
    SoftwareLights() { ownVertexProcessing = true; }
};

Matrix4 Identity() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

}  // namespace

TEST(YvLight, ColourIsScaledAndAlphaFollowsTheLightingModel) {
    for (bool rgb : {true, false}) {
        SoftwareLights rs;
        rs.rgbLighting = rgb;
        YvDirectionalLight light;
        light.intensity.setValue(0.5f);
        light.color.setValue(1, 0, 0);
        ASSERT_TRUE(light.ApplyLight(rs, 0, Identity()));
        const D3DLIGHT& d = light.record->desc;
        EXPECT_FLOAT_EQ(d.dcvColor.r, 0.5f);
        EXPECT_FLOAT_EQ(d.dcvColor.g, 0);
        // Colour 1 0 0 at intensity 0.5 gives r 0.5 and g 0. Alpha is 1 under RGB lighting;
        // otherwise it carries the intensity, 0.5.
        EXPECT_FLOAT_EQ(d.dcvColor.a, rgb ? 1.0f : 0.5f) << "rgb " << rgb;
        EXPECT_EQ(d.dltType, D3DLIGHT_DIRECTIONAL);
        light.RemoveFromViewport(rs);
        EXPECT_FALSE(light.record->added);
    }
}

TEST(YvLight, SpotAnglesAreHalfAnglesWithTheBeamInsideTheCutOff) {
    struct Case {
        float beam, cutOff, theta, phi;
    } const cases[] = {{1.0f, 0.5f, 0.5f, 0.5f}, {0.3f, 0.5f, 0.3f, 0.5f}};
    for (const Case& c : cases) {
        SoftwareLights rs;
        YvSpotLight light;
        light.beamWidth.setValue(c.beam);
        light.cutOffAngle.setValue(c.cutOff);
        ASSERT_TRUE(light.ApplyLight(rs, 0, Identity()));
        EXPECT_FLOAT_EQ(light.record->desc.dvTheta, c.theta);
        EXPECT_FLOAT_EQ(light.record->desc.dvPhi, c.phi);
        EXPECT_EQ(light.record->desc.dltType, D3DLIGHT_SPOT);
    }
}

TEST(YvLight, AnUnmovedPointLightIsSentOnceAndAMoveResendsIt) {
    SoftwareLights rs;
    YvPointLight light;
    light.location.setValue(1, 2, 3);
    ASSERT_TRUE(light.ApplyLight(rs, 0, Identity()));
    EXPECT_FLOAT_EQ(light.record->desc.dvPosition.z, 3);
    light.record->desc.dvPosition.z = 99;  // a second send would overwrite it
    light.ApplyLight(rs, 0, Identity());
    EXPECT_FLOAT_EQ(light.record->desc.dvPosition.z, 99);
    Matrix4 moved = Identity();
    moved.m[12] = 10;  // translation by 10 along x
    light.ApplyLight(rs, 0, moved);
    // The location's x of 1 plus the translation of 10 gives 11, and z stays at 3.
    EXPECT_FLOAT_EQ(light.record->desc.dvPosition.x, 11);
    EXPECT_FLOAT_EQ(light.record->desc.dvPosition.z, 3);
}

TEST(YvLight, PointAndSpotLightsHaveAnEffectBoxAndAreCopiedPerInstance) {
    YvPointLight point;
    point.location.setValue(1, 2, 3);
    point.radius.setValue(10);
    Box3 box;
    ASSERT_TRUE(point.getEffectBBox(box));
    // The box reaches half the radius, 5, either side of the location: x 1 - 5 = -4, z 3 - 5 = -2,
    // y 2 + 5 = 7, z 3 + 5 = 8.
    EXPECT_FLOAT_EQ(box.min.x, -4);
    EXPECT_FLOAT_EQ(box.min.z, -2);
    EXPECT_FLOAT_EQ(box.max.y, 7);
    EXPECT_FLOAT_EQ(box.max.z, 8);
    YvSpotLight spot;
    spot.radius.setValue(-1);
    // A negative radius yields no effect box.
    EXPECT_FALSE(spot.getEffectBBox(box));
    YvPtrDict visited;
    // Each light is asked with its own empty visited dictionary, and both report that they need an
    // instance copy.
    EXPECT_TRUE(point.needsInstanceCopy(visited));
    YvPtrDict again;
    EXPECT_TRUE(spot.needsInstanceCopy(again));
}
