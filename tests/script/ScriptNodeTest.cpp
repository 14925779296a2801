// Script nodes in small worlds on a browser whose clock the test sets: events
// through routes into script functions and out again, the node's life cycle,
// the url choice and downloads, members and methods of SFNode objects, the
// Browser object's methods, and script objects served by the registry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/BrowserFixture.h"
#include "core/YViewScriptOps.h"
#include "core/Ymodel.h"
#include "nodes/interaction/YvEvent.h"
#include "nodes/interaction/YvSensor.h"
#include "render/YLoadInlinesTraversal.h"
#include "script/ScriptBrowserObject.h"
#include "script/ScriptHarness.h"
#include "script/ScriptObjectRegistry.h"
#include "script/ScriptProgram.h"
#include "script/YvScript.h"
#include "support/FakeHost.h"
#include "support/LoaderFixture.h"
#include "support/TestClock.h"
#include "support/TestHttpServer.h"
#include "nodes/grouping/Yv2Inline.h"
#include "vrml/YvComInterfaces.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvSFNode.h"
#include "nodes/grouping/Yv2Transform.h"

using scripttest::Message;
using scripttest::OrderedReporter;

namespace {

// A world read from text on a browser without a device; frames are time steps.
struct ScriptWorld {
    // The browser gets its host and the host its reporter before the text is read, so read and
    // compile messages land in log. The scene learns its browser before reading, because the tests
    // find scripts already kRunning as soon as construction ends, once SetScene has taken the read
    // world.
    explicit ScriptWorld(const std::string& text) {
        browser->host = &host;
        host.reporter = &log;
        YvTextReader in(text.c_str(), true);
        in.reader.setReporter(&log);
        world = new YvScene();
        world->setBrowser(browser.get());
        in.reader.setScene(world.get());
        world->read(in.reader);
        browser->SetScene(world.get());
    }
    // Term ends the browser before the host pointer is cleared. Clearing it means the browser no
    // longer points at the FakeHost member once this struct's members are destroyed.
    ~ScriptWorld() {
        world.release();
        browser->Term();
        browser->host = nullptr;
    }
    // Only the clock sets the browser's time. UpdateTime then runs that frame's sensors and the
    // script calls their routes drive, so a test reads the results right after Step. For example,
    // one Step sends T.time down three routes at once.
    void Step(double t) {
        clock.seconds = t;
        browser->UpdateTime();
    }
    // Looks a node up by its DEF name in the world read by the constructor; the result is null
    // when no node has that name.
    YvNode* node(const char* name) { return world->findNode(YvAtom(name)); }
    // Null both for a missing name and for a node that is not a Script, so callers can ASSERT_TRUE
    // on the result before using it.
    YvScript* script(const char* name = "S") {
        YvNode* n = node(name);
        return n && n->IsA(&YvScript::classType) ? static_cast<YvScript*>(n) : nullptr;
    }
    // A field of a node by name.
    YvField* field(const char* nodeName, const char* fieldName) {
        // Each step gives up with null: no node, no field data, or findField returning a negative
        // index for an unknown field name.
        YvNode* n = node(nodeName);
        YvFieldData* data = n ? n->getFieldData() : nullptr;
        const int32_t i = data ? data->findField(fieldName) : -1;
        return i >= 0 ? n->getField(i) : nullptr;
    }
    // The field's text form, such as "5 0 0" for an SFVec3f or "3" for an SFInt32. It is empty
    // when the node or field is missing, so a wrong name shows up as a mismatch rather than a
    // crash.
    std::string text(const char* nodeName, const char* fieldName) {
        YvString s;
        if (YvField* f = field(nodeName, fieldName)) f->get(s);
        return s.getString();
    }
    // Keeps every message except the trace channel, so errors and warnings count and traces do
    // not. Browser.print output is checked through host.traces instead.
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const Message& m : log.messages)
            if (m.channel != "trace") out.push_back(m.text);
        return out;
    }

    OrderedReporter log;
    FakeHost host;
    // Time starts at 0 seconds until the first Step.
    SetClockTo clock{0};
    YvRef<YView> browser{new YView()};
    YvRef<YvScene> world;
};

// Prefixes the header line the reader needs, so each test writes only node and route text.
std::string world(const std::string& body) { return "#VRML V2.0 utf8\n" + body; }

// True when any text holds part as a substring; the tests match pieces of messages, not whole
// lines.
bool contains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Events through a script.

TEST(ScriptNode, ATimeSensorDrivesASwitchThroughAScript) {
    browsertest::Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    // The script sets choice to 0 when t is 0.5 (0.5 > 1 is false), so the Switch shows its first,
    // red box. After the clock moves to 2 it sets choice to 1 and the green box shows.
    SetClockTo clock(0.5);
    WriteFile(b.files / "s.wrl",
              world("Viewpoint { position 0 0 5 }\n"
                    "DEF T TimeSensor { loop TRUE }\n"
                    "DEF S Script { eventIn SFTime tick eventOut SFInt32 choice field SFTime seen 0\n"
                    "  url \"vrmlscript: function tick(v, t) { seen = t; choice = t > 1 ? 1 : 0; }\" }\n"
                    "DEF W Switch { whichChoice -1 choice [\n"
                    "  Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }"
                    " geometry Box {} }\n"
                    "  Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 0 1 0 } }"
                    " geometry Box {} } ] }\n"
                    "ROUTE T.time TO S.tick\nROUTE S.choice TO W.whichChoice\n"));
    ASSERT_EQ(b.view->ReadFile((b.files / "s.wrl").c_str()), 0);
    b.view->Redraw();
    // With the viewpoint at z 5 looking at a unit box, the centre pixel of the view lies on the
    // box's front face and takes the emissive colour.
    EXPECT_EQ(b.Pixel(32, 32), std::vector<int>({255, 0, 0}));
    auto* script = static_cast<YvScript*>(b.view->GetScene()->findNode(YvAtom("S")));
    ASSERT_TRUE(script);
    EXPECT_EQ(script->state, YvScript::kRunning);
    auto* seen = static_cast<YvSFTime*>(script->getField(script->getFieldData()->findField("seen")));
    EXPECT_DOUBLE_EQ(seen->getValue(), b.view->time) << "t is the frame's browser time";
    clock.seconds = 2;
    b.view->Redraw();
    EXPECT_EQ(b.Pixel(32, 32), std::vector<int>({0, 255, 0}));
}

TEST(ScriptNode, AnEventOutRunsItsRoutesBeforeTheNextStatement) {
    ScriptWorld w(world(
        "DEF A Script { eventIn SFInt32 go eventOut SFInt32 out\n"
        "  url \"vrmlscript: function go(v) { Browser.print('a1'); out = v; Browser.print('a2'); }\" }\n"
        "DEF B Script { eventIn SFInt32 got url \"vrmlscript: function got(v) { Browser.print('b' + v); }\" }\n"
        "ROUTE A.out TO B.got\n"));
    // Setting the eventIn calls go at once. The traces show that out = v runs the route into B,
    // which prints b7, before the print of a2 that follows.
    static_cast<YvSFInt32*>(w.field("A", "go"))->setValue(7);
    EXPECT_EQ(w.host.traces, (std::vector<std::string>{"a1", "b7", "a2"}));
    // The streamed message is evaluated only when the check fails, so warnings()[0] is read only
    // when the list is not empty.
    EXPECT_TRUE(w.warnings().empty()) << w.warnings()[0];
}

TEST(ScriptNode, EventsProcessedRunsOncePerCascade) {
    ScriptWorld w(world(
        "DEF T TimeSensor { loop TRUE }\n"
        "DEF S Script { eventIn SFTime a eventIn SFTime b eventIn SFTime c field SFInt32 calls 0\n"
        "  field SFInt32 events 0\n"
        "  url \"vrmlscript: function a() { events = events + 1; } function b() { events = events + 1; }\n"
        "       function c() { events = events + 1; } function eventsProcessed() { calls = calls + 1; }\" }\n"
        "ROUTE T.time TO S.a ROUTE T.time TO S.b ROUTE T.time TO S.c\n"));
    // One step sends T.time down three routes. Each of a, b and c adds one to events, while
    // eventsProcessed runs once after all three, and pending is cleared afterwards.
    w.Step(0.5);
    EXPECT_EQ(w.text("S", "events"), "3");
    EXPECT_EQ(w.text("S", "calls"), "1");
    EXPECT_FALSE(w.script()->pending);
    // A second step makes a new cascade, so eventsProcessed runs a second time.
    w.Step(0.6);
    EXPECT_EQ(w.text("S", "calls"), "2");
}

// An endless loop driven every frame: each call stops at the budget, and after
// a few such calls the Script is no longer called and says so once. Another
// Script driven by the same sensor goes on.
TEST(ScriptNode, AScriptThatKeepsRunningTooLongIsNoLongerCalled) {
    // The budget is static and is shared by later tests, so its value is kept here and restored
    // after the block. A budget of 20000 steps makes each endless loop stop quickly.
    const int64_t budget = ScriptCall::getStepBudget();
    ScriptCall::setStepBudget(20000);
    {
        ScriptWorld w(world(
            "DEF T TimeSensor { loop TRUE }\n"
            "DEF S Script { eventIn SFTime tick field SFInt32 calls 0\n"
            "  url \"vrmlscript: function tick() { calls = calls + 1; while (true) { } }\" }\n"
            "DEF G Script { eventIn SFTime tick field SFInt32 calls 0\n"
            "  url \"vrmlscript: function tick() { calls = calls + 1; }\" }\n"
            "ROUTE T.time TO S.tick ROUTE T.time TO G.tick\n"));
        // Six frames at 0.1 s to 0.6 s. S is called only until it has overrun kMaxOverruns times.
        // G, fed by the same sensor, is called in all six frames.
        for (int frame = 1; frame <= 6; ++frame) w.Step(0.1 * frame);
        EXPECT_EQ(w.text("S", "calls"), std::to_string(YvScript::kMaxOverruns));
        EXPECT_EQ(w.text("G", "calls"), "6");
        int steps = 0, stopped = 0;
        for (const std::string& text : w.warnings()) {
            steps += text.find("too many steps in tick") != std::string::npos;
            stopped += text.find("is no longer called") != std::string::npos;
        }
        EXPECT_EQ(steps, YvScript::kMaxOverruns);
        EXPECT_EQ(stopped, 1);
        EXPECT_TRUE(w.script("S")->overrunStopped());
    }
    // The inner block ends first, so the world is destroyed before the shared budget goes back to
    // its earlier value.
    ScriptCall::setStepBudget(budget);
}

TEST(ScriptNode, WhichFieldsCallFunctions) {
    ScriptWorld w(world(
        "DEF S Script { eventIn SFInt32 plain eventIn SFInt32 ro field SFString log \"\"\n"
        "  url \"vrmlscript: function ro(v) { ro = 5; log = log + 'ro' + v; }\n"
        "       function directOutput(v) { log = log + 'direct'; }\n"
        "       function url(v) { log = log + 'url'; }\" }\n"));
    YvScript* s = w.script();
    ASSERT_EQ(s->state, YvScript::kRunning);
    // plain has no function of that name, so the set only stores the value and log stays empty.
    static_cast<YvSFInt32*>(w.field("S", "plain"))->setValue(1);  // no function: nothing
    // Inside ro, the assignment to ro has no effect. Only the log line appends, giving "ro"
    // followed by the value 2.
    static_cast<YvSFInt32*>(w.field("S", "ro"))->setValue(2);
    EXPECT_EQ(w.text("S", "log"), "ro2") << "the eventIn is read-only";
    // directOutput is a field of the Script node itself. Setting it calls the program's function
    // of the same name.
    s->directOutput.setValue(true);
    EXPECT_EQ(w.text("S", "log"), "ro2direct");
    // Setting url shuts the running program down before any function named url could run, so log
    // is unchanged and the state falls back to kNone.
    s->url.set("\"vrmlscript: function initialize() { }\"");
    EXPECT_EQ(w.text("S", "log"), "ro2direct") << "a url change shuts the program down first";
    EXPECT_EQ(s->state, YvScript::kNone);
}

// ---------------------------------------------------------------------------
// Life cycle and url choice.

TEST(ScriptNode, UrlChoiceAndMessages) {
    // Each case names the url text, the state expected after reading, and the messages expected.
    struct Case {
        const char* name;
        const char* url;
        int state;
        std::vector<std::string> messages;  // errors besides the compile's own
    };
    // The first case has a broken vrmlscript source followed by a valid javascript one, so the
    // second url runs. A lone .class url gives the Java message and then the load failure. An
    // empty url list fails silently.
    const Case cases[] = {
        {"bad inline then good", "[ \"vrmlscript: function initialize( {\" \"javascript: function initialize() { }\" ]",
         YvScript::kRunning, {}},
        {"java only", "\"x.class\"", YvScript::kFailed,
         {"Java support for Script node not implemented.", "Can't load Script node URL\n"}},
        {"no url", "[]", YvScript::kFailed, {}},
    };
    for (const Case& c : cases) {
        ScriptWorld w(world(std::string("DEF S Script { url ") + c.url + " }\n"));
        ASSERT_TRUE(w.script()) << c.name;
        EXPECT_EQ(w.script()->state, c.state) << c.name;
        std::vector<std::string> got;
        for (const Message& m : w.log.messages)
            if (m.text.rfind("Java", 0) == 0 || m.text.rfind("Can't load", 0) == 0) got.push_back(m.text);
        EXPECT_EQ(got, c.messages) << c.name;
    }
}

// A source that does not compile is reported once, when it is read, however
// often the script is traversed and its urls tried again afterwards; a url set
// anew is tried, and reported, again.
TEST(ScriptNode, AParseErrorIsReportedOncePerSource) {
    struct Case {
        const char* name;
        const char* url;
        int state;
        int reports;
    };
    // Each source that does not compile is reported once. With two broken inline sources that
    // makes two reports; with a broken source before a good one it makes one.
    const Case cases[] = {
        {"one bad inline", "\"vrmlscript: function initialize() { x = ; }\"", YvScript::kFailed, 1},
        {"bad inline then good", "[ \"vrmlscript: function initialize( {\" \"javascript: function initialize() { }\" ]",
         YvScript::kRunning, 1},
        {"two bad inlines", "[ \"vrmlscript: x = ;\" \"javascript: y = ;\" ]", YvScript::kFailed, 2},
    };
    // Counts messages containing "parse error" among errors and warnings.
    auto reports = [](const ScriptWorld& w) {
        int n = 0;
        for (const std::string& text : w.warnings()) n += text.find("parse error") != std::string::npos;
        return n;
    };
    for (const Case& c : cases) {
        ScriptWorld w(world(std::string("DEF S Script { url ") + c.url + " }\n"));
        YvScript* s = w.script();
        ASSERT_TRUE(s) << c.name;
        // Three frames, each with a traversal and a time step, try the urls again without adding
        // reports.
        for (int frame = 1; frame <= 3; ++frame) {
            YTraversal t;
            t.browser = w.browser.get();
            s->Do(t);
            w.Step(frame);
        }
        EXPECT_EQ(s->state, c.state) << c.name;
        EXPECT_EQ(reports(w), c.reports) << c.name;
    }
    // Setting url again, even to the same text, counts as a new source. There is one report at
    // reading and a second after the set and the traversal.
    ScriptWorld w(world("DEF S Script { url \"vrmlscript: x = ;\" }\n"));
    w.script()->url.set("\"vrmlscript: x = ;\"");
    YTraversal t;
    t.browser = w.browser.get();
    w.script()->Do(t);
    EXPECT_EQ(reports(w), 2) << "the url set anew";
}

TEST(ScriptNode, AUrlChangeShutsDownOnceAndTheNextTraversalStartsAgain) {
    ScriptWorld w(world(
        "DEF S Script { field SFInt32 n 0\n"
        "  url \"vrmlscript: function initialize() { Browser.print('init1'); }\n"
        "       function shutdown() { Browser.print('down1'); }\" }\n"));
    YvScript* s = w.script();
    ASSERT_EQ(s->state, YvScript::kRunning);
    // The url set runs shutdown at once, which prints down1, and leaves the node in kNone until a
    // traversal starts it again.
    s->url.set("\"vrmlscript: function initialize() { Browser.print('init2'); }\"");
    EXPECT_EQ(s->state, YvScript::kNone);
    YTraversal t;
    t.browser = w.browser.get();
    // The traversal compiles the new url and calls initialize, bringing the node back to kRunning.
    s->Do(t);
    EXPECT_EQ(s->state, YvScript::kRunning);
    EXPECT_EQ(w.host.traces, (std::vector<std::string>{"init1", "down1", "init2"}));
}

TEST(ScriptNode, APathWalkStartsCompiledScriptsOnlyWhenAsked) {
    ScriptWorld w(world(
        "DEF S Script { url \"vrmlscript: function initialize() { Browser.print('init1'); }\" }\n"));
    YvScript* s = w.script();
    ASSERT_EQ(s->state, YvScript::kRunning);
    s->url.set("\"vrmlscript: function initialize() { Browser.print('init2'); }\"");
    // The loop runs ask 0 first, then 1, on the same script. The first pass only compiles, leaving
    // kCompiled. The second starts the compiled program, so init2 is printed once.
    for (uint8_t ask : {0, 1}) {
        YPathTraversal t;
        t.browser = w.browser.get();
        t.initializeScripts = ask;
        s->Traverse(&t);
        EXPECT_EQ(s->state, ask ? YvScript::kRunning : YvScript::kCompiled) << int(ask);
    }
    EXPECT_EQ(w.host.traces, (std::vector<std::string>{"init1", "init2"}));
}

TEST(ScriptNode, AScriptThatChangesItsOwnUrlFinishesItsCallFirst) {
    ScriptWorld w(world(
        "DEF S Script { eventIn SFInt32 swap\n"
        "  url \"vrmlscript: function swap(v) { url = new MFString('vrmlscript: function initialize() { }');\n"
        "                                      Browser.print('after'); }\n"
        "       function shutdown() { Browser.print('down'); }\" }\n"));
    YvScript* s = w.script();
    // The url assignment inside swap does not cut the call short: "after" prints first. The
    // shutdown, the drop of the program and the return to kNone follow once the call returns.
    static_cast<YvSFInt32*>(w.field("S", "swap"))->setValue(1);
    EXPECT_EQ(w.host.traces, (std::vector<std::string>{"after", "down"}));
    EXPECT_EQ(s->state, YvScript::kNone);
    EXPECT_EQ(s->getProgram(), nullptr);
}

TEST(ScriptNode, UnloadTerminatesAndBreaksCycles) {
    std::vector<std::string> traces;
    {
        ScriptWorld w(world(
            "DEF G Group { }\n"
            "DEF S Script { field SFNode g USE G\n"
            "  url \"vrmlscript: function shutdown() { Browser.print('bye'); }\" }\n"));
        ASSERT_EQ(w.script()->state, YvScript::kRunning);
        // The group holds the script that holds the group.
        static_cast<YvMFNode*>(w.field("G", "children"))->append(w.script());
        // Unloading the scene calls shutdown on the running script, which prints bye.
        w.browser->SetScene(nullptr);
        // The traces are copied out because the host is a member of w and goes at the end of the
        // block.
        traces = w.host.traces;
    }
    EXPECT_EQ(traces, std::vector<std::string>{"bye"});
    // LeakSanitizer checks that the Script and the Group holding each other went.
}

TEST(ScriptNode, SavingCallsPresaveAndPostsaveOfRunningPrograms) {
    ScriptWorld w(world(
        "DEF S Script { url \"vrmlscript: function presave() { Browser.print('pre'); }\n"
        "                    function postsave() { Browser.print('post'); }\" }\n"));
    // Prepare calls presave and Restore calls postsave on each running program.
    w.browser->PrepareScriptsForSave();
    w.browser->RestoreScriptsAfterSave();
    EXPECT_EQ(w.host.traces, (std::vector<std::string>{"pre", "post"}));

    // A script loaded but not running is skipped, and a save with an
    // inventory marked for rebuilding neither rebuilds it nor starts the script.
    w.script()->state = YvScript::kCompiled;
    // RequestSceneInfo marks the inventory for rebuilding; the checks below show the save leaves
    // it as it was and does not start the script.
    w.browser->RequestSceneInfo();
    w.browser->PrepareScriptsForSave();
    w.browser->RestoreScriptsAfterSave();
    EXPECT_EQ(w.host.traces.size(), 2u);
    EXPECT_EQ(w.script()->state, YvScript::kCompiled);
}

class ScriptDownloadTest : public LoaderTest {};

TEST_F(ScriptDownloadTest, DownloadedScriptsAndTheirFailures) {
    const std::string source = "function initialize() { Browser.print('loaded'); }";
    WriteFile(tmp / "s.js", source.c_str());
    TestHttpServer server;
    // The server answers /s.js with the same source as the local file and a vrmlscript content
    // type.
    server.Add("/s.js", {200, "Content-Type: application/x-vrmlscript\r\n", source});
    const std::string local = tmp / "s.js";
    struct Case {
        const char* name;
        std::vector<std::string> urls;
        std::string context;
        int loadState;
        std::vector<std::string> traces;
        std::vector<std::string> errors;  // parts
    };
    // In the first two cases a Java url comes before a file the loader can read, so the second
    // url, index 1, is used. In the third case a local path is named by a world fetched over HTTP,
    // and the load fails with "Can't load Script node URL".
    const Case cases[] = {
        {"java, then a local file", {"x.class", local}, "", YFileRequest::kRead, {"loaded"}, {}},
        {"java, then a served file", {"x.java", server.Url("/s.js")}, "", YFileRequest::kRead, {"loaded"}, {}},
        {"a remote world naming a local file", {local}, server.Url("/world.wrl"), YFileRequest::kAllFailed, {},
         {"Can't load Script node URL"}},
    };
    for (const Case& c : cases) {
        OrderedReporter log;
        FakeHost host;
        host.reporter = &log;
        YvRef<YView> browser{new YView()};
        browser->host = &host;
        YvRef<YvScript> s{new YvScript()};
        s->setBrowser(browser.get());
        s->setBaseUrl(c.context.c_str());
        s->url.setNum(int32_t(c.urls.size()));
        for (size_t i = 0; i < c.urls.size(); ++i) s->url.set1(c.urls[i].c_str(), int32_t(i));
        // Polls at most 2000 times with 2 ms sleeps, about 4 s in all. DispatchPending delivers
        // the worker's results on this thread, and the loop stops once the load is read or has
        // failed.
        for (int i = 0; i < 2000; ++i) {
            YLoadInlinesTraversal t;
            browser->SetupLoadTraversal(t);
            t.loadScripts = 3;
            s->DoLoadInlines(t);
            MessageQueue::Instance().DispatchPending();
            const int state = s->getLoadState();
            if (state == YFileRequest::kRead || state == YFileRequest::kAllFailed) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(s->getLoadState(), c.loadState) << c.name;
        // A read script is only compiled; initialize is called by hand here, which is what prints
        // "loaded".
        if (c.loadState == YFileRequest::kRead) {
            EXPECT_EQ(s->state, YvScript::kCompiled) << c.name;
            EXPECT_EQ(s->getUrlIndex(), 1) << c.name;
            EXPECT_EQ(browser->sceneInfoState, 2) << c.name << ": the browser starts it at its next rebuild";
            s->initialize();
        } else {
            EXPECT_EQ(s->state, YvScript::kFailed) << c.name;
        }
        EXPECT_EQ(host.traces, c.traces) << c.name;
        std::vector<std::string> errors;
        for (const Message& m : log.messages)
            if (m.channel == "error") errors.push_back(m.text);
        for (const std::string& part : c.errors) EXPECT_TRUE(contains(errors, part)) << c.name << ": " << part;
        if (c.errors.empty()) {
            // errors[0] is evaluated only when the check fails, that is only when errors is not
            // empty.
            EXPECT_TRUE(errors.empty()) << c.name << ": " << errors[0];
        }
        // The script and the browser are ended and the host pointer cleared while host and log are
        // still alive for this case.
        s->Term();
        browser->Term();
        browser->host = nullptr;
    }
}

namespace {
// Records messages and whether each arrived on the thread that made it.
class ThreadReporter : public Reporter {
public:
    // Errors, warnings and traces are all recorded the same way; status texts are ignored.
    int Error(const char* text) override { return add(text); }
    int Warning(const char* text) override { return add(text); }
    int Trace(const char* text) override { return add(text); }
    int Status(const char*) override { return 0; }
    int add(const char* text) {
        texts.emplace_back(text);
        // A message made on any thread other than the one that built this reporter counts as
        // foreign.
        if (std::this_thread::get_id() != owner) ++foreign;
        return 0;
    }
    // Set when the reporter is built, so the thread that constructs it is the one taken as home.
    std::thread::id owner = std::this_thread::get_id();
    std::vector<std::string> texts;
    int foreign = 0;
};
}  // namespace

TEST_F(ScriptDownloadTest, InlineScriptsCompileOnTheWorkerAndReportOnThisThread) {
    WriteFile(tmp / "in.wrl",
              "#VRML V2.0 utf8\n"
              "DEF G Script { url \"vrmlscript: function initialize() { Browser.print('hi'); }\" }\n"
              "DEF B Script { url \"vrmlscript: function f( {\" }\n");
    ThreadReporter log;
    // The global reporter is replaced for the test and put back at the end, so messages from code
    // that uses the global also reach log.
    Reporter* previous = theReporter;
    theReporter = &log;
    FakeHost host;
    host.reporter = &log;
    YvRef<YView> browser{new YView()};
    browser->host = &host;
    YvRef<YvScene> world{new YvScene()};
    world->worldUrl.setValue((tmp / "world.wrl").c_str());
    browser->SetScene(world.get());
    YvRef<Yv2Inline> inline_{new Yv2Inline()};
    inline_->setBrowser(browser.get());
    inline_->url.setNum(1);
    inline_->url.set1((tmp / "in.wrl").c_str(), 0);
    for (int i = 0; i < 2000 && !inline_->loaded(); ++i) {
        YLoadInlinesTraversal t;
        browser->SetupLoadTraversal(t);
        // threadedInlines makes the inline read its file on a worker thread. Both scripts are
        // compiled there.
        t.threadedInlines = true;
        inline_->loadStep(&t);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(inline_->loaded());
    ASSERT_EQ(inline_->children.getNum(), 2);
    auto* good = static_cast<YvScript*>(inline_->children.get1Value(0));
    // The good script is compiled but not started; it waits for an initialize.
    EXPECT_EQ(good->state, YvScript::kCompiled);
    // No message arrived on the worker thread; the compile error for B is delivered here along
    // with the loaded scene.
    EXPECT_EQ(log.foreign, 0) << "compile messages are handed over with the scene";
    // The error for the broken script names its node B.
    EXPECT_TRUE(contains(log.texts, "Script node B")) << log.texts.size();
    good->initialize();
    EXPECT_EQ(host.traces, std::vector<std::string>{"hi"}) << "the Browser global meets its browser at the start";
    inline_.release();
    world.release();
    browser->Term();
    browser->host = nullptr;
    theReporter = previous;
}

// ---------------------------------------------------------------------------
// SFNode objects.

TEST(ScriptNode, MembersOfOtherNodes) {
    ScriptWorld w(world(
        "DEF T TimeSensor { enabled FALSE }\n"
        "DEF X Transform { }\n"
        "DEF G Group { }\n"
        "DEF R Script { eventIn SFInt32 count eventIn SFColor tint field SFInt32 got 0\n"
        "  url \"vrmlscript: function count(v) { got = v; }\" }\n"
        "DEF S Script { eventIn SFInt32 go field SFNode t USE T field SFNode r USE R field SFNode x USE X\n"
        "  field SFNode g USE G field SFNode made NULL field SFInt32 result 9 field SFString type \"\"\n"
        "  url \"vrmlscript: function go(v) {\n"
        "    if (v == 1) { t.set_cycleInterval = 3; }\n"
        "    if (v == 2) { t.cycleInterval = 4; }\n"
        "    if (v == 3) { r.count = 3; }\n"
        "    if (v == 4) { r.tint = new SFVec3f(1, 0, 0); }\n"
        "    if (v == 5) { result = r.count; }\n"
        "    if (v == 6) { result = g.setMatrix(new SFMatrix()); }\n"
        "    if (v == 7) { made = new SFNode('Transform { }'); type = made.getType(); }\n"
        "    if (v == 8) { made = new SFNode('Group { }', 2); }\n"
        "    if (v == 9) { x.translation_changed.x = 5; }\n"
        "  }\" }\n"));
    // The log is cleared before each call, so the warnings returned belong to that one call.
    auto go = [&w](int v) {
        w.log.messages.clear();
        static_cast<YvSFInt32*>(w.field("S", "go"))->setValue(v);
        return w.warnings();
    };
    // Writing either set_cycleInterval or cycleInterval of an exposedField changes the field; the
    // checks of T show 3 and then 4.
    EXPECT_TRUE(go(1).empty());
    EXPECT_EQ(w.text("T", "cycleInterval"), "3");
    EXPECT_TRUE(go(2).empty());
    EXPECT_EQ(w.text("T", "cycleInterval"), "4");
    // Writing R's eventIn count from S calls R's count function, which stores 3 in got.
    EXPECT_TRUE(go(3).empty());
    EXPECT_EQ(w.text("R", "got"), "3");
    // tint is an SFColor eventIn, and an SFVec3f is refused with a type mismatch.
    EXPECT_EQ(go(4), std::vector<std::string>{"type mismatch for member tint in go "});
    // count is only an eventIn, so reading it fails. result is set to 0, as the next check shows.
    EXPECT_EQ(go(5), std::vector<std::string>{"Node Script has no eventOut count in go"});
    EXPECT_EQ(w.text("S", "result"), "0");
    // setMatrix on a Group gives 0 without a warning.
    EXPECT_TRUE(go(6).empty());
    EXPECT_EQ(w.text("S", "result"), "0") << "setMatrix on a Group";
    EXPECT_TRUE(go(7).empty());
    EXPECT_EQ(w.text("S", "type"), "Transform");
    auto* made = static_cast<YvSFNode*>(w.field("S", "made"));
    EXPECT_TRUE(made->getValue() && made->getValue()->IsA(&Yv2Transform::classType));
    // The SFNode constructor given two arguments fails, and made becomes null.
    EXPECT_EQ(go(8), std::vector<std::string>{"bad SFNode constructor in go"});
    EXPECT_EQ(made->getValue(), nullptr);
    // Setting one component of translation_changed writes through to X's translation, giving "5 0
    // 0".
    EXPECT_TRUE(go(9).empty());
    EXPECT_EQ(w.text("X", "translation"), "5 0 0");
}

TEST(ScriptNode, MethodsOfSFNodeObjects) {
    ScriptWorld w(world(
        "DEF X Transform { translation 1 2 3 }\n"
        "DEF S Script { eventIn SFString run field SFString out \"\" field SFNode x USE X field SFNode anon Group { }\n"
        "  field SFNode none NULL\n"
        "  url \"vrmlscript: function run(v) { out = '' + pick(v); }\n"
        "       function pick(v) {\n"
        "         if (v == 'type') return x.getType();\n"
        "         if (v == 'name') return x.getName();\n"
        "         if (v == 'anon') return anon.getName();\n"
        "         if (v == 'hasIn') return x.hasEventIn('set_translation');\n"
        "         if (v == 'hasInOut') return x.hasEventIn('translation_changed');\n"
        "         if (v == 'hasOut') return x.hasEventOut('translation_changed');\n"
        "         if (v == 'getOut') return x.getEventOut('translation');\n"
        "         if (v == 'noArg') return x.hasEventIn();\n"
        "         if (v == 'copy') { var c = x.copy(); c.translation = new SFVec3f(7, 7, 7);\n"
        "                            return c.translation_changed + ' ' + x.translation_changed; }\n"
        "         if (v == 'other') return x.frobnicate();\n"
        "         if (v == 'null') return none.getType();\n"
        "       }\" }\n"));
    struct Case {
        const char* run;
        std::string out;
        std::vector<std::string> warnings;
    };
    // The results show the rules. getName gives the DEF name, or empty for an unnamed node. Only
    // the set_ form counts as an eventIn and the _changed form as an eventOut. getEventOut with
    // the plain field name gives the current value. A copy changes apart from X, so it reads "7 7
    // 7" while X stays "1 2 3". A missing argument or an unknown method warns and gives 0, while a
    // method called on a NULL node gives 0 silently.
    const Case cases[] = {
        {"type", "Transform", {}},
        {"name", "X", {}},
        {"anon", "", {}},
        {"hasIn", "1", {}},
        {"hasInOut", "0", {}},
        {"hasOut", "1", {}},
        {"getOut", "1 2 3", {}},
        {"noArg", "0", {"member function not supported hasEventIn"}},
        {"copy", "7 7 7 1 2 3", {}},
        {"other", "0", {"member function not supported frobnicate"}},
        {"null", "0", {}},
    };
    for (const Case& c : cases) {
        w.log.messages.clear();
        static_cast<YvSFString*>(w.field("S", "run"))->setValue(c.run);
        EXPECT_EQ(w.text("S", "out"), c.out) << c.run;
        EXPECT_EQ(w.warnings(), c.warnings) << c.run;
    }
}

TEST(ScriptNode, AFieldObjectOfANodeKeepsTheNodeAlive) {
    // Each field object outlives the only SFNode object that held its node (a
    // local of the function that made it, or a temporary); writing through it
    // must still reach a live node.
    ScriptWorld w(world(
        "DEF S Script { eventIn SFString run field SFString out \"\"\n"
        "  url \"vrmlscript: function pick(v) { var n = new SFNode('Transform { translation 1 2 3 }');\n"
        "         if (v == 'member') return n.translation;\n"
        "         if (v == 'eventOut') return n.getEventOut('translation_changed');\n"
        "         if (v == 'eventIn') return n.getEventIn('set_translation');\n"
        "       }\n"
        "       function run(v) {\n"
        "         if (v == 'memberObject') {\n"
        "           (new SFNode('Coordinate { point [ 1 2 3, 4 5 6 ] }')).point[1].x = 9; out = 'done'; return; }\n"
        "         var s = ''; var i;\n"
        "         for (i = 0; i < 20; i++) { var p = pick(v); p.x = 5 + i; s = '' + p; }\n"
        "         out = s;\n"
        "       }\" }\n"));
    // front() is evaluated only when the check fails, that is only when there is a warning.
    ASSERT_TRUE(w.warnings().empty()) << w.warnings().front();
    // The loop in run calls pick 20 times and sets p.x to 5 + i. The last pass has i 19, so x is
    // 24 and the other parts stay "2 3". memberObject writes into point[1] of a temporary node and
    // reports "done".
    const std::pair<const char*, const char*> cases[] = {
        {"member", "24 2 3"}, {"eventOut", "24 2 3"}, {"eventIn", "24 2 3"}, {"memberObject", "done"}};
    for (const auto& [run, out] : cases) {
        w.log.messages.clear();
        static_cast<YvSFString*>(w.field("S", "run"))->setValue(run);
        EXPECT_EQ(w.text("S", "out"), out) << run;
        EXPECT_TRUE(w.warnings().empty()) << run;
    }
}

// ---------------------------------------------------------------------------
// The Browser object.

namespace {

// Records the script-service calls.
class RecordingOps : public YViewScriptOps {
public:
    using YViewScriptOps::YViewScriptOps;
    // A passed script node marks the relative form, so loadURLrel records "rel" and loadURL does
    // not.
    void LoadUrl(const YvMFString& urls, const YvMFString& parameters, YvNode* script) override {
        calls.push_back(std::string("load ") + urls.getString(0) + (script ? " rel" : ""));
    }
    void AddRoute(YvNode*, const char* out, YvNode*, const char* in) override {
        calls.push_back(std::string("route ") + out + " " + in);
    }
    void CreateVrmlFromUrl(const YvMFString& urls, YvNode* node, const char* eventIn, YvNode*) override {
        calls.push_back(std::string("create ") + urls.getString(0) + " " + eventIn + (node ? " node" : ""));
    }
    // %g drops trailing zeros, so the position 3 4 5 and the rotation 0 1 0 0.5 print exactly as
    // the script passed them.
    void SetViewpointByValue(int mode, const Point3& p, const float r[4]) override {
        char text[160];
        std::snprintf(text, sizeof text, "viewpoint %g %g %g %g %g %g %g mode %d", p.x, p.y, p.z, r[0], r[1], r[2],
                      r[3], mode);
        calls.push_back(text);
    }
    std::vector<std::string> calls;
};

}  // namespace

TEST(ScriptNode, BrowserMethods) {
    ScriptWorld w(world(
        "Shape { geometry Box { } }\n"
        "DEF S Script { eventIn SFString run field SFString out \"\" field SFNode hit NULL\n"
        "  url \"vrmlscript: function run(v) { out = '' + pick(v); }\n"
        "       function pick(v) {\n"
        "         if (v == 'g-1') return Browser.setGravity(-1);\n"
        "         if (v == 'g.5') return Browser.setGravity(0.5);\n"
        "         if (v == 'gx') return Browser.setGravity('x');\n"
        "         if (v == 'print0') return Browser.print();\n"
        "         if (v == 'print2') return Browser.print('a', 'b');\n"
        "         if (v == 'name') return Browser.getName(1, 2);\n"
        "         if (v == 'lower') return Browser.getname();\n"
        "         if (v == 'miss') return Browser.computeRayHit(new SFVec3f(5, 5, 5), new SFVec3f(5, 5, -5));\n"
        "         if (v == 'hit') { hit = Browser.computeRayHit(new SFVec3f(0, 0, 5), new SFVec3f(0, 0, -5));"
        "                           return hit.hitPoint_changed; }\n"
        "         if (v == 'ray1') return Browser.computeRayHit(new SFVec3f(0, 0, 0));\n"
        "         if (v == 'load') return Browser.loadURL('a.wrl');\n"
        "         if (v == 'loadrel') return Browser.loadURLrel(new MFString('b.wrl'), 'target=x');\n"
        "         if (v == 'route') return Browser.addRoute(Browser.getScript(), 'out', Browser.getScript(), 'run');\n"
        "         if (v == 'create') return Browser.createVrmlFromURL('c.wrl', Browser.getScript(), 'run');\n"
        "         if (v == 'avatar') return Browser.showMyAvatar('x');\n"
        "         if (v == 'dir') return Browser.getInstallDirectory();\n"
        "         if (v == 'version') return Browser.getVersion();\n"
        "         if (v == 'rate') return Browser.getCurrentFrameRate();\n"
        "         if (v == 'desc') return Browser.setDescription('hello');\n"
        "         if (v == 'light') { Browser.setHeadlight(0); return Browser.getHeadLight(); }\n"
        "         if (v == 'lightCase') return Browser.getHeadlight();\n"
        "         if (v == 'vpbad') { var p = new SFVec3f(9, 9, 9); Browser.getViewpointByValue(p, 3); return p; }\n"
        "         if (v == 'vpset') return Browser.setViewpointByValue(new SFVec3f(3, 4, 5),"
        "                                      new SFRotation(0, 1, 0, 0.5), 2);\n"
        "         if (v == 'vpsetbad') return Browser.setViewpointByValue(new SFVec3f(3, 4, 5), 1);\n"
        "         if (v == 'unload') return Browser.setUnloadMode(50, 0.25);\n"
        "         if (v == 'unload1') return Browser.setUnloadMode(7);\n"
        "         if (v == 'vp') { var q = new SFVec3f(9, 9, 9); var r = new SFRotation(0, 0, 1, 0);\n"
        "                          Browser.getViewpointByValue(q, r); return q; }\n"
        "       }\" }\n"));
    // Installing the recorder on the browser means loadURL, addRoute, createVrmlFromURL and
    // setViewpointByValue reach these overrides instead of acting.
    RecordingOps ops(*w.browser);
    w.browser->scriptOps = &ops;
    // getInstallDirectory returns this path with a trailing slash, "/opt/tovel/".
    w.browser->programDir = "/opt/tovel";
    // getViewpointByValue reads the eye position, so the vp case gives "0 1 2".
    w.browser->camera->eye = Point3(0, 1, 2);
    w.browser->camera->target = Point3(0, 1, 1);
    // 20 ms a frame gives a frame rate of 1000 / 20 = 50.
    w.browser->frameTimeMs = 20;
    const std::string bad = "script error: Bad Browser method call ";
    struct Case {
        const char* run;
        std::string out;
        std::vector<std::string> warnings;
        int gravity;  // -1: not checked
    };
    // The cases run in order and gravity carries over from one case to the next. setGravity(-1)
    // leaves gravity off and 0.5 turns it on. gx then fails on its argument, so gravity stays at
    // the 1 set by g.5.
    const Case cases[] = {
        {"g-1", "0", {}, 0},
        {"g.5", "0", {}, 1},
        {"gx", "0", {"script error: bad argument value 0, Number expected in pick ", bad + "setGravity in pick"}, 1},
        {"print0", "0", {bad + "print in pick"}, -1},
        {"print2", "0", {bad + "print in pick"}, -1},
        {"name", "tovel", {}, -1},
        {"lower", "0", {bad + "getname in pick"}, -1},
        {"miss", "0", {}, -1},
        {"hit", "0 0 1", {}, -1},
        {"ray1", "0", {bad + "computeRayHit in pick"}, -1},
        {"load", "0", {}, -1},
        {"loadrel", "0", {}, -1},
        {"route", "0", {}, -1},
        {"create", "0", {}, -1},
        {"avatar", "0", {"script error: bad argument value 0, integer Number expected in pick ", bad + "showMyAvatar in pick"}, -1},
        {"dir", "/opt/tovel/", {}, -1},
        {"version", "2.05", {}, -1},
        {"rate", "50", {}, -1},
        {"desc", "0", {}, -1},
        {"light", "0", {}, -1},
        {"lightCase", "0", {bad + "getHeadlight in pick"}, -1},
        {"vpbad", "9 9 9", {"script error: bad argument value 1, SFRotation expected in pick "}, -1},
        {"vp", "0 1 2", {}, -1},
        {"vpset", "0", {}, -1},
        {"vpsetbad", "0", {"script error: bad argument value 1, SFRotation expected in pick "}, -1},
        {"unload", "0", {}, -1},
    };
    // Each case clears the log, sets run, and compares out and the warnings. Gravity is compared
    // only for cases that give it as 0 or more.
    for (const Case& c : cases) {
        w.log.messages.clear();
        static_cast<YvSFString*>(w.field("S", "run"))->setValue(c.run);
        EXPECT_EQ(w.text("S", "out"), c.out) << c.run;
        EXPECT_EQ(w.warnings(), c.warnings) << c.run;
        if (c.gravity >= 0) { EXPECT_EQ(w.browser->gravityEnabled, c.gravity) << c.run; }
    }
    // Only the calls whose arguments passed the checks reach the recorder; vpsetbad is refused
    // before any viewpoint call.
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"load a.wrl", "load b.wrl rel", "route out run",
                                                   "create c.wrl run node", "viewpoint 3 4 5 0 1 0 0.5 mode 2"}));
    EXPECT_EQ(w.browser->inlineUnloadThreshold, 50);
    EXPECT_EQ(w.browser->inlineUnloadShare, 0.25f);
    // setUnloadMode with only a threshold changes the threshold and keeps the share set by the
    // earlier call.
    static_cast<YvSFString*>(w.field("S", "run"))->setValue("unload1");
    EXPECT_EQ(w.browser->inlineUnloadThreshold, 7);
    EXPECT_EQ(w.browser->inlineUnloadShare, 0.25f) << "no factor: the share stays";
    // setDescription shows its text through the host's status texts.
    EXPECT_TRUE(contains(w.host.statusTexts, "hello"));
    auto* hit = static_cast<YvSFNode*>(w.field("S", "hit"))->getValue();
    ASSERT_TRUE(hit && hit->IsA(&YvRayHitInfo::classType));
    auto* info = static_cast<YvRayHitInfo*>(hit);
    EXPECT_EQ(info->hitInfo.getNum(), 4);
    EXPECT_GT(info->hitPath.getNum(), 0) << "the path from the world to the box";
    // ops is a local that is destroyed before w, so the browser must stop pointing at it first.
    w.browser->scriptOps = nullptr;
}

TEST(ScriptNode, ComputeCollisionOfAGeometryNode) {
    ScriptWorld w(world(
        "Shape { geometry Box { size 2 2 2 } }\n"
        "DEF S Script { eventIn SFVec3f place field SFInt32 hit -1 field SFNode probe Box { size 0.5 0.5 0.5 }\n"
        "  url \"vrmlscript: function place(v) { var m = new SFMatrix(); m.setTransform(v);\n"
        "    var r = Browser.computeCollision(probe, m); if (r) { hit = 1; } else { hit = 0; } }\" }\n"));
    struct Case {
        Point3 at;
        const char* hit;
    };
    // The probe is held by the script, not placed in the scene: it never
    // meets itself, only the box's faces.
    const Case cases[] = {{{-0.9f, 0, 0}, "1"}, {{10, 0, 0}, "0"}, {{1.1f, 0, 0}, "1"}, {{0, 1.5f, 0}, "0"}};
    for (const Case& c : cases) {
        // Each place event moves the probe matrix to the point and sets hit to 1 or 0.
        static_cast<YvSFVec3f*>(w.field("S", "place"))->setValue(c.at.x, c.at.y, c.at.z);
        EXPECT_EQ(w.text("S", "hit"), c.hit) << c.at.x << " " << c.at.y;
    }
    EXPECT_TRUE(w.warnings().empty()) << w.warnings()[0];
}

TEST(ScriptNode, CreateVrmlFromString) {
    ScriptWorld w(world(
        "DEF S Script { eventIn SFString run field MFNode made [] field SFInt32 n -1\n"
        "  url \"vrmlscript: function run(v) { var m = Browser.createVrmlFromString(v);\n"
        "    if (m) { made = m; n = made.length; } else { n = 0; } }\" }\n"));
    auto* run = static_cast<YvSFString*>(w.field("S", "run"));
    // Two top-level nodes in the string give an MFNode of length 2.
    run->setValue("Shape { } Group { }");
    EXPECT_EQ(w.text("S", "n"), "2");
    EXPECT_TRUE(w.warnings().empty()) << w.warnings()[0];
    // A string that does not parse gives a false result, sets n to 0, and warns with the failing
    // string.
    run->setValue("Shape {");
    EXPECT_EQ(w.text("S", "n"), "0");
    EXPECT_TRUE(contains(w.warnings(), "Browser.createVrmlFromString(Shape {) failed "));
}

TEST(ScriptNode, WithoutABrowserEveryBrowserMethodGivesZeroSilently) {
    OrderedReporter log;
    for (const char* name : {"getName", "setGravity", "nonsense"}) {
        ScriptValue out;
        ScriptArray args;
        // With a null browser, every name, known or not, gives the number 0.
        ScriptBrowserObject::callMethod(out, nullptr, YvAtom(name), args, nullptr);
        EXPECT_TRUE(out.isNumber() && out.getNumber() == 0) << name;
    }
    EXPECT_TRUE(log.messages.empty());
}

// ---------------------------------------------------------------------------
// Script objects from the registry.

namespace {

// The factory takes no arguments, so objects reach the log through this pointer, which
// RegisteredObject sets and clears.
std::vector<std::string>* gObjectLog = nullptr;

class RecordingScriptObject final : public IScriptObject {
public:
    // Only the script object, IUnknown and IDispatch identifiers are answered; each answer adds a
    // reference, and any other identifier gives null and E_NOINTERFACE.
    platform::HRESULT QueryInterface(const platform::Guid& iid, void** out) override {
        if (iid == IID_IScriptObject || iid == platform::IID_IUnknown || iid == platform::IID_IDispatch) {
            *out = static_cast<IScriptObject*>(this);
            AddRef();
            return platform::S_OK;
        }
        *out = nullptr;
        return platform::E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++count_; }
    // The object deletes itself when the last reference goes.
    uint32_t Release() override {
        if (--count_ == 0) {
            delete this;
            return 0;
        }
        return count_;
    }
    // Records whether the node answers the script-node dispatch interface. The reference gained by
    // that query is released at once, so the count stays as it was.
    platform::HRESULT setNode(yvcom::Node* node) override {
        void* dispatch = nullptr;
        if (node && node->QueryInterface(yvcom::IID_ScriptNodeDispatch, &dispatch) == platform::S_OK)
            static_cast<platform::IDispatch*>(dispatch)->Release();
        gObjectLog->push_back(!node ? "setNode null" : dispatch ? "setNode" : "setNode without dispatch");
        return platform::S_OK;
    }
    platform::HRESULT initialize() override { return gObjectLog->push_back("initialize"), platform::S_OK; }
    platform::HRESULT shutdown() override { return gObjectLog->push_back("shutdown"), platform::S_OK; }
    // The entry has "value" when a value object came with the event, and "word" only when word is
    // not zero.
    platform::HRESULT processEvent(const platform::BStr& name, int32_t word, yvcom::EventOut* value,
                                   double) override {
        gObjectLog->push_back("event " + platform::WideToMultiByte(name.c_str()) + (value ? " value" : "") +
                              (word == 0 ? "" : " word"));
        return platform::S_OK;
    }

private:
    // Starts at 1 for the reference handed back by the factory.
    uint32_t count_ = 1;
};

platform::IUnknown* NewRecordingObject() { return new RecordingScriptObject(); }

struct RegisteredObject {
    // Registers the factory under both a name and a GUID string; the tests use the url's clsid to
    // find it both ways.
    RegisteredObject() {
        gObjectLog = &log;
        RegisterScriptObjectClass("Test.Recorder", "{11111111-2222-3333-4444-555555555555}", NewRecordingObject);
    }
    ~RegisteredObject() {
        // Unregistration goes by factory pointer, and the log pointer is cleared so later objects
        // cannot reach a destroyed vector.
        UnregisterScriptObjectClass(NewRecordingObject);
        gObjectLog = nullptr;
    }
    std::vector<std::string> log;
};

}  // namespace

TEST(ScriptObjects, ARegisteredObjectGetsItsCallsInOrder) {
    RegisteredObject registered;
    std::vector<std::string> traces;
    {
        ScriptWorld w(world(
            "DEF S Script { eventIn SFInt32 go field SFInt32 kept 0\n"
            "  url [ \"object: code=x clsid={11111111-2222-3333-4444-555555555555}\"\n"
            "        \"vrmlscript: function initialize() { Browser.print('compiled'); }\" ] }\n"));
        // The object url comes first, so the url at index 0 is used and the vrmlscript source
        // after it is never compiled.
        YvScript* s = w.script();
        ASSERT_TRUE(s->getScriptObject());
        EXPECT_EQ(s->state, YvScript::kRunning);
        EXPECT_EQ(s->getUrlIndex(), 0);
        static_cast<YvSFInt32*>(w.field("S", "go"))->setValue(1);
        static_cast<YvSFInt32*>(w.field("S", "go"))->setValue(2);
        w.browser->PrepareScriptsForSave();
        w.browser->RestoreScriptsAfterSave();
        w.browser->SetScene(nullptr);
        traces = w.host.traces;
    }
    EXPECT_TRUE(traces.empty()) << "the inline source was never compiled";
    // The object sees, in order, its node, initialize, one event for each of the two sets of go,
    // then shutdown and a null node when the scene is unloaded. The save calls put nothing in its
    // log.
    EXPECT_EQ(registered.log, (std::vector<std::string>{"setNode", "initialize", "event go value", "event go value",
                                                        "shutdown", "setNode null"}));
}

TEST(ScriptObjects, AnUnknownNameFailsAndTheNextUrlRuns) {
    RegisteredObject registered;
    OrderedReporter log;
    struct Case {
        const char* url;
        int chosen;
        bool object;
    };
    // Each case gives the url text, the value chooseScript is expected to return, and whether an
    // object is made. An unknown name falls through to the vrmlscript url. The registered name and
    // the registered GUID both make an object. A GUID with an extra character and an unregistered
    // library-like name make none.
    const Case cases[] = {
        {"[ \"object: clsid=Not.Registered\" \"vrmlscript: function initialize() { }\" ]", 1, false},
        {"[ \"object: clsid=Test.Recorder\" ]", 1, true},
        {"[ \"object: clsid={11111111-2222-3333-4444-555555555555}\" ]", 1, true},
        {"[ \"object: clsid={11111111-2222-3333-4444-555555555555}x\" ]", 0, false},
        {"[ \"object: clsid=libc.so.6\" ]", 0, false},
    };
    for (const Case& c : cases) {
        YvRef<YvScript> s{new YvScript()};
        s->url.set(c.url);
        // No browser is passed; the choice here rests on the url list and the registry alone.
        EXPECT_EQ(s->chooseScript(nullptr), c.chosen) << c.url;
        EXPECT_EQ(s->getScriptObject() != nullptr, c.object) << c.url;
        s->Term();
    }
    YvRef<YvScript> s{new YvScript()};
    s->url.set("\"object: clsid=Not.Registered\"");
    s->chooseScript(nullptr);
    // An unknown clsid with no other url leaves the node in kNone rather than failing, since
    // choosing did not settle it.
    EXPECT_EQ(s->state, YvScript::kNone) << "no script chosen; loading goes on";
    YTraversal t;
    // The load step then fails the node and reports one load error, without any download.
    s->loadUrl(t);
    EXPECT_EQ(s->state, YvScript::kFailed);
    const std::vector<Message> expected{{"error", "Can't load Script node URL\n"}};
    EXPECT_EQ(log.messages, expected) << "never downloaded";
}

TEST(ScriptObjects, ParametersOfTheUrl) {
    struct Case {
        const char* text;
        const char* key;
        std::string value;
    };
    // The cases show the parsing rules. Leading spaces are skipped, and a quoted value keeps its
    // quotes. A backslash-quote inside the quotes becomes a plain quote. Spaces around = give an
    // empty value. A key that only ends with the name, as in xclsid, does not match. The first of
    // two equal keys wins, and empty text gives empty.
    const Case cases[] = {
        {"code=a clsid={X}", "clsid", "{X}"},
        {"  clsid=Prog.Id   code=\"a b\"", "code", "\"a b\""},
        {"code=\"a\\\"b c\" clsid=y", "code", "\"a\"b c\""},
        {"clsid = x", "clsid", ""},
        {"xclsid=1 clsid=2", "clsid", "2"},
        {"clsid=1 clsid=2", "clsid", "1"},
        {"", "clsid", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptObjectParameter(c.text, c.key), c.value) << c.text;
}

// Every interface the program answers has its own identifier: the field list
// interfaces share no identifier with the Script node's dispatch interface or
// with the script object interface.
TEST(ScriptNode, InterfaceIdentifiersAreDistinct) {
    using namespace yvcom;
    const platform::Guid ids[] = {
        IID_Node, IID_ScriptNodeDispatch, IID_Field, IID_EventIn, IID_EventOut, IID_Browser, IID_TypeLibrary,
        IID_EventInMFNode, IID_EventOutMFNode, IID_EventInSFBool, IID_EventOutSFBool, IID_EventInSFColor,
        IID_EventOutSFColor, IID_EventInSFTime, IID_EventOutSFTime, IID_EventInSFFloat, IID_EventOutSFFloat,
        IID_EventInSFImage, IID_EventOutSFImage, IID_EventInSFInt32, IID_EventOutSFInt32, IID_EventInSFNode,
        IID_EventOutSFNode, IID_EventInSFRotation, IID_EventOutSFRotation, IID_EventInSFString,
        IID_EventOutSFString, IID_EventInSFVec2f, IID_EventOutSFVec2f, IID_EventInSFVec3f, IID_EventOutSFVec3f,
        IID_EventInMFInt32, IID_EventOutMFInt32, IID_EventInMFColor, IID_EventOutMFColor, IID_EventInMFFloat,
        IID_EventOutMFFloat, IID_EventInMFTime, IID_EventOutMFTime, IID_EventInMFRotation, IID_EventOutMFRotation,
        IID_EventInMFVec2f, IID_EventOutMFVec2f, IID_EventInMFVec3f, IID_EventOutMFVec3f, IID_EventInMFString,
        IID_EventOutMFString, IID_EventOutObserver, IID_IScriptObject};
    const size_t n = std::size(ids);
    // Compares every pair once, i with each later j. A clash prints both indexes and the first
    // word of the identifier in hex.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            EXPECT_FALSE(ids[i] == ids[j]) << "identifiers " << i << " and " << j << std::hex << " " << ids[i].data1;
}
