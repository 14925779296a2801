/*
 * Reads a text scene that defines five keyframe nodes by DEF name, then checks that each one comes
 * back as its own node type with its parsed field values. The scene is read once, and each name is
 * looked up among the scene's top-level children. Each result is checked with IsA before its
 * fields are used.
 */
#include "interaction/YvKeyframeNodes.h"

#include <gtest/gtest.h>

#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvScene.h"

TEST(YvKeyframeNodes, ReadWithTheirOwnTypes) {
    YvTextReader in(
        "DEF S AnimationStyle_KfX { loop TRUE splineUse ( CONTINUITY | BIAS ) tension 0.5 }\n"
        "DEF A AnimationStyle_KfX { splineUse ( CONTINUITY | BIAS | EASETO | EASEFROM | TENSION ) }\n"
        "DEF F AnimationFrames_KfX { length 100 rate 25 }\n"
        "DEF R ReferenceMark_KfX { description \"mark\" Group { } Group { } }\n"
        "DEF T AimTarget { aimer \"camera\" }\n",
        true);
    YvRef<YvScene> scene(new YvScene());
    ASSERT_TRUE(scene->read(in.reader));
    // Any message left in the reader's sink fails the test, and the last one is printed.
    EXPECT_TRUE(in.sink.messages.empty()) << in.sink.last();
    auto find = [&](const char* name) { return scene->children.findByName(YvAtom(name)); };

    auto* style = static_cast<YvAnimationStyle*>(find("S"));
    ASSERT_TRUE(style && style->IsA(&YvAnimationStyle::classType));
    EXPECT_EQ(style->splineUse.getValue(), YvAnimationStyle::kContinuity | YvAnimationStyle::kBias);
    auto* all = static_cast<YvAnimationStyle*>(find("A"));
    ASSERT_TRUE(all && all->IsA(&YvAnimationStyle::classType));
    // Listing all five spline flags in the parenthesised set must give the same value as kAll.
    EXPECT_EQ(all->splineUse.getValue(), YvAnimationStyle::kAll);

    auto* frames = static_cast<YvAnimationFrames*>(find("F"));
    ASSERT_TRUE(frames && frames->IsA(&YvAnimationFrames::classType));
    EXPECT_EQ(frames->length.getValue(), 100);

    auto* mark = static_cast<YvReferenceMark*>(find("R"));
    ASSERT_TRUE(mark && mark->IsA(&YvReferenceMark::classType));
    EXPECT_STREQ(mark->description.getValue(), "mark");
    EXPECT_EQ(mark->getNumChildren(), 2);
    // The reference mark is not flagged as a standard node and has no renderCulling field, yet it
    // still holds its two Group children.
    EXPECT_FALSE(mark->hasFlag(YvNode::kStandardNode));
    EXPECT_EQ(mark->getField("renderCulling"), nullptr);

    YvNode* target = find("T");
    ASSERT_TRUE(target && target->IsA(&YvAimTarget::classType));
    // A node read as AimTarget reports its type name with the _KfX suffix.
    EXPECT_STREQ(target->getTypeName(), "AimTarget_KfX");
}
