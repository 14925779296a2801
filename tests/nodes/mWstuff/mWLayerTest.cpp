// mWLayer is Layer3D under the extension set's name: one world written with
// either draws the same pixels, also after events have changed the layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/BrowserFixture.h"
#include "render/YD3Device.h"
#include "support/SceneWriting.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvScene.h"

namespace {

std::string LayerWorld(const std::string& type) {
    return "#VRML V2.0 utf8\n"
           "Viewpoint { position 0 0 10 }\n"
           "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 0 1 } }"
           " geometry Box { size 8 8 0.1 } }\n"
           "DEF L " + type + " { children [ Transform { translation -1 0 1 children Shape {"
           " appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }"
           " geometry Box {} } } ] }\n"
           "Switch { whichChoice -1 choice DEF Add Transform { translation 1.5 1 1 children Shape {"
           " appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 1 0 } }"
           " geometry Sphere {} } } }\n";
}

// The frames of the world as read, and after the layer received one node by
// addChildren.
std::vector<std::vector<uint8_t>> Frames(const std::string& type) {
    browsertest::Browser b;
    std::vector<std::vector<uint8_t>> frames;
    if (b.Start() != 0) return frames;
    WriteFile(b.files / "layer.wrl", LayerWorld(type));
    if (b.view->ReadFile((b.files / "layer.wrl").c_str()) != 0) return frames;
    auto frame = [&] {
        b.view->Redraw();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (b.view->device && b.view->device->ReadFrontBuffer(rgba, w, h)) frames.push_back(rgba);
    };
    frame();
    YvNode* layer = b.view->scene->findNode(YvAtom("L"));
    YvNode* added = b.view->scene->findNode(YvAtom("Add"));
    if (!layer || !added) return frames;
    YvMFNode value;
    value.append(added);
    if (YvNode::sendEventInByName(&value, layer, "addChildren")) frame();
    return frames;
}

}  // namespace

TEST(mWLayer, DrawsAsLayer3D) {
    const auto layer3D = Frames("Layer3D");
    const auto mine = Frames("mWLayer");
    ASSERT_EQ(layer3D.size(), 2u);
    ASSERT_EQ(mine.size(), 2u);
    ASSERT_FALSE(layer3D[0].empty());
    for (size_t i = 0; i < layer3D.size(); ++i) EXPECT_TRUE(mine[i] == layer3D[i]) << "frame " << i;
}

// mWLayer starts as Layer3D does, flags included: a world using it is written
// without a declaration of the type, as one using Layer3D is.
TEST(mWLayer, StartsAndIsWrittenAsLayer3D) {
    YvNodeRef mine(YvNode::createBuiltinNode("mWLayer", true));
    YvNodeRef layer(YvNode::createBuiltinNode("Layer3D", true));
    ASSERT_TRUE(mine && layer);
    EXPECT_EQ(mine->getFlags(), layer->getFlags());
    for (const char* type : {"Layer3D", "mWLayer"}) {
        const std::string text = std::string("DEF L ") + type + " { children Shape { geometry Box { } } }";
        YvTextReader in(text.c_str(), true);
        YvRef<YvScene> scene(new YvScene());
        ASSERT_TRUE(scene->read(in.reader)) << type;
        const std::string written = testsupport::WrittenScene(scene.get(), true);
        EXPECT_EQ(written.find("EXTERNPROTO"), std::string::npos) << written;
        EXPECT_NE(written.find(std::string("DEF L ") + type + " {"), std::string::npos) << written;
    }
}
