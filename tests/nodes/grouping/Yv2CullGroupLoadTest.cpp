// A CullGroup's cached box in a browser whose content arrives while frames are
// drawn: an inline that loads below the group drops the box, and the next
// frame measures the loaded content.
#include <gtest/gtest.h>

#include "core/BrowserFixture.h"
#include "nodes/grouping/Yv2Inline.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/Yv2Billboard.h"

using namespace browsertest;

TEST(Yv2CullGroup, AnInlineLoadingBelowDropsTheCachedBox) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "part.wrl",
              "#VRML V2.0 utf8\nTransform { translation 2 0 0 children Shape { appearance Appearance { material "
              "Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } } geometry Box {} } }\n");
    WriteFile(b.files / "w.wrl",
              "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n"
              "DEF C CullGroup { children DEF I Inline { url \"part.wrl\" } }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
    auto* cull = static_cast<Yv2CullGroup*>(b.view->scene->findNode(YvAtom("C")));
    auto* part = static_cast<Yv2Inline*>(b.view->scene->findNode(YvAtom("I")));
    ASSERT_NE(cull, nullptr);
    ASSERT_NE(part, nullptr);
    bool dropped = false;
    for (int frame = 0; frame < 50 && !part->loaded(); ++frame) {
        b.view->Redraw();
        if (part->loaded()) dropped = !cull->cachedBoxValid;
    }
    ASSERT_TRUE(part->loaded());
    EXPECT_TRUE(dropped) << "the frame the inline landed in forgets the empty box";
    b.view->Redraw();
    ASSERT_TRUE(cull->cachedBoxValid);
    EXPECT_NEAR(cull->cachedBox.min.x, 1, 1e-4);
    EXPECT_NEAR(cull->cachedBox.max.x, 3, 1e-4);
}
