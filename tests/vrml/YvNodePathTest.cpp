// Node paths: growth, references held by entries, truncation, the path taken
// from traversal frames, matrices along the path and the refused wraps.
#include <gtest/gtest.h>

#include "base/Matrix4.h"
#include "vrml/YTraversal.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvNodePath.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvGroup.h"
#include "nodes/grouping/YvSwitch.h"
#include "nodes/geometry/YvBox.h"
#include "nodes/geometry/YvShape.h"

namespace {

// A node with a translation as its local matrix.
class MovedNode : public YvFieldFixtureNode {
public:
    // A translation along x as the local matrix lets the tests read a product of matrices along a
    // path as a sum of x offsets.
    explicit MovedNode(float x) : x_(x) {}
    bool getMatrix(Matrix4& m) override {
        m.SetIdentity();
        m.SetTranslation(Point3(x_, 0, 0));
        return true;
    }

private:
    float x_;
};

}  // namespace

TEST(YvNodePath, GrowsLikeArraysAndHoldsItsNodes) {
    YvNodeRef node(new YvFieldFixtureNode);
    YvNodePath path;
    const int capacities[] = {1, 3, 3, 9};
    for (int i = 0; i < 4; ++i) {
        path.append(node.get(), nullptr, i);
        EXPECT_EQ(path.capacity, capacities[i]) << "after " << i + 1;
    }
    // Each of the four entries holds one reference beside the test's own: 1 + 4 = 5.
    EXPECT_EQ(node->getRefCount(), 5);
    YvNodePath copy;
    copy = path;
    // The copy adds one reference per entry: 5 + 4 = 9.
    EXPECT_EQ(node->getRefCount(), 9);
    EXPECT_EQ(copy[3].index, 3);
    copy.truncate(1);
    EXPECT_EQ(copy.length(), 1);
    // truncate releases the three dropped entries: 9 - 3 = 6.
    EXPECT_EQ(node->getRefCount(), 6);
    path.setLength(2);  // entries beyond keep their references
    EXPECT_EQ(node->getRefCount(), 6);
    // clear releases only entries below the current length: two for path, one for copy, 6 - 3 = 3.
    path.clear();
    copy.clear();
    EXPECT_EQ(node->getRefCount(), 3);  // the two entries beyond the old count
    EXPECT_EQ(path.capacity, 9);
    // Assigning an empty path frees the storage and with it the two references kept beyond the
    // length.
    path = YvNodePath();
    EXPECT_EQ(node->getRefCount(), 1);
}

TEST(YvNodePath, FromTraversalFramesKeepsOnlyVrmlNodes) {
    YvNodeRef root(new YvFieldFixtureNode);
    YvNodeRef leaf(new YvFieldFixtureNode);
    YNode plain;
    // Each frame names its node, the parent frame, a field, an index and an extra value; the outer
    // frame's 7 must reach the path entry.
    YPathFrame outer{root.get(), nullptr, &static_cast<YvFieldFixtureNode*>(root.get())->child, 0, 7};
    YPathFrame middle{&plain, &outer, nullptr, 2, 0};
    YPathFrame inner{leaf.get(), &middle, nullptr, -1, 0};
    YvNodePath path;
    // Walking outward from the innermost frame, the plain YNode is dropped, leaving root then
    // leaf.
    path.setFromTraversalPath(&inner);
    ASSERT_EQ(path.length(), 2);
    EXPECT_EQ(path.getNode(0), root.get());
    EXPECT_EQ(path[0].extra, 7);
    EXPECT_EQ(path.getTail(), leaf.get());
}

TEST(YvNodePath, MatrixAlongThePath) {
    YvNodeRef group(new YvGroup);
    auto* g = static_cast<YvGroup*>(group.get());
    g->addChild(new MovedNode(1));
    g->addChild(new MovedNode(10));
    YvNodeRef leaf(new YvFieldFixtureNode);
    YvNodePath path;
    path.append(new MovedNode(100), nullptr, 0);
    // The group's children before index 2 add their translations: 100 + 1 + 10 gives 111 at the
    // origin.
    path.append(group.get(), nullptr, 2);  // after both moved children
    path.append(leaf.get(), nullptr, -1);
    Matrix4 m;
    ASSERT_TRUE(path.getMatrix(m));
    Point3 p = TransformPoint(m, Point3(0, 0, 0));
    EXPECT_FLOAT_EQ(p.x, 111);
    // Stopping at entry 0 leaves only its translation of 100.
    ASSERT_TRUE(path.getMatrixTo(m, 0));
    EXPECT_FLOAT_EQ(TransformPoint(m, Point3(0, 0, 0)).x, 100);

    YvNodePath plain;
    plain.append(leaf.get(), nullptr, -1);
    // No node on this path supplies a matrix, so getMatrix reports false.
    EXPECT_FALSE(plain.getMatrix(m));
}

TEST(YvNodePath, InsertTransformRefusesTheRootAndOtherFields) {
    YvNodeRef root(new YvFieldFixtureNode);
    YvNodeRef leaf(new YvFieldFixtureNode);
    auto* r = static_cast<YvFieldFixtureNode*>(root.get());
    YvNodePath path;
    path.append(root.get(), &r->number, 0);
    path.append(leaf.get(), nullptr, -1);
    // Entry 0 is the root, with no parent to hold a wrap.
    EXPECT_FALSE(path.insertTransform(0));
    EXPECT_FALSE(path.insertTransform(1));  // a float field holds no node
    EXPECT_EQ(path.length(), 2);
}

TEST(YvNodeRef, ArrayElementsHoldOneReferenceEach) {
    YvNodeRef node(new YvFieldFixtureNode);
    {
        NodeRefArray refs;
        for (int i = 0; i < 5; ++i) refs.Append(node);
        // Each Append adds one reference: 1 + 5 = 6; copying the array adds five more, and leaving
        // the scope releases all ten.
        EXPECT_EQ(node->getRefCount(), 6);
        NodeRefArray copy(refs);
        EXPECT_EQ(node->getRefCount(), 11);
    }
    EXPECT_EQ(node->getRefCount(), 1);
}

TEST(YvNodePath, InsertTransformWrapsAChildInPlace) {
    YvNodeRef root(new Yv2Group);
    auto* group = static_cast<Yv2Group*>(root.get());
    YvNodeRef first(new YvFieldFixtureNode), leaf(new YvFieldFixtureNode);
    group->children.append(first.get());
    group->children.append(leaf.get());
    YvNodePath path;
    // The root's entry records its children field and the leaf's index there, which
    // insertTransform needs to put the wrap into that slot.
    path.append(root.get(), &group->children, 1);
    path.append(leaf.get(), nullptr, -1);
    ASSERT_TRUE(path.insertTransform(1));
    ASSERT_EQ(path.length(), 3);
    YvNode* wrap = path.getNode(1);
    ASSERT_TRUE(wrap && wrap->IsA(&Yv2Transform::classType));
    // The wrap replaces the leaf in slot 1, leaves slot 0 alone, holds the leaf as child 0, and
    // the new path entry's index points at it.
    EXPECT_EQ(group->children.get1Value(1), wrap);
    EXPECT_EQ(group->children.get1Value(0), first.get());
    EXPECT_EQ(static_cast<Yv2Transform*>(wrap)->children.get1Value(0), leaf.get());
    EXPECT_EQ(path.getTail(), leaf.get());
    EXPECT_EQ(path[1].index, 0);
}

// A switch's own box covers every choice; a node list holding the same switch
// bounds only the chosen one.
TEST(YvNodeDefaultBox, SwitchAloneCoversAllChoicesInAListOnlyTheChosen) {
    auto shape = [] {
        auto* s = new YvShape;
        s->geometry.setValue(new YvBox);  // 2 x 2 x 2 about the origin
        return s;
    };
    // Moved by 10 along x, this shape spans 9 to 11, so the switch's own box runs from -1 to 11.
    auto* far = new Yv2Transform;
    far->translation.setValue(10, 0, 0);
    far->children.append(shape());
    YvRef<Yv2Switch> choose(new Yv2Switch);
    choose->choice.append(far);
    choose->choice.append(shape());
    choose->whichChoice.setValue(1);

    Box3 box;
    ASSERT_TRUE(choose->getBBox(box));
    EXPECT_FLOAT_EQ(box.min.x, -1.0f);
    EXPECT_FLOAT_EQ(box.max.x, 11.0f);

    YvMFNode list;
    list.setNum(0);
    list.append(choose.get());
    // The null entry adds nothing; the list bounds only the chosen shape at the origin, -1 to 1.
    list.append(nullptr);
    ASSERT_TRUE(list.getBBox(box));
    EXPECT_FLOAT_EQ(box.min.x, -1.0f);
    EXPECT_FLOAT_EQ(box.max.x, 1.0f);

    YvMFNode empty;
    empty.setNum(0);
    // An empty list has no box to give.
    EXPECT_FALSE(empty.getBBox(box));
}
