// The pointer-handler protocol: the multiplexer's forwarding, dropping and
// holding, and the path handler's pick.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interaction/PickWorld.h"
#include "core/YEventHandler.h"
#include "core/Ymodel.h"
#include "geometry/ShellBuilders.h"
#include "geometry/YShell.h"

namespace {

// Answers `result` to every pointer message and logs "name:message".
struct Scripted : YEventHandler {
    // Keeps a reference to the test's log vector, so the vector must outlive the handler.
    Scripted(std::vector<std::string>& log, std::string name, int result)
        : log(log), name(std::move(name)), result(result) {}
    int Note(const char* what) {
        log.push_back(name + ":" + what);
        // onCall lets a test act in the middle of a dispatch, for example to drop the last outside
        // reference to the multiplexer.
        if (onCall) onCall();
        return result;
    }
    int OnLButtonDown(uint32_t, const Point3&) override { return Note("down"); }
    int OnLButtonDblClk(uint32_t, const Point3&) override { return Note("dbl"); }
    int OnMouseMove(uint32_t, const Point3&) override { return Note("move"); }
    int OnLButtonUp(uint32_t, const Point3&) override { return Note("up"); }
    std::vector<std::string>& log;
    std::string name;
    int result;
    std::function<void()> onCall;
};

}  // namespace

TEST(YEventHandler, EmptyMultiplexerAnswersThreeToEveryPointerMessage) {
    YvRef<YMultitSensorHandler> m(new YMultitSensorHandler());
    const Point3 p(0.5f, -0.5f, 0);
    // With no handlers, 3 is the answer that tells the caller the multiplexer is finished.
    EXPECT_EQ(m->OnLButtonDown(1, p), 3);
    EXPECT_EQ(m->OnLButtonDblClk(1, p), 3);
    EXPECT_EQ(m->OnMouseMove(1, p), 3);
    EXPECT_EQ(m->OnLButtonUp(0, p), 3);
    // The timer answers 2 rather than 3.
    EXPECT_EQ(m->OnTimer(), 2);
    // Down and double click keep the point and flags; moves do not.
    m->OnMouseMove(7, Point3(9, 9, 0));
    // The point and flags were taken from the double click (flags 1). The move with flags 7 left
    // them alone.
    EXPECT_EQ(m->point, p);
    EXPECT_EQ(m->keyFlags, 1u);
}

TEST(YEventHandler, FinishedHandlerIsDroppedAndTheNextGetsTheSameMessage) {
    std::vector<std::string> log;
    YvRef<YMultitSensorHandler> m(new YMultitSensorHandler());
    auto* a = new Scripted(log, "a", 3);
    auto* b = new Scripted(log, "b", 0);
    auto* c = new Scripted(log, "c", 2);
    // keepA holds an outside reference, so a survives being dropped and its refCount can show the
    // multiplexer let go.
    YvRef<YEventHandler> keepA(a);
    m->AddHandler(a);
    m->AddHandler(b);
    m->AddHandler(c);
    // a answers 3 and is dropped. b answers 0 and c answers 2, and only the last answer is
    // returned.
    EXPECT_EQ(m->OnMouseMove(0, Point3(0, 0, 0)), 2);  // the last handler's answer
    EXPECT_EQ(log, (std::vector<std::string>{"a:move", "b:move", "c:move"}));
    // b moves to the front once a is removed.
    ASSERT_EQ(m->handlers.size(), 2u);
    EXPECT_EQ(m->handlers[0].get(), b);
    EXPECT_EQ(a->refCount, 1);  // released by the multiplexer
    // The last one finishing answers 3 although another remains.
    c->result = 3;
    log.clear();
    // c answering 3 makes the whole call answer 3, even though b is still installed.
    EXPECT_EQ(m->OnLButtonUp(0, Point3(0, 0, 0)), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"b:up", "c:up"}));
    EXPECT_EQ(m->handlers.size(), 1u);
    b->result = 3;
    EXPECT_EQ(m->OnMouseMove(0, Point3(0, 0, 0)), 3);
    // Once b also finishes, the list is empty.
    EXPECT_TRUE(m->handlers.empty());
}

TEST(YEventHandler, MultiplexerOutlivesItsHolderLettingGoDuringTheLoop) {
    std::vector<std::string> log;
    // holder is the only reference, and first's onCall clears it mid-dispatch. The multiplexer
    // must keep itself alive until the loop ends, so that second still gets the move. m is not
    // touched after this call.
    YvRef<YEventHandler> holder(new YMultitSensorHandler());
    auto* m = static_cast<YMultitSensorHandler*>(holder.get());
    auto* first = new Scripted(log, "first", 0);
    first->onCall = [&] { holder = nullptr; };
    m->AddHandler(first);
    m->AddHandler(new Scripted(log, "second", 0));
    EXPECT_EQ(m->OnMouseMove(0, Point3(0, 0, 0)), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"first:move", "second:move"}));
    EXPECT_FALSE(holder);
}

TEST(YPathHandler, PickCopiesTheNearestHitAndAMissLeavesItUntouched) {
    // The box has size 2 and is moved to z = -2, so its front face lies at z = -1. That is where a
    // ray along -z first meets it.
    PickWorld w("DEF T Transform { translation 0 0 -2 children Shape { geometry Box { size 2 2 2 } } }\n");
    YvRef<YPathHandler> h(new YPathHandler(w.browser.get()));
    YRay ray;
    ray.SetSegment(Point3(0, 0, 10), Point3(0, 0, -10));
    ASSERT_TRUE(h->Pick(ray));
    EXPECT_NEAR(h->hit.worldPoint.z, -1, 1e-4);
    bool throughT = false;
    // The hit path must pass through the DEF'd Transform, not just end at the shape.
    for (int i = 0; i < h->hit.path.length(); ++i) throughT |= h->hit.path.getNode(i) == w.Find("T");
    EXPECT_TRUE(throughT);
    const YvNode* tail = h->hit.path.getTail();
    ray.SetSegment(Point3(5, 5, 10), Point3(5, 5, -10));
    // A miss returns false and leaves the previous hit's point and path exactly as they were.
    EXPECT_FALSE(h->Pick(ray));
    EXPECT_NEAR(h->hit.worldPoint.z, -1, 1e-4);
    EXPECT_EQ(h->hit.path.getTail(), tail);
    // The path handler answers 2 to the timer, like the empty multiplexer.
    EXPECT_EQ(h->OnTimer(), 2);
}

// Every handler class has its run-time type record: made by name, it answers
// its own type and its parents'.
TEST(YEventHandler, HandlerTypesAreRegisteredWithTheirParents) {
    struct Case {
        const char* name;
        std::vector<const char*> parents;
    };
    const Case cases[] = {
        {"YEventHandler", {}},
        {"YPathHandler", {"YEventHandler"}},
        {"YMultitSensorHandler", {"YEventHandler"}},
        {"YSensorHandler", {"YPathHandler", "YEventHandler"}},
        {"YTransformPathHandler", {"YPathHandler", "YEventHandler"}},
        {"YMoveTransformHandler", {"YTransformPathHandler", "YPathHandler", "YEventHandler"}},
        {"YNewObjectHandler", {"YTransformPathHandler", "YPathHandler", "YEventHandler"}},
    };
    for (const Case& c : cases) {
        // Each name must create an instance through the run-time type registry. The instance is
        // then held by a YvRef so it is released at the end of each case.
        RtRoot* made = RtType::CreateByName(c.name);
        ASSERT_NE(made, nullptr) << c.name;
        auto* handler = static_cast<YEventHandler*>(made);
        YvRef<YEventHandler> hold(handler);
        EXPECT_STREQ(handler->GetTypeName(), c.name);
        EXPECT_TRUE(handler->IsA(&RtRoot::classType)) << c.name;
        for (const char* parent : c.parents) EXPECT_TRUE(handler->IsA(RtType::FindByName(parent))) << c.name << " is a " << parent;
        // Handlers share the RtRoot base with scene nodes but must not count as nodes.
        EXPECT_FALSE(handler->IsA(&YvNode::classType)) << c.name;
    }
}

// A single object shown as the world is what a pick through the browser meets.
TEST(YPathHandler, PickMeetsTheObjectShownAsTheWorld) {
    YvRef<YView> browser(new YView());
    // A 2 × 2 × 2 box with its low corner at (-1, -1, -3) spans z from -3 to -1, so its front face
    // is at -1.
    YvRef<YShell> box(BuildFacetedBoxShell(nullptr, -1, -1, -3, 2, 2, 2));
    browser->SetObject(box.get(), false);
    YvRef<YPathHandler> h(new YPathHandler(browser.get()));
    YRay ray;
    ray.SetSegment(Point3(0, 0, 10), Point3(0, 0, -10));
    ASSERT_TRUE(h->Pick(ray));
    EXPECT_NEAR(h->hit.worldPoint.z, -1, 1e-4);
    ray.SetSegment(Point3(5, 5, 10), Point3(5, 5, -10));
    EXPECT_FALSE(h->Pick(ray));
    // Term is called explicitly before the YvRefs go out of scope.
    browser->Term();
}
