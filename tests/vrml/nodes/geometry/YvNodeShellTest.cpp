// The shell cache of the geometry base: questions answered from the held shell,
// and a field change that drops it.
#include <gtest/gtest.h>

#include "core/geometry/YShell.h"
#include "vrml/nodes/geometry/YvBox.h"
#include "vrml/nodes/geometry/YvNodeShell.h"

namespace {
const Point3 kQuad[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const int32_t kQuadFace[5] = {4, 0, 1, 2, 3};
}  // namespace

TEST(YvNodeShell, AnswersFromTheHeldShellAndDropsItOnAFieldChange) {
    // With no shell held, every shape question answers false and convertTo yields null.
    YvRef<YvNodeShell> holder = new YvNodeShell();
    EXPECT_FALSE(holder->isPlanar());
    EXPECT_FALSE(holder->isClosed());
    EXPECT_FALSE(holder->isConvex());
    EXPECT_FALSE(holder->isOutsideBBox(Point3(5, 5, 5)));
    EXPECT_EQ(holder->convertTo(&YvNodeShell::classType, 0), nullptr);

    // A unit square on z = 0 built from four points and one face, the face's index list led by its
    // vertex count 4.
    YvRef<YShell> quad = new YShell(4, kQuad, 5, kQuadFace);
    holder->setShell(quad.get());
    // Holding the shell adds one reference, so the test's YvRef and the holder's make 2; dropping
    // it with setShell(nullptr) returns the count to 1.
    EXPECT_EQ(quad->getRefCount(), 2);
    EXPECT_TRUE(holder->isPlanar());
    // The quad's bounding box spans 0..1 in x and y at z = 0, so (5, 5, 5) lies outside and (0.5,
    // 0.5, 0) lies inside.
    EXPECT_TRUE(holder->isOutsideBBox(Point3(5, 5, 5)));
    EXPECT_FALSE(holder->isOutsideBBox(Point3(0.5f, 0.5f, 0)));
    holder->setShell(nullptr);
    EXPECT_EQ(quad->getRefCount(), 1);

    YvRef<YvBox> box = new YvBox();
    box->setShell(quad.get());
    // Setting the size field drops the box's cached shell and the reference it held, which leaves
    // the count at 1.
    box->size.setValue(1, 1, 1);
    EXPECT_EQ(box->getShell(), nullptr);
    EXPECT_EQ(quad->getRefCount(), 1);
}
