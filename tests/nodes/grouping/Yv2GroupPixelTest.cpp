// Pixels of worlds of Transforms, MatrixTransforms and Groups drawn offscreen:
// shapes land where their Transforms put them, and a Group whose given box lies
// behind the viewer draws nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WorldFrame.h"

namespace {

std::string Text(const std::vector<int>& c) {
    std::string s;
    for (int v : c) s += std::to_string(v) + " ";
    return s;
}

const std::vector<int> kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

}  // namespace

// The camera sees 4.14 units either side of the origin over 128 pixels: x 2.5
// is near pixel 205, x -2.5 near pixel 51. Rows grow downwards.
TEST(Yv2GroupPixels, TransformsPlaceTheirShapes) {
    WorldFrame frame;
    ASSERT_TRUE(frame.rig.opened);
    ASSERT_NE(frame.Read("Transform { translation 2.5 0 0 children Shape {"
                         "  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }"
                         "  geometry Box {} } }"
                         "Transform { translation -2.5 0 0 scale 0.5 0.5 0.5 children Shape {"
                         "  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 1 0 } }"
                         "  geometry Box {} } }"
                         "MatrixTransform { matrix 1 0 0 0  0 1 0 0  0 0 1 0  0 2.5 0 1 children Shape {"
                         "  appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 0 1 } }"
                         "  geometry Box { size 1 1 1 } } }"),
              nullptr);
    frame.Draw();
    struct Spot {
        const char* name;
        int x, y;
        std::vector<int> colour;
    } const spots[] = {
        {"nothing at the centre", 128, 128, kBlack},
        {"the moved red box", 205, 128, kRed},
        {"above the red box", 205, 40, kBlack},
        {"the moved and halved green box", 51, 128, kGreen},
        {"where the unscaled green box would reach", 70, 128, kBlack},
        {"the blue box moved up by its matrix", 128, 51, kBlue},
    };
    for (const Spot& s : spots)
        EXPECT_EQ(frame.Pixel(s.x, s.y), s.colour) << s.name << ": " << Text(frame.Pixel(s.x, s.y));
}

TEST(Yv2GroupPixels, AGroupOrAnchorBoxBehindTheViewerHidesItsChildren) {
    struct Case {
        const char* name;
        const char* box;
        std::vector<int> centre;
    } const cases[] = {
        {"box behind the viewer", "bboxSize 1 1 1 bboxCenter 0 0 20", kBlack},
        {"box around the shape", "bboxSize 2 2 2 bboxCenter 0 0 0", kRed},
        {"box of size 0 0 0 behind the viewer", "bboxSize 0 0 0 bboxCenter 0 0 20", kRed},
    };
    // An Anchor culls by its given box as a Group does.
    for (const char* group : {"Group", "Anchor"}) {
        for (const Case& c : cases) {
            WorldFrame frame;
            ASSERT_TRUE(frame.rig.opened);
            const std::string world =
                std::string(group) + " { " + c.box +
                " children Shape { appearance Appearance { material Material {"
                " diffuseColor 0 0 0 emissiveColor 1 0 0 } } geometry Box {} } }";
            ASSERT_NE(frame.Read(world.c_str()), nullptr) << group << ", " << c.name;
            frame.Draw();
            EXPECT_EQ(frame.Centre(), c.centre) << group << ", " << c.name << ": " << Text(frame.Centre());
        }
    }
}
