// A DXF drawing opened in the browser is drawn in the colours of its entities:
// the colour groups the reader makes carry their face colours into the one
// object the drawing is shown as.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/WorldFixture.h"

using namespace browsertest;

namespace {

// A 3DFACE of the given colour index over x from x0 to x0 + 2, y from 0 to 2.
std::string Face(int color, float x0) {
    const auto n = [](float v) { return std::to_string(v) + "\n"; };
    return "  0\n3DFACE\n  8\nplan\n 62\n" + std::to_string(color) + "\n" + " 10\n" + n(x0) + " 20\n0.0\n 30\n0.0\n" +
           " 11\n" + n(x0 + 2) + " 21\n0.0\n 31\n0.0\n" + " 12\n" + n(x0 + 2) + " 22\n2.0\n 32\n0.0\n" + " 13\n" +
           n(x0) + " 23\n2.0\n 33\n0.0\n";
}

}  // namespace

TEST(YViewDxfDrawing, FacesTakeTheColoursOfTheirEntities) {
    World w("");
    ASSERT_TRUE(w.started);
    WriteFile(w.b.files / "plan.dxf",
              "  0\nSECTION\n  2\nENTITIES\n" + Face(1, 0) + Face(3, 3) + "  0\nENDSEC\n  0\nEOF\n");
    ASSERT_EQ(w.b.view->ReadFile((w.b.files / "plan.dxf").c_str()), 1);
    w.Settle();
    // Lit as they are, the red face is clearly redder than it is green or
    // blue, and the green one greener; a white or grey face is neither.
    bool red = false, green = false;
    for (int y = 0; y < w.size; ++y)
        for (int x = 0; x < w.size; ++x) {
            const std::vector<int> c = w.At(x, y);
            red = red || c[0] - std::max(c[1], c[2]) > 50;
            green = green || c[1] - std::max(c[0], c[2]) > 50;
        }
    EXPECT_TRUE(red) << "the face of colour 1";
    EXPECT_TRUE(green) << "the face of colour 3";
}
