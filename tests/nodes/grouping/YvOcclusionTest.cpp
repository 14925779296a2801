// Occlusion and Inclusion portals in render walks with the viewer moved
// between frames: proxy tests, portal visibility, the events and the
// browser's active-portal pass, the stop result, and picks while inactive.
#include <gtest/gtest.h>

#include <string>

#include "vrml/YCamera.h"
#include "core/Ymodel.h"
#include "geometry/YShell.h"
#include "interaction/YRaySelectTraversal.h"
#include "render/RecordingRenderState.h"
#include "render/YRenderStateTraversal.h"
#include "support/EventCounter.h"
#include "vrml/YTraversal.h"
#include "nodes/grouping/CountingNode.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvBspTree.h"
#include "nodes/grouping/YvOcclusion.h"

namespace {

// A geometry node whose shell is the box from lo to hi.
YvNode* BoxShell(const Point3& lo, const Point3& hi) {
    Point3 p[8];
    for (int k = 0; k < 8; ++k) p[k] = Point3(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z);
    const int32_t faces[] = {4, 0, 2, 3, 1, 4, 4, 5, 7, 6, 4, 0, 1, 5, 4, 4, 2, 6, 7, 3, 4, 0, 4, 6, 2, 4, 1, 3, 7, 5};
    auto* node = new YvNodeShell;
    node->setShell(new YShell(8, p, 30, faces));
    return node;
}

// One frame: a render walk from eye towards target.
struct Frame {
    RecordingRenderState rs;
    YCamera camera;
    YRenderStateTraversal t;
    Frame(YView* view, const Point3& eye, const Point3& target) {
        camera.eye = eye;
        camera.target = target;
        t.renderState = &rs;
        t.browser = view;
        t.InitElements();
        t.SetViewerCamera(&camera);
        t.SetCamera(&camera);
    }
};

template <class P>
struct Portal {
    YvRef<YView> view{new YView()};
    YvRef<P> node{new P};
    CountingNode* child = new CountingNode;
    Portal() { node->addChild(child); }
    int frame(const Point3& eye, const Point3& target = {0, 0, -2}) {
        Frame f(view.get(), eye, target);
        return node->Traverse(&f.t);
    }
};

const Point3 kInside(0, 0, 0.5f), kOutside(0, 0, 5);

}  // namespace

TEST(YvOcclusion, DrawsOnlyFromInsideTheProxyAndSendsEvents) {
    Portal<YvOcclusion> o;
    o.node->proxy.setValue(BoxShell({-1, -1, -1}, {1, 1, 1}));
    o.view->time = 10;
    EXPECT_EQ(o.frame(kOutside), 0);
    EXPECT_EQ(o.child->visits, 0);
    EXPECT_FALSE(o.node->isActive.getValue());

    o.view->time = 20;
    EXPECT_EQ(o.frame(kInside), 1);
    EXPECT_EQ(o.child->visits, 1);
    EXPECT_TRUE(o.node->isActive.getValue());
    EXPECT_EQ(o.node->enterTime.getValue(), 20.0);
    ASSERT_EQ(o.view->activeZones.getNum(), 1);

    o.view->time = 30;
    EXPECT_EQ(o.frame(kOutside), 0);
    EXPECT_FALSE(o.node->isActive.getValue());
    EXPECT_EQ(o.node->exitTime.getValue(), 30.0);
    EXPECT_EQ(o.child->visits, 1);
}

TEST(YvOcclusion, ProxyTestRunsOnlyWhenTheViewerMoved) {
    Portal<YvOcclusion> o;
    o.node->proxy.setValue(BoxShell({-1, -1, -1}, {1, 1, 1}));
    o.frame(kInside);
    ASSERT_TRUE(o.node->isActive.getValue());
    // The proxy changes under a viewer that stays put: the old answer holds.
    o.node->proxy.setValue(BoxShell({10, 10, 10}, {11, 11, 11}));
    o.frame(kInside, {0, 0, 2.5f});
    EXPECT_TRUE(o.node->isActive.getValue());
    EXPECT_EQ(o.child->visits, 2);
    o.frame({0, 0, 0.25f});
    EXPECT_FALSE(o.node->isActive.getValue());
}

TEST(YvPortals, WithoutProxyOrDisabled) {
    Portal<YvOcclusion> o;
    o.frame(kInside);
    EXPECT_EQ(o.child->visits, 0);  // no proxy: never drawn

    Portal<YvInclusion> i;
    i.frame({50, 50, 50});
    EXPECT_EQ(i.child->visits, 1);  // no proxy: inside everywhere
    EXPECT_TRUE(i.node->isInside.getValue());

    Portal<YvOcclusion> off;
    off.node->enabled.setValue(false);
    off.node->proxy.setValue(BoxShell({10, 10, 10}, {11, 11, 11}));
    EXPECT_EQ(off.frame(kInside), 1);
    EXPECT_EQ(off.child->visits, 1);
    EXPECT_TRUE(off.node->isActive.isDefault());
    EXPECT_FALSE(off.node->isActive.getFlags() & YvField::kChanged);
}

TEST(YvInclusion, PortalsAndTheStopResult) {
    struct Case {
        const char* name;
        Point3 eye, target;
        bool mirrored;
        int result, draws;
        bool inside;
    };
    // Proxy around the origin; the portal sits at z = -5 (the cameras see 8
    // units far).
    const Case cases[] = {
        {"inside, portal in view", {0, 0, 0.5f}, {0, 0, -1.5f}, false, 1, 1, true},
        {"inside, portal behind", {0, 0, 0.5f}, {0, 0, 2.5f}, false, -10, 1, true},
        {"outside, portal in view", {0, 0, 2}, {0, 0, 0}, false, 1, 1, false},
        {"outside, portal behind", {0, 0, 2}, {0, 0, 4}, false, 0, 0, false},
        {"outside, mirrored portal behind", {0, 0, 2}, {0, 0, 4}, true, 1, 1, false},
    };
    for (const Case& c : cases) {
        Portal<YvInclusion> i;
        i.node->proxy.setValue(BoxShell({-1, -1, -1}, {1, 1, 1}));
        YvNode* portal = BoxShell({-0.5f, -0.5f, -6}, {0.5f, 0.5f, -5});
        if (c.mirrored) {
            auto* mirror = new Yv2Transform;
            mirror->scale.setValue(-1, 1, 1);
            mirror->addChild(portal);
            portal = mirror;
        }
        i.node->portals.append(portal);
        EXPECT_EQ(i.frame(c.eye, c.target), c.result) << c.name;
        EXPECT_EQ(i.child->visits, c.draws) << c.name;
        EXPECT_EQ(i.node->isInside.getValue(), c.inside) << c.name;
        EXPECT_EQ(i.node->isActive.getValue(), c.draws > 0) << c.name;
        // Only an entered Inclusion is listed with the browser.
        EXPECT_EQ(i.view->activeZones.getNum(), c.inside ? 1 : 0) << c.name;
    }
}

// The portal test is the view seen from the eye: beyond the near plane and
// within the four sides, however far (portals are no part of the world's box
// that sets the far distance). The default camera sees from 0.008 to 8 units.
TEST(YvInclusion, APortalIsInViewBeyondTheFarDistanceButNotBeforeTheNearPlane) {
    struct Case {
        const char* name;
        float nearZ, farZ;
        bool visible;
    } const cases[] = {
        {"30 units away", -31, -30, true},
        {"between the eye and the near plane", 1.995f, 1.996f, false},
        {"just beyond the near plane", 1.5f, 1.9f, true},
    };
    for (const Case& c : cases) {
        Portal<YvInclusion> i;
        i.node->proxy.setValue(BoxShell({-1, -1, -1}, {1, 1, 1}));
        i.node->portals.append(BoxShell({-0.5f, -0.5f, c.nearZ}, {0.5f, 0.5f, c.farZ}));
        // The eye outside the proxy at 0 0 2, looking down -z.
        EXPECT_EQ(i.frame({0, 0, 2}, {0, 0, 0}), c.visible ? 1 : 0) << c.name;
        EXPECT_EQ(i.child->visits, c.visible ? 1 : 0) << c.name;
    }
}

TEST(YvInclusion, EnteredWithoutPortalStopsAFartherBspSide) {
    YvRef<YView> view(new YView());
    YvRef<YvBspTree> tree(new YvBspTree);
    auto* room = new YvInclusion;
    room->proxy.setValue(BoxShell({-1, -1, 0}, {1, 1, 2}));
    auto* inRoom = new CountingNode;
    room->addChild(inRoom);
    auto* farther = new CountingNode;
    tree->back.setValue(room);  // positive side of z = 0: the viewer's
    tree->front.setValue(farther);
    Frame f(view.get(), {0, 0, 1}, {0, 0, 100});
    f.t.bspMode = 2;  // near side first
    EXPECT_EQ(tree->Traverse(&f.t), -10);
    EXPECT_EQ(inRoom->visits, 1);
    EXPECT_EQ(farther->visits, 0);
}

TEST(YvPortals, BrowserPassDeactivatesWhatWasNotDrawn) {
    Portal<YvOcclusion> o;
    o.node->proxy.setValue(BoxShell({-1, -1, -1}, {1, 1, 1}));
    o.view->time = 5;
    const testsupport::EventCounter* list = testsupport::Count(o.view->activeZones);
    o.frame(kInside);
    o.view->ExpireZones();
    EXPECT_EQ(o.view->activeZones.getNum(), 1);  // drawn: stays
    EXPECT_FALSE(o.node->drawn);
    EXPECT_EQ(list->count, 1) << "the grown list reaches its routes after the frame";
    o.frame(kInside);
    o.view->ExpireZones();
    EXPECT_EQ(list->count, 1) << "an unchanged list sends nothing";
    o.view->time = 6;
    const testsupport::EventCounter* isActive = testsupport::Count(o.node->isActive);
    const testsupport::EventCounter* exitTime = testsupport::Count(o.node->exitTime);
    o.view->ExpireZones();  // a frame that did not draw it
    EXPECT_EQ(o.view->activeZones.getNum(), 0);
    EXPECT_FALSE(o.node->isActive.getValue());
    EXPECT_EQ(o.node->exitTime.getValue(), 6.0);
    // Each event goes out once.
    EXPECT_EQ(isActive->count, 1);
    EXPECT_EQ(exitTime->count, 1);
    EXPECT_EQ(list->count, 2);

    // A listed portal that nobody else holds leaves the list quietly.
    YvRef<YView> view(new YView());
    {
        YvRef<YvOcclusion> lone(new YvOcclusion);
        lone->isActive.setValue(true);
        view->AddActivePortal(lone.get());
    }
    view->ExpireZones();
    EXPECT_EQ(view->activeZones.getNum(), 0);
}

TEST(YvPortals, PicksReachChildrenOnlyWhileActive) {
    Portal<YvOcclusion> o;
    o.node->proxy.setValue(BoxShell({-1, -1, -1}, {1, 1, 1}));
    auto pick = [&] {
        YRaySelectTraversal t;
        t.InitElements();
        t.PushDefaultVrmlElements();
        t.ray.SetSegment(Point3(0, 0, 10), Point3(0, 0, -10));
        o.node->Traverse(&t);
    };
    pick();
    EXPECT_EQ(o.child->visits, 0);
    o.frame(kInside);
    pick();
    EXPECT_EQ(o.child->visits, 2);  // one draw, one pick
}

namespace {

// Removes a node from a group when drawn, as a route fired by an event sent
// during the render would.
class Remover : public YvNode {
public:
    using YNode::Do;
    Remover(YvNode* group, YvNode* victim) : group_(group), victim_(victim) { fields.attach(this); }
    YvFieldData* getFieldData() override { return fields.data(); }
    int Do(YTraversal&) override {
        YvMFNode list;
        list.allocValues(0);
        list.append(victim_);
        YvNode::sendEventInByName(&list, group_, "removeChildren");
        return 1;
    }
    static inline YvClassFields fields{nullptr};

private:
    YvNode* group_;
    YvNode* victim_;
};

}  // namespace

TEST(YvPortals, RemovedFromTheSceneWhileDrawn) {
    // An entered Occlusion is also held by the browser's list; an Inclusion
    // seen only through its portal is held by nothing but the walk.
    for (bool inclusion : {false, true}) {
        YvRef<YView> view(new YView());
        YvRef<Yv2Group> room(new Yv2Group);
        Yv2Group* portal = nullptr;
        if (inclusion) {
            auto* node = new YvInclusion;
            node->proxy.setValue(BoxShell({10, 10, 10}, {11, 11, 11}));
            node->portals.append(BoxShell({-0.5f, -0.5f, -6}, {0.5f, 0.5f, -5}));
            portal = node;
        } else {
            auto* node = new YvOcclusion;
            node->proxy.setValue(BoxShell({-1, -1, -1}, {1, 1, 1}));
            portal = node;
        }
        room->addChild(portal);
        portal->addChild(new Remover(room.get(), portal));
        auto* after = new CountingNode;
        portal->addChild(after);
        Frame f(view.get(), kInside, {0, 0, -2});
        room->Traverse(&f.t);
        EXPECT_EQ(room->children.getNum(), 0) << inclusion;
        EXPECT_EQ(view->activeZones.getNum(), inclusion ? 0 : 1) << inclusion;
        view->ExpireZones();  // held by nobody else now: leaves the list
        EXPECT_EQ(view->activeZones.getNum(), 0) << inclusion;
    }
}
