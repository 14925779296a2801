// The shell cache of the geometry base: questions answered from the held shell,
// and a field change that drops it.
#include <gtest/gtest.h>

#include "geometry/YShell.h"
#include "nodes/YBuildShellTraversal.h"
#include "support/SceneWriting.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvBox.h"
#include "nodes/geometry/YvNodeShell.h"

namespace {
const Point3 kQuad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const int32_t kQuadFace[5] = {4, 0, 1, 2, 3};
}  // namespace

TEST(YvNodeShell, AnswersFromTheHeldShellAndDropsItOnAFieldChange) {
    YvRef<YvNodeShell> holder = new YvNodeShell();
    EXPECT_FALSE(holder->isPlanar());
    EXPECT_FALSE(holder->isClosed());
    EXPECT_FALSE(holder->isConvex());
    EXPECT_FALSE(holder->isOutsideBBox(Point3(5, 5, 5)));
    EXPECT_EQ(holder->convertTo(&YvNodeShell::classType, 0), nullptr);

    YvRef<YShell> quad = new YShell(4, kQuad, 5, kQuadFace);
    holder->setShell(quad.get());
    EXPECT_EQ(quad->getRefCount(), 2);
    EXPECT_TRUE(holder->isPlanar());
    EXPECT_TRUE(holder->isOutsideBBox(Point3(5, 5, 5)));
    EXPECT_FALSE(holder->isOutsideBBox(Point3(0.5f, 0.5f, 0)));
    EXPECT_EQ(holder->setShell(nullptr), 1) << "the count the dropped shell keeps";
    EXPECT_EQ(quad->getRefCount(), 1);
    EXPECT_EQ(holder->setShell(nullptr), 0) << "nothing held";

    YvRef<YvBox> box = new YvBox();
    box->setShell(quad.get());
    box->size.setValue(1, 1, 1);
    EXPECT_EQ(box->getShell(), nullptr);
    EXPECT_EQ(quad->getRefCount(), 1);
}

// A node that only holds a shell is written as the shell's geometry, so a
// world holding one (a lone object turned into its VRML 1.0 scene) reads back
// with it.
TEST(YvNodeShell, AHeldShellIsWrittenAsGeometryThatReadsBack) {
    YvRef<YShell> quad = new YShell(4, kQuad, 5, kQuadFace);
    YvRef<YvScene> scene(new YvScene());
    scene->vrml2.setValue(false);
    auto* holder = new YvNodeShell();
    holder->setShell(quad.get());
    scene->addChild(holder);
    const std::string text = testsupport::WrittenScene(scene.get(), false);
    EXPECT_EQ(text.find("NodeShell"), std::string::npos) << text;

    YvTextReader in(text.c_str(), false);
    YvRef<YvScene> back(new YvScene());
    ASSERT_TRUE(back->read(in.reader)) << text;
    EXPECT_TRUE(in.sink.messages.empty()) << in.sink.messages.front() << "\n" << text;
    YvRef<YShell> combined(CombineShell(*back, nullptr, false));
    ASSERT_TRUE(combined) << text;
    EXPECT_EQ(combined->GetFaceCount(), 1);
    EXPECT_EQ(combined->GetVertices().count, 4);
}
