// The browser object: its Browser node fields, host pass-throughs, shutdown,
// the inventory with registration and the time step on an injected clock.
#include "core/Ymodel.h"
#include "script/YScriptBrowserOps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "nodes/interaction/YvSensor.h"
#include "nodes/mWstuff/mWUserWorldInterface.h"
#include "nodes/media/YvMovieTexture.h"
#include "platform/Clock.h"
#include "script/YvScript.h"
#include "support/FakeHost.h"
#include "support/LoaderFixture.h"
#include "support/TestClock.h"
#include "support/TestHttpServer.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/grouping/YvBindable.h"
#include "render/RenderState.h"
#include "render/RenderTexture.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/YvLight.h"
#include "nodes/grouping/YvViewpoint.h"
#include "platform/DataRoot.h"

namespace {

// Reads text as a world and makes it the browser's.
YvRef<YvScene> ReadWorld(YView& browser, const std::string& text) {
    // The scene is tied to the browser and to the reader before anything is read, and only the
    // finished scene is made current by SetScene; the returned YvRef is the caller's own reference
    // to it.
    YvTextReader in(text.c_str(), true);
    YvRef<YvScene> world{new YvScene()};
    world->setBrowser(&browser);
    in.reader.setScene(world.get());
    world->read(in.reader);
    browser.SetScene(world.get());
    return world;
}

// Looks a node up by its DEF name in the given world.
YvNode* Named(YvScene& world, const char* name) { return world.findNode(YvAtom(name)); }

}  // namespace

TEST(YView, FieldsInTheirTableOrder) {
    // 41 names, in the order the shared field table must list them; the count and each index are
    // checked.
    const char* const names[] = {
        "viewpoints", "boundViewpoint", "boundViewpointStack", "boundNavigationInfo", "boundNavigationInfoStack",
        "boundFog", "boundFogStack", "boundBackground", "boundBackgroundStack", "name", "version", "worldUrl",
        "overTouchSensors", "activeTouchSensors", "activeVisibilitySensors", "activeZones", "protoScenes",
        "sharedZone", "set_myAvatarNodes", "set_myAvatarURL", "set_myAvatarName", "set_showMyAvatar",
        "set_myAvatarGesture", "myAvatarGesture", "myAvatarURL", "boundAvatar", "myAvatar", "myAvatarName",
        "myAvatarAvatarSize", "followDolly", "followOrbit", "followPan", "thirdPersonMode", "time_changed",
        "viewpointPosition", "viewpointOrientation", "windowSize", "windowAspect", "event", "eventMask",
        "foreground"};
    YvRef<YView> first{new YView()};
    YvRef<YView> second{new YView()};
    YvFieldData* table = second->getFieldData();
    // The table comes from the second browser and is compared with the first's, so both must share
    // one pointer.
    EXPECT_EQ(table, first->getFieldData()) << "one table for every browser";
    ASSERT_EQ(table->getNumFields(), int(std::size(names)));
    for (int i = 0; i < int(std::size(names)); ++i) EXPECT_STREQ(table->getEntry(i)->name.getString(), names[i]) << i;
    // getField must return this instance's member, and that member's container must be this
    // instance, for both browsers.
    for (YView* browser : {first.get(), second.get()}) {
        EXPECT_EQ(browser->getField("worldUrl"), &browser->worldUrl);
        EXPECT_EQ(browser->worldUrl.getContainer(), browser) << "each browser binds its own fields";
    }
    EXPECT_STREQ(first->getName().getString(), "Browser");
    EXPECT_STREQ(first->name.getValue(), "tovel");
    EXPECT_STREQ(first->version.getValue(), "2.05");
}

TEST(YView, StartingValuesAndFlags) {
    YvRef<YView> browser{new YView()};
    // Five fields are sent once at construction; the others keep their default mark.
    YvField* sent[] = {&browser->eventMask, &browser->thirdPersonMode, &browser->followDolly,
                       &browser->followOrbit, &browser->followPan};
    for (YvField* f : sent) {
        EXPECT_FALSE(f->isDefault()) << browser->getFieldIndex(f);
        EXPECT_TRUE(f->isChanged()) << browser->getFieldIndex(f);
    }
    YvField* quiet[] = {&browser->name, &browser->worldUrl, &browser->time_changed, &browser->viewpoints};
    for (YvField* f : quiet) {
        EXPECT_TRUE(f->isDefault()) << browser->getFieldIndex(f);
        EXPECT_FALSE(f->isChanged()) << browser->getFieldIndex(f);
    }
    EXPECT_EQ(browser->eventMask.getValue(), 65535);
    // The eventOuts carry 0x10 without 0x08.
    YvField* outs[] = {&browser->time_changed, &browser->viewpointPosition, &browser->viewpointOrientation,
                       &browser->windowSize, &browser->windowAspect, &browser->myAvatarGesture};
    // Masking with 0x18 keeps two flag bits: each eventOut listed must have 0x10 alone, while name
    // has both.
    for (YvField* f : outs) EXPECT_EQ(f->getFlags() & 0x18u, 0x10u) << browser->getFieldIndex(f);
    EXPECT_EQ(browser->name.getFlags() & 0x18u, 0x18u);
    // time_changed starts at -1 before any time step.
    EXPECT_DOUBLE_EQ(browser->time_changed.getValue(), -1);

    // The event field holds a YvEvent bound to this browser from construction on.
    auto* input = browser->event.getValue();
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->IsA(&YvEvent::classType));
    EXPECT_EQ(input->getBrowser(), browser.get());
    EXPECT_EQ(browser->RenderOffscreen(640, 480, 24), -1) << "not available, and said so";
}

// setBrowser on an mWUserWorldInterface puts that node into the browser's event field in place of
// the one made at construction; the field is emptied at the end so the browser no longer points at
// it when both references go.
TEST(YView, AWorldsUserInterfaceNodeBecomesTheEventNode) {
    YvRef<YView> browser{new YView()};
    YvRef<mWUserWorldInterface> ui{new mWUserWorldInterface()};
    ui->setBrowser(browser.get());
    EXPECT_EQ(browser->event.getValue(), ui.get());
    browser->event.setValue(nullptr);
}

TEST(YView, NodesReadTheirBrowser) {
    YvRef<YvShape> alone{new YvShape()};
    // A node with no browser answers time 0, no time reference, not changed, and touchBrowser
    // gives null.
    EXPECT_EQ(alone->getBrowserTime(), 0);
    EXPECT_EQ(alone->getBrowserTimeRef(), nullptr);
    EXPECT_FALSE(alone->isBrowserChanged());
    EXPECT_EQ(alone->touchBrowser(), nullptr);

    // The injected clock reads 1000.5, so the time-only update below must return exactly that
    // value.
    SetClockTo clock(1000.5);
    YvRef<YView> browser{new YView()};
    YvRef<YvShape> shape{new YvShape()};
    shape->setBrowser(browser.get());
    // sceneChanged is zeroed by hand; the node is then expected to see no change until
    // touchBrowser.
    browser->sceneChanged = 0;
    EXPECT_EQ(browser->UpdateTimeOnly(), 1000.5);
    EXPECT_EQ(shape->getBrowserTime(), 1000.5);
    // The node's time reference is the address of the browser's own time member, the same one
    // WorldTime returns.
    EXPECT_EQ(shape->getBrowserTimeRef(), &browser->time);
    EXPECT_EQ(browser->WorldTime(), &browser->time);
    EXPECT_FALSE(shape->isBrowserChanged());
    EXPECT_EQ(shape->touchBrowser(), browser.get());
    EXPECT_TRUE(shape->isBrowserChanged());
    EXPECT_DOUBLE_EQ(browser->time_changed.getValue(), 1000.5);
    // A time-only update sets time and time_changed but leaves timeTicked at 0.
    EXPECT_EQ(browser->timeTicked, 0);
}

TEST(YView, HostPassThroughs) {
    YvRef<YView> browser{new YView()};
    // Without a host: nothing happens, the defaults answer.
    browser->SetStatusText("dropped", 0);
    browser->Trace("dropped");
    // Without a host, Invalidate returns 0, the status level is 0 and the reporter is the global
    // theReporter.
    EXPECT_EQ(browser->Invalidate(), 0);
    EXPECT_EQ(browser->GetStatusLevel(), 0);
    EXPECT_EQ(browser->GetReporter(), theReporter);

    // host and own are declared after browser, so they are destroyed before it; the end of the
    // test restores theReporter and detaches the host so neither keeps pointing at them.
    FakeHost host;
    Reporter own;
    host.reporter = &own;
    browser->host = &host;
    browser->SetStatusText("Viewpoint: hall", 1);
    browser->Trace("trace");
    browser->Invalidate();
    // The host records the status text, one trace and one invalidation, and the level passed with
    // the text is read back.
    EXPECT_EQ(host.statusText, "Viewpoint: hall");
    EXPECT_EQ(browser->GetStatusLevel(), 1);
    EXPECT_EQ(host.traces.size(), 1u);
    EXPECT_EQ(host.invalidations, 1);
    EXPECT_EQ(browser->GetReporter(), &own);
    Reporter* saved = theReporter;
    browser->UpdateTimeOnly();
    EXPECT_EQ(theReporter, &own) << "a time-only update installs the host's reporter";
    theReporter = saved;
    browser->host = nullptr;
}

TEST(YView, DefaultAppearanceReachesEveryTraversal) {
    YvRef<YView> browser{new YView()};
    YTraversal t;
    // With no world Traverse returns 0 and leaves currentTraversal null.
    EXPECT_EQ(browser->Traverse(&t), 0) << "no world";
    EXPECT_EQ(browser->currentTraversal, nullptr);
    // InitDefaultAppearance makes three defaults: an appearance, a Yv2Material and a YvMaterial,
    // of the classes checked next.
    browser->InitDefaultAppearance();
    ASSERT_NE(browser->defaultAppearance.getValue(), nullptr);
    EXPECT_TRUE(browser->defaultAppearance.getValue()->IsA(&YvAppearance::classType));
    EXPECT_TRUE(browser->defaultMaterial.getValue()->IsA(&Yv2Material::classType));
    EXPECT_TRUE(browser->defaultVrml1Material.getValue()->IsA(&YvMaterial::classType));
    // A traversal of the browser carries the browser and the three defaults; spareDefault is left
    // null.
    browser->Traverse(&t);
    EXPECT_EQ(t.browser, browser.get());
    EXPECT_EQ(t.defaultAppearance, browser->defaultAppearance.getValue());
    EXPECT_EQ(t.defaultMaterial, browser->defaultMaterial.getValue());
    EXPECT_EQ(t.spareDefault, nullptr);
    EXPECT_EQ(t.defaultVrml1Material, browser->defaultVrml1Material.getValue());
}

TEST(YView, LoadImageOfTheThemeInTheDataFolder) {
    TempDir tmp;
    // The working directory and the data root both point at the temp dir, since a YView reads the
    // theme image while it is being constructed.
    const auto saved = std::filesystem::current_path();
    std::filesystem::current_path(tmp.path());
    const std::string previousRoot = platform::SetDataRoot(tmp.path());
    {
        // With no file the image is not read, yet its width is already 64.
        YvRef<YView> missing{new YView()};
        EXPECT_EQ(missing->loadImageRead, 0) << "a missing file leaves the image unfilled";
        EXPECT_EQ(missing->loadImage.width, 64);
    }
    std::filesystem::create_directories("mWstuff/mWDefaultTheme");
    // 64 × 64 × 4 = 16384 bytes of 0x7f, matching the width of 64 and the 4 components checked
    // later; the byte at 16383 is the last one.
    std::string pixels(64 * 64 * 4, '\x7f');
    // If the file cannot be opened nothing is written, and the checks on the second browser then
    // fail.
    if (FILE* f = std::fopen("mWstuff/mWDefaultTheme/load.raw", "wb")) {
        std::fwrite(pixels.data(), 1, pixels.size(), f);
        std::fclose(f);
    }
    YvRef<YView> browser{new YView()};
    // Root and directory go back right after construction; the checks that follow read only what
    // the browser has already loaded.
    platform::SetDataRoot(previousRoot);
    std::filesystem::current_path(saved);
    EXPECT_EQ(browser->loadImageRead, 1);
    EXPECT_EQ(browser->loadImage.components, 4);
    EXPECT_EQ(browser->loadImagePixels[64 * 64 * 4 - 1], 0x7f);
}

// A browser destroyed without Term still releases world, inventory and cameras
// (the leak check at exit sees what stays).
TEST(YView, DestroyedWithoutTermReleasesItsWorld) {
    YvRef<YView> browser{new YView()};
    // The world holds one TimeSensor, counted in the inventory's timeSensors list.
    YvRef<YvScene> world = ReadWorld(*browser, "DEF T TimeSensor { loop TRUE } DEF V Viewpoint { description \"v\" }");
    ASSERT_NE(browser->sceneInfo, nullptr);
    EXPECT_EQ(browser->sceneInfo->timeSensors.getNum(), 1);
    YvNode* sensor = Named(*world, "T");
    // The test's world reference keeps the sensor alive after the browser goes, so its count can
    // be compared with the one taken here.
    int32_t before = sensor->getRefCount();
    browser.release();
    EXPECT_LT(sensor->getRefCount(), before) << "the inventory's reference is gone";
}

namespace {

class BrowserLoadTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        // Registers /stall.wrl on the test server with status 200 and a VRML 2 header as body.
        server.Add("/stall.wrl", {200, "", "#VRML V2.0 utf8\n", true});
    }
    TestHttpServer server;
};

}  // namespace

TEST_F(BrowserLoadTest, TermStopsTheWindowsDownloads) {
    YvRef<YView> browser{new YView()};
    browser->hwnd = window;
    YFileRef file = NewRequest(server.Url("/stall.wrl"));
    file->AddToList();  // as node requests are
    // kPending means the download has been handed off and is still running when Load returns.
    ASSERT_EQ(file->Load(), YFile::kPending);
    // Polls up to 500 times 10 ms, about five seconds, until the server has seen the request.
    for (int i = 0; i < 500 && server.Hits("/stall.wrl") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.Hits("/stall.wrl"), 1);
    // Term must set terminating and leave no worker running, which WaitForWorkers(0) reports as
    // true.
    browser->Term();
    EXPECT_EQ(browser->terminating, 1);
    EXPECT_TRUE(YFile::WaitForWorkers(0)) << "Term joined the workers";
    // The window is destroyed and pending messages are dispatched; anything the stopped download
    // posted would show in received.
    MessageQueue::Instance().DestroyWindow(window);  // the view window closes
    MessageQueue::Instance().DispatchPending();
    EXPECT_TRUE(received.empty()) << "nothing reached the closed window";
    // After leaving the list, the test's reference is the only one left.
    file->RemoveFromList();
    EXPECT_EQ(file->RefCount(), 1) << "the request's references balance";
    // A new window replaces the destroyed one, so the fixture's window member names an open window
    // again.
    window = MessageQueue::Instance().CreateWindow([](const PostedMessage&) {});
}

// The requests that the world's nodes start have the world's own request as
// their parent: a world reloaded just now accepts no older cache copy for its
// inlines either.
TEST_F(BrowserLoadTest, NodeRequestsTakeTheWorldsOldestAcceptedCopy) {
    YvRef<YView> browser{new YView()};
    browser->hwnd = window;
    // The Inline's URL is served by the fixture's server.
    YvRef<YvScene> world = ReadWorld(*browser, "DEF I Inline { url \"" + server.Url("/stall.wrl") + "\" }");
    YFileRef parent = NewRequest(server.Url("/world.wrl"));
    // A distinct value, now plus 3600 seconds, so that its copy into the Inline's request can be
    // recognised.
    parent->minTime = TheClock().NowSeconds() + 3600;
    // The world's request is set as worldFile before LoadAllInlines, which the Inline's request
    // then takes its minTime from.
    browser->worldFile = parent;
    browser->LoadAllInlines(true, true, false);
    auto* node = static_cast<Yv2Inline*>(Named(*world, "I"));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->request.file, nullptr) << "the download runs";
    EXPECT_EQ(node->request.file->minTime, parent->minTime);
    browser->Term();
}

// ---------------------------------------------------------------------------
// Inventory and time.

TEST(YViewInventory, TheClockStartsWithATimeDependentNodeWhenAutoPlayIsOn) {
    // For autoPlay 1 and then 0: the clock runs only when autoPlay is on, while the TimeSensor is
    // registered either way.
    for (uint8_t autoPlay : {1, 0}) {
        YvRef<YView> browser{new YView()};
        browser->autoPlay = autoPlay;
        YvRef<YvScene> world = ReadWorld(*browser, "TimeSensor {}");
        EXPECT_EQ(browser->clock.animating, autoPlay) << int(autoPlay);
        EXPECT_TRUE(static_cast<YvTimeSensor*>(browser->sceneInfo->timeSensors.get1Value(0))->registered);
    }
    YvRef<YView> still{new YView()};
    YvRef<YvScene> world = ReadWorld(*still, "Group {}");
    EXPECT_EQ(still->clock.animating, 0) << "nothing time-dependent";
    YvRef<YvTimeSensor> late{new YvTimeSensor()};
    still->RegisterTimeSensor(late.get());
    EXPECT_EQ(still->clock.animating, 1) << "a registered sensor starts it";
    EXPECT_TRUE(late->registered);
}

TEST(YViewInventory, UpdateTimeStepsTheListsOnTheClock) {
    // The injected clock reads 500, so the first step must set time and time_changed to 500 and
    // count one tick.
    SetClockTo clock(500);
    YvRef<YView> browser{new YView()};
    YvRef<YvScene> world = ReadWorld(*browser, "DEF T TimeSensor { loop TRUE } DEF M MovieTexture {}");
    ASSERT_EQ(browser->sceneInfo->movies.getNum(), 1);
    EXPECT_TRUE(browser->UpdateTime()) << "a time sensor is listed";
    EXPECT_DOUBLE_EQ(browser->time, 500);
    EXPECT_DOUBLE_EQ(browser->time_changed.getValue(), 500);
    EXPECT_EQ(browser->timeTicked, 1);

    // Browser time from the animation clock instead of the wall clock.
    browser->realTime = 0;
    // With realTime 0 the time is startTime plus the animation clock: 100 + 2.5 = 102.5.
    browser->startTime = 100;
    browser->clock.animationTime = 2.5f;
    browser->UpdateTime();
    EXPECT_DOUBLE_EQ(browser->time, 102.5);

    // Nodes removed from the world: only the lists hold them, so they go.
    world.release();
    browser->scene.release();
    // The next step drops the MovieTexture and the TimeSensor, whose lists held the last
    // references.
    browser->UpdateTime();
    EXPECT_EQ(browser->sceneInfo->movies.getNum(), 0);
    EXPECT_EQ(browser->sceneInfo->timeSensors.getNum(), 0);
}

// Every viewpoint is marked registered, but only one with a description raises sceneInfoState from
// 0 to 1.
TEST(YViewInventory, ViewpointsAndLightsAskForARebuild) {
    YvRef<YView> browser{new YView()};  // works without an inventory
    YvRef<YvViewpoint> plain{new YvViewpoint()};
    browser->RegisterViewpoint(plain.get());
    EXPECT_EQ(browser->sceneInfoState, 0) << "no description: no menu entry";
    EXPECT_TRUE(plain->registered);
    YvRef<YvViewpoint> described{new YvViewpoint()};
    described->description.setValue("hall");
    browser->RegisterViewpoint(described.get());
    EXPECT_EQ(browser->sceneInfoState, 1);
}

TEST(YViewInventory, ARebuildInitialisesCompiledScripts) {
    YvRef<YView> browser{new YView()};
    YvRef<YvScene> world = ReadWorld(*browser,
                                     "PROTO P [] { DEF S Script { url \"vrmlscript: function f() {}\" } }\n"
                                     "P {}");
    YvSceneInfo* info = browser->GetSceneInfo();
    ASSERT_EQ(info->scripts.getNum(), 1) << "scripts in PROTO bodies are found";
    auto* script = static_cast<YvScript*>(info->scripts.get1Value(0));
    EXPECT_TRUE(script->registered);
    // The state is forced to kCompiled so the test can see the rebuild move it on.
    script->state = YvScript::kCompiled;
    // Registering it sets sceneInfoState to 2; the GetSceneInfo that follows rebuilds, returns the
    // state to 0 and leaves the script kRunning.
    browser->RegisterScript(script);
    EXPECT_EQ(browser->sceneInfoState, 2);
    browser->GetSceneInfo();
    EXPECT_EQ(browser->sceneInfoState, 0);
    EXPECT_EQ(script->state, YvScript::kRunning) << "initialised by the rebuild";
}

TEST(YViewInventory, ViewpointIndexFollowsTheBoundViewpoint) {
    YvRef<YView> browser{new YView()};
    // A is read first and B second, so B is entry 1 in both viewpoints and viewpointMatrices.
    YvRef<YvScene> world = ReadWorld(*browser, "DEF A Viewpoint {} DEF G Group { children DEF B Viewpoint {} }");
    YvSceneInfo* info = browser->sceneInfo.get();
    ASSERT_EQ(info->viewpoints.getNum(), 2);
    ASSERT_EQ(info->viewpointMatrices.size(), 2u);
    YvNode* b = Named(*world, "B");
    EXPECT_EQ(info->viewpoints.get1Value(1), b);
    browser->boundViewpoint.setValue(b);
    browser->viewpointIndex = 1;
    // B moves in front of A.
    YvRef<YvNode> a = Named(*world, "A");
    // The YvRef on A keeps it alive between remove and append; afterwards B comes first, so the
    // rebuild must move viewpointIndex from 1 to 0, and a later index of 5, past both entries,
    // must become -1.
    world->children.remove(a.get());
    world->children.append(a.get());
    browser->UpdateSceneInfo(false);
    EXPECT_EQ(browser->viewpointIndex, 0);
    browser->viewpointIndex = 5;
    browser->UpdateSceneInfo(false);
    EXPECT_EQ(browser->viewpointIndex, -1) << "outside the list";
    // The bound viewpoint is cleared before the test's references go.
    browser->boundViewpoint.setValue(nullptr);
}

TEST(YViewInventory, TwoHundredInlinesNeverUnload) {
    YvRef<YView> browser{new YView()};
    std::string text;
    // 200 Inline nodes with no fields set.
    for (int i = 0; i < 200; ++i) text += "Inline {}\n";
    YvRef<YvScene> world = ReadWorld(*browser, text);
    EXPECT_EQ(browser->sceneInfo->inlines.getNum(), 200);
    browser->time = 1e12;  // every inline is old
    // Even with every inline old, none of the 200 is unloaded.
    EXPECT_EQ(browser->UnloadOldInlines(), 0);
}

TEST(YViewInventory, UnloadingOldInlinesFreesWhatOnlyTheyUsed) {
    YvRef<YView> browser{new YView()};
    std::string text;
    for (int i = 0; i < 201; ++i) text += "Inline {}\n";
    YvRef<YvScene> world = ReadWorld(*browser, text);
    ASSERT_EQ(browser->sceneInfo->inlines.getNum(), 201);
    // Each inline gets a child, a request in state kRead and a lastUseTime equal to its index, so
    // inlines 0 and 1 are the oldest.
    for (int32_t i = 0; i < 201; ++i) {
        auto* node = static_cast<Yv2Inline*>(browser->sceneInfo->inlines.get1Value(i));
        node->children.append(new YvWorldInfo());
        node->request.state = YFileRequest::kRead;
        node->lastUseTime = i;
    }
    browser->renderState = std::make_unique<RenderState>();
    // A texture that only the unloaded content used.
    browser->renderState->NewTexture()->refCount = 0;
    // With time at 1e12 all are old; the count unloaded is 201 / 100 = 2 in integer arithmetic,
    // and the texture whose refCount is 0 must be freed with them, emptying textures.
    browser->time = 1e12;
    EXPECT_EQ(browser->UnloadOldInlines(), 2) << "the oldest hundredth of 201";
    EXPECT_EQ(browser->renderState->textures, nullptr);
}

TEST(YViewInventory, ViewpointMatricesComposeTheTransformsAbove) {
    YvRef<YView> browser{new YView()};
    // V sits under a translation of (1, 2, 3) and, inside it, a scale of 2 with a quarter turn
    // about z; Top has no Transform above it.
    YvRef<YvScene> world = ReadWorld(*browser,
                                     "Transform { translation 1 2 3 children Transform { scale 2 2 2 rotation 0 0 1 "
                                     "1.5707963 children DEF V Viewpoint {} } } DEF Top Viewpoint {}");
    YvSceneInfo* info = browser->sceneInfo.get();
    ASSERT_EQ(info->viewpoints.getNum(), 2);
    ASSERT_EQ(info->viewpointMatrices.size(), 2u);
    struct Case {
        int index;
        Point3 in, out;
    } cases[] = {
        {0, {0, 0, 0}, {1, 2, 3}},  // the translation of the outer Transform
        {0, {1, 0, 0}, {1, 4, 3}},  // scaled, turned a quarter about z, then moved
        {1, {1, 0, 0}, {1, 0, 0}},  // a viewpoint at the top is not moved
    };
    // Second case traced: (1, 0, 0) scaled by 2 is (2, 0, 0), the quarter turn about z gives (0,
    // 2, 0), and the translation gives (1, 4, 3).
    for (const Case& c : cases) {
        const Point3 p = TransformPoint(info->viewpointMatrices[size_t(c.index)], c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-5) << c.index;
        EXPECT_NEAR(p.y, c.out.y, 1e-5) << c.index;
        EXPECT_NEAR(p.z, c.out.z, 1e-5) << c.index;
    }
}

TEST(YView, DrawingSettingsChooseTheDefaultElements) {
    struct Case {
        const char* name;
        // Pointer to the YView flag that controls one kind of default element.
        uint8_t YView::*setting;
        int (*kind)();  // read after the push: a kind is numbered on first use
    } cases[] = {
        {"materials", &YView::useMaterials, &YvMaterialElement::Kind},
        {"shapehints", &YView::useShapeHints, &YvShapeHintsElement::Kind},
        {"textures", &YView::useTextures, &YvTexture2Element::Kind},
    };
    for (const Case& c : cases) {
        for (uint8_t on : {0, 1}) {
            YvRef<YView> browser{new YView()};
            // Only the case's flag is changed; the others keep their constructor values.
            browser.get()->*c.setting = on;
            YTraversal t;
            t.browser = browser.get();
            t.PushDefaultVrmlElements();
            // The element kind must be present after PushDefaultVrmlElements exactly when the flag
            // is on.
            EXPECT_EQ(t.GetElement(c.kind()) != nullptr, on != 0) << c.name << " " << int(on);
        }
    }
    YvRef<YView> browser{new YView()};
    // Verbose is read from the host's reporter: false while its verbose is untouched, true once it
    // is 1.
    Reporter quiet;
    FakeHost host;
    host.reporter = &quiet;
    browser->host = &host;
    EXPECT_FALSE(browser->Verbose());
    quiet.verbose = 1;
    EXPECT_TRUE(browser->Verbose()) << "General/verbose reaches the browser through its reporter";
    // The host is detached before it goes out of scope ahead of the browser.
    browser->host = nullptr;
}

TEST(YViewInventory, ARebuildDropsRoutesWhoseEndsLeftTheWorld) {
    YvRef<YView> browser{new YView()};
    // S feeds both T and U through translation_changed, so the world starts with two routes.
    YvRef<YvScene> world = ReadWorld(*browser,
                                     "DEF S Transform {} DEF T Transform {} DEF U Transform {}\n"
                                     "ROUTE S.translation_changed TO T.set_translation\n"
                                     "ROUTE S.translation_changed TO U.set_translation\n");
    ASSERT_EQ(world->routes.getNum(), 2);
    world->children.remove(Named(*world, "T"));  // T is held by its route alone now
    browser->UpdateSceneInfo(false);
    EXPECT_EQ(world->routes.getNum(), 1) << "the route into the removed Transform goes";
    browser->UpdateSceneInfo(false);
    EXPECT_EQ(world->routes.getNum(), 1) << "routes between nodes of the world stay";
}

// A DirectionalLight lights the group it is in: only one at the top of the
// world lights all of it, also in a world without any light at its top.
TEST(YViewInventory, DirectionalLightsAtTheTopOfTheWorldAreGlobal) {
    struct Case {
        const char* world;
        const char* name;
        bool global;
    } const cases[] = {
        {"DEF A DirectionalLight {} Transform { children DEF B DirectionalLight {} } DEF C PointLight {}", "A", true},
        {"DEF A DirectionalLight {} Transform { children DEF B DirectionalLight {} } DEF C PointLight {}", "B", false},
        {"DEF A DirectionalLight {} Transform { children DEF B DirectionalLight {} } DEF C PointLight {}", "C", false},
        {"Transform { children [ DEF B DirectionalLight {} Shape { geometry Box {} } ] } Shape { geometry Box {} }",
         "B", false},
    };
    // Each case names one light and whether it comes out global after BindInitialNodes: only A, a
    // DirectionalLight directly in the world, does; B inside a Transform and C, a PointLight, do
    // not, nor does B in a world with no top-level light.
    for (const Case& c : cases) {
        YvRef<YView> browser{new YView()};
        YvRef<YvScene> world = ReadWorld(*browser, c.world);
        browser->BindInitialNodes();
        auto* light = static_cast<YvLight*>(Named(*world, c.name));
        ASSERT_NE(light, nullptr) << c.name;
        EXPECT_EQ(light->global, c.global) << c.world << ": " << c.name;
    }
}

TEST(YAnimationClock, AdvanceWrapsOrStopsAtEitherEnd) {
    struct Case {
        const char* name;
        float start;
        float step;
        uint8_t wrap;
        float time;
        int32_t animating;
        int32_t loops;
    } cases[] = {
        {"forward inside", 4, 1, 1, 5, 1, 0},
        {"forward onto timeStop stays", 9, 1, 1, 10, 1, 0},
        {"forward past timeStop wraps", 9.5f, 1, 1, 0, 1, 1},
        {"forward past timeStop stops", 9.5f, 1, 0, 10.5f, 0, 0},
        {"backward inside", 4, -1, 1, 3, 1, 0},
        {"backward before timeStart wraps", 0.5f, -1, 1, 10, 1, 1},
        {"backward before timeStart stops", 0.5f, -1, 0, -0.5f, 0, 0},
        {"zero step before timeStart wraps", -1, 0, 1, 10, 1, 1},
    };
    // Each case sets the clock running at start, advances it by step and checks time, animating
    // and loopCount; the cases put the ends at 0 and 10: 9 + 1 lands on 10 and stays, 9.5 + 1
    // wraps to 0 with one loop or stops at 10.5, 0.5 − 1 wraps to 10 or stops at −0.5, and a zero
    // step from −1 also wraps to 10.
    for (const Case& c : cases) {
        YAnimationClock clock;
        clock.animating = 1;
        clock.timeWrap = c.wrap;
        clock.animationTime = c.start;
        clock.Advance(c.step);
        EXPECT_FLOAT_EQ(clock.animationTime, c.time) << c.name;
        EXPECT_EQ(clock.animating, c.animating) << c.name;
        EXPECT_EQ(clock.loopCount, c.loops) << c.name;
    }
}

TEST(YView, ScriptLoadUrlAndReplaceWorldWaitForTheIdleStep) {
    YvRef<YView> browser{new YView()};
    FakeHost host;
    browser->host = &host;
    YvRef<YvMaterial> node{new YvMaterial()};
    YvMFNode nodes;
    nodes.set1Value(0, node.get());
    browser->ScriptOps().ReplaceWorld(nodes);
    YvMFString urls, parameters;
    urls.set1Value(0, "next.wrl");
    browser->ScriptOps().LoadUrl(urls, parameters, nullptr);
    EXPECT_TRUE(host.loads.empty()) << "nothing happens inside the script's call";

    // The first idle step serves only the world replacement: the new scene has the material as its
    // single child, and the load waits for the second step.
    EXPECT_TRUE(browser->ProcessPendingRequests());
    ASSERT_NE(browser->GetScene(), nullptr);
    ASSERT_EQ(browser->GetScene()->children.getNum(), 1);
    EXPECT_EQ(browser->GetScene()->children.get1Value(0), node.get()) << "the script's nodes are the new world";
    EXPECT_TRUE(browser->ProcessPendingRequests());
    // The second step hands the URL to the host as one load.
    ASSERT_EQ(host.loads.size(), 1u);
    EXPECT_EQ(host.loads[0].urls, std::vector<std::string>{"next.wrl"});
    browser->Term();
}

TEST(YView, ScriptRoutesAreAddedOnceAndDeletedByName) {
    YvRef<YView> browser{new YView()};
    YvRef<YvScene> world{new YvScene()};
    world->setBrowser(browser.get());
    // The world is made current first; the routes added below are counted in its routes list.
    browser->SetScene(world.get(), true, true);
    YvRef<Yv2Material> a{new Yv2Material()}, b{new Yv2Material()};
    YScriptBrowserOps& ops = browser->ScriptOps();

    ops.AddRoute(a.get(), "diffuseColor_changed", b.get(), "set_diffuseColor");
    ops.AddRoute(a.get(), "diffuseColor_changed", b.get(), "set_diffuseColor");
    EXPECT_EQ(world->routes.getNum(), 1) << "the same route is recorded once";
    // noSuchEvent is not an event of a Yv2Material, and set_transparency does not take the
    // diffuseColor type, so neither call adds a route.
    ops.AddRoute(a.get(), "noSuchEvent", b.get(), "set_diffuseColor");
    ops.AddRoute(a.get(), "diffuseColor_changed", b.get(), "set_transparency");
    EXPECT_EQ(world->routes.getNum(), 1) << "a missing event or a type mismatch adds nothing";

    // setValue then sendChanged pushes the colour along the route; blue 1.0 and green 0.25 arrive
    // in b.
    a->diffuseColor.setValue(0.5f, 0.25f, 1.0f);
    a->diffuseColor.sendChanged();
    EXPECT_FLOAT_EQ(b->diffuseColor.blue, 1.0f) << "the route carries the event";
    EXPECT_FLOAT_EQ(b->diffuseColor.green, 0.25f);

    ops.DeleteRoute(a.get(), "diffuseColor_changed", b.get(), "set_diffuseColor");
    EXPECT_EQ(world->routes.getNum(), 0);
    // After deletion black is sent, and b must still hold the earlier blue of 1.0.
    a->diffuseColor.setValue(0, 0, 0);
    a->diffuseColor.sendChanged();
    EXPECT_FLOAT_EQ(b->diffuseColor.blue, 1.0f) << "a deleted route carries nothing";
    browser->Term();
}

TEST(YView, PendingScriptRequestsRunOnceInTheIdleStep) {
    YvRef<YView> browser{new YView()};
    FakeHost host;
    browser->host = &host;
    EXPECT_FALSE(browser->ProcessPendingRequests()) << "nothing waiting";

    // A world waiting to replace the current one, with its own worldUrl, and a loadURL with one
    // parameter are queued together by hand.
    YvRef<YvScene> next{new YvScene()};
    next->setBrowser(browser.get());
    next->worldUrl.setValue("http://example.org/worlds/next.wrl");
    browser->pendingWorld.setValue(next.get());
    browser->replacePending = 1;
    browser->pendingLoadUrl.set1Value(0, "other.wrl");
    browser->pendingLoadParameter.set1Value(0, "target=_self");
    browser->loadUrlPending = 1;

    EXPECT_TRUE(browser->ProcessPendingRequests());
    EXPECT_EQ(browser->GetScene(), next.get()) << "the waiting world became current";
    EXPECT_EQ(browser->pendingWorld.getValue(), nullptr);
    EXPECT_TRUE(host.loads.empty()) << "one request per step: the loadURL waits";

    // The second step passes URL and parameter to the host with the new world's URL as base, and a
    // third step finds nothing to do.
    EXPECT_TRUE(browser->ProcessPendingRequests());
    ASSERT_EQ(host.loads.size(), 1u);
    EXPECT_EQ(host.loads[0].urls, std::vector<std::string>{"other.wrl"});
    EXPECT_EQ(host.loads[0].parameters, std::vector<std::string>{"target=_self"});
    EXPECT_EQ(host.loads[0].baseUrl, "http://example.org/worlds/next.wrl") << "the new world's URL is the base";
    EXPECT_FALSE(browser->ProcessPendingRequests());

    // With no host the queued loadURL is still consumed and its flag cleared.
    browser->host = nullptr;
    browser->loadUrlPending = 1;
    EXPECT_TRUE(browser->ProcessPendingRequests()) << "done without a host too";
    EXPECT_EQ(browser->loadUrlPending, 0);
    browser->Term();
}
