/*
 * Checks the figures the info dialog reads from the browser: the object's type name, its triangle
 * count, its bounding box as text, and a triangle rate worked out from the frame time.
 */
#include "app/DInfoDialog.h"

#include <gtest/gtest.h>

#include "core/Ymodel.h"
#include "geometry/YShell.h"

namespace {

TEST(ObjectInfo, WithoutAnObjectOnlyTheWindowAndTheFrameTime) {
    YvRef<YView> browser(new YView());
    InfoValues v = ObjectInfo(browser.get(), 0.25f);
    EXPECT_EQ(v.objectType, "");
    EXPECT_EQ(v.vertices, 0);
    EXPECT_EQ(v.boxMin, "");
    EXPECT_EQ(v.boxMax, "");
    EXPECT_FLOAT_EQ(v.frameSeconds, 0.25f);
    EXPECT_EQ(v.trianglesPerSecond, 0);
}

TEST(ObjectInfo, ShellCountsBoxAndRate) {
    struct Case {
        const char* name;
        int triangles;
        float frameSeconds;
        const char* boxMin;
        const char* boxMax;
        int perSecond;
    } cases[] = {
        {"empty shell keeps the empty box", 0, 0.5f, "3.40282e+38 3.40282e+38 3.40282e+38",
         "1.17549e-38 1.17549e-38 1.17549e-38", 0},
        {"two triangles in half a second", 2, 0.5f, "0 0 0", "1 2 0", 4},
        {"no frame time yet", 2, 0.0f, "0 0 0", "1 2 0", 0},
    };
    for (const Case& c : cases) {
        YvRef<YView> browser(new YView());
        auto* shell = new YShell();
        for (int i = 0; i < c.triangles; ++i) shell->AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 2, 0}, false);
        browser->object = YvRef<YObject>(shell);
        InfoValues v = ObjectInfo(browser.get(), c.frameSeconds);
        EXPECT_EQ(v.objectType, shell->GetTypeName()) << c.name;
        EXPECT_EQ(v.triangles, c.triangles) << c.name;
        EXPECT_EQ(v.boxMin, c.boxMin) << c.name;
        EXPECT_EQ(v.boxMax, c.boxMax) << c.name;
        EXPECT_EQ(v.trianglesPerSecond, c.perSecond) << c.name;
    }
}

}  // namespace
