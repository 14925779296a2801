// Handle groups: drawn as Groups, written with an EXTERNPROTO of the group
// fields since they are no standard nodes.
#include <gtest/gtest.h>

#include <string>

#include "support/SceneWriting.h"
#include "support/WorldFrame.h"
#include "nodes/geometry/YvBox.h"
#include "nodes/grouping/YvHandle.h"

namespace {

// The diffuse colour is black and the emission red, so the frame checks can expect exactly 255 0 0
// at the centre.
YvNode* RedBox() {
    auto* material = new Yv2Material;
    material->diffuseColor.setValue(0, 0, 0);
    material->emissiveColor.setValue(1, 0, 0);
    auto* appearance = new YvAppearance;
    appearance->material.setValue(material);
    auto* shape = new YvShape;
    shape->appearance.setValue(appearance);
    shape->geometry.setValue(new YvBox);
    return shape;
}

}  // namespace

TEST(YvHandle, DrawsItsChildrenAndIsWrittenWithAnExternProto) {
    struct Case {
        const char* type;
        YvHandle* (*make)();
    };
    // The base Handle and the BoxHandle subtype go through the same draw, write and read-back
    // steps.
    const Case cases[] = {
        {"Handle", [] { return new YvHandle; }},
        {"BoxHandle", []() -> YvHandle* { return new YvBoxHandle; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        WorldFrame frame(64);
        ASSERT_TRUE(frame.rig.opened);
        YvRef<YvScene> scene(new YvScene);
        YvHandle* handle = c.make();
        handle->addChild(RedBox());
        scene->addChild(handle);
        frame.Draw(scene.get());
        EXPECT_EQ(frame.Centre(), (std::vector<int>{255, 0, 0}));

        const std::string text = testsupport::WrittenScene(scene.get(), true);
        const std::string declaration = std::string("EXTERNPROTO ") + c.type + "[";
        ASSERT_NE(text.find(declaration), std::string::npos) << text;
        // The children field is looked for only after the declaration's position, so it must
        // belong to the EXTERNPROTO text.
        EXPECT_NE(text.find("exposedField MFNode children", text.find(declaration)), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("\"urn:inet:quenfield:node:") + c.type + "\""), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(c.type) + " {"), std::string::npos) << text;
        EXPECT_NE(text.find("Box"), std::string::npos) << text;

        // The saved world reads back: the declaration names the built-in type.
        WorldFrame again(64);
        ASSERT_TRUE(again.rig.opened);
        YvScene* read = again.Read(text.c_str());
        ASSERT_NE(read, nullptr) << text;
        YvNode* node = nullptr;
        // The read scene's children are searched for the first one whose effectiveNode is a
        // YvHandle, so an instance read through the EXTERNPROTO is matched by the built-in node
        // behind it.
        for (int i = 0; i < read->children.getNum() && !node; ++i) {
            YvNode* child = read->children.get1Value(i);
            if (child && child->effectiveNode(nullptr)->IsA(&YvHandle::classType)) node = child->effectiveNode(nullptr);
        }
        ASSERT_NE(node, nullptr) << text;
        // The read node keeps the written type name and its one child, and it draws red again.
        EXPECT_STREQ(node->getTypeName(), c.type);
        EXPECT_EQ(static_cast<YvHandle*>(node)->children.getNum(), 1);
        again.Draw();
        EXPECT_EQ(again.Centre(), (std::vector<int>{255, 0, 0}));
    }
}
