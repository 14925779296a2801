// BspTree nodes in the walks: the viewer-ordered render and loading visits,
// side culling and the stop result, picks by the side of the ray or the
// collision volume, and the plain and path walks.
#include <gtest/gtest.h>

#include <string>

#include "base/CollisionVolume.h"
#include "base/Matrix4.h"
#include "base/PointArray.h"
#include "vrml/YCamera.h"
#include "interaction/YRaySelectTraversal.h"
#include "render/RecordingRenderState.h"
#include "render/YLoadInlinesTraversal.h"
#include "render/YRenderStateTraversal.h"
#include "vrml/YTraversal.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvBspTree.h"

namespace {

// Stands for a subtree: appends its letter to the shared log when walked and
// answers a given result; may clear a field of the tree while walked.
class Logger : public YvNode {
public:
    using YNode::Do;
    // The logger keeps a reference to log, so the string must outlive it. This is why Tree
    // declares log before its loggers.
    Logger(std::string& log, char letter) : log_(log), letter_(letter) { fields.attach(this); }
    YvFieldData* getFieldData() override { return fields.data(); }
    int Do(YTraversal& t) override {
        log_ += letter_;
        // Only a path walk has a frame, so field stays null under plain walks.
        if (t.pathFrame) field = t.pathFrame->field;
        if (clear) {
            // The field is cleared once and the pointer then dropped, so a second visit leaves the
            // tree as it is.
            clear->setValue(nullptr);
            clear = nullptr;
        }
        return result;
    }
    int result = 1;
    YvField* field = nullptr;
    YvSFNode* clear = nullptr;
    static YvClassFields fields;

private:
    std::string& log_;
    char letter_;
};
YvClassFields Logger::fields(nullptr);

// A tree split at z = 0 with loggers f, o and b.
struct Tree {
    // Members are built in declaration order, so log must come before the loggers that bind to it.
    std::string log;
    YvRef<YvBspTree> node{new YvBspTree};
    Logger *front = new Logger(log, 'f'), *overlap = new Logger(log, 'o'), *back = new Logger(log, 'b');
    Tree() {
        node->front.setValue(front);
        node->overlap.setValue(overlap);
        node->back.setValue(back);
    }
};

struct RenderWalk {
    RecordingRenderState rs;
    YCamera camera;
    YRenderStateTraversal t;
    // The camera is a member whose address goes to the traversal, so the walk must be run while
    // this RenderWalk is alive.
    RenderWalk(const Point3& eye, const Point3& target, int mode, bool cull) {
        camera.eye = eye;
        camera.target = target;
        t.renderState = &rs;
        t.InitElements();
        t.SetViewerCamera(&camera);
        t.SetCamera(&camera);
        t.bspMode = mode;
        t.cull = cull;
    }
};

}  // namespace

TEST(YvBspTreeRender, VisitsBySideOfTheViewer) {
    struct Case {
        const char* name;
        int mode;
        Point3 eye, target;
        bool cull;
        const char* order;
    };
    const Case cases[] = {
        {"mode 0 in front", 0, {0, 0, 2}, {0, 0, 0}, true, "fob"},
        {"mode 0 behind", 0, {0, 0, -2}, {0, 0, 0}, true, "fob"},
        {"mode 1, viewer positive: far side first", 1, {0, 0, 2}, {0, 0, 0}, false, "fob"},
        {"mode 1, viewer negative", 1, {0, 0, -2}, {0, 0, 0}, false, "bof"},
        {"mode 2, viewer positive: near side first", 2, {0, 0, 2}, {0, 0, 0}, false, "bof"},
        {"mode 2, viewer negative", 2, {0, 0, -2}, {0, 0, 0}, false, "fob"},
        {"any other mode orders as 1", 7, {0, 0, 2}, {0, 0, 0}, false, "fob"},
        {"viewer on the plane counts as negative", 1, {0, 0, 0}, {1, 0, 0}, false, "bof"},
        {"view wholly positive skips front", 1, {0, 0, 2}, {0, 0, 5}, true, "ob"},
        {"view wholly positive, culling off", 1, {0, 0, 2}, {0, 0, 5}, false, "fob"},
        {"view wholly negative skips back", 1, {0, 0, -2}, {0, 0, -5}, true, "of"},
        {"view wholly positive, mode 2", 2, {0, 0, 2}, {0, 0, 5}, true, "bo"},
        {"view across the plane", 1, {0, 0, 2}, {0, 0, 0}, true, "fob"},
    };
    for (const Case& c : cases) {
        Tree tree;
        RenderWalk w(c.eye, c.target, c.mode, c.cull);
        // Distinct results show which child ran last: back gives 5, front 6 and overlap 1. The
        // tree's result is that of its last visited child, so "bof" yields 6 and "ob" yields 5.
        tree.back->result = 5;
        tree.front->result = 6;
        const int result = tree.node->Traverse(&w.t);
        EXPECT_EQ(tree.log, c.order) << c.name;
        const char last = tree.log.back();
        EXPECT_EQ(result, last == 'b' ? 5 : last == 'f' ? 6 : 1) << c.name;
    }
}

TEST(YvBspTreeRender, StopResultEndsTheVisit) {
    Tree tree;
    RenderWalk w({0, 0, 2}, {0, 0, 0}, 1, false);
    // In mode 1 with the viewer at z = 2 the order is f, o, b. The negative result from overlap
    // stops the walk before b, and -10 is passed up.
    tree.overlap->result = -10;
    EXPECT_EQ(tree.node->Traverse(&w.t), -10);
    EXPECT_EQ(tree.log, "fo");

    // Plain order does not stop.
    Tree plain;
    RenderWalk p({0, 0, 2}, {0, 0, 0}, 0, false);
    // In mode 0 a negative result from front is ignored: all three children run, and back's
    // default of 1 is returned.
    plain.front->result = -10;
    EXPECT_EQ(plain.node->Traverse(&p.t), 1);
    EXPECT_EQ(plain.log, "fob");
}

TEST(YvBspTreeRender, EmptyTreeAndSubtreeRemovedMidWalk) {
    YvRef<YvBspTree> empty(new YvBspTree);
    RenderWalk w({0, 0, 2}, {0, 0, 0}, 1, true);
    // With none of its three children set, the tree returns 0.
    EXPECT_EQ(empty->Traverse(&w.t), 0);

    // A subtree that drops itself from the tree while walked stays alive
    // until its own walk is over (ASan reports the fault otherwise).
    Tree tree;
    // front nulls its own slot in the tree while it is being walked. The walk still goes on
    // through o and b, and the slot is null afterwards.
    tree.front->clear = &tree.node->front;
    RenderWalk v({0, 0, 2}, {0, 0, 0}, 1, false);
    tree.node->Traverse(&v.t);
    EXPECT_EQ(tree.log, "fob");
    EXPECT_EQ(tree.node->front.getValue(), nullptr);
}

TEST(YvBspTreeLoading, StopsAfterFiveLoadsAndOrdersByViewer) {
    struct Case {
        int pendingLoads;
        int result;
        const char* order;
    };
    // Six pending loads stop the walk at once with -10 and no visits. Five or fewer let it run,
    // ordered as in render mode 2, with the viewer at z = 2 giving "bof".
    const Case cases[] = {{6, -10, ""}, {5, 1, "bof"}, {0, 1, "bof"}};
    for (const Case& c : cases) {
        Tree tree;
        YCamera camera;
        camera.eye = Point3(0, 0, 2);
        YLoadInlinesTraversal t;
        t.InitElements();
        t.SetViewerCamera(&camera);
        t.SetCamera(&camera);
        t.bspMode = 2;
        t.pendingLoads = c.pendingLoads;
        EXPECT_EQ(tree.node->Traverse(&t), c.result) << c.pendingLoads;
        EXPECT_EQ(tree.log, c.order) << c.pendingLoads;
    }
}

TEST(YvBspTreePick, VisitsTheSidesTheRayOrVolumeReaches) {
    struct Case {
        const char* name;
        int mode;
        // Modes 0 to 2 test the ray and modes 3 and 4 test the collision volume's box. The "ray
        // across" case pairs a positive box with mode 0 to show that the box is ignored there, and
        // the "collision volume positive" case uses a crossing ray in mode 3 to show that the ray
        // is ignored.
        Point3 start, end;   // the ray (modes 0-2)
        Box3 volume;         // the collision volume (modes 3, 4)
        const char* order;
    };
    const Box3 positive({-1, -1, 1}, {1, 1, 2}), across({-1, -1, -1}, {1, 1, 1});
    const Case cases[] = {
        {"ray wholly positive", 0, {0, 0, 3}, {0, 0, 1}, across, "ob"},
        {"ray wholly negative", 1, {0, 0, -1}, {0, 0, -3}, across, "fo"},
        {"ray across", 0, {0, 0, 3}, {0, 0, -3}, positive, "fob"},
        {"collision volume positive", 3, {0, 0, 3}, {0, 0, -3}, positive, "ob"},
        {"collision volume across", 4, {0, 0, 3}, {0, 0, 1}, across, "fob"},
    };
    for (const Case& c : cases) {
        Tree tree;
        Matrix4 identity;
        identity.SetIdentity();
        // Only the box is used here, so the matrices are identities and the point and plane arrays
        // are empty.
        CollisionVolume volume(identity, identity, PointArray(), PlaneArray());
        volume.box = c.volume;
        YRaySelectTraversal t;
        t.InitElements();
        t.PushDefaultVrmlElements();
        t.mode = c.mode;
        t.collisionVolume = &volume;
        t.ray.SetSegment(c.start, c.end);
        tree.node->Traverse(&t);
        EXPECT_EQ(tree.log, c.order) << c.name;
        // Every frame pushed for a child is popped again, and a visited back child saw its own
        // field in the frame.
        EXPECT_EQ(t.pathFrame, nullptr) << c.name;
        if (tree.log.find('b') != std::string::npos) { EXPECT_EQ(tree.back->field, &tree.node->back) << c.name; }
    }
}

TEST(YvBspTreePlainWalks, VisitFrontOverlapBack) {
    Tree tree;
    tree.back->result = 9;
    YPathTraversal path;
    // Both walks visit f, o, b and return back's 9. The log accumulates across the two walks,
    // giving "fobfob".
    EXPECT_EQ(tree.node->Traverse(&path), 9);
    EXPECT_EQ(tree.front->field, &tree.node->front);
    EXPECT_EQ(tree.overlap->field, &tree.node->overlap);
    YTraversal plain;
    EXPECT_EQ(tree.node->Traverse(&plain), 9);
    EXPECT_EQ(tree.log, "fobfob");
}
