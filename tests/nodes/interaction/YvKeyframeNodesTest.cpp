/*
 * Reads the keyframe nodes from VRML text and checks that each DEF'd node comes back as its own
 * class with the field values it was given. A scene holding all nine types is then written as VRML
 * 2.0 and as VRML 1.0, checked for the declarations each form needs, and read back.
 * ExpectSameNodes compares every field of every named node as text. The last test draws a
 * ReferenceMark to show that state set among its children stays inside it.
 */
#include "nodes/interaction/YvKeyframeNodes.h"

#include <gtest/gtest.h>

#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvScene.h"
#include "support/SceneWriting.h"
#include "support/WorldFrame.h"

TEST(YvKeyframeNodes, ReadWithTheirOwnTypes) {
    // The second argument reads the text as VRML 2.0, as ReadScene's vrml2 flag does. T is written
    // with the unsuffixed name AimTarget, yet its type name is expected below with the suffix.
    YvTextReader in(
        "DEF S AnimationStyle_KfX { loop TRUE splineUse ( CONTINUITY | BIAS ) tension 0.5 }\n"
        "DEF A AnimationStyle_KfX { splineUse ( CONTINUITY | BIAS | EASETO | EASEFROM | TENSION ) }\n"
        "DEF F AnimationFrames_KfX { length 100 rate 25 }\n"
        "DEF R ReferenceMark_KfX { description \"mark\" Group { } Group { } }\n"
        "DEF T AimTarget { aimer \"camera\" }\n",
        true);
    YvRef<YvScene> scene(new YvScene());
    ASSERT_TRUE(scene->read(in.reader));
    // An empty sink means the reader raised no message for any of the five nodes; last() is shown
    // only when the check fails.
    EXPECT_TRUE(in.sink.messages.empty()) << in.sink.last();
    // findByName searches the scene's top-level children, which is where each DEF above sits.
    auto find = [&](const char* name) { return scene->children.findByName(YvAtom(name)); };

    // The static_cast is unchecked, so each pointer is tested with IsA before any of its fields is
    // read.
    auto* style = static_cast<YvAnimationStyle*>(find("S"));
    ASSERT_TRUE(style && style->IsA(&YvAnimationStyle::classType));
    // splineUse is a bit set: ( CONTINUITY | BIAS ) reads as the OR of the two flags.
    EXPECT_EQ(style->splineUse.getValue(), YvAnimationStyle::kContinuity | YvAnimationStyle::kBias);
    auto* all = static_cast<YvAnimationStyle*>(find("A"));
    ASSERT_TRUE(all && all->IsA(&YvAnimationStyle::classType));
    // Naming all five flags gives kAll, so kAll is exactly these five bits.
    EXPECT_EQ(all->splineUse.getValue(), YvAnimationStyle::kAll);

    auto* frames = static_cast<YvAnimationFrames*>(find("F"));
    ASSERT_TRUE(frames && frames->IsA(&YvAnimationFrames::classType));
    EXPECT_EQ(frames->length.getValue(), 100);

    auto* mark = static_cast<YvReferenceMark*>(find("R"));
    ASSERT_TRUE(mark && mark->IsA(&YvReferenceMark::classType));
    EXPECT_STREQ(mark->description.getValue(), "mark");
    // The two Group nodes after description become the mark's children.
    EXPECT_EQ(mark->getNumChildren(), 2);
    // The mark is not a standard node and, although it draws like a Separator, it has no
    // renderCulling field.
    EXPECT_FALSE(mark->hasFlag(YvNode::kStandardNode));
    EXPECT_EQ(mark->getField("renderCulling"), nullptr);

    YvNode* target = find("T");
    ASSERT_TRUE(target && target->IsA(&YvAimTarget::classType));
    EXPECT_STREQ(target->getTypeName(), "AimTarget_KfX");
}

namespace {

// All nine types with fields away from their defaults; the ReferenceMark holds
// a child.
const char* const kAllNine =
    "DEF F AnimationFrames_KfX { length 100 segmentStart 2 segmentEnd 90 current 5 rate 25 }\n"
    "DEF S AnimationStyle_KfX { loop TRUE splineUse ( EASETO | TENSION ) tension 0.5 continuity 0.25 bias -1 "
    "easeTo 2 easeFrom 3 pivotOffset 1 2 3 }\n"
    "DEF P PositionKey_KfX { frame 3 translation 1 2 3 }\n"
    "DEF R RotationKey_KfX { frame 4 rotation 1 0 0 1.5 }\n"
    "DEF H HideKey_KfX { frame 5 }\n"
    "DEF Z ScaleKey_KfX { frame 6 scale 2 3 4 }\n"
    "DEF C ColorKey_KfX { frame 7 color 1 0 0 }\n"
    "DEF T AimTarget { aimer \"camera\" }\n"
    "DEF M ReferenceMark_KfX { description \"mark\" DEF G Group { } }\n";

// These are the written type names, in the DEF order of kAllNine. AimTarget appears here with its
// suffix because that is how it is written out.
const char* const kNineNames[] = {"AnimationFrames_KfX", "AnimationStyle_KfX", "PositionKey_KfX",
                                  "RotationKey_KfX",     "HideKey_KfX",        "ScaleKey_KfX",
                                  "ColorKey_KfX",        "AimTarget_KfX",      "ReferenceMark_KfX"};

// Failures are recorded with EXPECT, not ASSERT, so the caller goes on with whatever scene was
// read. The text is printed to show which input failed.
YvRef<YvScene> ReadScene(const std::string& text, bool vrml2) {
    YvTextReader in(text.c_str(), vrml2);
    YvRef<YvScene> scene(new YvScene());
    EXPECT_TRUE(scene->read(in.reader)) << text;
    EXPECT_TRUE(in.sink.messages.empty()) << in.sink.last() << "\n" << text;
    return scene;
}

// Every field of every named node written the same way in both scenes.
void ExpectSameNodes(YvScene* a, YvScene* b, const std::string& name) {
    // These are the same DEF names as in kAllNine; the mark's child G is not compared here.
    for (const char* def : {"F", "S", "P", "R", "H", "Z", "C", "T", "M"}) {
        YvNode* x = a->children.findByName(YvAtom(def));
        YvNode* y = b->children.findByName(YvAtom(def));
        ASSERT_TRUE(x && y) << name << " " << def;
        EXPECT_EQ(x->GetType(), y->GetType()) << name << " " << def;
        // Fields are paired by index, which holds only because the two nodes share a type. Each
        // value is turned to text with get, so any difference shows as differing written forms.
        for (int i = 0; i < x->getNumFields(); ++i) {
            YvString vx, vy;
            x->getField(i)->get(vx);
            y->getField(i)->get(vy);
            EXPECT_STREQ(vx.getString(), vy.getString()) << name << " " << def << " field " << i;
        }
    }
}

}  // namespace

// Saved as VRML 2.0 the nodes keep their suffixed names, each type declared by
// one EXTERNPROTO; saved as VRML 1.0 each carries its fields list. Both read
// back to the same nodes.
TEST(YvKeyframeNodes, SaveAndReadBack) {
    YvRef<YvScene> scene = ReadScene(kAllNine, true);
    // true writes VRML 2.0.
    const std::string v2 = testsupport::WrittenScene(scene.get(), true);
    for (const char* type : kNineNames) {
        const std::string declaration = std::string("EXTERNPROTO ") + type + "[";
        const size_t first = v2.find(declaration);
        EXPECT_NE(first, std::string::npos) << type << "\n" << v2;
        // A second search starting just past the first hit must fail, so each type is declared
        // exactly once.
        EXPECT_EQ(v2.find(declaration, first + 1), std::string::npos) << type << "\n" << v2;
        // The nodes themselves are written with the suffixed type name, AimTarget included.
        EXPECT_NE(v2.find(std::string(type) + " {"), std::string::npos) << type << "\n" << v2;
    }
    ExpectSameNodes(scene.get(), ReadScene(v2, true).get(), "VRML 2.0");

    const std::string v1 = testsupport::WrittenScene(scene.get(), false);
    // VRML 1.0 has no EXTERNPROTO, so each unknown node declares its own fields with a fields list
    // instead.
    EXPECT_EQ(v1.find("EXTERNPROTO"), std::string::npos) << v1;
    for (const char* type : kNineNames) EXPECT_NE(v1.find(std::string(type) + " {"), std::string::npos) << type;
    EXPECT_NE(v1.find("fields ["), std::string::npos) << v1;
    YvRef<YvScene> again = ReadScene(v1, false);
    ExpectSameNodes(scene.get(), again.get(), "VRML 1.0");
    // The Group G must survive the 1.0 round trip as the mark's only child.
    auto* mark = static_cast<YvReferenceMark*>(again->children.findByName(YvAtom("M")));
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->getNumChildren(), 1);
}

// A ReferenceMark draws its children as a Separator: its Material and
// Translation colour and move its own Cube, not the Cube after it.
TEST(YvKeyframeNodes, ReferenceMarkKeepsItsStateInside) {
    WorldFrame frame(64);
    // The outer Separator sets blue. Inside the mark, a red Material and a move of -2 apply to the
    // first Cube, and the second Cube follows a move of +2. If the mark leaked its state, the
    // second Cube would be red and sit at 0 rather than 2. Kept inside, the left cube (x -2, about
    // pixel 17) is red and the right cube (x 2, about pixel 47) is blue.
    ASSERT_NE(frame.ReadVrml1("#VRML V1.0 ascii\nSeparator { Material { emissiveColor 0 0 1 diffuseColor 0 0 0 } "
                              "ReferenceMark_KfX { Material { emissiveColor 1 0 0 diffuseColor 0 0 0 } "
                              "Translation { translation -2 0 0 } Cube { } } "
                              "Translation { translation 2 0 0 } Cube { } }"),
              nullptr);
    frame.Draw();
    // 2 units are about 15 pixels at the origin.
    EXPECT_EQ(frame.Pixel(32 - 15, 32), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(frame.Pixel(32 + 15, 32), (std::vector<int>{0, 0, 255}));
}
