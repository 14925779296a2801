// What scripts keep: arrays that hold themselves are freed when nothing else
// holds them, built-ins whose cost grows with their data pay from the call's
// budget, and the scripts together keep no more than their memory limit.
#include <gtest/gtest.h>

#include <string>

#include "ScriptHarness.h"
#include "script/ScriptHeap.h"
#include "script/ScriptProgram.h"
#include "vrml/YvMFString.h"

namespace {

using scripttest::Message;
using scripttest::ScriptHarness;

// Puts a setting back when the test ends.
struct MemoryLimit {
    explicit MemoryLimit(int64_t bytes) : previous(ScriptCall::getMemoryLimit()) { ScriptCall::setMemoryLimit(bytes); }
    ~MemoryLimit() { ScriptCall::setMemoryLimit(previous); }
    int64_t previous;
};
// The cases count steps and bytes: a slow (sanitized, loaded) machine must not
// end them by time.
struct TimeBudget {
    TimeBudget() : previous(ScriptCall::getTimeBudget()) { ScriptCall::setTimeBudget(60000); }
    ~TimeBudget() { ScriptCall::setTimeBudget(previous); }
    int previous;
};
struct StepBudget {
    explicit StepBudget(int64_t steps) : previous(ScriptCall::getStepBudget()) { ScriptCall::setStepBudget(steps); }
    ~StepBudget() { ScriptCall::setStepBudget(previous); }
    int64_t previous;
};

TEST(ScriptHeapTest, ArraysThatOnlyHoldEachOtherAreFreedWhenTheCallEnds) {
    const TimeBudget time;
    ScriptHarness harness;
    ASSERT_EQ(harness.compile("function self(v) { var a = new Array(1); a[0] = a; a.length = 1000; }\n"
                              "function pair(v) { var a = new Array(1); var b = new Array(a); a[0] = b; }\n"
                              "function ring(v) { var a = new Array(1); var b = a; var i;\n"
                              "  for (i = 0; i < 50; i++) { var c = new Array(b, 'x' + i); b = c; } a[0] = b; }\n"
                              "function keep(v) { var a = new Array(1); a[0] = a; a[1] = new Array(a); return a; }\n"),
              1);
    const int64_t objects = scriptheap::objectCount();
    const int64_t bytes = scriptheap::bytes();
    for (const char* function : {"self", "pair", "ring"}) {
        for (int i = 0; i < 300; ++i) harness.call(function);
        EXPECT_EQ(scriptheap::objectCount(), objects) << function;
        EXPECT_EQ(scriptheap::bytes(), bytes) << function;
    }
    {
        // A cycle that the caller still holds lives on whole.
        const ScriptValue kept = harness.call("keep");
        ASSERT_TRUE(kept.isObject());
        harness.call("self");
        EXPECT_EQ(scriptheap::objectCount(), objects + 2);
        EXPECT_EQ(scripttest::describe(kept).substr(0, 8), "object26");
    }
    harness.call("self");
    EXPECT_EQ(scriptheap::objectCount(), objects);
    EXPECT_TRUE(harness.messages().empty());
}

// Each built-in whose cost grows with the data it works on stops the call when
// the budget cannot cover it, with the message of a spent budget, before the
// work is done; the next call runs.
TEST(ScriptHeapTest, BuiltinsWhoseCostGrowsWithTheirDataStopAtTheBudget) {
    struct Case {
        const char* what;
        const char* source;
    };
    const Case cases[] = {
        {"toString of a list", "function f() { var a = new MFVec3f(); a.length = 400000; var b = a.toString(); return 1; }"},
        {"a list in a sum", "function f() { var a = new MFFloat(); a.length = 400000; var b = '' + a; return 1; }"},
        {"a list grown by length", "function f() { var a = new MFRotation(); a.length = 16777215; return 1; }"},
        {"a list grown by index", "function f() { var a = new MFVec3f(); a[16777214] = new SFVec3f(1, 2, 3); return 1; }"},
        {"a list grown through an element's member", "function f() { var a = new MFVec3f(); a[16777214].x = 1; return 1; }"},
        {"a vertex transform", "function f() { var a = new MFVec3f(); a.length = 600000;"
                               " a.setByVertexTransform(a, new MFInt32(0, 0, 600000)); return 1; }"},
    };
    const TimeBudget time;
    for (const Case& c : cases) {
        ScriptHarness harness;
        std::string source = c.source;
        source += "\nfunction after() { return 2; }";
        ASSERT_EQ(harness.compile(source.c_str()), 1) << c.what;
        const StepBudget budget(1000000);
        EXPECT_EQ(scripttest::describe(harness.call("f")), "undefined") << c.what;
        EXPECT_EQ(harness.messages(), (std::vector<Message>{{"warning", "script error: too many steps in f"}})) << c.what;
        EXPECT_EQ(scripttest::describe(harness.call("after")), "2") << c.what;
    }
}

// A script that hoards a long text in a list each call stops at the memory
// limit with a message; the list stays below the limit, and what it holds is
// freed with the script.
TEST(ScriptHeapTest, HoardingStopsAtTheMemoryLimit) {
    const MemoryLimit limit(int64_t(8) << 20);
    const TimeBudget time;
    ScriptHarness harness;
    ScriptFieldObject* store = harness.addGlobal("store", kYvMFString);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(harness.compile("function grow() { var t = 'x'; var i; for (i = 0; i < 20; i++) t = t + t; return t; }\n"
                              "function hoard() { store[store.length] = grow(); return store.length; }\n"),
              1);
    int calls = 0;
    while (harness.messages().empty() && calls < 40) {
        harness.call("hoard");
        ++calls;
    }
    // The limit may be met while the text is made or while it is stored.
    ASSERT_EQ(harness.messages().size(), 1u);
    EXPECT_EQ(harness.messages()[0].text.rfind("script error: scripts hold more than 8 MB in ", 0), 0u)
        << harness.messages()[0].text;
    auto* list = static_cast<YvMFString*>(store->getField());
    EXPECT_GE(list->getNum(), 4);
    EXPECT_LE(scriptheap::bytes(), int64_t(8) << 20);
    // Each later call stops the same way; freeing the list lets it run again.
    harness.call("hoard");
    EXPECT_EQ(harness.messages().size(), 2u);
    list->setNum(0);
    EXPECT_EQ(scripttest::describe(harness.call("hoard")), "1");
    EXPECT_EQ(harness.messages().size(), 2u);
}

// Strings the scripts make count against the limit wherever they are kept,
// here in an Array that a call fills, and no longer once they are freed.
TEST(ScriptHeapTest, StringsKeptInAnArrayStopAtTheMemoryLimit) {
    const MemoryLimit limit(int64_t(8) << 20);
    const TimeBudget time;
    ScriptHarness harness;
    ASSERT_EQ(harness.compile("function grow() { var t = 'x'; var i; for (i = 0; i < 20; i++) t = t + t; return t; }\n"
                              "function hoard() { var a = new Array(); var i;\n"
                              "  for (i = 0; i < 40; i++) a[i] = grow() + i; return a.length; }\n"
                              "function some() { var a = new Array(); var i;\n"
                              "  for (i = 0; i < 3; i++) a[i] = grow() + i; return a.length; }\n"),
              1);
    // A call's frame may keep its last string until the next call: the count
    // is taken once that is so.
    EXPECT_EQ(scripttest::describe(harness.call("some")), "3");
    const int64_t bytes = scriptheap::bytes();
    EXPECT_EQ(scripttest::describe(harness.call("some")), "3");
    EXPECT_TRUE(harness.messages().empty());
    EXPECT_EQ(scriptheap::bytes(), bytes);
    EXPECT_EQ(scripttest::describe(harness.call("hoard")), "undefined");
    ASSERT_EQ(harness.messages().size(), 1u);
    EXPECT_EQ(harness.messages()[0].text.rfind("script error: scripts hold more than 8 MB in ", 0), 0u)
        << harness.messages()[0].text;
    // What the stopped call held is freed (its frames may keep a string or
    // two until they are used again): three more megabytes fit again.
    EXPECT_LE(scriptheap::bytes(), bytes + (int64_t(2) << 20) + 64);
    EXPECT_EQ(scripttest::describe(harness.call("some")), "3");
    EXPECT_EQ(harness.messages().size(), 1u);
}

}  // namespace
