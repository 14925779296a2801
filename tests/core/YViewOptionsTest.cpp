// The view options that settings and preferences set: texture filters and
// mipmaps, dithering, antialiasing and the render state's largest texture.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/BrowserFixture.h"
#include "nodes/grouping/YvBindable.h"

using namespace browsertest;

namespace {

// Flushes the render state's buffered commands before reading, so the fake device's recorded
// render states show the calls just made rather than stale values.
DWORD DeviceState(Browser& b, int state) {
    b.view->renderState->FlushExecuteBuffer();
    return b.view->device->lpD3DDevice->State().renderStates[state];
}

}  // namespace

// Each case runs on its own freshly started browser, so the filter and mipmap settings of one case
// cannot carry into the next.
TEST(YViewOptions, FilteringAndMipmapsChooseTheFilterCodes) {
    struct Case {
        const char* name;
        int filter;
        int mipmap;  // -1: not set
        int minFilter, magFilter;
    };
    // A separate probe browser reads the device's capabilities first, because the expected
    // minification codes for the mipmap cases depend on mipMap and bestFilter.
    Browser probe;
    ASSERT_EQ(probe.Start(), 0) << probe.error;
    const RenderState& caps = *probe.view->renderState;
    // With device mipmaps, mipmapping without filtering is expected to give code 3; without them
    // it falls back to 1, the same code the nearest case expects.
    const int nearestMip = caps.mipMap ? 3 : 1;
    // A mipmap value of -1 leaves SetTextureMipMap uncalled. Filter mode 5 matches neither named
    // mode and is expected to give the nearest codes 1 and 1. Only the mipmapped cases change the
    // minification code; magnification stays 2 in both of them.
    const Case cases[] = {
        {"linear", 1, -1, 2, 2},
        {"nearest", 0, -1, 1, 1},
        {"other modes are nearest", 5, -1, 1, 1},
        {"mipmaps off with filtering", 1, 0, 2, 2},
        {"mipmaps off without filtering", 0, 0, 1, 1},
        {"mipmaps on with filtering", 1, 1, caps.bestFilter, 2},
        {"mipmaps on without filtering", 0, 1, nearestMip, 2},
    };
    for (const Case& c : cases) {
        Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        // SetTextureFiltering returns the mode it was given, even the unrecognised 5.
        EXPECT_EQ(b.view->SetTextureFiltering(c.filter), c.filter) << c.name;
        if (c.mipmap >= 0) b.view->SetTextureMipMap(c.mipmap);
        EXPECT_EQ(b.view->renderState->minFilter, c.minFilter) << c.name;
        EXPECT_EQ(b.view->renderState->magFilter, c.magFilter) << c.name;
        // The codes are checked twice: in the render state's fields and in the device's own render
        // states after a flush.
        EXPECT_EQ(DeviceState(b, D3DRENDERSTATE_TEXTUREMIN), DWORD(c.minFilter)) << c.name;
        EXPECT_EQ(DeviceState(b, D3DRENDERSTATE_TEXTUREMAG), DWORD(c.magFilter)) << c.name;
        // Mipmapping is expected to be reported exactly when the minification code is above 2, the
        // code of the linear case.
        EXPECT_EQ(b.view->IsMipMapping(), c.minFilter > 2) << c.name;
    }
}

TEST(YViewOptions, MipmapsWaitForTheDevice) {
    Browser b;
    // Without Start there is no device. Asking for mipmaps then leaves both filter codes at 1,
    // although filtering was set.
    b.view->textureFilter = 1;
    b.view->SetTextureMipMap(1);
    EXPECT_EQ(b.view->renderState->minFilter, 1);
    EXPECT_EQ(b.view->renderState->magFilter, 1);
}

TEST(YViewOptions, DitherAndAntialiasReachTheDevice) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    // On runs before off, so the second pass shows that off clears on the device what the first
    // pass set.
    for (int on : {1, 0}) {
        b.view->SetDithering(on);
        EXPECT_EQ(b.view->GetDithering(), on != 0);
        EXPECT_EQ(DeviceState(b, D3DRENDERSTATE_DITHERENABLE), DWORD(on));
        EXPECT_EQ(b.view->SetAntiAlias(on), on != 0);
        // When on, antialias is 2 in both the render state and the device; when off, it is 0 in
        // both.
        EXPECT_EQ(b.view->renderState->antialias, on ? 2 : 0) << "sort-independent when on";
        EXPECT_EQ(DeviceState(b, D3DRENDERSTATE_ANTIALIAS), DWORD(on ? 2 : 0));
    }
}

TEST(YViewOptions, LargestTextureSizeIsLoweredNeverRaised) {
    // A plain browser with no size setting records the device's largest width. The ASSERT_GE makes
    // sure the 256 case below is a lowering.
    int deviceWidth = 0, deviceHeight = 0;
    {
        Browser plain;
        ASSERT_EQ(plain.Start(), 0) << plain.error;
        plain.view->renderState->GetMaxTextureSize(deviceWidth, deviceHeight);
        ASSERT_GE(deviceWidth, 256);
    }
    struct Case {
        int setting;
        int width;
    } cases[] = {{300, 256}, {0, deviceWidth}, {deviceWidth * 4, deviceWidth}};
    for (const Case& c : cases) {
        Browser b;
        // The setting is written before Start, because these cases expect it to take effect when
        // the view starts.
        b.view->maxTextureSize = c.setting;
        ASSERT_EQ(b.Start(), 0) << b.error;
        int w = 0, h = 0;
        b.view->renderState->GetMaxTextureSize(w, h);
        EXPECT_EQ(w, c.width) << c.setting;
        EXPECT_EQ(b.view->renderState->textureWidth, c.width) << c.setting;
    }
}

namespace {

// Writes the text to w.wrl in the fixture's file folder and reads it back. Success here means
// ReadFile returned 0.
bool ReadWorld(Browser& b, const std::string& text) {
    WriteFile(b.files / "w.wrl", text);
    return b.view->ReadFile((b.files / "w.wrl").c_str()) == 0;
}

}  // namespace

TEST(YViewOptions, DrawStyleInForceReleasesNothing) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    // Cleared first, so the check after re-setting the current style shows that the call did not
    // set the flag.
    v.renderCachesInvalid = 0;
    EXPECT_EQ(v.SetDrawStyle(v.GetDrawStyle()), 0);
    EXPECT_EQ(v.renderCachesInvalid, 0) << "the style in force";
    v.SetDrawStyle(2);
    EXPECT_EQ(v.GetDrawStyle(), 2);
    EXPECT_EQ(v.renderCachesInvalid, 1) << "a new style releases what the old one built";
    // SetDrawStyleByName returns the new style, or -1 for a name it does not know.
    EXPECT_EQ(v.SetDrawStyleByName("FLAT"), 5) << "names are lower-cased";
    EXPECT_EQ(v.SetDrawStyleByName("nonsense"), -1);
    EXPECT_EQ(v.GetDrawStyle(), 5) << "an unknown name changes nothing";
}

TEST(YViewOptions, TogglesFlipAndReportTheNewValue) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    // Pairs each option's toggle with its getter as member-function pointers, so one loop can
    // check them all.
    struct Toggle {
        const char* name;
        int (YView::*toggle)();
        bool (YView::*get)() const;
    };
    const Toggle toggles[] = {
        {"texturing", &YView::ToggleTexturing, &YView::GetTexturing},
        {"backface culling", &YView::ToggleBackfaceCulling, &YView::GetBackfaceCulling},
        {"reverse culling", &YView::ToggleReverseCulling, &YView::GetReverseCulling},
        {"vertex colours", &YView::ToggleVertexColors, &YView::GetVertexColors},
        {"two-sided lighting", &YView::ToggleTwoSidedLighting, &YView::GetTwoSidedLighting},
        {"local viewer", &YView::ToggleLocalViewer, &YView::GetLocalViewer},
        {"antialiased lines", &YView::ToggleAntialiasedLines, &YView::GetAntialiasedLines},
        {"lighted wireframe", &YView::ToggleLightedWireframe, &YView::GetLightedWireframe},
        {"normals", &YView::ToggleShowNormals, &YView::GetShowNormals},
        {"transparency", &YView::ToggleTransparency, &YView::GetTransparency},
        {"strips", &YView::ToggleTriStrips, &YView::GetTriStrips},
    };
    for (const Toggle& t : toggles) {
        // Each option is flipped twice. It ends as it began, and each toggle's return value, taken
        // as nonzero, must equal the new state.
        const bool before = (v.*t.get)();
        EXPECT_EQ((v.*t.toggle)() != 0, !before) << t.name;
        EXPECT_EQ((v.*t.get)(), !before) << t.name;
        EXPECT_EQ((v.*t.toggle)() != 0, before) << t.name;
        EXPECT_EQ((v.*t.get)(), before) << t.name;
    }
}

TEST(YViewOptions, TexturingAndVertexColoursSetTheFormatBits) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    const RenderState& rs = *v.renderState;
    // Style 3 draws faces and edges, so the texture bit can be checked on faces, vertices and
    // edges at once.
    v.SetDrawStyle(3);  // solid: faces and edges drawn
    v.SetTexturing(1);
    EXPECT_TRUE(rs.drawKinds[RenderState::kFaces] & RenderState::kTextured);
    EXPECT_TRUE(rs.drawKinds[RenderState::kVertices] & RenderState::kTextured);
    EXPECT_FALSE(rs.drawKinds[RenderState::kEdges] & RenderState::kTextured) << "edges stay plain beside faces";
    v.SetTexturing(0);
    EXPECT_FALSE(rs.drawKinds[RenderState::kFaces] & RenderState::kTextured);
    // Turning texturing off also unbinds the current texture handle.
    EXPECT_EQ(rs.currentTextureHandle, 0u);
    // Style 5 is the one the name FLAT chose above. Vertex colours still set the kind flag on
    // faces and shade mode 2.
    v.SetDrawStyle(5);
    v.SetVertexColors(1);
    EXPECT_TRUE(rs.drawKinds[RenderState::kFaces] & RenderState::kKindFlag);
    EXPECT_EQ(rs.shadeMode, 2) << "vertex colours force Gouraud shading";
    v.SetVertexColors(0);
    EXPECT_FALSE(rs.drawKinds[RenderState::kFaces] & RenderState::kKindFlag);
}

TEST(YViewOptions, DepthBufferOffAndBackOnWithWBuffering) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    // wBuffering is forced on, so re-enabling the depth buffer takes the w-buffer path. That path
    // is expected to leave zBufferMode and ZENABLE at 2, where off leaves 1 and 0.
    v.renderState->wBuffering = true;
    v.SetZBufferOff(1);
    EXPECT_EQ(v.zBufferMode, 1);
    EXPECT_EQ(DeviceState(b, D3DRENDERSTATE_ZENABLE), 0u);
    EXPECT_EQ(DeviceState(b, D3DRENDERSTATE_ZWRITEENABLE), 0u);
    v.SetZBufferOff(0);
    EXPECT_EQ(v.zBufferMode, 2);
    EXPECT_EQ(DeviceState(b, D3DRENDERSTATE_ZENABLE), 2u) << "w-buffering comes back as 2";
    EXPECT_EQ(DeviceState(b, D3DRENDERSTATE_ZWRITEENABLE), 1u);
}

TEST(YViewOptions, TextureSizeLimitStaysWithinTheDevice) {
    struct Case {
        int n;
        int size;
    } cases[] = {{8, 128}, {1, 1}, {9, 256}, {0, 256}, {40, 256}, {1000000, 256}, {-3, 256}};
    for (const Case& c : cases) {
        Browser b;
        b.view->maxTextureSize = 256;
        ASSERT_EQ(b.Start(), 0) << b.error;
        EXPECT_EQ(b.view->SetTextureSizeLimit(c.n), c.n);
        EXPECT_EQ(b.view->renderState->textureWidth, c.size) << c.n;
        EXPECT_EQ(b.view->renderState->textureHeight, c.size) << c.n;
    }
}

TEST(YViewOptions, VisibilityScaleBelowTheMinimumIsIgnored) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    // zfar is expected to be visibilityLimit times the scale: 10 × 2 = 20. A scale of 0.0005 falls
    // below the minimum, so the scale stays 1 and zfar is untouched.
    v.visibilityLimit = 10;
    const float far = v.camera->zfar;
    v.SetVisibilityScale(0.0005f);
    EXPECT_EQ(v.visibilityScale, 1.0f);
    EXPECT_EQ(v.camera->zfar, far);
    v.SetVisibilityScale(2);
    EXPECT_EQ(v.camera->zfar, 20.0f);
}

TEST(YViewOptions, AmbientLightReadsBackWithItsAlpha) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    struct Case {
        const char* text;
        const char* read;
        DWORD packed;
    } cases[] = {
        {"0.2 0.3 0.4", "0.2 0.3 0.4 1", 0xFF334C66},
        {"1 0 0 0.5", "1 0 0 0.5", 0x80FF0000},
        {"", "0 0 0 1", 0xFF000000},
    };
    for (const Case& c : cases) {
        // Every case returns 1. The text is read back from the view's string form; the flush below
        // then lets the device's ambient light state be compared.
        EXPECT_EQ(v.SetAmbientLightString(c.text), 1);
        EXPECT_EQ(v.GetAmbientLightString(), c.read) << c.text;
        v.renderState->FlushExecuteBuffer();
        EXPECT_EQ(v.device->lpD3DDevice->State().lightStates[D3DLIGHTSTATE_AMBIENT], c.packed) << c.text;
    }
}

TEST(YViewOptions, MaterialsAndTheBackgroundColourReadBack) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    const float a[3] = {0.1f, 0.2f, 0.3f}, d[3] = {0.4f, 0.5f, 0.6f}, s[3] = {0, 0, 0}, e[3] = {0.7f, 0.8f, 0.9f};
    // The specular colour is all zero, so the render state's specular flag stays off.
    EXPECT_EQ(v.SetMaterial(a, d, s, e, 12, 0.5f), 1);
    EXPECT_FALSE(v.renderState->specular) << "no specular component above 0";
    float ra[3], rd[3], rs[3], re[3], power = 0, alpha = 0;
    v.GetMaterial(ra, rd, rs, re, power, alpha);
    EXPECT_EQ(rd[2], 0.6f);
    EXPECT_EQ(re[0], 0.7f);
    EXPECT_EQ(power, 12.0f);
    EXPECT_EQ(alpha, 0.5f);
    // The material's alpha, 0.5, is also copied into the emissive colour's alpha.
    EXPECT_EQ(v.renderState->defaultMaterialValues.emissive.a, 0.5f) << "the alpha goes into every colour";
    // The second record gets e as its ambient colour, so ra[0] reads 0.7. The first record's power
    // of 12 must survive.
    v.SetSecondMaterial(e, a, d, s, 3, 1);
    v.GetSecondMaterial(ra, rd, rs, re, power, alpha);
    EXPECT_EQ(ra[0], 0.7f);
    EXPECT_EQ(v.renderState->defaultMaterialValues.power, 12.0f) << "the second record leaves the first alone";
    EXPECT_EQ(v.SetBackgroundColor(0.2f, 0.4f, 0.6f), 1);
    float r = 0, g = 0, bl = 0;
    v.GetBackgroundColor(r, g, bl);
    EXPECT_EQ(g, 0.4f);
}

TEST(YViewOptions, BackgroundColourInfoIsKeptInTheWorld) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    // SetBackgroundColorInfo writes into sceneInfo, which exists only once a world has been read.
    ASSERT_TRUE(ReadWorld(b, "#VRML V1.0 ascii\nSeparator { Cube {} }\n"));
    ASSERT_TRUE(v.sceneInfo);
    v.SetBackgroundColorInfo(0.2f, 0.4f, 0.6f);
    YvInfo* info = v.sceneInfo->FindInfo("BackgroundColor");
    ASSERT_TRUE(info);
    // The colour is stored as text with six decimals per component.
    EXPECT_STREQ(info->string.getValue(), "0.200000 0.400000 0.600000");
    v.SetBackgroundColorInfo(1, 0, 0);
    // The second call rewrites the same BackgroundColor info node instead of adding another.
    EXPECT_EQ(v.sceneInfo->FindInfo("BackgroundColor"), info) << "the same node is written again";
    EXPECT_STREQ(info->string.getValue(), "1.000000 0.000000 0.000000");
    v.Redraw();
    // After a redraw the corner pixel is red, so the stored info drives the clear colour.
    EXPECT_EQ(b.Pixel(0, 0), std::vector<int>({255, 0, 0}));
}

TEST(YViewOptions, NavigationDrawsTheDegradedStyleUntilTheRelease) {
    struct Case {
        const char* name;
        int userStyle;
        int whileNavigating;
        bool faceRed;  // a point inside the box face, off its edges
    } cases[] = {
        {"smooth degrades to wireframe", 6, 2, false},
        {"bounding boxes stay", 1, 1, false},
    };
    for (const Case& c : cases) {
        Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        YView& v = *b.view;
        ASSERT_TRUE(ReadWorld(b, kRedBox));
        // degrade must be on for OnNavigationStart to swap the style; degradeStyle names the style
        // to swap in.
        v.degrade = 1;
        v.degradeStyle = 2;
        v.SetDrawStyle(c.userStyle);
        v.Redraw();
        // The point 24,32 lies inside the red box's face. It is sampled under the user's style,
        // for comparison after the release.
        const std::vector<int> before = b.Pixel(24, 32);
        EXPECT_EQ(v.OnNavigationStart(), 1) << c.name;
        v.Redraw();
        EXPECT_EQ(v.GetDrawStyle(), c.whileNavigating) << c.name;
        EXPECT_EQ(v.degradeActive, 1) << c.name;
        // Only the smooth case checks pixels. There the face is filled red before navigation and
        // left open by the wireframe.
        if (c.userStyle == 6) {
            EXPECT_EQ(before, std::vector<int>({255, 0, 0})) << c.name;
            EXPECT_NE(b.Pixel(24, 32), std::vector<int>({255, 0, 0})) << c.name << ": wireframe leaves the face open";
        }
        // EndDegradedRendering returns 1 after a degraded navigation and clears degraded. The next
        // redraw brings back both the style and the sampled pixel.
        EXPECT_EQ(v.EndDegradedRendering(), 1) << c.name;
        EXPECT_EQ(v.degraded, 0) << c.name;
        v.Redraw();
        EXPECT_EQ(v.GetDrawStyle(), c.userStyle) << c.name;
        EXPECT_EQ(b.Pixel(24, 32), before) << c.name << ": the user's style is back";
    }
}

// Texturing is the user's switch: drawing a shape without a texture, which
// unbinds the device's texture, neither reads as "off" nor makes the toggle or
// the end of a degraded navigation switch it the wrong way.
TEST(YViewOptions, TexturingSwitchOutlivesShapesWithoutTextures) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    ASSERT_TRUE(ReadWorld(b, kRedBox));
    // This redraw draws the untextured red box, which unbinds the device's texture. GetTexturing
    // must still report on.
    v.Redraw();
    EXPECT_TRUE(v.GetTexturing());
    // The toggle returns the new state, 0; the redraw after it must not turn it back on.
    EXPECT_EQ(v.ToggleTexturing(), 0);
    v.Redraw();
    EXPECT_FALSE(v.GetTexturing());
    EXPECT_EQ(v.ToggleTexturing(), 1);
    v.Redraw();
    v.degrade = 1;
    // degradeTexturing 0 makes navigation draw without textures.
    v.degradeTexturing = 0;
    ASSERT_EQ(v.OnNavigationStart(), 1);
    v.Redraw();
    EXPECT_FALSE(v.GetTexturing()) << "no textures while navigating";
    EXPECT_EQ(v.EndDegradedRendering(), 1);
    EXPECT_TRUE(v.GetTexturing()) << "the user's switch is back";
}

TEST(YViewOptions, WithoutDegradingNavigationKeepsTheStyle) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    // With degrade 0, OnNavigationStart returns 0 yet still sets degraded. The style stays 6, and
    // the release returns 0.
    v.degrade = 0;
    EXPECT_EQ(v.OnNavigationStart(), 0);
    EXPECT_EQ(v.degraded, 1);
    v.Redraw();
    EXPECT_EQ(v.GetDrawStyle(), 6);
    EXPECT_EQ(v.EndDegradedRendering(), 0);
    EXPECT_EQ(v.degraded, 0);
}

TEST(YViewOptions, DefaultTextureFromAnImageFile) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    const std::string image = b.files / "t.ppm";
    // A binary PPM header for a 2 by 2 image, followed by 12 bytes: 4 pixels of 3 channels each.
    WriteFile(image, std::string("P6\n2 2\n255\n") + std::string(12, '\x80'));
    // Returns 1 and records the path in textureFile. A missing file returns -1.
    EXPECT_EQ(v.SetDefaultTexture(image.c_str(), 0), 1);
    EXPECT_EQ(v.textureFile, image);
    ASSERT_NE(v.renderState->defaultTexture, nullptr);
    EXPECT_TRUE(v.renderState->defaultTextureActive);
    // A PPM has no alpha channel, so blending stays off.
    EXPECT_FALSE(v.renderState->blending) << "no alpha channel";
    // ClearDefaultTexture returns 0, empties textureFile and drops the texture.
    EXPECT_EQ(v.ClearDefaultTexture(), 0);
    EXPECT_EQ(v.textureFile, "");
    EXPECT_EQ(v.renderState->defaultTexture, nullptr);
    EXPECT_FALSE(v.renderState->defaultTextureActive);
    EXPECT_EQ(v.SetDefaultTexture((b.files / "missing.ppm").c_str(), 0), -1);
}

// The texture chosen for a single object does not follow into the next world:
// reading a world drops it, as it drops the object.
TEST(YViewOptions, ANewWorldDropsTheDefaultTextureAndTexturesAgain) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    const std::string image = b.files / "t.ppm";
    WriteFile(image, std::string("P6\n2 2\n255\n") + std::string(12, '\x80'));
    ASSERT_EQ(v.SetDefaultTexture(image.c_str(), 0), 1);
    // Texturing is turned off before the read, so the checks below show that reading a world turns
    // it back on.
    v.SetTexturing(0);
    ASSERT_TRUE(ReadWorld(b, "#VRML V2.0 utf8\nShape { geometry Box {} }\n"));
    EXPECT_TRUE(v.GetTexturing()) << "textures come back on with a new world";
    EXPECT_TRUE(v.renderState->drawKinds[RenderState::kFaces] & RenderState::kTextured);
    EXPECT_EQ(v.textureFile, "");
    EXPECT_EQ(v.renderState->defaultTexture, nullptr);
    EXPECT_FALSE(v.renderState->defaultTextureActive);
}

// A picture opened as a world is looked at from outside: the host is asked for
// the examine mode after the world's first bindings chose theirs.
TEST(YViewOptions, APictureOpenedAsAWorldIsExamined) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    FakeHost host;
    b.view->host = &host;
    const std::string image = b.files / "t.ppm";
    WriteFile(image, std::string("P6\n2 2\n255\n") + std::string(12, '\x80'));
    // Reading an image returns 1, where a world read by ReadWorld returns 0.
    EXPECT_EQ(b.view->ReadFile(image.c_str()), 1);
    ASSERT_FALSE(host.modes.empty());
    EXPECT_EQ(host.modes.back(), 4);
    // The view's host pointer is cleared before host, declared after b, goes out of scope.
    b.view->host = nullptr;
}

TEST(YViewOptions, AvatarHearsMovesCollisionsAndFlightsOnChangeOnly) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    // Each of the four event handlers appends its own letter to the heard field. The script has no
    // handler for the start of a flight.
    WriteFile(b.files / "w.wrl",
              "#VRML V2.0 utf8\n"
              "DEF A Script { eventIn SFTime beginMove eventIn SFTime endMove eventIn SFTime beginCollision\n"
              "  eventIn SFTime endFly field SFString heard \"\"\n"
              "  url \"vrmlscript: function beginMove(t) { heard = heard + 'm'; }\n"
              "    function endMove(t) { heard = heard + 'M'; }\n"
              "    function beginCollision(t) { heard = heard + 'c'; }\n"
              "    function endFly(t) { heard = heard + 'F'; }\" }\n");
    ASSERT_EQ(v.ReadFile((b.files / "w.wrl").c_str()), 0);
    v.Redraw();
    YvNode* avatar = v.GetScene()->findNode(YvAtom("A"));
    ASSERT_NE(avatar, nullptr);
    v.BindAvatar(avatar);
    // With avatarFollowsViewer 0, SetMoving sends the avatar nothing.
    v.avatarFollowsViewer = 0;
    auto heard = [&] { return std::string(static_cast<YvSFString*>(avatar->getField("heard"))->getValue()); };
    v.SetMoving(true);
    EXPECT_EQ(heard(), "") << "only while the avatar follows the viewer";
    v.SetMoving(false);
    v.avatarFollowsViewer = 1;
    // Only state changes send events, so the repeated SetMoving(true) adds nothing. Traced: m from
    // the move, c from the collision, nothing from the flight's start, F from its end, M from the
    // move's end.
    v.SetMoving(true);
    v.SetMoving(true);
    v.SetColliding(true);
    v.SetFlying(true);
    v.SetFlying(false);
    v.SetMoving(false);
    EXPECT_EQ(heard(), "mcFM");
    // A navigation press and its release are expected to send beginMove and endMove, adding m and
    // M.
    v.OnNavigationStart();
    v.EndDegradedRendering();
    EXPECT_EQ(heard(), "mcFMmM") << "a navigating press and its release";
    v.BindAvatar(nullptr);
}

TEST(YViewOptions, TexturesAndMoviesSwitchTheirModes) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    v.SetUseTextures(0);
    EXPECT_EQ(v.textureMode, 0);
    EXPECT_FALSE(v.TexturesEnabled());
    v.SetUseTextures(1);
    EXPECT_EQ(v.textureMode, 2);
    // sceneChanged is cleared before each movie call, so each check sees only what that call did.
    // Switching movies off asks for a frame; switching to the same mode again does not.
    v.sceneChanged = 0;
    v.SetUseMovies(0);
    EXPECT_EQ(v.movieMode, 0);
    EXPECT_EQ(v.sceneChanged, 1) << "a frame without the movies";
    v.sceneChanged = 0;
    v.SetUseMovies(0);
    EXPECT_EQ(v.sceneChanged, 0) << "no change, nothing to do";
    v.SetUseMovies(1);
    EXPECT_EQ(v.movieMode, 2);
}
