// The background scene on an offscreen browser: the clear colour, the sky dome
// seen at the zenith, panorama squares that turn with the view or stay in
// front of it, and the window background picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/BrowserFixture.h"
#include "geometry/YShell.h"
#include "media/ImageFixtures.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvLayer.h"
#include "nodes/grouping/YvTransform.h"

using namespace browsertest;

namespace {

// A 1 x 1 BMP of one colour (0xRRGGBB).
void WritePicture(const std::string& path, uint32_t rgb) {
    // BMP pixels are stored blue, green, red and then a pad byte, so 0x00FF00 becomes {0, 0xFF, 0,
    // 0}.
    imagetest::Bmp bmp;
    bmp.bits = {char(rgb & 0xFF), char((rgb >> 8) & 0xFF), char((rgb >> 16) & 0xFF), 0};
    WriteFile(path, bmp.Build());
}

// A world of only a Background, seen from the origin with the given
// orientation (axis and angle).
std::string BackgroundWorld(const std::string& background, const char* orientation = "0 0 1 0") {
    // The headlight is off, so pixels show only the background. The background text goes inside
    // the braces, so a caller can close the node and add more nodes after it.
    return "#VRML V2.0 utf8\n"
           "Viewpoint { position 0 0 0 orientation " +
           std::string(orientation) +
           " }\n"
           "NavigationInfo { headlight FALSE }\n"
           "Background { " +
           background + " }\n";
}

struct Shown {
    // The pictures are written next to the world, so relative URLs such as "green.bmp" resolve.
    // The checks read pixels after the second Redraw.
    explicit Shown(const std::string& world) {
        EXPECT_EQ(b.Start(), 0) << b.error;
        WritePicture(b.files / "green.bmp", 0x00FF00);
        WritePicture(b.files / "red.bmp", 0xFF0000);
        WriteFile(b.files / "w.wrl", world);
        EXPECT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
        b.view->Redraw();
        b.view->Redraw();
    }
    Browser b;
};

}  // namespace

TEST(YViewBackground, SkyColoursAndAngles) {
    struct Case {
        const char* name;
        std::string fields;
        const char* orientation;
        bool scene;
        std::vector<int> centre;
    };
    const std::string threeColours = "skyColor [1 0 0, 0 1 0, 0 0 1] ";
    // An orientation of 1 0 0 1.5708 turns the -z view up to +y, the zenith, and -1.5708 turns it
    // down to the nadir.
    const std::vector<Case> cases = {
        {"one colour: clear colour only", "skyColor 0 0 1", "0 0 1 0", false, {0, 0, 255}},
        {"no angles: last colour, no dome", threeColours, "0 0 1 0", false, {0, 0, 255}},
        {"dome: the zenith has the first colour", threeColours + "skyAngle [0.8 1.2]", "1 0 0 1.5708", true,
         {255, 0, 0}},
        {"dome: below its last ring the clear colour", threeColours + "skyAngle [0.8 1.2]", "0 0 1 0", true,
         {0, 0, 255}},
        {"ground: the nadir has the first ground colour",
         "skyColor 0 0 1 groundColor [1 1 0, 0 1 1] groundAngle 1.2", "1 0 0 -1.5708", true, {255, 255, 0}},
    };
    for (const Case& c : cases) {
        Shown s(BackgroundWorld(c.fields, c.orientation));
        EXPECT_EQ(s.b.view->backgroundScene != nullptr, c.scene) << c.name;
        // The pixel at (32, 32) must be within 12 of the expected colour. A dome is built only
        // when there are angles, and for the ground case.
        EXPECT_TRUE(Near(s.b.Pixel(32, 32), c.centre, 12)) << c.name;
    }
}

TEST(YViewBackground, TheSkyDomeHasARowOfVerticesPerColourRing) {
    // Three sky colours give three rows of 13 vertices. The 12 gaps between columns, times 2 bands
    // between rows, give 24 faces.
    Shown s(BackgroundWorld("skyColor [1 0 0, 0 1 0, 0 0 1] skyAngle [0.8 1.2]"));
    auto* layer = static_cast<YvLayer*>(s.b.view->backgroundScene.get());
    ASSERT_NE(layer, nullptr);
    // Depth writes are off, the depth test always passes and there is no lighting, so the sky
    // draws in its own colours and hides nothing.
    EXPECT_FALSE(layer->depthWrite.getValue());
    EXPECT_EQ(layer->depthFunc.getValue(), YvLayer::kAlways);
    EXPECT_FALSE(layer->lighted.getValue());
    // ShapeHints, the Rotation, the sky.
    ASSERT_EQ(layer->children.getNum(), 3);
    // The second child is the transform that turns the sky with the view.
    EXPECT_EQ(layer->children.get1Value(1), s.b.view->backgroundTransform.get());
    auto* shape = static_cast<YvShape*>(layer->children.get1Value(2));
    YShell* dome = static_cast<YvNodeShell*>(shape->geometry.getValue())->getShell();
    ASSERT_NE(dome, nullptr);
    EXPECT_EQ(dome->vertices.count, 13 * 3) << "13 columns of 3 rows";
    EXPECT_EQ(dome->GetFaceCount(), 12 * 2);
}

TEST(YViewBackground, PanoramaSquaresTurnWithTheViewUnlessTheFrontIsAlone) {
    struct Case {
        const char* name;
        const char* fields;
        const char* orientation;
        std::vector<int> centre;
    };
    // A turn of 1.5708 about y faces -x, where the left square is. A lone front square stays ahead
    // even when the view turns by pi.
    const std::vector<Case> cases = {
        {"front ahead", "frontUrl \"green.bmp\" backUrl \"red.bmp\"", "0 1 0 0", {0, 255, 0}},
        {"back behind", "frontUrl \"green.bmp\" backUrl \"red.bmp\"", "0 1 0 3.14159", {255, 0, 0}},
        {"left to the left", "frontUrl \"green.bmp\" leftUrl \"red.bmp\"", "0 1 0 1.5708", {255, 0, 0}},
        {"a lone front stays put", "frontUrl \"green.bmp\"", "0 1 0 3.14159", {0, 255, 0}},
        {"top above", "frontUrl \"green.bmp\" topUrl \"red.bmp\"", "1 0 0 1.5708", {255, 0, 0}},
    };
    for (const Case& c : cases) {
        Shown s(BackgroundWorld(std::string("skyColor 0 0 0 ") + c.fields, c.orientation));
        EXPECT_TRUE(Near(s.b.Pixel(32, 32), c.centre, 8)) << c.name;
    }
}

// A panorama face whose picture is missing is not drawn: the sky shows
// where it would be, beside a face whose picture is there.
TEST(YViewBackground, AFaceWhosePictureIsMissingShowsTheSky) {
    struct Case {
        const char* name;
        const char* orientation;
        std::vector<int> centre;
    };
    const std::vector<Case> cases = {
        {"the missing front", "0 1 0 0", {0, 0, 255}},
        {"the back that is there", "0 1 0 3.14159", {255, 0, 0}},
        {"the missing top", "1 0 0 1.5708", {0, 0, 255}},
    };
    for (const Case& c : cases) {
        // The front and top pictures cannot be read, so those faces show the blue sky. The back
        // picture exists, so it shows red.
        Shown s(BackgroundWorld("skyColor 0 0 1 frontUrl \"missing.bmp\" backUrl \"red.bmp\" "
                                "topUrl \"nowhere/missing.png\"",
                                c.orientation));
        EXPECT_TRUE(Near(s.b.Pixel(32, 32), c.centre, 8)) << c.name;
    }
}

TEST(YViewBackground, NeitherColoursNorPicturesBuildNothing) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YvRef<YvBackground> empty(new YvBackground());
    empty->skyColor.allocValues(0);
    // With an empty skyColor and no pictures nothing is built, and the call returns 0.
    EXPECT_EQ(b.view->BuildBackgroundScene(empty.get()), 0);
    EXPECT_EQ(b.view->backgroundScene, nullptr);
    YvRef<YvBackground> pictures(new YvBackground());
    pictures->skyColor.allocValues(0);
    const char* url = "x.bmp";
    // A single picture URL is enough for a build, even though x.bmp is never written.
    pictures->bottomUrl.setValues(1, &url);
    EXPECT_EQ(b.view->BuildBackgroundScene(pictures.get()), 1);
    EXPECT_NE(b.view->backgroundTransform, nullptr);
}

TEST(YViewBackground, AWindowBackgroundPictureShowsAndIsKept) {
    Shown s(BackgroundWorld("skyColor 0 0 1", "0 1 0 3.14159"));
    const std::string picture = s.b.files / "green.bmp";
    // Setting the picture returns 1 and keeps its URL. The view is turned by pi, yet the picture
    // still shows.
    EXPECT_EQ(s.b.view->SetBackgroundImage(picture.c_str()), 1);
    EXPECT_EQ(s.b.view->backgroundImageUrl, picture);
    s.b.view->Redraw();
    s.b.view->Redraw();
    EXPECT_TRUE(Near(s.b.Pixel(32, 32), {0, 255, 0}, 8)) << "fixed behind the world, whichever way the view turns";
    // An empty URL clears the picture: the call returns 0, the scene and the URL are gone, and the
    // next frame shows the blue sky again.
    EXPECT_EQ(s.b.view->SetBackgroundImage(""), 0);
    EXPECT_EQ(s.b.view->backgroundScene, nullptr);
    EXPECT_TRUE(s.b.view->backgroundImageUrl.empty());
    s.b.view->Redraw();
    EXPECT_TRUE(Near(s.b.Pixel(32, 32), {0, 0, 255}, 8));
}

TEST(YViewBackground, AChangedBackgroundIsBuiltAgainByTheNextFrame) {
    Shown s(BackgroundWorld("skyColor 0 0 1"));
    auto* background = static_cast<YvBackground*>(s.b.view->boundBackground.getValue());
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->isBound.getValue());
    background->skyColor.setValue(1, 0, 0);
    // Changing skyColor and reporting the change is enough for the next Redraw to clear in red.
    s.b.view->OnChildChanged(background);
    s.b.view->Redraw();
    EXPECT_TRUE(Near(s.b.Pixel(32, 32), {255, 0, 0}, 1));
}

TEST(YViewBackground, AWorldNamingABackgroundPictureShowsIt) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WritePicture(b.files / "green.bmp", 0x00FF00);
    const std::string picture = b.files / "green.bmp";
    // An Info node named BackgroundImage sets the window picture from its string when the world is
    // read.
    WriteFile(b.files / "w.wrl", "#VRML V2.0 utf8\nViewpoint { position 0 0 0 }\n"
                                 "DEF BackgroundImage Info { string \"" + picture + "\" }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
    EXPECT_EQ(b.view->backgroundImageUrl, picture);
    b.view->Redraw();
    b.view->Redraw();
    EXPECT_TRUE(Near(b.Pixel(32, 32), {0, 255, 0}, 8));
}

TEST(YViewBackground, BindingAnotherBackgroundShowsItAndUnbindingGoesBack) {
    // The background text closes the first Background and declares Other, whose two colours and
    // one angle give a dome.
    Shown s(BackgroundWorld("skyColor 0 0 1 } DEF Other Background { skyColor [1 0 0, 0 1 0] skyAngle 1.2"));
    auto* first = static_cast<YvBackground*>(s.b.view->boundBackground.getValue());
    auto* other = static_cast<YvBackground*>(s.b.view->GetScene()->findNode(YvAtom("Other")));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(first, other) << "the first Background is bound";
    EXPECT_TRUE(Near(s.b.Pixel(32, 32), {0, 0, 255}, 1));
    // Binding Other clears with its last colour, green. Unbinding it brings back the first
    // Background, with no dome and blue again.
    s.b.view->OnBackgroundSetBind(other, true);
    s.b.view->Redraw();
    EXPECT_TRUE(Near(s.b.Pixel(32, 32), {0, 255, 0}, 1)) << "the other's last colour clears";
    EXPECT_NE(s.b.view->backgroundScene, nullptr) << "with its dome";
    s.b.view->OnBackgroundSetBind(other, false);
    s.b.view->Redraw();
    EXPECT_EQ(s.b.view->boundBackground.getValue(), first);
    EXPECT_EQ(s.b.view->backgroundScene, nullptr);
    EXPECT_TRUE(Near(s.b.Pixel(32, 32), {0, 0, 255}, 1));
}
