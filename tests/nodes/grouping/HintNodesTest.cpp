// The nodes that only carry hints or data: the extension hint nodes, a Sweep
// and a node of an unknown type read, write back, and add nothing to the
// picture or to boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/YvSceneInfo.h"
#include "core/YYvSceneInfoTraversal.h"
#include "vrml/YYvBBoxTraversal.h"
#include "support/SceneWriting.h"
#include "support/WorldFrame.h"

namespace {

// Pixels are four bytes each and the fourth byte is ignored. An empty frame answers false, so a
// draw that produced no pixels does not pass as black.
bool AllBlack(const WorldFrame& frame) {
    if (frame.pixels.empty()) return false;
    for (size_t i = 0; i < frame.pixels.size(); i += 4)
        if (frame.pixels[i] || frame.pixels[i + 1] || frame.pixels[i + 2]) return false;
    return true;
}

// With culling off and every node visited, any node that adds to a box shows; an empty box means
// nothing contributed.
bool EmptyBox(YvNode* root) {
    YYvBBoxTraversal t;
    t.InitElements();
    t.cull = 0;
    t.visitAll = 1;
    root->Traverse(&t);
    return t.box.IsEmpty();
}

}  // namespace

TEST(HintNodes, ReadWriteBackAndDrawNothing) {
    struct Case {
        const char* name;
        bool vrml2;
        std::string world;
        // These fragments must each appear in the first written text.
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"hint nodes", false,
         "#VRML V1.0 ascii\nSeparator { AxisAlignment { alignment ALIGNAXISXYZ } BrowserHints { headlight TRUE } "
         "Animator { filename \"a.gif\" loop FALSE startframe 2 endframe 5 } CollideStyle { collide TRUE } "
         "CollisionDetection { collision TRUE } Sprite { texture \"t.gif\" } "
         "Spin { objectname \"wheel\" xangle 1.5 axes GLOBAL } }",
         {"headlight TRUE", "loop FALSE", "startframe 2", "endframe 5", "collide TRUE", "collision TRUE",
          "\"t.gif\"", "\"wheel\"", "xangle 1.5", "axes GLOBAL"}},
        {"unknown node with a cube", false,
         "#VRML V1.0 ascii\nSeparator { Foo { fields [ SFFloat size ] size 2 Cube {} } }", {"Foo", "size 2", "Cube"}},
        {"sweep of a box", true, "#VRML V2.0 utf8\nSweep { geometry Box { size 3 3 3 } extrusion [0 0 0, 0 0 1] }",
         {"Sweep", "Box", "size 3 3 3"}},
    };
    for (const Case& c : cases) {
        WorldFrame frame(32);
        YvScene* scene = c.vrml2 ? frame.Read(c.world.c_str()) : frame.ReadVrml1(c.world);
        ASSERT_NE(scene, nullptr) << c.name;
        // The scene is written once, read again into a fresh frame and written again, and the two
        // texts must be identical.
        const std::string first = testsupport::WrittenScene(scene, c.vrml2);
        for (const std::string& s : c.written) EXPECT_NE(first.find(s), std::string::npos) << c.name << ": " << s;

        WorldFrame again(32);
        YvScene* reread = c.vrml2 ? again.Read(first.c_str()) : again.ReadVrml1(first);
        ASSERT_NE(reread, nullptr) << c.name;
        EXPECT_EQ(testsupport::WrittenScene(reread, c.vrml2), first) << c.name;

        // The original scene is drawn, and every pixel must be black and its box empty.
        frame.Draw();
        EXPECT_TRUE(AllBlack(frame)) << c.name;
        EXPECT_TRUE(EmptyBox(scene)) << c.name;
    }
}

// The inventory records the self-animating VRML 1.0 nodes, but none that an
// unknown node holds.
TEST(HintNodes, InventoryFindsAnimatedNodesOutsideUnknownNodes) {
    struct Case {
        const char* world;
        bool animated;
    };
    // Rotor, SpinGroup and Pendulum must be recorded. A Rotor inside the unknown Foo must not be,
    // and neither BrowserHints nor TimeTransform counts as animated.
    const Case cases[] = {
        {"Separator { Rotor {} Cube {} }", true},
        {"Separator { SpinGroup { Cube {} } }", true},
        {"Separator { Pendulum {} }", true},
        {"Separator { Foo { fields [ SFFloat size ] size 2 Rotor {} Cube {} } }", false},
        {"Separator { BrowserHints { headlight TRUE } TimeTransform {} }", false},
    };
    for (const Case& c : cases) {
        WorldFrame frame(16);
        YvScene* scene = frame.ReadVrml1(std::string("#VRML V1.0 ascii\n") + c.world);
        ASSERT_NE(scene, nullptr) << c.world;
        YYvSceneInfoTraversal walk(false);
        walk.InitElements();
        scene->Traverse(&walk);
        // Any recorded animated node leaves animatedNode non-null.
        EXPECT_EQ(walk.info.animatedNode.get() != nullptr, c.animated) << c.world;
    }
}
