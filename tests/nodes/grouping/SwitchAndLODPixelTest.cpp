// Pixels of the switches and levels of detail of both VRML versions: which of
// their children a frame draws. Child i is a red cube at x = 3 (i - 1), so the
// lit columns name the children drawn. The camera is at 0 0 10; an LOD's
// center at z = 10 - d puts the viewer at distance d.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WorldFrame.h"
#include "vrml/YTraversal.h"

namespace {

// Black diffuse with red emission, so a lit cube's pixels come from the emissive term alone.
const char* const kRedEmissive = "Material { diffuseColor 0 0 0 emissiveColor 1 0 0 }";

// VRML 1.0 child i.
std::string Child1(int i) {
    // Child i sits at x = 3 (i - 1): children 0, 1 and 2 land at x = -3, 0 and 3.
    return "Separator { " + std::string(kRedEmissive) + " Translation { translation " + std::to_string(3 * (i - 1)) +
           " 0 0 } Cube { width 1 height 1 depth 1 } }";
}
std::string Children1(int n) {
    std::string s;
    // VRML 1.0 children follow one another separated only by spaces.
    for (int i = 0; i < n; ++i) s += Child1(i) + " ";
    return s;
}

// VRML 2.0 child i.
std::string Child2(int i) {
    return "Transform { translation " + std::to_string(3 * (i - 1)) +
           " 0 0 children Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0"
           " } } geometry Box { size 1 1 1 } } }";
}
std::string Children2(int n) {
    std::string s;
    // VRML 2.0 node lists need commas between entries, with none before the first.
    for (int i = 0; i < n; ++i) s += (i ? ", " : "") + Child2(i);
    return s;
}

// The viewer is at z = 10, so Center(15) gives "center 0 0 -5.000000" (std::to_string prints six
// decimals), a distance of 15.
std::string Center(float d) { return "center 0 0 " + std::to_string(10 - d); }

// The children drawn, as "0 2" (the lit ones of x = -3, 0, 3), "-" for none.
std::string Drawn(const WorldFrame& frame) {
    std::string s;
    // The image columns this test uses for x = -3, 0 and 3, all read on row 128.
    const int columns[3] = {36, 128, 220};
    for (int i = 0; i < 3; ++i)
        if (frame.Pixel(columns[i], 128) != std::vector<int>{0, 0, 0}) s += (s.empty() ? "" : " ") + std::to_string(i);
    return s.empty() ? "-" : s;
}

}  // namespace

// The table shows these rules: whichChild 7 of three draws nothing and -3 draws all; LOD distance
// 10 with range [10, 20] still picks level 0; with more ranges than levels, distance 35 falls back
// to the last level; a loading inline is passed over for the next level, but a NULL level draws
// nothing.
TEST(SwitchAndLODPixels, TheChosenChildrenDraw) {
    struct Case {
        const char* name;
        bool vrml2;
        std::string world;
        const char* drawn;
        // Only the Blinker cases set a time; all other cases draw at 0.
        double time = 0;
    } const cases[] = {
        {"Switch whichChild 1", false, "Switch { whichChild 1 " + Children1(3) + "}", "1"},
        {"Switch whichChild 7 of three: nothing", false, "Switch { whichChild 7 " + Children1(3) + "}", "-"},
        {"Switch whichChild -3: all", false, "Switch { whichChild -3 " + Children1(3) + "}", "0 1 2"},
        {"Blinker of two at t 0.75: child 1", false, "Blinker { speed 1 " + Children1(2) + "}", "1", 0.75},
        {"Blinker with upto: children 0 and 1", false, "Blinker { speed 1 upto TRUE " + Children1(2) + "}", "0 1",
         0.75},
        {"Blinker at t 0.25: child 0", false, "Blinker { speed 1 " + Children1(2) + "}", "0", 0.25},
        {"VRML 1.0 LOD [10, 20] at 15: child 1", false,
         "LOD { range [10, 20] " + Center(15) + " " + Children1(3) + "}", "1"},
        {"VRML 1.0 LOD at 25: child 2", false, "LOD { range [10, 20] " + Center(25) + " " + Children1(3) + "}", "2"},
        {"VRML 1.0 LOD past a loading WWWInline", false,
         "LOD { range [10] " + Center(5) + " WWWInline { name \"not-loaded-level.wrl\" } " + Child1(1) + "}", "1"},
        {"LOD [10, 20] at 5: level 0", true,
         "LOD { range [10, 20] " + Center(5) + " level [" + Children2(3) + "] }", "0"},
        {"LOD [10, 20] at 10: level 0", true,
         "LOD { range [10, 20] " + Center(10) + " level [" + Children2(3) + "] }", "0"},
        {"LOD [10, 20] at 15: level 1", true,
         "LOD { range [10, 20] " + Center(15) + " level [" + Children2(3) + "] }", "1"},
        {"LOD [10, 20] at 25: level 2", true,
         "LOD { range [10, 20] " + Center(25) + " level [" + Children2(3) + "] }", "2"},
        {"LOD [10, 20, 30] of two at 15: level 1", true,
         "LOD { range [10, 20, 30] " + Center(15) + " level [" + Children2(2) + "] }", "1"},
        {"LOD [10, 20, 30] of two at 35: level 1", true,
         "LOD { range [10, 20, 30] " + Center(35) + " level [" + Children2(2) + "] }", "1"},
        {"LOD without range: level 0", true, "LOD { level [" + Children2(3) + "] }", "0"},
        {"a loading Inline level draws the next", true,
         "LOD { range [10] " + Center(5) + " level [ Inline { url \"not-loaded-level.wrl\" }, " + Child2(1) + "] }",
         "1"},
        {"a NULL level draws nothing", true,
         "LOD { range [10] " + Center(5) + " level [ NULL, " + Child2(1) + "] }", "-"},
        {"Switch whichChoice 1", true, "Switch { whichChoice 1 choice [" + Children2(2) + "] }", "1"},
        {"Switch whichChoice 5 of two: nothing", true, "Switch { whichChoice 5 choice [" + Children2(2) + "] }", "-"},
        {"Switch whichChoice -3: both", true, "Switch { whichChoice -3 choice [" + Children2(2) + "] }", "0 1"},
    };
    for (const Case& c : cases) {
        WorldFrame frame;
        ASSERT_TRUE(frame.rig.opened);
        // The time has to be set before Draw, which reads it for the frame.
        frame.worldTime = c.time;
        if (c.vrml2) ASSERT_NE(frame.Read(c.world.c_str()), nullptr) << c.name;
        else ASSERT_NE(frame.ReadVrml1(c.world), nullptr) << c.name;
        // The time stack is set to running from 0 to 10 before the scene is walked, so each
        // Blinker's choice follows worldTime.
        frame.Draw([&frame](YYvglRenderTraversal& t) {
            // The clock runs, from 0 to 10.
            auto* clock = static_cast<YTimeStack*>(t.GetElement(YTimeStack::Kind()));
            clock->running = 1;
            clock->start = 0;
            clock->end = 10;
            return frame.scene->Traverse(&t);
        });
        EXPECT_EQ(Drawn(frame), c.drawn) << c.name;
    }
}

TEST(SwitchAndLODPixels, AnLODsBoxHoldsAllLevels) {
    struct Case {
        const char* name;
        bool vrml2;
        std::string world;
    } const cases[] = {
        {"VRML 1.0", false, "DEF L LOD { range [10, 20] " + Children1(3) + "}"},
        {"VRML 2.0", true, "DEF L LOD { range [10, 20] level [" + Children2(3) + "] }"},
    };
    for (const Case& c : cases) {
        WorldFrame frame;
        if (c.vrml2) ASSERT_NE(frame.Read(c.world.c_str()), nullptr) << c.name;
        else ASSERT_NE(frame.ReadVrml1(c.world), nullptr) << c.name;
        // The LOD is found by its DEF name, so its box is measured apart from any camera distance.
        YvNode* lod = frame.scene->findNode(YvAtom("L"));
        ASSERT_NE(lod, nullptr) << c.name;
        YBBoxTraversal t;
        // The elements must be set up before the walk, which reads them.
        t.InitElements();
        lod->Traverse(&t);
        ASSERT_FALSE(t.box.IsEmpty()) << c.name;
        // The box spans every level even though only one would draw: -3.5 is child 0's centre at
        // -3 minus its half width, and 3.5 is child 2's at 3 plus half its width.
        EXPECT_FLOAT_EQ(t.box.min.x, -3.5f) << c.name;
        EXPECT_FLOAT_EQ(t.box.max.x, 3.5f) << c.name;
    }
}
