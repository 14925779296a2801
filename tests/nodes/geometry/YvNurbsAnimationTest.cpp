// NurbsPositionInterpolator and CoordinateDeformer: positions along a NURBS
// curve, validation that sends nothing, and points pushed through a volume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodes/geometry/NurbsWorld.h"
#include "nodes/geometry/YvNurbsGroup.h"
#include "nodes/geometry/YvShape.h"

namespace {


// Each case reads one interpolator named I, sends one fraction, and compares the value with the
// expected point and the reporter's warnings with the expected list. With order 2 and knots [0 0 1
// 1], the curve runs straight from the first key to the second, so 0.5 gives (1, 0, 0). On knots
// [0 0 2 2], an absolute fraction of 1 is halfway, 5 is clamped to the end, and a relative 0.25 is
// a quarter of the way, giving 0.5. The weighted case expects 2, which is the last key 4 over its
// weight 2.
TEST(YvNurbsPositionInterpolator, ValuesAndValidation) {
    struct Case {
        const char* name;
        const char* fields;
        float fraction;
        // Empty also means the value field must keep its initial (0, 0, 0).
        std::vector<float> value;  // empty: nothing sent
        std::vector<std::string> warnings;
    } const cases[] = {
        {"middle", "order 2 knot [0 0 1 1] keyValue [0 0 0, 2 0 0]", 0.5f, {1, 0, 0}, {}},
        {"end", "order 2 knot [0 0 1 1] keyValue [0 0 0, 2 0 0]", 1.0f, {2, 0, 0}, {}},
        {"absolute 1 on 0..2", "order 2 knot [0 0 2 2] keyValue [0 0 0, 2 0 0]", 1.0f, {1, 0, 0}, {}},
        {"absolute 5 clamps", "order 2 knot [0 0 2 2] keyValue [0 0 0, 2 0 0]", 5.0f, {2, 0, 0}, {}},
        {"relative", "fractionAbsolute FALSE order 2 knot [0 0 2 2] keyValue [0 0 0, 2 0 0]", 0.25f,
         {0.5f, 0, 0}, {}},
        {"weighted", "order 2 knot [0 0 1 1] keyValue [0 0 0, 4 0 0] keyWeight [1 2]", 1.0f, {2, 0, 0}, {}},
        {"knots short", "order 2 knot [0 0 1 1] keyValue [0 0 0, 1 0 0, 2 0 0]", 0.5f, {},
         {"NurbsPositionInterpolator: Bad length of knot vector", "Got 4, Expected 5"}},
        {"keyWeight short", "order 2 knot [0 0 1 1] keyValue [0 0 0, 2 0 0] keyWeight [1]", 0.5f, {},
         {"NurbsPositionInterpolator: Bad length of keyWeight"}},
        {"order 17", "order 17 knot [0 0 1 1] keyValue [0 0 0, 2 0 0]", 0.5f, {},
         {"NurbsPositionInterpolator: Unsupported order"}},
        {"fewer keys than the order", "order 3 knot [0 0 0 1 1] keyValue [0 0 0, 2 0 0]", 0.5f, {}, {}},
    };
    for (const Case& c : cases) {
        NurbsWorld w(std::string("DEF I NurbsPositionInterpolator { ") + c.fields + " }");
        ASSERT_TRUE(w.ok) << c.name;
        auto* in = w.node<YvNurbsPositionInterpolator>("I");
        in->setBrowser(w.frame.browser.get());
        in->fraction.setValue(c.fraction);
        in->fraction.sendChanged();
        const std::vector<float> got{in->value.x, in->value.y, in->value.z};
        // When nothing is sent, the value must still read zero in every component.
        const std::vector<float> want = c.value.empty() ? std::vector<float>{0, 0, 0} : c.value;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-5f) << c.name;
        // The whole list is compared, so a failing case must give exactly its lines in order. With
        // three keys of order 2, the knot check wants 3 + 2 = 5 knots and reports the 4 it got on
        // a second line. Two keys under order 3 are refused with no warning at all.
        EXPECT_EQ(w.reporter.warnings, c.warnings) << c.name;
    }
}

// Eight corner points on knots [0 0 1 1] in each direction span the unit cube, so points inside it
// map to themselves. Each case reads the output Coordinate O after one drawn frame. A point with x
// = 1.5 lies outside the volume, so its output slot keeps its old 7 7 7. An empty output is first
// filled with the input, so (2, 2, 2) survives as copied. The input transform moves (0, 0, 0) to
// (0.5, 0.25, 0) before the lookup, and a two-entry uKnot leaves the output at 9 9 9.
TEST(YvCoordinateDeformer, IdentityVolume) {
    const char* kVolume =
        "uDimension 2 vDimension 2 wDimension 2 uKnot [0 0 1 1] vKnot [0 0 1 1] wKnot [0 0 1 1]"
        " controlPoint [0 0 0, 1 0 0, 0 1 0, 1 1 0, 0 0 1, 1 0 1, 0 1 1, 1 1 1]";
    struct Case {
        const char* name;
        std::string world;
        std::vector<Point3> out;
    } const cases[] = {
        {"inner points kept, x = 1.5 keeps its old value",
         std::string("DEF D CoordinateDeformer { ") + kVolume +
             " inputCoord Coordinate { point [0.25 0.5 0.75, 1.5 0.5 0.5] }"
             " outputCoord DEF O Coordinate { point [9 9 9, 7 7 7] } }",
         {{0.25f, 0.5f, 0.75f}, {7, 7, 7}}},
        {"a short output is filled with the input first",
         std::string("DEF D CoordinateDeformer { ") + kVolume +
             " inputCoord Coordinate { point [0.5 0.5 0.5, 2 2 2] } outputCoord DEF O Coordinate { point [] } }",
         {{0.5f, 0.5f, 0.5f}, {2, 2, 2}}},
        {"through an input transform",
         std::string("DEF D CoordinateDeformer { ") + kVolume +
             " inputCoord Coordinate { point [0 0 0] } inputTransform Transform { translation 0.5 0.25 0 }"
             " outputCoord DEF O Coordinate { point [9 9 9] } }",
         {{0.5f, 0.25f, 0}}},
        {"a deformer whose knots do not fit changes nothing",
         "DEF D CoordinateDeformer { uDimension 2 vDimension 2 wDimension 2 uKnot [0 1] vKnot [0 0 1 1]"
         " wKnot [0 0 1 1] controlPoint [0 0 0] inputCoord Coordinate { point [0.5 0.5 0.5] }"
         " outputCoord DEF O Coordinate { point [9 9 9] } }",
         {{9, 9, 9}}},
    };
    for (const Case& c : cases) {
        NurbsWorld w(c.world);
        ASSERT_TRUE(w.ok) << c.name;
        w.frame.Draw();
        auto* out = w.node<YvCoordinate>("O");
        // The count is checked first; in the short-output case it grows from 0 to the input's 2.
        ASSERT_EQ(out->point.getNum(), int(c.out.size())) << c.name;
        for (size_t k = 0; k < c.out.size(); ++k) {
            EXPECT_NEAR(out->point.getValues()[k].x, c.out[k].x, 1e-5f) << c.name << " " << k;
            EXPECT_NEAR(out->point.getValues()[k].y, c.out[k].y, 1e-5f) << c.name << " " << k;
            EXPECT_NEAR(out->point.getValues()[k].z, c.out[k].z, 1e-5f) << c.name << " " << k;
        }
    }
}

}  // namespace
