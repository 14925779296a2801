// The session the program writes reads back: the built-in scene saved at exit
// is the next start's world, and a world from a web server, with routes to
// unnamed nodes, a PROTO instance and a relative texture, is saved and read
// back from the theme folder drawn as before. A session of a world from the
// net is restored under its address and rules, never as a local file.
#include "WindowFixture.h"

#include <filesystem>

#include "media/YFile.h"
#include "platform/Download.h"
#include "nodes/interaction/YvInterpolator.h"
#include "nodes/interaction/YvSensor.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvScene.h"

using namespace windowtest;

namespace {

const std::string kServed = std::string(TOVEL_SOURCE_DIR) + "/tests/app/worlds/served/";

int RouteCount(CMainFrame* frame) {
    YvScene* scene = frame->View()->browser->GetScene();
    return scene ? scene->routes.getNum() : -1;
}

std::string ShownUrl(CMainFrame* frame) {
    const char* url = frame->View()->browser->GetWorldUrl();
    return url ? url : "";
}

}  // namespace

TEST_F(WindowTest, TheBuiltInSceneSavedAtExitIsTheNextStartsWorld) {
    // Without a theme world the program shows its built-in scene, whose
    // routes join nodes that have no names. The session goes to the theme's
    // folder.
    std::filesystem::create_directories(work / "mWstuff/mWDefaultTheme");
    Start();
    const int routes = RouteCount(frame);
    ASSERT_GT(routes, 0);
    ASSERT_NO_FATAL_FAILURE(CloseAndStartAgain());
    EXPECT_EQ(ShownUrl(frame), ThemeFile("saved.wrl"));
    EXPECT_EQ(Console(), "") << ReadFile(ThemeFile("saved.wrl"));
    EXPECT_EQ(RouteCount(frame), routes);
}

TEST_F(WindowTest, ASessionOfADownloadedWorldKeepsItsTextureAndRoutes) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    TestHttpServer server;
    server.Add("/dir/panel.wrl", {200, "Content-Type: model/vrml\r\n", ReadFile(kServed + "panel.wrl")});
    server.Add("/dir/green.ppm", {200, "Content-Type: image/x-portable-pixmap\r\n", ReadFile(kServed + "green.ppm")});
    Start();
    CRulkView* view = frame->View();
    view->OpenUrl(server.Url("/dir/panel.wrl"), 0);
    ASSERT_TRUE(Pump([&] { return !view->loadRequest; }));
    ASSERT_EQ(ShownUrl(frame), server.Url("/dir/panel.wrl"));
    ASSERT_TRUE(Pump([this] { return FrameShare(frame, IsGreen) > 0.8; })) << "the texture came\n" << Console();

    // A script's Browser.addRoute joins nodes as these: a clock among the
    // world's nodes, an interpolator that only the routes hold, and the
    // world's unnamed Transform.
    YvScene& scene = *view->browser->GetScene();
    YvNode* transform = scene.children.get1Value(scene.children.getNum() - 1);
    ASSERT_TRUE(transform && std::string(transform->getTypeName()) == "Transform");
    YvRef<YvTimeSensor> clock(new YvTimeSensor());
    YvRef<YvPositionInterpolator> path(new YvPositionInterpolator());
    scene.addChild(clock.get());
    ASSERT_TRUE(scene.addRoute(clock.get(), clock->getFieldIndex(&clock->fraction), path.get(),
                               path->getFieldData()->findEventIn("set_fraction")));
    ASSERT_TRUE(scene.addRoute(path.get(), path->getFieldIndex(&path->value), transform,
                               transform->getFieldData()->findEventIn("set_translation")));
    path.release();
    clock.release();

    // The theme folder, where the session goes, has no green.ppm: the texture
    // comes back only through an address resolved against the server's.
    view->SaveSession();
    ASSERT_EQ(view->ReadFile(work / "mWstuff/mWDefaultTheme/saved.wrl"), 0) << Console();
    EXPECT_EQ(ShownUrl(frame), ThemeFile("saved.wrl"));
    EXPECT_EQ(RouteCount(frame), 2) << ReadFile(ThemeFile("saved.wrl"));
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsGreen) > 0.8; }))
        << "drawn as before\n" << ReadFile(ThemeFile("saved.wrl")) << Console();
}

// A world from a public address whose script asks for a host inside (by
// createVrmlFromURL and loadURL) and for a local file is refused both while
// it is shown and after the program saved it at exit and started again with
// the session: the session is that world again, under its address and rules,
// and its script still gets what the world may fetch. The test's server
// stands for a public host by its port; a second one for a host inside.
TEST_F(WindowTest, ASessionOfAWorldFromTheNetKeepsItsRulesAtTheNextStart) {
    TestHttpServer server, inside;
    const int publicPort = server.Port();
    SetAddressClassifier([publicPort](const std::string&, int port) { return port == publicPort; });
    struct Restore {
        ~Restore() { SetAddressClassifier(nullptr); }
    } restore;
    const std::string secret = "#VRML V2.0 utf8\nDEF SECRET Group { }\n";
    inside.Add("/secret.wrl", {200, "Content-Type: model/vrml\r\n", secret});
    inside.Add("/page.wrl", {200, "Content-Type: model/vrml\r\n", secret});
    WriteFile(work / "secret.wrl", secret);
    // Asked for last and never cached: its answer tells that the script ran.
    server.Add("/cgi-bin/last.wrl", {200, "Content-Type: model/vrml\r\n", "#VRML V2.0 utf8\nGroup { }\n"});
    const std::string netWorld = server.Url("/net/world.wrl");
    server.Add("/net/world.wrl",
               {200, "Content-Type: model/vrml\r\n",
                "#VRML V2.0 utf8\nDEF G Group { }\nDEF DONE Group { }\n"
                "DEF S Script { field SFNode g USE G field SFNode done USE DONE directOutput TRUE "
                "eventIn MFNode got eventIn MFNode last url \"vrmlscript: function initialize() {"
                " Browser.createVrmlFromURL(new MFString('" + inside.Url("/secret.wrl") + "'), Browser.getScript(), 'got');"
                " Browser.createVrmlFromURL(new MFString('file://" + work / "secret.wrl" + "'), Browser.getScript(), 'got');"
                " Browser.loadURL(new MFString('" + inside.Url("/page.wrl") + "'), new MFString());"
                " Browser.createVrmlFromURL(new MFString('" + server.Url("/cgi-bin/last.wrl") + "'), Browser.getScript(), 'last'); }"
                " function got(v) { g.addChildren = v; } function last(v) { done.addChildren = v; }\" }\n"});
    WriteWorld("world.wrl", BoxWorld("1 0 0"));

    // Until the script's last request was answered and nothing is on its way.
    auto settled = [&](int lastAnswers) {
        CRulkView* view = frame->View();
        YView* browser = view->browser.get();
        YvScene* scene = browser ? browser->GetScene() : nullptr;
        return server.Hits("/cgi-bin/last.wrl") >= lastAnswers && scene && scene->createVrmlFromUrls.getNum() == 0 &&
               !browser->loadUrlPending && !view->loadRequest && TheLoader().runningDownloads.load() == 0;
    };
    auto children = [&](const char* name) {
        YvScene* scene = frame->View()->browser->GetScene();
        YvNode* group = scene ? scene->findNode(YvAtom(name)) : nullptr;
        return group ? static_cast<YvMFNode*>(group->getField("children"))->getNum() : -1;
    };

    Start();
    frame->View()->OpenUrl(netWorld, 0);
    ASSERT_TRUE(Pump([&] { return settled(1); })) << Console();
    ASSERT_EQ(ShownUrl(frame), netWorld);
    EXPECT_EQ(children("G"), 0) << "nothing from inside nor from a local file";
    EXPECT_EQ(children("DONE"), 1);

    ASSERT_NO_FATAL_FAILURE(CloseAndStartAgain());
    ASSERT_TRUE(Pump([&] { return settled(2); })) << Console();
    EXPECT_EQ(ShownUrl(frame), netWorld) << "the session is the world from the net";
    EXPECT_EQ(children("G"), 0) << "nothing from inside nor from a local file\n" << ReadFile(ThemeFile("saved.wrl"));
    EXPECT_EQ(children("DONE"), 2) << "the group saved, and the script ran again and fetched what the world may";
    EXPECT_EQ(inside.Hits("/secret.wrl") + inside.Hits("/page.wrl"), 0);
}
