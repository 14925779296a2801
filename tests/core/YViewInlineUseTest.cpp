// The browser unloads the inlines it has not drawn for the longest time when a
// world holds more of them than its threshold: drawing an inline renews its
// use, so the inlines in view stay loaded however long ago they were loaded.
#include <gtest/gtest.h>

#include <string>

#include "core/WorldFixture.h"
#include "core/YvSceneInfo.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/grouping/YvSwitch.h"
#include "vrml/YvAtom.h"

using namespace browsertest;

TEST(YViewInlineUse, DrawnInlinesStayLoadedAndTheOthersGo) {
    World w("");
    ASSERT_TRUE(w.started);
    WriteFile(w.b.files / "in.wrl", "#VRML V2.0 utf8\nShape { geometry Box { size 0.5 0.5 0.5 } }\n");
    // Two inlines in view and one in a Switch that stops drawing it once loaded.
    WriteFile(w.b.files / "w.wrl",
              "#VRML V2.0 utf8\nViewpoint { position 0 0 8 }\n"
              "Transform { translation -1 0 0 children DEF A Inline { url \"in.wrl\" } }\n"
              "Transform { translation 1 0 0 children DEF B Inline { url \"in.wrl\" } }\n"
              "DEF S Switch { whichChoice 0 choice DEF C Inline { url \"in.wrl\" } }\n");
    ASSERT_EQ(w.b.view->ReadFile((w.b.files / "w.wrl").c_str()), 0);
    w.SettleLoading();
    YvScene* scene = w.b.view->GetScene();
    ASSERT_NE(scene, nullptr);
    auto* a = static_cast<Yv2Inline*>(scene->findNode(YvAtom("A")));
    auto* b = static_cast<Yv2Inline*>(scene->findNode(YvAtom("B")));
    auto* c = static_cast<Yv2Inline*>(scene->findNode(YvAtom("C")));
    ASSERT_TRUE(a && b && c && a->loaded() && b->loaded() && c->loaded());
    ASSERT_EQ(w.b.view->sceneInfo->inlines.getNum(), 3);

    static_cast<Yv2Switch*>(scene->findNode(YvAtom("S")))->whichChoice.setValue(-1);
    // A minute of frames later, any inline not drawn in the last frames may go.
    for (int i = 0; i < 12; ++i) w.Settle();
    w.b.view->inlineUnloadThreshold = 1;
    w.b.view->inlineUnloadShare = 1;
    EXPECT_EQ(w.b.view->UnloadOldInlines(), 1);
    EXPECT_TRUE(a->loaded());
    EXPECT_TRUE(b->loaded());
    EXPECT_FALSE(c->loaded()) << "the inline no longer drawn";
}
