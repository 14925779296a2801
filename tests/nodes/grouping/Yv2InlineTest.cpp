// Inline loading over local files: URL fall-back, failure of all URLs, parsing
// on a worker with the hand-over on this thread, destruction during a parse,
// createVrmlFromURL, the VRML 1.0 WWWInline and anchors' base URLs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/Ymodel.h"
#include "render/YLoadInlinesTraversal.h"
#include "support/CapturingReporter.h"
#include "support/LoaderFixture.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/grouping/YvAnchor.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvGroup.h"
#include "vrml/YYvBBoxTraversal.h"
#include "vrml/YvFieldFixture.h"
#include "nodes/grouping/YvWWWInline.h"
#include "script/YvScript.h"

// A child whose drawing fails with an exception.
class YvThrowingProbe : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // The probe has no fields to describe.
    YvFieldData* getFieldData() override { return nullptr; }
    // Throws an int rather than a std::exception, so the inline's drawing has to handle a throw of
    // any type for FailureWhileDrawingDropsTheContent to get -1 back.
    int Do(YglRenderTraversal&) override { throw 1; }
};
RT_DEFINE_TYPE(YvThrowingProbe, YvNode);

// A child that remembers the render settings it was reached with.
class YvSettingsProbe : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvFieldData* getFieldData() override { return nullptr; }
    // All three traversal overloads go through Seen, so one probe records the settings whether it
    // is reached by a render, a generic or a path walk.
    int Do(YTraversal& t) override { return Seen(t); }
    int Do(YPathTraversal& t) override { return Seen(t); }
    int Do(YglRenderTraversal& t) override { return Seen(t); }
    int Seen(YTraversal& t) {
        // Copies the walk's appearance, solid and clockwise settings as they stand when the inline
        // hands the walk to its children.
        appearance = t.currentAppearance;
        solid = t.solid;
        clockwise = t.clockwise;
        return 1;
    }
    // nullptr and -1 mean "not reached yet"; the VRML 1.0 test resets only appearance between
    // walks, because every walk overwrites solid and clockwise anyway.
    YvNode* appearance = nullptr;
    int solid = -1, clockwise = -1;
};
RT_DEFINE_TYPE(YvSettingsProbe, YvNode);

// A child that remembers the cameras of the load-inlines walk that reached it.
class YvCameraProbe : public YvNode {
    RT_DECLARE_TYPE()
public:
    YvFieldData* getFieldData() override { return nullptr; }
    // Only the load-inlines walk is overridden; other walks get the base node's behaviour.
    int DoLoadInlines(YGeometryTraversal& t) override {
        // viewerCamera is the viewer's camera and camera is the one used for culling; the
        // third-person test expects them to differ only while that mode is on.
        viewer = t.viewerCamera;
        culling = t.camera;
        return 1;
    }
    YCamera* viewer = nullptr;
    YCamera* culling = nullptr;
};
RT_DEFINE_TYPE(YvCameraProbe, YvNode);

namespace {

// Two empty top-level groups, so a successful load of this text always yields exactly two
// children.
const char* kWorld = "#VRML V2.0 utf8\nGroup { } Group { }\n";

class InlineTest : public LoaderTest {
protected:
    // The world URL points at world.wrl inside the temp folder and the base URL at the folder
    // itself, so relative inline URLs resolve there and the self-inlining test can name the
    // world's own file.
    void SetUp() override {
        LoaderTest::SetUp();
        world = new YvScene();
        world->worldUrl.setValue((tmp / "world.wrl").c_str());
        world->baseUrl.setValue(tmp.path().c_str());
        browser->SetScene(world.get());
    }
    void TearDown() override {
        browser.release();
        LoaderTest::TearDown();
    }

    // Load steps until the inline leaves the waiting states; its final state.
    int Load(Yv2Inline& node, bool threaded) {
        // At most 2000 steps with 2 ms sleeps, about 4 s, so a stuck load returns its current
        // state and fails the test instead of hanging it.
        for (int i = 0; i < 2000; ++i) {
            YLoadInlinesTraversal t;
            browser->SetupLoadTraversal(t);
            // Chooses whether the file is parsed on a worker thread or inline in this step.
            t.threadedInlines = threaded;
            node.loadStep(&t);
            int s = node.request.state;
            if (s != 0 && s != 7 && s != 9) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return node.request.state;
    }

    // The url field is sized first and then filled slot by slot; an empty list gives an inline
    // with no URL at all.
    Yv2Inline* NewInline(std::initializer_list<std::string> urls) {
        auto* node = new Yv2Inline();
        node->setBrowser(browser.get());
        int i = 0;
        node->url.setNum(int32_t(urls.size()));
        for (const std::string& u : urls) node->url.set1(u.c_str(), i++);
        return node;
    }

    // Built when the fixture is constructed, so SetUp can already hand it the scene.
    YvRef<YView> browser{new YView()};
    YvRef<YvScene> world;
};

}  // namespace

// Three outcomes, each with and without a worker: the first URL is missing and the second is read
// (10, two children), every URL is missing (5), and no URL is given (1).
TEST_F(InlineTest, UrlListFallsBackAndEndsInStateFive) {
    WriteFile(tmp / "second.wrl", kWorld);
    struct Case {
        const char* name;
        std::initializer_list<std::string> urls;
        int state;
        int children;
    };
    const Case cases[] = {
        {"second of two", {tmp / "missing.wrl", tmp / "second.wrl"}, 10, 2},
        {"both missing", {tmp / "missing.wrl", tmp / "gone.wrl"}, 5, 0},
        {"no url", {}, 1, 0},
    };
    for (const Case& c : cases) {
        for (bool threaded : {false, true}) {
            YvRef<Yv2Inline> node(NewInline(c.urls));
            EXPECT_EQ(Load(*node, threaded), c.state) << c.name << " threaded " << threaded;
            EXPECT_EQ(node->children.getNum(), c.children) << c.name;
            EXPECT_EQ(node->isLoaded.getValue(), c.state == 10) << c.name;
            // isLoaded is written even when the load fails, so its default bit is cleared in every
            // case.
            EXPECT_FALSE(node->isLoaded.isDefault()) << c.name;
        }
    }
}

// An inline never loads the world, the file it stands in or a file around
// it, however the name is written; it says so once and stays empty. Inlines
// of the same other file beside each other all load.
TEST_F(InlineTest, AFileNeverInlinesItselfOrAFileAroundIt) {
    // Collects the loader's warnings so the test can check that each refusal is reported exactly
    // once.
    testsupport::CapturingReporter reporter;
    // The world file inlines itself by its relative name.
    WriteFile(tmp / "world.wrl", "#VRML V2.0 utf8\nInline { url \"world.wrl\" }\n");
    // a.wrl inlines b.wrl twice, once nested in a Group and once at the top level, so the same
    // file appears beside itself at two depths.
    WriteFile(tmp / "a.wrl", "#VRML V2.0 utf8\nGroup { children [ Inline { url \"b.wrl\" } ] }\n"
                             "Inline { url \"b.wrl\" }\n");
    // From inside b.wrl: a.wrl is the file around it, ./sub/../world.wrl is the world under
    // another spelling, and c.wrl is an unrelated file.
    WriteFile(tmp / "b.wrl", "#VRML V2.0 utf8\nInline { url \"a.wrl\" } Inline { url \"./sub/../world.wrl\" } "
                             "Inline { url \"c.wrl\" }\n");
    WriteFile(tmp / "c.wrl", kWorld);
    for (const std::string& name : {tmp / "world.wrl", "file://" + (tmp / "world.wrl"), tmp / "x/../world.wrl"}) {
        // Creates x so that x/.. names a folder that really exists.
        std::filesystem::create_directories(tmp / "x");
        reporter.warnings.clear();
        YvRef<Yv2Inline> node(NewInline({name}));
        EXPECT_EQ(Load(*node, false), YFileRequest::kAllFailed) << name;
        // A second run still reports all-failed, and the single warning checked below shows there
        // was no new attempt.
        EXPECT_EQ(Load(*node, false), YFileRequest::kAllFailed) << name << ": and is not tried again";
        ASSERT_EQ(reporter.warnings.size(), 1u) << name;
        EXPECT_NE(reporter.warnings[0].find("not loaded"), std::string::npos) << reporter.warnings[0];
    }

    for (bool threaded : {false, true}) {
        YvRef<Yv2Inline> a(NewInline({tmp / "a.wrl"}));
        // a.wrl gives the Group at index 0 and the top-level inline at index 1.
        ASSERT_EQ(Load(*a, threaded), YFileRequest::kRead);
        auto* group = a->children.get1Value(0);
        std::vector<Yv2Inline*> bs = {static_cast<Yv2Inline*>(a->children.get1Value(1))};
        // The nested inline is inside the Group's first child slot.
        bs.push_back(static_cast<Yv2Inline*>(static_cast<Yv2Group*>(group)->children.get1Value(0)));
        for (Yv2Inline* b : bs) {
            ASSERT_TRUE(b && b->IsA(&Yv2Inline::classType));
            ASSERT_EQ(Load(*b, threaded), YFileRequest::kRead) << "the same other file twice, beside each other";
            ASSERT_EQ(b->children.getNum(), 3);
            // Inside b.wrl: a.wrl (the file around it) and the world are refused, while c.wrl
            // loads.
            const int expected[] = {YFileRequest::kAllFailed, YFileRequest::kAllFailed, YFileRequest::kRead};
            for (int i = 0; i < 3; ++i) {
                auto* inner = static_cast<Yv2Inline*>(b->children.get1Value(i));
                EXPECT_EQ(Load(*inner, threaded), expected[i]) << i << " threaded " << threaded;
            }
        }
    }
}

TEST_F(InlineTest, WorkerParseIsHandedOverOnThisThread) {
    WriteFile(tmp / "in.wrl", kWorld);
    YvRef<Yv2Inline> node(NewInline({tmp / "in.wrl"}));
    YLoadInlinesTraversal t;
    browser->SetupLoadTraversal(t);
    t.threadedInlines = 1;
    // A single step by hand: with threading on, the first step leaves the parse running on a
    // worker.
    node->loadStep(&t);
    EXPECT_EQ(node->request.state, 9) << "the file is parsed on a worker";
    // Cleared here so that the check below proves the hand-over itself marks the scene changed.
    browser->sceneChanged = 0;
    EXPECT_EQ(Load(*node, true), 10);
    ASSERT_EQ(node->children.getNum(), 2);
    // The parsed children are attached to the browser only when they reach this thread, not on the
    // worker.
    EXPECT_EQ(node->children.get1Value(0)->getBrowser(), browser.get()) << "nodes meet the browser at the hand-over";
    EXPECT_EQ(node->getBrowser(), browser.get());
    EXPECT_EQ(browser->sceneChanged, 1);
}

TEST_F(InlineTest, DestroyAndUnloadDuringParseWaitForTheWorker) {
    std::string big = "#VRML V2.0 utf8\n";
    // 20000 groups keep the worker busy long enough for the parse to still be running after the
    // first step.
    for (int i = 0; i < 20000; ++i) big += "Group { }\n";
    WriteFile(tmp / "big.wrl", big);
    for (bool destroy : {true, false}) {
        YvRef<Yv2Inline> node(NewInline({tmp / "big.wrl"}));
        YLoadInlinesTraversal t;
        browser->SetupLoadTraversal(t);
        t.threadedInlines = 1;
        node->loadStep(&t);
        ASSERT_EQ(node->request.state, 9);
        if (destroy) {
            // Drops the last reference while the worker is still parsing; the test passes only if
            // destruction copes with the running parse without crashing.
            node.release();
            continue;
        }
        // Unloading mid-parse returns the inline to state 0 with no children and keeps its
        // browser.
        node->unload();
        EXPECT_EQ(node->request.state, 0);
        EXPECT_EQ(node->children.getNum(), 0);
        EXPECT_EQ(node->getBrowser(), browser.get());
    }
}

TEST_F(InlineTest, FailedWorkerParseKeepsFilesOutsideTheCache) {
    // Text without a VRML header, so the parse fails.
    WriteFile(tmp / "bad.wrl", "this is not a world\n");
    YvRef<Yv2Inline> node(NewInline({tmp / "bad.wrl"}));
    EXPECT_EQ(Load(*node, true), 5);
    // The loader's failure handling deletes only files it copied itself, never the user's file it
    // was pointed at.
    EXPECT_TRUE(Exists(tmp / "bad.wrl")) << "only the loader's own copies are deleted";
    EXPECT_EQ(browser->loadsFailed, 1);
}

TEST_F(InlineTest, CreateVrmlFromUrlDeliversACachedFileAtOnce) {
    WriteFile(tmp / "made.wrl", kWorld);
    YvRef<YvScene> target(new YvScene());
    YvMFString urls;
    urls.setNum(1);
    urls.set1((tmp / "made.wrl").c_str(), 0);
    // A local file is read and parsed within the call, and the result is delivered to target
    // through addChildren.
    browser->CreateVrmlFromUrl(urls, target.get(), "addChildren");
    EXPECT_EQ(target->children.getNum(), 2);
    // Nothing is left pending on the world's list of outstanding createVrmlFromUrl requests.
    EXPECT_EQ(world->createVrmlFromUrls.getNum(), 0);
}

TEST_F(InlineTest, CreateVrmlFromUrlResolvesAgainstTheCallingScriptsBase) {
    std::filesystem::create_directories(tmp / "sub");
    WriteFile(tmp / "sub/made.wrl", kWorld);
    YvMFString urls;
    urls.setNum(1);
    // A relative name, so which base it is resolved against decides whether the file is found.
    urls.set1("made.wrl", 0);
    YvRef<YvScript> script(new YvScript());
    // The trailing slash marks the base as a folder, so made.wrl resolves to sub/made.wrl.
    const std::string sub = tmp / "sub/";
    script->setBaseUrl(sub.c_str());
    YvRef<YvScene> target(new YvScene());
    browser->CreateVrmlFromUrl(urls, target.get(), "addChildren", script.get());
    EXPECT_EQ(target->children.getNum(), 2) << "the script's folder, not the world's";
    // Without a script's own base the world's is used: the file is not there.
    YvRef<YvScene> other(new YvScene());
    browser->CreateVrmlFromUrl(urls, other.get(), "addChildren");
    EXPECT_EQ(other->children.getNum(), 0);
}

TEST_F(InlineTest, UnloadedInlinesDrawNothing) {
    // No Load call is made, so the inline is still unloaded when it is drawn.
    YvRef<Yv2Inline> node(NewInline({tmp / "missing.wrl"}));
    YglRenderTraversal t;
    t.browser = browser.get();
    // With no bbox given the render slot answers -1.
    EXPECT_EQ(node->Do(t), -1) << "no box given";
}

TEST_F(InlineTest, WWWInlineLoadsOneChild) {
    WriteFile(tmp / "one.wrl", "#VRML V1.0 ascii\nSeparator { }\n");
    struct Case {
        std::string name;
        int state;
        int children;
    };
    // An empty name gives state 1 and no child, a VRML 1.0 file gives state 10 and one child, and
    // a missing file gives state 5.
    const Case cases[] = {{"", 1, 0}, {tmp / "one.wrl", 10, 1}, {tmp / "none.wrl", 5, 0}};
    for (const Case& c : cases) {
        YvRef<YvWWWInline> node(new YvWWWInline());
        node->name.setValue(c.name.c_str());
        YLoadInlinesTraversal t;
        browser->SetupLoadTraversal(t);
        // A load walk without threading loads within this single Traverse call.
        node->Traverse(&t);
        EXPECT_EQ(node->request.state, c.state) << "'" << c.name << "'";
        EXPECT_EQ(node->getNumChildren(), c.children) << "'" << c.name << "'";
        EXPECT_EQ(node->isLoaded.getValue(), c.state == 10) << "'" << c.name << "'";
        EXPECT_FALSE(node->isLoaded.isDefault()) << "'" << c.name << "'";
        // Renaming takes effect without any further walk.
        node->name.setValue("other.wrl");
        EXPECT_EQ(node->getNumChildren(), 0) << "a new name drops the child at once";
    }
}

// Until its file is read a WWWInline stands as its given box: the render slot
// answers -1 without a box and -2 with one, and the bounding box is the given
// one. Once loaded the box is the content's unless given boxes are asked for.
TEST_F(InlineTest, WWWInlineBoxBeforeAndAfterLoading) {
    WriteFile(tmp / "cube.wrl", "#VRML V1.0 ascii\nCube { }\n");
    // Runs a bounding-box walk; boxWord asks for given boxes in place of content boxes. The walk's
    // return value goes out through result.
    auto boxOf = [](YvWWWInline& node, bool givenBoxes, int& result) {
        YYvBBoxTraversal t;
        t.InitElements();
        t.boxWord = givenBoxes;
        result = node.Traverse(&t);
        return t.box;
    };
    struct Case {
        Point3 size, center;
        int render, boxResult;
        // The first case below has min above max, meaning no box.
        Point3 min, max;  // min above max: no box
    } const cases[] = {
        {{0, 0, 0}, {5, 5, 5}, -1, 0, {1, 1, 1}, {0, 0, 0}},
        {{2, 4, 6}, {1, 0, 0}, -2, 1, {0, -2, -3}, {2, 2, 3}},
        {{0, 0, 0.5f}, {0, 0, 0}, -2, 1, {0, 0, -0.25f}, {0, 0, 0.25f}},
    };
    for (const Case& c : cases) {
        YvRef<YvWWWInline> node(new YvWWWInline());
        node->bboxSize.setValue(c.size.x, c.size.y, c.size.z);
        node->bboxCenter.setValue(c.center.x, c.center.y, c.center.z);
        YglRenderTraversal render;
        render.browser = browser.get();
        EXPECT_EQ(node->Do(render), c.render) << c.size.z;
        int result = -9;
        const Box3 box = boxOf(*node, false, result);
        EXPECT_EQ(result, c.boxResult) << c.size.z;
        // In these cases every valid box has max.x at least min.x, so this separates the no-box
        // case.
        const bool given = c.max.x >= c.min.x;
        EXPECT_EQ(box.IsEmpty(), !given) << c.size.z;
        if (given) {
            EXPECT_EQ(box.min, c.min) << c.size.z;
            EXPECT_EQ(box.max, c.max) << c.size.z;
        }
    }

    // Loads a Cube with a given box of 4 to show the two boxes apart: the Cube spans -1..1 and the
    // given box spans -2..2.
    YvRef<YvWWWInline> node(new YvWWWInline());
    node->name.setValue((tmp / "cube.wrl").c_str());
    node->bboxSize.setValue(4, 4, 4);
    YLoadInlinesTraversal load;
    browser->SetupLoadTraversal(load);
    node->Traverse(&load);
    ASSERT_EQ(node->request.state, 10);
    int result = 0;
    Box3 box = boxOf(*node, false, result);
    EXPECT_EQ(box.min, Point3(-1, -1, -1)) << "the cube's own box once loaded";
    EXPECT_EQ(box.max, Point3(1, 1, 1));
    box = boxOf(*node, true, result);
    EXPECT_EQ(result, 1);
    // Half of the given size 4 around the default centre gives 2.
    EXPECT_EQ(box.max, Point3(2, 2, 2)) << "given boxes asked for";
}

TEST_F(InlineTest, AnchorsCaptureTheirBaseUrlOnce) {
    YvRef<Yv2Anchor> anchor(new Yv2Anchor());
    YvRef<YvWWWAnchor> old(new YvWWWAnchor());
    YLoadInlinesTraversal plain;
    browser->SetupLoadTraversal(plain);
    anchor->Traverse(&plain);
    // A walk without takeBaseUrl leaves the anchor untouched.
    EXPECT_FALSE(anchor->baseUrlCaptured) << "only walks that ask for base URLs capture";
    // Two walks with different world bases: both anchor kinds keep the first base and ignore the
    // second.
    for (const char* base : {"http://first/", "http://second/"}) {
        world->baseUrl.setValue(base);
        YLoadInlinesTraversal t;
        browser->SetupLoadTraversal(t);
        t.takeBaseUrl = 1;
        anchor->Traverse(&t);
        old->Traverse(&t);
    }
    EXPECT_STREQ(anchor->anchorBaseUrl.getString(), "http://first/");
    EXPECT_STREQ(old->anchorBaseUrl.getString(), "http://first/");
    old->name.setValue("a.wrl");
    old->map.setValue(YvWWWAnchor::kPoint);
    // With point mapping the link is the name followed by "?" and the point's coordinates, written
    // with six decimals.
    EXPECT_EQ(old->getLink(Point3(1, 2.5f, -3)), "a.wrl?1.000000,2.500000,-3.000000");
}

TEST_F(InlineTest, FailureWhileDrawingDropsTheContent) {
    WriteFile(tmp / "in.wrl", kWorld);
    YvRef<Yv2Inline> node(NewInline({tmp / "in.wrl"}));
    // Loads a real file first so that the throwing child is drawn as loaded content.
    ASSERT_EQ(Load(*node, false), 10);
    node->children.append(new YvThrowingProbe());
    YglRenderTraversal t;
    t.browser = browser.get();
    // The exception does not leave Do; the inline answers -1 instead.
    EXPECT_EQ(node->Do(t), -1);
    EXPECT_EQ(node->request.state, 4) << "the next step tries the next URL";
    EXPECT_EQ(node->children.getNum(), 0);
    EXPECT_FALSE(node->isLoaded.getValue());
    // The failure also updates the browser's scene information state, which ends at 2.
    EXPECT_EQ(browser->sceneInfoState, 2);
}

TEST_F(InlineTest, Vrml1ContentStartsFromCleanRenderSettings) {
    WriteFile(tmp / "one.wrl", "#VRML V1.0 ascii\nSeparator { }\n");
    WriteFile(tmp / "two.wrl", kWorld);
    // Stands in for the appearance left by shapes drawn earlier; the group itself is never drawn.
    YvRef<YvNode> outer(new YvGroup());  // the appearance left by shapes drawn before
    for (bool vrml1 : {true, false}) {
        YvRef<Yv2Inline> node(NewInline({tmp / (vrml1 ? "one.wrl" : "two.wrl")}));
        ASSERT_EQ(Load(*node, false), 10);
        auto* probe = new YvSettingsProbe();
        node->children.append(probe);
        YglRenderTraversal render;
        YTraversal generic;
        YPathTraversal path;
        // Render, generic and path walks each have to reset the settings for VRML 1.0 content.
        for (YTraversal* t : {static_cast<YTraversal*>(&render), &generic, static_cast<YTraversal*>(&path)}) {
            t->browser = browser.get();
            // Sets settings different from the clean ones (no appearance, solid 1, clockwise 0) so
            // the reset is visible.
            t->currentAppearance = outer.get();
            t->solid = 0;
            t->clockwise = 1;
            probe->appearance = nullptr;
            node->Traverse(t);
            // VRML 1.0 content starts with no appearance, solid 1 and clockwise 0, while VRML 2.0
            // content inherits the walk's settings unchanged.
            EXPECT_EQ(probe->appearance, vrml1 ? nullptr : outer.get()) << "VRML 1.0 content " << vrml1;
            EXPECT_EQ(probe->solid, vrml1 ? 1 : 0) << "VRML 1.0 content " << vrml1;
            EXPECT_EQ(probe->clockwise, vrml1 ? 0 : 1) << "VRML 1.0 content " << vrml1;
        }
    }
}

// The walk over newly loaded children sees through the browser's cameras:
// the viewer's, and for culling the third-person camera while that mode is on.
TEST_F(InlineTest, LoadedChildrenAreWalkedWithTheBrowsersCameras) {
    for (bool thirdPerson : {false, true}) {
        browser->SetThirdPersonMode(thirdPerson);
        // No URL; the probe is attached by hand instead of through a parse.
        YvRef<Yv2Inline> node(NewInline({}));
        YvRef<YvCameraProbe> probe(new YvCameraProbe());
        node->addChild(probe.get());
        // Forcing the read state is what makes loadInlinesNow walk the children as freshly
        // delivered content.
        node->request.state = YFileRequest::kRead;  // as a parse that just delivered the probe
        node->loadInlinesNow(browser.get());
        EXPECT_EQ(probe->viewer, browser->displayCamera.get()) << "third person " << thirdPerson;
        // While third-person mode is on, culling uses the third-person camera but the viewer
        // camera stays the display camera.
        EXPECT_EQ(probe->culling, thirdPerson ? browser->thirdPersonCamera.get() : browser->displayCamera.get())
            << "third person " << thirdPerson;
    }
}

TEST_F(InlineTest, ChildrenAddedOrRemovedMarkTheBrowserForRedraw) {
    // The world must know the browser, or adding and removing children has nobody to notify.
    world->setBrowser(browser.get());
    YvRef<YvNode> group(new YvGroup());
    for (bool add : {true, false}) {
        browser->sceneChanged = 0;
        // addChild and removeChild report success, and each one alone sets sceneChanged to 1.
        EXPECT_TRUE(add ? world->addChild(group.get()) : world->removeChild(group.get()));
        EXPECT_EQ(browser->sceneChanged, 1) << (add ? "add" : "remove");
    }
}
