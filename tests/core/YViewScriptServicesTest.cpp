// The browser's services for scripts: deferred loads and world replacement,
// options, capabilities, routes, viewpoint values, keys and the navigation
// mode by name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/BrowserFixture.h"
#include "script/YvScript.h"
#include "support/TestClock.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvRoute.h"
#include "nodes/geometry/YvMaterial.h"

using namespace browsertest;

namespace {

// A script's loadURL of those urls and parameters.
void Load(YView& view, std::vector<const char*> urls, std::vector<const char*> parameters = {},
          YvNode* script = nullptr) {
    // Copies the vectors into two MFString fields and hands them to LoadUrl. A null script means
    // the request comes from no script.
    YvMFString u, p;
    u.setValues(int32_t(urls.size()), urls.data());
    p.setValues(int32_t(parameters.size()), parameters.data());
    view.LoadUrl(u, p, script);
}

struct HostedBrowser {
    // The view is never started. Only the fake host is attached, to record loads, status text and
    // invalidations.
    HostedBrowser() : view(new YView()) { view->host = &host; }
    ~HostedBrowser() {
        // The host is detached first, so Term runs with no host attached.
        view->host = nullptr;
        view->Term();
    }
    // A world of its own with that URL.
    YvScene* World(const char* url) {
        // Builds an empty scene tied to this view, with the given world URL, and makes it current
        // through SetScene.
        YvRef<YvScene> world{new YvScene()};
        world->setBrowser(view.get());
        world->worldUrl.setValue(url);
        view->SetScene(world.get(), true, true);
        return world.get();
    }
    FakeHost host;
    YvRef<YView> view;
};

}  // namespace

TEST(YViewScriptServices, LoadsWaitForTheIdleStepAndTheLastOneWins) {
    struct Case {
        const char* name;
        // Within one call, the items before a null entry are URLs and those after it are
        // parameters.
        std::vector<std::vector<const char*>> calls;  // url, then parameters after a null
        std::vector<std::string> loaded;              // the urls the host gets, empty for none
    };
    // The cases cover a later load replacing an earlier one, and dropped requests: a target alone,
    // an OnEvent URL alone, and an empty URL list.
    const Case cases[] = {
        {"the second of two loads", {{"a.wrl"}, {"b.wrl"}}, {"b.wrl"}},
        {"a target alone is dropped", {{"a.wrl", nullptr, "target=_blank"}}, {}},
        {"an event url alone is dropped", {{"OnEvent:go"}}, {}},
        {"a target replaces a waiting load", {{"a.wrl"}, {"b.wrl", nullptr, "target=x"}}, {"b.wrl"}},
        {"an empty list changes nothing", {{"a.wrl"}, {}}, {"a.wrl"}},
    };
    for (const Case& c : cases) {
        HostedBrowser b;
        for (const auto& call : c.calls) {
            std::vector<const char*> urls, parameters;
            bool afterNull = false;
            for (const char* item : call) {
                if (!item) afterNull = true;
                else (afterNull ? parameters : urls).push_back(item);
            }
            Load(*b.view, urls, parameters);
        }
        // LoadUrl only records the request. The host sees a load only from ProcessPendingRequests,
        // which returns true when it sent one.
        EXPECT_TRUE(b.host.loads.empty()) << c.name << ": nothing inside the script's call";
        EXPECT_EQ(b.view->ProcessPendingRequests(), !c.loaded.empty()) << c.name;
        if (c.loaded.empty()) {
            EXPECT_TRUE(b.host.loads.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(b.host.loads.size(), 1u) << c.name;
        EXPECT_EQ(b.host.loads[0].urls, c.loaded) << c.name;
    }
}

TEST(YViewScriptServices, ALoadKeepsTheBaseOfTheScriptThatAsked) {
    HostedBrowser b;
    // The requesting script's base differs from the world's. The world is replaced between the
    // request and the idle step, and the load must still carry the script's base.
    b.World("http://example.org/world.wrl");
    YvRef<YvScript> script{new YvScript()};
    script->setBaseUrl("http://example.org/parts/inline.wrl");
    Load(*b.view, {"next.wrl"}, {}, script.get());
    b.World("http://example.org/other/world.wrl");
    ASSERT_TRUE(b.view->ProcessPendingRequests());
    ASSERT_EQ(b.host.loads.size(), 1u);
    EXPECT_EQ(b.host.loads[0].baseUrl, "http://example.org/parts/inline.wrl");

    // The last load time is pushed far into the past, so the interval throttle does not hold the
    // second request.
    b.view->lastScriptLoadTime = -1e9;
    Load(*b.view, {"next.wrl"});
    ASSERT_TRUE(b.view->ProcessPendingRequests());
    EXPECT_EQ(b.host.loads.back().baseUrl, "http://example.org/other/world.wrl") << "without a script: the world's";
}

TEST(YViewScriptServices, ScriptLoadsReachTheHostAtMostOnceInTheInterval) {
    // With the clock at 1000, each load at 1000, 1001 and 1002.9 is held. At 1000 plus
    // kScriptLoadInterval only the last waiting request, late.html, is sent, and after that
    // nothing is pending.
    SetClockTo clock(1000);
    HostedBrowser b;
    Load(*b.view, {"page.html"});
    ASSERT_TRUE(b.view->ProcessPendingRequests());
    ASSERT_EQ(b.host.loads.size(), 1u);
    for (double t : {1000.0, 1001.0, 1002.9}) {
        clock.seconds = t;
        Load(*b.view, {t < 1002 ? "early.html" : "late.html"});
        EXPECT_FALSE(b.view->ProcessPendingRequests()) << t;
        EXPECT_EQ(b.host.loads.size(), 1u) << t;
    }
    clock.seconds = 1000 + YView::kScriptLoadInterval;
    EXPECT_TRUE(b.view->ProcessPendingRequests());
    ASSERT_EQ(b.host.loads.size(), 2u);
    EXPECT_EQ(b.host.loads[1].urls, std::vector<std::string>{"late.html"}) << "the last one asked for";
    EXPECT_FALSE(b.view->ProcessPendingRequests());
}

TEST(YViewScriptServices, ReplaceWorldKeepsTheWorldUrl) {
    HostedBrowser b;
    YvScene* old = b.World("http://example.org/w/world.wrl");
    old->baseUrl.setValue("http://example.org/w/");
    // A single material node becomes the replacement world's content.
    YvRef<Yv2Material> node{new Yv2Material()};
    YvMFNode nodes;
    nodes.set1Value(0, node.get());
    b.view->ReplaceWorld(nodes);
    EXPECT_EQ(b.view->GetScene(), old) << "only the idle step replaces the world";
    ASSERT_TRUE(b.view->ProcessPendingRequests());
    YvScene* now = b.view->GetScene();
    ASSERT_TRUE(now && now != old);
    // The new scene takes over the old world's URL and base URL, and holds the given node as its
    // first child.
    EXPECT_STREQ(now->getWorldUrl(), "http://example.org/w/world.wrl");
    EXPECT_STREQ(now->getBaseUrl(), "http://example.org/w/");
    EXPECT_EQ(now->children.get1Value(0), node.get());
}

// A script that asks for the world's url while it starts gets the url of the
// world it starts in, not the one shown before.
TEST(YViewScriptServices, AStartingScriptSeesItsOwnWorldsUrl) {
    HostedBrowser b;
    for (const char* url : {"http://example.org/one.wrl", "http://example.org/two.wrl"}) {
        YvRef<YvScene> world{new YvScene()};
        world->setBrowser(b.view.get());
        world->worldUrl.setValue(url);
        // The script's initialize stores Browser.getWorldURL() in its seen field. The field is
        // read back after SetScene, once for each of two worlds in turn.
        YvTextReader in("DEF S Script { field SFString seen \"none\"\n"
                        "  url \"vrmlscript: function initialize() { seen = Browser.getWorldURL(); }\" }\n",
                        true);
        in.reader.setScene(world.get());
        ASSERT_TRUE(world->read(in.reader)) << url;
        b.view->SetScene(world.get(), true, true);
        YvNode* script = world->findNode(YvAtom("S"));
        ASSERT_NE(script, nullptr);
        YvString seen;
        script->getField(script->getFieldData()->findField("seen"))->get(seen);
        EXPECT_STREQ(seen.getString(), url);
    }
}

TEST(YViewScriptServices, NodesFromTextNeedAWorld) {
    HostedBrowser b;
    // Without a current world no nodes are made. With one, the text yields one node per top-level
    // node, here 2, in a field the caller deletes. Unfinished text gives null.
    EXPECT_EQ(b.view->CreateVrmlFromString("Group {}", nullptr), nullptr);
    b.World("http://example.org/world.wrl");
    YvMFNode* nodes = b.view->CreateVrmlFromString("Group {} Transform {}", nullptr);
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes->getNum(), 2);
    delete nodes;
    EXPECT_EQ(b.view->CreateVrmlFromString("Group { children [ ", nullptr), nullptr);
}

TEST(YViewScriptServices, DeleteRouteAlsoCutsAConnectionMadeWithoutARoute) {
    HostedBrowser b;
    YvScene* world = b.World("http://example.org/world.wrl");
    YvRef<Yv2Material> from{new Yv2Material()}, to{new Yv2Material()};
    // AddRoute followed by DeleteRoute must leave the world with no routes.
    b.view->AddRoute(from.get(), "diffuseColor_changed", to.get(), "set_diffuseColor");
    b.view->DeleteRoute(from.get(), "diffuseColor_changed", to.get(), "set_diffuseColor");
    EXPECT_EQ(world->routes.getNum(), 0);
    YvRoute probe;
    ASSERT_TRUE(probe.setByName(from.get(), "diffuseColor_changed", to.get(), "set_diffuseColor", false));
    // This connection is made straight between the nodes, with no route. DeleteRoute is still
    // expected to cut it, so the sent colour does not reach the target.
    YvNode::connectEvent(from.get(), probe.fromEventIndex.getValue(), to.get(), probe.toEventIndex.getValue());
    b.view->DeleteRoute(from.get(), "diffuseColor_changed", to.get(), "set_diffuseColor");
    from->diffuseColor.setValue(0.25f, 0.5f, 1);
    from->diffuseColor.sendChanged();
    EXPECT_NE(to->diffuseColor.blue, 1.0f) << "no connection is left";
}

TEST(YViewScriptServices, OptionsByName) {
    HostedBrowser b;
    YView& v = *b.view;
    struct Case {
        const char* name;
        const char* value;
        int result;
        float targetFps, scale;
        int mode;
    };
    // One view serves every case, so the expected values carry over. Zero, non-numeric, negative
    // or fractional values and unknown names return 0 and change nothing. Only a case returning 1
    // makes the host repaint.
    const Case cases[] = {
        {"NurbsTargetFps", "200", 1, 80, 1, 3},
        {"NurbsTargetFps", "0", 0, 80, 1, 3},
        {"NurbsTargetFps", "x", 0, 80, 1, 3},
        {"NurbsTesselationScale", "0.5", 1, 80, 0.5f, 3},
        {"NurbsTesselationScale", "-1", 0, 80, 0.5f, 3},
        {"NurbsTessellationMode", "2", 1, 80, 0.5f, 2},
        {"NurbsTessellationMode", "-1", 0, 80, 0.5f, 2},
        {"NurbsTessellationMode", "1.5", 0, 80, 0.5f, 2},
        {"Nurbs", "1", 0, 80, 0.5f, 2},
        {"NurbsTargetFpsX", "30", 0, 80, 0.5f, 2},
    };
    for (const Case& c : cases) {
        const int invalidations = b.host.invalidations;
        EXPECT_EQ(v.SetOption(c.name, c.value), c.result) << c.name << " " << c.value;
        EXPECT_EQ(v.nurbsTargetFps, c.targetFps) << c.name << " " << c.value;
        EXPECT_EQ(v.nurbsTessellationScale, c.scale) << c.name << " " << c.value;
        EXPECT_EQ(v.nurbsTessellationMode, c.mode) << c.name << " " << c.value;
        EXPECT_EQ(b.host.invalidations > invalidations, c.result == 1) << c.name << " repaints when set";
    }
    std::string text = "unchanged";
    // An unknown option returns 0 and leaves the caller's text as it was.
    EXPECT_EQ(v.GetOption("shading", text), 0);
    EXPECT_EQ(text, "unchanged");
}

TEST(YViewScriptServices, DitheringOptionReachesTheDevice) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    std::string text;
    for (const char* value : {"TRUE", "FALSE"}) {
        const bool on = std::string(value) == "TRUE";
        // The dithering option returns 1 for TRUE and 0 for FALSE, and reads back the same word.
        // Any other word also returns 0.
        EXPECT_EQ(v.SetOption("dithering", value), on ? 1 : 0);
        EXPECT_EQ(v.GetOption("dithering", text), on ? 1 : 0);
        EXPECT_EQ(text, value);
        v.renderState->FlushExecuteBuffer();
        EXPECT_EQ(v.device->lpD3DDevice->State().renderStates[D3DRENDERSTATE_DITHERENABLE], DWORD(on));
    }
    EXPECT_EQ(v.SetOption("dithering", "maybe"), 0);
}

TEST(YViewScriptServices, Capabilities) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    const RenderState& rs = *v.renderState;
    struct Case {
        // Each index maps to a device or view value. 0 and 24 lie outside and return 0. 15 is
        // total memory in KB, 14 must not exceed it, and 16 stays between 0 and 100.
        int index;
        int value;
    } cases[] = {
        {1, 1},
        {5, rs.rgbLighting},
        {7, rs.mipMap},
        {8, rs.maxTextureWidth},
        {9, rs.maxTextureHeight},
        {10, rs.squareOnly},
        {11, 0},
        {17, v.useTextures},
        {18, v.useMovies},
        {19, v.soundEnabled},
        {20, v.soundAvailable},
        {21, v.useBackground},
        {22, rs.textureWidth},
        {23, rs.textureHeight},
        {0, 0},
        {24, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(v.GetCap(c.index), c.value) << c.index;
    EXPECT_GT(v.GetCap(15), 0) << "total memory in KB";
    EXPECT_LE(v.GetCap(14), v.GetCap(15));
    EXPECT_GE(v.GetCap(16), 0);
    EXPECT_LE(v.GetCap(16), 100);
    EXPECT_GT(v.GetCap(3), 0) << "video memory of the device's profile";
}

TEST(YViewScriptServices, KeysViewpointsDescriptionAndNavigationMode) {
    HostedBrowser b;
    YView& v = *b.view;
    v.SetKeyState('A', true);
    EXPECT_TRUE(v.IsKeyPressed('A'));
    EXPECT_FALSE(v.IsKeyPressed('B'));
    v.SetKeyState('A', false);
    EXPECT_FALSE(v.IsKeyPressed('A'));
    // Out-of-range keys, -1 and 100000, are neither stored nor reported as pressed.
    v.SetKeyState(-1, true);
    EXPECT_FALSE(v.IsKeyPressed(-1));
    EXPECT_FALSE(v.IsKeyPressed(100000));

    v.displayCamera->eye = Point3(1, 2, 3);
    v.displayCamera->target = Point3(1, 2, 2);
    v.camera->eye = Point3(7, 8, 9);
    v.camera->target = Point3(7, 8, 8);
    struct Case {
        int mode;
        float x;
    } cases[] = {{1, 1}, {2, 1}, {0, 7}, {5, 7}};
    for (const Case& c : cases) {
        Point3 p;
        float r[4];
        EXPECT_EQ(v.GetViewpointByValue(p, r, c.mode), 1);
        EXPECT_EQ(p.x, c.x) << c.mode;
    }

    // Setting by value changes no camera.
    const float quarterTurn[4] = {0, 1, 0, 1.5707963f};
    for (int mode : {0, 1, 2}) {
        // Setting a viewpoint by value returns 0 and changes neither camera, in each of modes 0, 1
        // and 2.
        EXPECT_EQ(v.SetViewpointByValue(Point3(4, 5, 6), quarterTurn, mode), 0) << mode;
        EXPECT_EQ(v.camera->eye.x, 7.0f) << mode;
        EXPECT_EQ(v.displayCamera->eye.x, 1.0f) << mode;
    }

    // The description goes to the host's status text at level 0.
    v.SetDescription("over the hill");
    EXPECT_EQ(b.host.statusText, "over the hill");
    EXPECT_EQ(b.host.statusLevel, 0);
    v.SetNavigationModeName("fly");
    EXPECT_STREQ(v.GetNavigationModeName(), "fly");
    EXPECT_EQ(v.GetCurrentFrameRate(), 0.0f) << "no frame measured yet";
    // The rate is 1000 divided by the frame time in milliseconds: 40 ms gives 25. Before any frame
    // is measured it is 0.
    v.frameTimeMs = 40;
    EXPECT_EQ(v.GetCurrentFrameRate(), 25.0f);
}
