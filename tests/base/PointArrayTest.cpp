/*
 * Checks that PointArray::Quantize and Point3::Quantize snap a point alike; the cases match
 * multiplying by scale, truncating toward zero, then multiplying by step. For step 0.5 and scale
 * 2, 1.3 becomes 2.6, then 2, then 1.0, and -1.3 becomes -1.0 rather than -1.5.
 */
#include "base/PointArray.h"

#include <gtest/gtest.h>

// The array and the single point snap alike.
TEST(PointArray, QuantizeTruncatesTowardZero) {
    struct Case {
        const char* name;
        float step, scale;
        Point3 in, want;
    };
    const Case cases[] = {
        {"half steps", 0.5f, 2.0f, {1.3f, -1.3f, 0.74f}, {1.0f, -1.0f, 0.5f}},
        {"millimetres", 0.001f, 1000.0f, {0.12345f, -2.0005f, 7.0f}, {0.123f, -2.0f, 7.0f}},
        {"whole units", 1.0f, 1.0f, {-0.9f, 2.99f, -3.5f}, {0.0f, 2.0f, -3.0f}},
        {"zero and below one step", 0.5f, 2.0f, {0.0f, -0.2f, 0.49f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        PointArray a;
        a.Append(c.in);
        a.Quantize(c.step, c.scale);
        EXPECT_NEAR(a[0].x, c.want.x, 1e-6) << c.name;
        EXPECT_NEAR(a[0].y, c.want.y, 1e-6) << c.name;
        EXPECT_NEAR(a[0].z, c.want.z, 1e-6) << c.name;
        // out starts at (9,9,9), so any component the static form failed to write would differ
        // from the array's point.
        Point3 out(9, 9, 9);
        Point3::Quantize(out, c.in, c.step, c.scale);
        EXPECT_EQ(out, a[0]) << c.name;
    }
}
