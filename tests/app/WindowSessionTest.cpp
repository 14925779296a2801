// The session the program writes reads back: the built-in scene saved at exit
// is the next start's world, and a world from a web server, with routes to
// unnamed nodes, a PROTO instance and a relative texture, is saved and read
// back from the theme folder drawn as before.
#include "WindowFixture.h"

#include <filesystem>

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
