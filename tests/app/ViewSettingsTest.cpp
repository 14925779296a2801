/*
 * Checks how viewer settings are read, written and applied. ReadSettings fills ViewSettings, an
 * optional BrowserSettings record and a NavigationState from a Settings store, and WriteSettings
 * writes them back. ApplyInitialSettings pushes values into the process-wide loader and URL cache,
 * while ApplyBrowserSettings and ApplyInitialBrowserSettings move them onto a YView. Because the
 * loader and cache outlive each test, the fixture snapshots their fields before a test and
 * restores them after it.
 */
#include "app/ViewSettings.h"

#include <gtest/gtest.h>

#include "platform/Clock.h"

#include "app/ViewHost.h"
#include "core/BrowserFixture.h"
#include "core/Ymodel.h"
#include "render/RenderState.h"
#include "media/YFile.h"
#include "media/YUrlCache.h"
#include "platform/Settings.h"
#include "support/TempDir.h"

namespace {

// Puts the loader and URL cache values that the settings change back.
class LoaderSettingsTest : public ::testing::Test {
protected:
    // Takes a snapshot of every loader and URL cache field that the settings calls can overwrite.
    // The cache directory is read through Directory().
    void SetUp() override {
        loader_ = {TheLoader().cacheDirectory, TheLoader().browserCommand, TheLoader().email, TheLoader().maxThreads};
        YUrlCache& c = TheUrlCache();
        cache_ = {c.minFree, c.maxUsed, c.expiryDays, c.expiryMode, c.readCache, c.writeCache};
        cacheDir_ = c.Directory();
    }
    // Restores each saved field. The cache directory goes back through SetCacheDirectory, and the
    // read-only directories, which were not saved, are reset to empty.
    void TearDown() override {
        TheLoader().cacheDirectory = loader_.dir;
        TheLoader().browserCommand = loader_.browser;
        TheLoader().email = loader_.email;
        TheLoader().maxThreads = loader_.threads;
        YUrlCache& c = TheUrlCache();
        c.minFree = cache_.minFree;
        c.maxUsed = cache_.maxUsed;
        c.expiryDays = cache_.days;
        c.expiryMode = cache_.mode;
        c.readCache = cache_.read;
        c.writeCache = cache_.write;
        c.SetCacheDirectory(cacheDir_);
        c.SetReadonlyDirectories("");
    }
    // Gives each test its own folder for cache directories and the ini file, with paths joined by
    // operator/.
    TempDir dir_;

private:
    struct {
        std::string dir, browser, email;
        int32_t threads;
    } loader_;
    struct {
        int64_t minFree, maxUsed;
        int32_t days, mode;
        bool read, write;
    } cache_;
    std::string cacheDir_;
};

// Fills one key in each section, reads them, writes them to a real file and loads that file into a
// fresh Settings to compare.
TEST_F(LoaderSettingsTest, RoundTripThroughTheFile) {
    Settings in;
    in.SetString("WWW", "CacheDirectory", dir_ / "cache");
    in.SetString("WWW", "Browser", "firefox %s");
    in.SetString("WWW", "Email", "me@example.org");
    in.SetInt("WWW", "MaxThreads", 3);
    in.SetInt("tovel", "PrintTime", 1);
    in.SetInt("tovel", "AutoSpin", 1);
    in.SetInt("Cache", "maxDiskSpaceUsedKB", 2048);
    in.SetString("Vrml", "viewer", "walk");
    in.SetInt("Vrml", "inlinedepth", 4);
    in.SetInt("Vrml", "lightScale", 5000);
    in.SetString("Avatar", "Avatar", "me.wrl");
    in.SetString("Direct3D", "degrade_style", "Wireframe");

    ViewSettings view;
    BrowserSettings browser;
    NavigationState nav;
    ASSERT_EQ(ReadSettings(in, view, &browser, nav), 0);
    EXPECT_EQ(view.printTime, 1);
    EXPECT_EQ(view.autoSpin, 1);
    // The viewer name "walk" selects navigation mode 1.
    EXPECT_EQ(nav.navigationMode, 1);
    EXPECT_EQ(browser.inlinedepth, 4);
    // lightScale is stored in ten-thousandths: 5000 reads as 0.5.
    EXPECT_FLOAT_EQ(browser.lightScale, 0.5f);
    EXPECT_EQ(browser.avatarUrl, "me.wrl");
    // The degrade style name "Wireframe" maps to 2.
    EXPECT_EQ(browser.degradeStyle, 2);

    Settings out(dir_ / "tovel.ini");
    ASSERT_EQ(WriteSettings(out, view, &browser), 0);
    ASSERT_TRUE(out.Save());
    Settings back(dir_ / "tovel.ini");
    ASSERT_TRUE(back.Load());
    // The two sides use different defaults, "?" and "!", so a key missing on both sides fails
    // instead of comparing equal.
    for (auto [section, key] : {std::pair{"WWW", "CacheDirectory"}, {"WWW", "Browser"}, {"WWW", "Email"},
                                {"WWW", "MaxThreads"}, {"tovel", "PrintTime"}, {"Cache", "maxDiskSpaceUsedKB"},
                                {"Vrml", "inlinedepth"}, {"Vrml", "lightScale"}, {"Avatar", "Avatar"},
                                {"Direct3D", "degrade_style"}})
        EXPECT_EQ(back.GetString(section, key, "?"), in.GetString(section, key, "!")) << section << "/" << key;
    EXPECT_FALSE(back.Has("Vrml", "viewer")) << "the start mode is never written";
    EXPECT_FALSE(back.Has("Vrml", "useSoftwareLighting"));
}

TEST_F(LoaderSettingsTest, SmallCacheLimitIsReadButIgnoredByTheInitialUpdate) {
    Settings s;
    s.SetInt("Cache", "maxDiskSpaceUsedKB", 500);
    s.SetString("Cache", "directory", dir_ / "cache");
    ViewSettings view;
    NavigationState nav;
    // The call returns -1 without a browser record, yet it has already set the cache limit: 500 KB
    // becomes 500 * 1024 = 512000 bytes.
    EXPECT_EQ(ReadSettings(s, view, nullptr, nav), -1) << "no browser";
    EXPECT_EQ(TheUrlCache().maxUsed, 512000);
    TheUrlCache().maxUsed = 7;
    ApplyInitialSettings(s, view);
    // The initial update skips a limit below 1024 KB, while 2048 KB becomes 2097152 bytes.
    EXPECT_EQ(TheUrlCache().maxUsed, 7) << "values below 1024 KB are left alone";
    s.SetInt("Cache", "maxDiskSpaceUsedKB", 2048);
    ApplyInitialSettings(s, view);
    EXPECT_EQ(TheUrlCache().maxUsed, 2048 * 1024);
}

// A -1 in verifyMode or verifyDays keeps the cache's current 2 and 9. fullSpeed comes out as 1
// with no key set.
TEST_F(LoaderSettingsTest, InitialUpdateKeepsBuiltInValuesForMinusOne) {
    Settings s;
    s.SetInt("Cache", "verifyMode", -1);
    s.SetInt("Cache", "verifyDays", -1);
    s.SetInt("General", "verbose", 0);
    TheUrlCache().expiryMode = 2;
    TheUrlCache().expiryDays = 9;
    TheLoader().cacheDirectory = dir_ / "in-use";
    ViewSettings view;
    ApplyInitialSettings(s, view);
    EXPECT_EQ(TheUrlCache().expiryMode, 2);
    EXPECT_EQ(TheUrlCache().expiryDays, 9);
    EXPECT_EQ(view.verbose, 0);
    EXPECT_EQ(view.fullSpeed, 1);
    // With no stored cache folder, the loader's folder in use is written into the settings.
    EXPECT_EQ(s.GetString("Cache", "directory", ""), dir_ / "in-use") << "an empty folder is written";
    // askHardware: -1 keeps, any other value is taken.
    s.SetInt("Direct3D", "askHardware", -1);
    view.askHardware = 5;
    ApplyInitialSettings(s, view);
    EXPECT_EQ(view.askHardware, 5);
    s.SetInt("Direct3D", "askHardware", 1);
    ApplyInitialSettings(s, view);
    EXPECT_EQ(view.askHardware, 1);
    // The cache's next free-space test is 90 s away.
    const int64_t now = TheClock().NowMilliseconds();
    // The check expects lastSpaceCheck to be about now minus 30 s, so a 120 s interval ends about
    // 90 s from now, within 5 s either way.
    EXPECT_NEAR(double(TheUrlCache().lastSpaceCheck + 120000 - now), 90000.0, 5000.0);
}

// Before version 302 the light keys are ignored: 301 keeps lights at 1 and scale at 1.0. From 302
// on, the stored 0 and 2500 (0.25) are taken. With no viewer key, navigation starts in mode 4.
TEST(ViewSettings, OldVersionsIgnoreTheLightKeys) {
    struct Case {
        int version;
        int lights;
        float scale;
    } cases[] = {{301, 1, 1.0f}, {302, 0, 0.25f}, {2050, 0, 0.25f}};
    for (const Case& c : cases) {
        Settings s;
        s.SetInt("tovel", "Version", c.version);
        s.SetInt("Vrml", "lights", 0);
        s.SetInt("Vrml", "spotlights", 0);
        s.SetInt("Vrml", "lightScale", 2500);
        ViewSettings view;
        BrowserSettings browser;
        NavigationState nav;
        ReadSettings(s, view, &browser, nav);
        EXPECT_EQ(browser.lights, c.lights) << c.version;
        EXPECT_EQ(browser.spotlights, c.lights) << c.version;
        EXPECT_FLOAT_EQ(browser.lightScale, c.scale) << c.version;
        EXPECT_EQ(nav.navigationMode, 4) << "examine by default";
    }
}

// An unknown degrade style name gives 6, even when the record held 0 before.
TEST(ViewSettings, UnknownDegradeStyleIsGouraud) {
    Settings s;
    s.SetString("Direct3D", "degrade_style", "Sketchy");
    ViewSettings view;
    BrowserSettings browser;
    browser.degradeStyle = 0;
    NavigationState nav;
    ReadSettings(s, view, &browser, nav);
    EXPECT_EQ(browser.degradeStyle, 6);
}

// Goes through a BrowserSettings record and then onto a fresh YView. textures 0 clears both
// useTextures and textureMode, and collision 0 clears both the current and the default collision.
// stayOnGround sets gravity, and spotlights 0 leaves the other scene lights on.
TEST_F(LoaderSettingsTest, BrowserOptionsReachTheBrowser) {
    Settings s;
    s.SetInt("Vrml", "textures", 0);
    s.SetInt("Vrml", "collision", 0);
    s.SetInt("Vrml", "stayOnGround", 1);
    s.SetInt("Vrml", "spotlights", 0);
    s.SetInt("Vrml", "lightScale", 5000);
    s.SetInt("Vrml", "inlinedepth", 3);
    s.SetString("Avatar", "Avatar", "me.wrl");
    s.SetInt("Vrml", "maxTextureSize", 300);
    s.SetInt("Vrml", "alphaStipple", 0);
    s.SetInt("Vrml", "antiAlias", 1);
    s.SetInt("Vrml", "dither", 1);
    ViewSettings view;
    BrowserSettings record;
    NavigationState nav;
    ASSERT_EQ(ReadSettings(s, view, &record, nav), 0);
    YvRef<YView> browser(new YView());
    ApplyBrowserSettings(record, *browser);
    EXPECT_EQ(browser->useTextures, 0);
    EXPECT_EQ(browser->textureMode, 0);
    EXPECT_EQ(browser->collisionEnabled, 0);
    EXPECT_EQ(browser->collisionDefault, 0);
    EXPECT_EQ(browser->gravityEnabled, 1);
    EXPECT_EQ(browser->sceneSpotLights, 0);
    EXPECT_EQ(browser->sceneLights, 1);
    EXPECT_FLOAT_EQ(browser->renderState->lightScale, 0.5f);
    EXPECT_EQ(browser->inlineDepthLimit, 3);
    EXPECT_STREQ(browser->myAvatarURL.getValue(), "me.wrl");
    EXPECT_EQ(browser->maxTextureSize, 300) << "applied when the device's sizes are known";
    EXPECT_FALSE(browser->renderState->alphaStipple);
    EXPECT_EQ(browser->renderState->antialias, 2) << "the flag selects sort-independent antialiasing";
    EXPECT_TRUE(browser->renderState->dithering);
    // Shuts the view down before its reference goes out of scope.
    browser->Term();
}

TEST(ViewSettings, InitialUpdateKeysChangeTheStartedBrowser) {
    browsertest::Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& view = *b.view;
    Settings s;
    const int minFilter = view.renderState->minFilter;
    const bool dither = view.renderState->dithering;
    // With every key absent, the filters, dithering and exact collision must stay as the started
    // browser set them.
    ApplyInitialBrowserSettings(s, view);  // every key absent: nothing changes
    EXPECT_EQ(view.renderState->minFilter, minFilter);
    EXPECT_EQ(view.renderState->dithering, dither);
    EXPECT_EQ(view.exactCollision, 0);

    s.SetInt("Direct3D", "textureFiltering", 1);
    s.SetInt("Direct3D", "textureMipMap", 0);
    // Stores the opposite of the current dithering, so the check below sees a change whichever
    // default the device gave.
    s.SetInt("Direct3D", "dither", dither ? 0 : 1);
    s.SetInt("Direct3D", "antiAlias", 1);
    s.SetInt("General", "exactCollision", 1);
    ApplyInitialBrowserSettings(s, view);
    EXPECT_EQ(view.textureFilter, 1);
    // Filtering 1 with mipmaps off sets both the minifying and magnifying filters to 2.
    EXPECT_EQ(view.renderState->minFilter, 2);
    EXPECT_EQ(view.renderState->magFilter, 2);
    EXPECT_NE(view.renderState->dithering, dither);
    EXPECT_TRUE(view.IsAntiAlias());
    EXPECT_EQ(view.exactCollision, 1);
}

}  // namespace
