// Pixels of VRML 2.0 worlds read from text and drawn offscreen through the render
// traversal: shapes with and without appearance, materials, the primitives, the
// transparent queue drawn far to near, and the two-pass traversal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/Matrix4.h"
#include "support/WorldFrame.h"

namespace {

// Appends each channel followed by a space, so a failing pixel prints as "255 0 0 " in the
// assertion message.
std::string Text(const std::vector<int>& c) {
    std::string s;
    for (int v : c) s += std::to_string(v) + " ";
    return s;
}

// Fails on a length mismatch, then on any channel that differs by more than tolerance; {250, 0, 0}
// is near kRed with tolerance 5 but not with 4.
bool Near(const std::vector<int>& got, const std::vector<int>& want, int tolerance) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (std::abs(got[i] - want[i]) > tolerance) return false;
    return true;
}

const std::vector<int> kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0};

TEST(WorldDrawPixels, ShapesOfOneWorldAtTheCentreAndCorner) {
    struct Case {
        const char* name;
        const char* world;
        std::vector<int> centre;
        // The expected Draw result, compared only after the draw folds every non-negative return
        // to 0, so only a negative code such as the transparent Box's -4 is matched exactly.
        int result;
    } const cases[] = {
        {"a Box without appearance is unlit white", "Shape { geometry Box {} }", kWhite, 0},
        {"an unlit Material draws its emissive colour",
         "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }"
         " geometry Box {} }",
         kRed, 0},
        {"a Box of transparency 0.999 is not drawn",
         "Shape { appearance Appearance { material Material { transparency 0.999 } } geometry Box {} }", kBlack,
         -4},
        {"a Cone of transparency 0.999 is not drawn",
         "Shape { appearance Appearance { material Material { transparency 0.999 } } geometry Cone {} }", kBlack,
         0},
        {"a Cone", "Shape { geometry Cone {} }", kWhite, 0},
        {"a Cylinder", "Shape { geometry Cylinder {} }", kWhite, 0},
        {"a Sphere", "Shape { geometry Sphere {} }", kWhite, 0},
    };
    for (const Case& c : cases) {
        // Each case gets its own frame, so no scene or pixels of an earlier world remain.
        WorldFrame frame;
        ASSERT_TRUE(frame.rig.opened);
        ASSERT_NE(frame.Read(c.world), nullptr) << c.name;
        const int result = frame.Draw();
        // Any non-negative draw count becomes 0, which keeps the comparison independent of how
        // much was drawn.
        EXPECT_EQ(result >= 0 ? 0 : result, c.result) << c.name;
        EXPECT_EQ(frame.Centre(), c.centre) << c.name << ": centre " << Text(frame.Centre());
        // Pixel (4, 4) stays black in every case: each shape covers the centre but never reaches
        // that corner.
        EXPECT_EQ(frame.Pixel(4, 4), kBlack) << c.name << ": corner " << Text(frame.Pixel(4, 4));
    }
}

}  // namespace
