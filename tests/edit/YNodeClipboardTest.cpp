// The node clipboard: what Add stores, and Paste into by the target's type.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "edit/YNodeClipboard.h"
#include "interaction/PickWorld.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvElevationGrid.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvGroup.h"

// Add stores the node as the clipboard content and also fills the slot matching its type; the
// other slots keep their earlier values.
TEST(YNodeClipboard, AddFillsContentAndTheMatchingSlotOnly) {
    PickWorld w("DEF ap Appearance { } DEF m2 Material { } DEF tex ImageTexture { } DEF box Box { }");
    PickWorld w1("#VRML V1.0 ascii\nDEF m1 Material { }", false);
    YNodeClipboard clip(w.browser.get());
    EXPECT_EQ(clip.Count(), 0);

    clip.Add(w.Find("ap"));
    EXPECT_EQ(clip.appearanceSlot.getValue(), w.Find("ap"));
    EXPECT_EQ(clip.materialSlot.getValue(), nullptr);
    EXPECT_EQ(clip.textureSlot.getValue(), nullptr);
    clip.Add(w.Find("m2"));
    clip.Add(w.Find("tex"));
    EXPECT_EQ(clip.materialSlot.getValue(), w.Find("m2"));
    EXPECT_EQ(clip.textureSlot.getValue(), w.Find("tex"));
    EXPECT_EQ(clip.appearanceSlot.getValue(), w.Find("ap"));

    // A VRML 1.0 Material changes no slot but replaces the content.
    clip.Add(w1.Find("m1"));
    // Content holds one node, replaced by each Add.
    EXPECT_EQ(clip.Count(), 1);
    EXPECT_EQ(clip.content.get1Value(0), w1.Find("m1"));
    EXPECT_EQ(clip.materialSlot.getValue(), w.Find("m2"));

    // The empty value of an SFNode field is one entry.
    clip.Add(nullptr);
    EXPECT_EQ(clip.Count(), 1);
    EXPECT_EQ(clip.content.get1Value(0), nullptr);
}

TEST(YNodeClipboard, PasteIntoPutsTheNodeWhereTheTargetTypeTakesIt) {
    const char* world =
        "DEF bare Shape { }\n"
        "DEF dressed Shape { appearance DEF look Appearance { } }\n"
        "DEF ifs IndexedFaceSet { }\n"
        "DEF grid ElevationGrid { }\n"
        "DEF grp Group { }\n"
        "DEF mat Material { }\n"
        "DEF crd Coordinate { }\n"
        "DEF col Color { }\n"
        "DEF nrm Normal { }\n"
        "DEF box Box { }\n"
        "DEF sh Shape { }\n";
    struct Case {
        const char* name;
        const char* target;
        const char* node;
        bool result;
        std::function<bool(PickWorld&)> check;  // the effect, when result is true
    };
    // Builds a getter for one SFNode member of a named Shape.
    auto field = [](const char* target, YvSFNode YvShape::*member) {
        return [=](PickWorld& w) { return (static_cast<YvShape*>(w.Find(target))->*member).getValue(); };
    };
    // A Material goes into an Appearance, which is created when the shape has none. An
    // IndexedFaceSet takes a Coordinate but not a Shape. An ElevationGrid takes a Normal but not a
    // Coordinate. A Group takes another node, at index 0, but not itself. A null node is refused.
    const Case cases[] = {
        {"material on a shape without appearance: a new Appearance", "bare", "mat", true,
         [](PickWorld& w) {
             auto* ap = dynamic_cast<YvAppearance*>(static_cast<YvShape*>(w.Find("bare"))->appearance.getValue());
             return ap && ap->material.getValue() == w.Find("mat");
         }},
        {"material on a dressed shape goes into its appearance", "dressed", "mat", true,
         [](PickWorld& w) { return static_cast<YvAppearance*>(w.Find("look"))->material.getValue() == w.Find("mat"); }},
        {"geometry into a shape", "bare", "box", true,
         [=](PickWorld& w) { return field("bare", &YvShape::geometry)(w) == w.Find("box"); }},
        {"shape into an IndexedFaceSet", "ifs", "sh", false, {}},
        {"coordinate into an IndexedFaceSet", "ifs", "crd", true,
         [](PickWorld& w) { return static_cast<Yv2IndexedFaceSet*>(w.Find("ifs"))->coord.getValue() == w.Find("crd"); }},
        {"normal into an ElevationGrid", "grid", "nrm", true,
         [](PickWorld& w) { return static_cast<YvElevationGrid*>(w.Find("grid"))->normal.getValue() == w.Find("nrm"); }},
        {"coordinate into an ElevationGrid", "grid", "crd", false, {}},
        {"a node into a group", "grp", "sh", true,
         [](PickWorld& w) { return static_cast<Yv2Group*>(w.Find("grp"))->children.find(w.Find("sh")) == 0; }},
        {"a group into itself", "grp", "grp", false, {}},
        {"a colour into a material", "mat", "col", false, {}},
        {"nothing", "grp", nullptr, false, {}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh world, so one paste cannot change a later target.
        PickWorld w(world);
        YNodeClipboard clip(w.browser.get());
        YvNode* target = w.Find(c.target);
        YvNode* node = c.node ? w.Find(c.node) : nullptr;
        ASSERT_NE(target, nullptr) << c.name;
        EXPECT_EQ(clip.PasteInto(target, node), c.result) << c.name;
        // The effect is checked only for pastes expected to succeed.
        if (c.result && c.check) { EXPECT_TRUE(c.check(w)) << c.name; }
    }
}

TEST(YNodeClipboard, PasteIntoRefusesAShapeWithAForeignAppearance) {
    PickWorld w("DEF s Shape { } DEF m Material { }");
    auto* shape = static_cast<YvShape*>(w.Find("s"));
    YvNodeRef stranger = new Yv2Group;
    // The appearance field holds a Group, not an Appearance.
    shape->appearance.setValue(stranger.get());
    YNodeClipboard clip(w.browser.get());
    // The paste is refused, and the foreign node stays in place rather than being replaced.
    EXPECT_FALSE(clip.PasteInto(shape, w.Find("m")));
    EXPECT_EQ(shape->appearance.getValue(), stranger.get());
}

TEST(YNodeClipboard, PasteIntoAVrml1GroupAppendsAChild) {
    PickWorld w("#VRML V1.0 ascii\nDEF g Separator { Cube { } } DEF c Cone { }", false);
    YNodeClipboard clip(w.browser.get());
    auto* group = static_cast<YvGroup*>(w.Find("g"));
    // Pasting into a VRML 1.0 Separator appends the node after the existing Cube, as the second
    // child.
    EXPECT_TRUE(clip.PasteInto(group, w.Find("c")));
    EXPECT_EQ(group->getNumChildren(), 2);
    EXPECT_EQ(group->getChild(1), w.Find("c"));
}
