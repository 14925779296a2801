/*
 * Tests interpolators by sending them set_fraction events and reading the value they send out. It
 * covers how a scalar interpolator finds its key interval, clamps and handles repeated or missing
 * keys, and when a blended value keeps its default mark. Colours blend in HSV and rotations take
 * the short way, and the list interpolators give several values for each key.
 */
#include "nodes/interaction/YvInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interaction/EventRecorder.h"

namespace {

using Log = std::vector<std::string>;

// Delivers the fraction by event name as a route would, so the node's own eventIn handling runs.
void sendFraction(YvInterpolator& node, float f) {
    YvSFFloat v(f);
    YvNode::sendEventInByName(&v, &node, "set_fraction");
}

}  // namespace

TEST(YvInterpolator, ScalarKeyIntervals) {
    struct Case {
        const char* name;
        std::vector<float> key, keyValue;
        float fraction;
        float value;
    };
    const Case cases[] = {
        {"below the first key", {0, 0.5f, 1}, {0, 10, 40}, -1, 0},
        {"between keys", {0, 0.5f, 1}, {0, 10, 40}, 0.75f, 25},
        {"at an inner key", {0, 0.5f, 1}, {0, 10, 40}, 0.5f, 10},
        {"above the last key", {0, 0.5f, 1}, {0, 10, 40}, 2, 40},
        {"no keys: evenly spaced", {}, {0, 10, 20}, 0.25f, 5},
        {"no keys, negative fraction", {}, {0, 10, 20}, -0.25f, 5},
        {"no keys, past the end", {}, {0, 10, 20}, 1.5f, 20},
        {"no keys, far past the end", {}, {0, 10, 20}, 1e30f, 20},
        {"one key value", {0, 1}, {7}, 0.3f, 7},
        {"just below repeated keys", {0, 0.5f, 0.5f, 1}, {0, 10, 20, 30}, 0.49f, 9.8f},
        {"just above repeated keys", {0, 0.5f, 0.5f, 1}, {0, 10, 20, 30}, 0.51f, 20.2f},
        {"more keys than values stays inside them", {0, 0.5f, 1}, {0, 10}, 0.75f, 10},
    };
    // Worked case: 0.75 lies halfway between keys 0.5 and 1, giving 10 + 0.5·30 = 25. With keys 0,
    // 0.5, 0.5, 1, a fraction of 0.51 uses the later 0.5 (value 20) and gives 20 + 0.02·10 = 20.2.
    for (const Case& c : cases) {
        YvScalarInterpolator node;
        node.key.setValues(int32_t(c.key.size()), c.key.data());
        node.keyValue.setValues(int32_t(c.keyValue.size()), c.keyValue.data());
        EventRecorder rec;
        rec.watch(node.value, "value");
        sendFraction(node, c.fraction);
        EXPECT_NEAR(node.value.getValue(), c.value, 1e-4) << c.name;
        // Exactly one value event for each fraction, even when it is clamped to an end.
        EXPECT_EQ(rec.take().size(), 1u) << c.name;
        // The evaluating flag must be back to 0 once the event has been handled.
        EXPECT_EQ(node.evaluating, 0) << c.name;
    }
}

// A blended value is forwarded with the default mark kept; an exact key value
// goes through the setter. An empty keyValue sends nothing.
TEST(YvInterpolator, BlendAndExactValues) {
    YvPositionInterpolator node;
    EventRecorder rec;
    rec.watch(node.value, "value");
    sendFraction(node, 0.5f);
    // No keyValue yet, so the fraction produces no event.
    EXPECT_TRUE(rec.take().empty());

    const float key[] = {0, 1};
    const Point3 values[] = {{0, 0, 0}, {2, 4, 6}};
    node.key.setValues(2, key);
    node.keyValue.setValues(2, values);
    sendFraction(node, 0.5f);
    // Halfway between (0,0,0) and (2,4,6) is (1,2,3), a blend, so the default mark stays.
    EXPECT_EQ(rec.take(), (Log{"value=1 2 3"}));
    EXPECT_TRUE(node.value.isDefault());
    // A fraction of 1 lands exactly on the last key, so its value goes through the setter and
    // clears the default mark.
    sendFraction(node, 1.0f);
    EXPECT_EQ(rec.take(), (Log{"value=2 4 6"}));
    EXPECT_FALSE(node.value.isDefault());
}

TEST(YvInterpolator, ColorsBlendInHsvAndRotationsTheShortWay) {
    YvColorInterpolator color;
    const Point3 colors[] = {{1, 0, 0}, {1, 0, 1}};  // red (hue 0) to magenta (hue 5/6)
    color.keyValue.setValues(2, colors);
    sendFraction(color, 0.5f);  // hue 5/12, between green and cyan
    EXPECT_NEAR(color.value.red, 0, 1e-5);
    EXPECT_NEAR(color.value.green, 1, 1e-5);
    EXPECT_NEAR(color.value.blue, 0.5f, 1e-5);

    YvOrientationInterpolator turn;
    const Float4 rotations[] = {{{0, 1, 0, 0}}, {{0, 1, 0, 3 * float(M_PI) / 2}}};  // 270 degrees: -90 the short way
    turn.keyValue.setValues(2, rotations);
    sendFraction(turn, 0.5f);
    // Folds angle times axis sign into (-π, π]; half of the -90° short way is -45°, that is -π/4.
    const float signedAngle = std::remainder(turn.value.angle * turn.value.y, 2 * float(M_PI));
    EXPECT_NEAR(signedAngle, -float(M_PI) / 4, 1e-4);
}

TEST(YvInterpolator, ListKinds) {
    // 3 keys and 7 values: 2 coordinates per key, the 7th is never read.
    YvCoordinateInterpolator coords;
    const float key[] = {0, 0.5f, 1};
    const Point3 values[] = {{0, 0, 0}, {1, 1, 1}, {2, 0, 0}, {3, 1, 1}, {4, 0, 0}, {5, 1, 1}, {99, 99, 99}};
    coords.key.setValues(3, key);
    coords.keyValue.setValues(7, values);
    EventRecorder rec;
    rec.watch(coords.value, "value");
    // 0.25 is halfway between keys 0 and 0.5, so each of values 0,1 is blended with values 2,3:
    // (0+2)/2 = 1 gives 1 0 0, and (1+3)/2 = 2 gives 2 1 1.
    sendFraction(coords, 0.25f);
    EXPECT_EQ(rec.take(), (Log{"value=[1 0 0, 2 1 1]"}));

    // One value: set and sent, then forwarded a second time.
    YvCoordinate2Interpolator one;
    const YvVec2 single[] = {{3, 4}};
    one.keyValue.setValues(1, single);
    // The same recorder is reused; the earlier take emptied it, so only this node's events follow.
    rec.watch(one.value, "value");
    sendFraction(one, 0.6f);
    EXPECT_EQ(rec.take(), (Log{"value=3 4", "value=3 4"}));

    // Normals are renormalised; a zero blend stays zero.
    YvNormalInterpolator normals;
    const Point3 n[] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    const float twoKeys[] = {0, 1};
    normals.keyValue.setValues(4, n);
    normals.key.setValues(2, twoKeys);
    // Halfway between (1,0,0) and (0,1,0) is (0.5,0.5,0), which is renormalised to (√0.5, √0.5,
    // 0).
    sendFraction(normals, 0.5f);
    ASSERT_EQ(normals.value.getNum(), 2);
    EXPECT_NEAR(normals.value.values[0].x, std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(normals.value.values[0].y, std::sqrt(0.5f), 1e-5);
    EXPECT_EQ(normals.value.values[1].x, 0);
}
