// Building BSP trees from whole objects: the trivial lists, nodes without a
// box kept beside the tree, the split planes of the heuristics, the depth
// limit, the parent-plane rule, and BspGroup's rebuild on the render.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Reporter.h"
#include "vrml/YCamera.h"
#include "render/RecordingRenderState.h"
#include "render/YRenderStateTraversal.h"
#include "vrml/YTraversal.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvBspBuild.h"
#include "nodes/grouping/YvBspTree.h"
#include "nodes/interaction/YvAreaSensors.h"

namespace {

// A non-planar object with a fixed box (an empty box when none is given).
class BoxNode : public YvNode {
public:
    using YNode::Do;
    // The box starts empty, so a BoxNode made without a box reports none from getBBox.
    BoxNode() { fields.attach(this); box.SetEmpty(); }
    explicit BoxNode(const Box3& b) : BoxNode() { box = b; }
    YvFieldData* getFieldData() override { return fields.data(); }
    // Reports the box and returns false when it is empty; buildBspTree keeps such nodes out of the
    // split, as ObjectsWithoutBoxStayBesideTheTree checks.
    bool getBBox(Box3& out) override {
        out = box;
        return !box.IsEmpty();
    }
    Box3 box;
    static YvClassFields fields;
};
YvClassFields BoxNode::fields(nullptr);

// Spans x0..x1 on x and, by default, 0..1 on y and z. For example, XBox(0, 1) and XBox(3, 4) leave
// a gap from x = 1 to x = 3.
Box3 XBox(float x0, float x1, float y0 = 0, float y1 = 1) { return Box3({x0, y0, 0}, {x1, y1, 1}); }

// Restores the process-wide settings after a test changed them.
struct SettingsScope {
    // The copy is taken when the scope is made, so the scope must be declared before any field of
    // bspBuildSettings is changed.
    BspBuildSettings saved = bspBuildSettings;
    ~SettingsScope() { bspBuildSettings = saved; }
};

// The list is started with allocValues(0) and then filled by append, so the nodes keep the given
// order.
YvNode* Build(std::initializer_list<YvNode*> nodes) {
    YvMFNode list;
    list.allocValues(0);
    for (YvNode* n : nodes) list.append(n);
    return buildBspTree(list);
}

// Records the status lines; installed as the current sink for its life.
class StatusLines : public Reporter {
public:
    // Swaps itself in as theReporter and puts the previous sink back on destruction, so each
    // case's lines are kept apart.
    StatusLines() : previous_(theReporter) { theReporter = this; }
    ~StatusLines() override { theReporter = previous_; }
    int Status(const char* text) override {
        lines.emplace_back(text);
        return 0;
    }
    std::vector<std::string> lines;

private:
    Reporter* previous_;
};

}  // namespace

// An empty list yields no node at all, and a single node comes back as itself, unwrapped.
TEST(BuildBspTree, TrivialListsNeedNoTree) {
    YvMFNode empty;
    empty.allocValues(0);
    EXPECT_EQ(buildBspTree(empty), nullptr);
    YvRef<YvNode> one(new BoxNode(XBox(0, 1)));
    EXPECT_EQ(Build({one.get()}), one.get());
}

TEST(BuildBspTree, TwoApartObjectsSplitHalfWayUnderEveryHeuristic) {
    SettingsScope scope;
    // Each heuristic gets fresh nodes. The gap between a (x ≤ 1) and b (x ≥ 3) gives each of them
    // the same plane, x = 2, stored as the normal (1, 0, 0) with the constant -2.
    for (int heuristic = 0; heuristic <= 3; ++heuristic) {
        bspBuildSettings.heuristic = heuristic;
        YvRef<YvNode> a(new BoxNode(XBox(0, 1))), b(new BoxNode(XBox(3, 4)));
        YvRef<YvNode> root(Build({a.get(), b.get()}));
        ASSERT_TRUE(root && root->IsA(&YvBspTree::classType)) << heuristic;
        auto* tree = static_cast<YvBspTree*>(root.get());
        EXPECT_EQ(tree->getPlane().normal, Point3(1, 0, 0)) << heuristic;
        EXPECT_FLOAT_EQ(tree->plane.angle, -2.0f) << heuristic;  // x = (1 + 3) / 2
        EXPECT_EQ(tree->front.getValue(), a.get()) << heuristic;
        EXPECT_EQ(tree->back.getValue(), b.get()) << heuristic;
        // No object crosses x = 2, so overlap stays unset and at its default, while plane was
        // written.
        EXPECT_EQ(tree->overlap.getValue(), nullptr) << heuristic;
        EXPECT_TRUE(tree->overlap.isDefault()) << heuristic;
        EXPECT_FALSE(tree->plane.isDefault()) << heuristic;
    }
}

TEST(BuildBspTree, ObjectsWithoutBoxStayBesideTheTree) {
    // The boxless node comes first in the returned group, and the tree of a and b comes second.
    YvRef<YvNode> a(new BoxNode(XBox(0, 1))), none(new BoxNode), b(new BoxNode(XBox(3, 4)));
    YvRef<YvNode> root(Build({a.get(), none.get(), b.get()}));
    ASSERT_TRUE(root && root->IsA(&Yv2Group::classType));
    auto* group = static_cast<Yv2Group*>(root.get());
    ASSERT_EQ(group->children.getNum(), 2);
    EXPECT_EQ(group->children.get1Value(0), none.get());
    EXPECT_TRUE(group->children.get1Value(1)->IsA(&YvBspTree::classType));

    // A sensor has no bounding box of its own but is placed by the box it
    // works in, like any object.
    YvRef<YvProximitySensor> sensor(new YvProximitySensor);
    // A centre of 3.5 with size 1 gives the box x 3..4, y 0..1, z 0..1, which is the same as
    // XBox(3, 4). The sensor is therefore split from a just as b would be.
    sensor->center.setValue(3.5f, 0.5f, 0.5f);
    sensor->size.setValue(1, 1, 1);
    YvRef<YvNode> placed(Build({a.get(), sensor.get()}));
    ASSERT_TRUE(placed && placed->IsA(&YvBspTree::classType));
    auto* tree = static_cast<YvBspTree*>(placed.get());
    EXPECT_EQ(tree->front.getValue(), a.get());
    EXPECT_EQ(tree->back.getValue(), sensor.get());
}

TEST(BuildBspTree, LeavesWhereNoSplitIsWanted) {
    struct Case {
        const char* name;
        int heuristic, maximumDepth;
    };
    // A depth limit of 0 leaves no room for a split, and heuristic 2 declines a split for three
    // objects. Either way the three objects come back as one group.
    const Case cases[] = {{"maximum depth 0", 3, 0}, {"heuristic 2 with three objects", 2, 33}};
    for (const Case& c : cases) {
        SettingsScope scope;
        bspBuildSettings.heuristic = c.heuristic;
        bspBuildSettings.maximumDepth = c.maximumDepth;
        YvRef<YvNode> a(new BoxNode(XBox(0, 1))), b(new BoxNode(XBox(3, 4))), d(new BoxNode(XBox(6, 7)));
        YvRef<YvNode> root(Build({a.get(), b.get(), d.get()}));
        // The exact type is compared rather than IsA, so a subclass of Yv2Group, such as a tree
        // node, would not pass as a leaf.
        ASSERT_TRUE(root && root->GetType().Get() == &Yv2Group::classType) << c.name;
        auto* leaf = static_cast<Yv2Group*>(root.get());
        ASSERT_EQ(leaf->children.getNum(), 3) << c.name;
        EXPECT_EQ(leaf->children.get1Value(0), a.get()) << c.name;
        EXPECT_EQ(leaf->children.get1Value(2), d.get()) << c.name;
    }
}

TEST(BuildBspTree, ParentPlaneIsNotChosenAgain) {
    SettingsScope scope;
    bspBuildSettings.heuristic = 3;
    // The pair a, b is split best at x = 2; with that as the parent plane the
    // next pair's x = 2.1 is taken instead.
    YvRef<YvNode> a(new BoxNode(XBox(0, 1))), b(new BoxNode(XBox(3, 4))), d(new BoxNode(XBox(3.2f, 3.8f, 2, 3)));
    const struct {
        Plane3 parent;
        float d;
    } cases[] = {{Plane3(0, 0, 0, 0), -2.0f}, {Plane3(1, 0, 0, -2), -2.1f}};
    for (const auto& c : cases) {
        // The objects are made with new and deleted at the end of each case; setNode ties each one
        // to its node.
        BspObjectList objects;
        for (YvNode* n : {a.get(), b.get(), d.get()}) {
            objects.push_back(new BspObject);
            objects.back()->setNode(n);
        }
        Plane3 plane;
        BspObject* splitter = nullptr;
        ASSERT_TRUE(chooseBspSplitPlane(objects, c.parent, plane, splitter));
        EXPECT_EQ(plane.normal, Point3(1, 0, 0));
        EXPECT_FLOAT_EQ(plane.d, c.d);
        // The boxes are not planar objects, so the chosen plane does not come from any object's
        // own plane.
        EXPECT_EQ(splitter, nullptr);
        for (BspObject* o : objects) delete o;
    }
}

TEST(BuildBspTree, CrossingObjectStaysWholeInOverlapAndIsCounted) {
    // The statistics are global and keep counting across builds, so they are reset before this
    // build.
    resetBspStatistics();
    // across spans x 0.5..3.5 and so straddles the split at x = 2. It is kept whole in overlap
    // instead of being cut.
    YvRef<YvNode> a(new BoxNode(XBox(0, 1))), b(new BoxNode(XBox(3, 4))), across(new BoxNode(XBox(0.5f, 3.5f)));
    YvRef<YvNode> root(Build({a.get(), b.get(), across.get()}));
    ASSERT_TRUE(root && root->IsA(&YvBspTree::classType));
    auto* tree = static_cast<YvBspTree*>(root.get());
    EXPECT_EQ(tree->overlap.getValue(), across.get());
    EXPECT_EQ(bspBuildStatistics.objects, 3);
    EXPECT_EQ(bspBuildStatistics.treeNodes, 1);
    EXPECT_EQ(bspBuildStatistics.overlapObjects, 1);
    EXPECT_EQ(bspBuildStatistics.maximumDepth, 1);
    // The depth counter goes back to 0 once the recursion unwinds, while the maximum keeps the
    // deepest level reached, here 1.
    EXPECT_EQ(bspBuildStatistics.currentDepth, 0);
}

TEST(YvBspGroup, RebuildsOnTheRenderAfterChildrenChange) {
    YvRef<YvBspGroup> group(new YvBspGroup);
    group->addChild(new BoxNode(XBox(0, 1)));
    group->addChild(new BoxNode(XBox(3, 4)));
    RecordingRenderState rs;
    YCamera camera;
    // Each render builds a fresh traversal with the recording state and one camera as both viewer
    // and view, so nothing from the previous walk is carried over.
    auto render = [&] {
        YRenderStateTraversal t;
        t.renderState = &rs;
        t.InitElements();
        t.SetViewerCamera(&camera);
        t.SetCamera(&camera);
        group->Traverse(&t);
    };
    EXPECT_EQ(group->bspTree.getValue(), nullptr);
    render();
    YvNode* first = group->bspTree.getValue();
    ASSERT_TRUE(first && first->IsA(&YvBspTree::classType));
    // Building the tree on the render writes bspTree, so its changed flag is set.
    EXPECT_TRUE(group->bspTree.getFlags() & YvField::kChanged);
    EXPECT_FALSE(group->rebuildPending);

    // Adding a child only marks a rebuild as pending; the old tree stays in place until the next
    // render replaces it.
    group->addChild(new BoxNode(XBox(6, 7)));
    EXPECT_TRUE(group->rebuildPending);
    EXPECT_EQ(group->bspTree.getValue(), first);  // not before the render
    render();
    EXPECT_NE(group->bspTree.getValue(), first);
    EXPECT_FALSE(group->rebuildPending);
}

TEST(BuildBspTree, ReportsProgressForListsOfMoreThanThree) {
    struct Case {
        int count;
        const char* first;  // the first status line, "" for none
    };
    // Three objects report nothing, while four report a first line that shows a progress of 0.
    // Boxes 3 apart (0..1, 3..4, 6..7, 9..10) keep every object separable.
    const Case cases[] = {{3, ""}, {4, "Building Bsp Tree 0.000000 ..."}};
    for (const Case& c : cases) {
        // A new StatusLines per case starts with no lines and restores the sink when the iteration
        // ends.
        StatusLines status;
        YvMFNode list;
        list.allocValues(0);
        for (int i = 0; i < c.count; ++i) list.append(new BoxNode(XBox(float(3 * i), float(3 * i + 1))));
        YvRef<YvNode> root(buildBspTree(list));
        EXPECT_EQ(status.lines.empty() ? std::string() : status.lines.front(), c.first) << c.count;
    }
}
