// The camera flight of mWRoamableNodeList on a browser: a chosen node of the
// world is looked at along -z from 2.2 times its scale, by the browser's
// animated transition; a node outside the world is chosen without a flight.
#include <gtest/gtest.h>

#include <string>

#include "core/BrowserFixture.h"
#include "nodes/grouping/YViewpointState.h"
#include "nodes/mWstuff/mWRoamableNodeList.h"
#include "support/TestClock.h"

namespace {

::testing::AssertionResult Near(const Point3& a, const Point3& b) {
    const float e = 1e-4f;
    if (std::abs(a.x - b.x) < e && std::abs(a.y - b.y) < e && std::abs(a.z - b.z) < e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.x << " " << a.y << " " << a.z << " is not " << b.x << " " << b.y
                                         << " " << b.z;
}

}  // namespace

TEST(mWRoamableNodeList, ChoosingANodeFliesTheCameraToIt) {
    browsertest::Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    SetClockTo clock(10);
    WriteFile(b.files / "roam.wrl",
              "#VRML V2.0 utf8\n"
              "DEF V Viewpoint { position 0 0 20 }\n"
              "DEF T Transform { translation 1 2 3 scale 2 2 2 children DEF N Shape { geometry Box {} } }\n"
              "DEF R mWRoamableNodeList { RoamList [ USE N DEF Lost Group {} ] }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "roam.wrl").c_str()), 0);
    b.view->Redraw();
    YView& view = *b.view;
    auto* list = static_cast<mWRoamableNodeList*>(view.scene->findNode(YvAtom("R")));
    YvNode* shape = view.scene->findNode(YvAtom("N"));
    ASSERT_TRUE(list && shape);
    const auto choose = [&](int32_t i) {
        YvSFInt32 choice(i);
        ASSERT_TRUE(YvNode::sendEventInByName(&choice, list, "setChoice"));
    };

    choose(0);
    EXPECT_EQ(list->currentnode.getValue(), shape);
    EXPECT_EQ(list->current.getValue(), 0);
    EXPECT_EQ(view.boundViewpoint.getValue(), nullptr);
    YCamera& camera = *view.camera;
    EXPECT_TRUE(Near(camera.eye, Point3(1, 2, 7.4f)));
    EXPECT_TRUE(Near(camera.target, Point3(1, 2, 3)));
    EXPECT_FLOAT_EQ(camera.width, 4.4f);
    EXPECT_FLOAT_EQ(camera.height, 4.4f);
    EXPECT_FLOAT_EQ(camera.znear, 3.96f);
    ASSERT_TRUE(view.viewpointAnimation);
    EXPECT_DOUBLE_EQ(view.viewpointAnimation->endTime, view.Now() + 0.5);
    EXPECT_LE(view.viewpointAnimation->startTime, view.Now());

    // The flight ends on that camera.
    clock.seconds += 1;
    EXPECT_EQ(view.AnimateViewpoint(), 2);
    EXPECT_TRUE(Near(camera.eye, Point3(1, 2, 7.4f)));
    EXPECT_TRUE(Near(camera.target, Point3(1, 2, 3)));
    EXPECT_NEAR(camera.height, 4.4f, 1e-4f);

    // A node held only by the list is chosen without a flight; an index past
    // the end changes nothing.
    choose(1);
    EXPECT_EQ(list->currentnode.getValue(), list->RoamList.get1Value(1));
    EXPECT_EQ(list->current.getValue(), 1);
    EXPECT_FALSE(view.viewpointAnimation);
    choose(5);
    EXPECT_EQ(list->current.getValue(), 1);
    EXPECT_FALSE(view.viewpointAnimation);
}
