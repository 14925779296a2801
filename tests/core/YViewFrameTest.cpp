// The browser's start-up on an offscreen device, world loading and the frame,
// checked by the pixels read back and by the Browser node's events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <zlib.h>

#include "base/Quaternion.h"
#include "core/BrowserFixture.h"
#include "core/NavigationPanel.h"
#include "media/SoundFixtures.h"
#include "media/YUrlCache.h"
#include "platform/Download.h"
#include "nodes/grouping/YvSwitch.h"
#include "nodes/grouping/YvOcclusion.h"
#include "nodes/media/YvTexture.h"
#include "render/RenderRecords.h"
#include "render/RenderState.h"
#include "render/RenderTexture.h"
#include "render/ShellDraw.h"
#include "script/YvScript.h"
#include "support/LoaderFixture.h"
#include "support/TestClock.h"
#include "support/TestHttpServer.h"
#include "geometry/ObjectFile.h"
#include "geometry/ShellBuilders.h"
#include "geometry/YShell.h"
#include "support/CapturingReporter.h"
#include "vrml/YTraversal.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvScene.h"

using namespace browsertest;

TEST(YViewFrame, AWorldReadFromAFileDrawsThroughRedraw) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "box.wrl", kRedBox);
    ASSERT_EQ(b.view->ReadFile((b.files / "box.wrl").c_str()), 0);
    b.view->Redraw();
    EXPECT_EQ(b.Pixel(32, 32), std::vector<int>({255, 0, 0}));
    EXPECT_EQ(b.Pixel(0, 0), std::vector<int>({0, 0, 0}));
    EXPECT_EQ(b.view->frameCount, 1u);
}

// The drawing statistics count the last frame's world, not every frame since
// the start.
TEST(YViewFrame, DrawingStatisticsCountOneFrame) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "box.wrl", kRedBox);
    ASSERT_EQ(b.view->ReadFile((b.files / "box.wrl").c_str()), 0);
    b.view->Redraw();
    const int32_t triangles = GetShellRenderStats().triangles;
    ASSERT_GT(triangles, 0);
    b.view->Redraw();
    b.view->Redraw();
    EXPECT_EQ(GetShellRenderStats().triangles, triangles);
}

// A prefetch answers the highest load state of the nodes it was given, Scripts
// among them.
TEST(YViewLoad, PrefetchCountsScripts) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "s.wrl", "#VRML V2.0 utf8\nDEF S Script { url \"vrmlscript: function f() { }\" }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "s.wrl").c_str()), 0);
    b.view->Redraw();
    auto* script = static_cast<YvScript*>(b.view->scene->findNode(YvAtom("S")));
    ASSERT_NE(script, nullptr);
    ASSERT_GT(script->getLoadState(), 0);
    YvMFNode nodes;
    nodes.setNum(0);
    nodes.append(script);
    EXPECT_EQ(b.view->PrefetchNodes(nodes, false, false, false), script->getLoadState());
}

TEST(YViewFrame, BackgroundColorInfoAndTheOverlayScene) {
    Browser b;
    WriteFile(b.programDir / "interface.wrl", kOverlayBox);
    ASSERT_EQ(b.Start(), 0) << b.error;
    ASSERT_EQ(b.view->foreground.getNum(), 1) << "interface.wrl of the program folder";
    WriteFile(b.files / "w.wrl", std::string(kRedBox) + "DEF BackgroundColor Info { string \"0.2 0.4 0.6\" }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
    b.view->Redraw();
    EXPECT_TRUE(Near(b.Pixel(0, 0), {51, 102, 153}, 1));
    EXPECT_EQ(b.Pixel(32, 32), std::vector<int>({0, 255, 0})) << "the overlay draws over the world";
}

TEST(YViewFrame, ViewpointEventsOnlyWhenTheViewChanges) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "box.wrl", kRedBox);
    ASSERT_EQ(b.view->ReadFile((b.files / "box.wrl").c_str()), 0);
    EventCounter* position = Count(b.view->viewpointPosition);
    EventCounter* orientation = Count(b.view->viewpointOrientation);
    b.view->Redraw();
    EXPECT_EQ(position->count, 1) << "the first frame of a world publishes";
    EXPECT_EQ(orientation->count, 1);
    EXPECT_FLOAT_EQ(b.view->viewpointPosition.z, 5);
    b.view->sceneReset = 0;  // the view clears it after the first frame
    b.view->Redraw();
    EXPECT_EQ(position->count, 1) << "an unchanged frame sends nothing";
    EXPECT_EQ(orientation->count, 1);
}

TEST(YViewFrame, AnOcclusionNoLongerDrawnIsDeactivatedAfterTheFrame) {
    // The viewer at z = 5 stands inside the proxy; the Switch decides whether
    // the Occlusion is drawn at all.
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "room.wrl",
              "#VRML V2.0 utf8\nViewpoint { position 0 0 5 }\n"
              "DEF S Switch { whichChoice 0 choice DEF O Occlusion {\n"
              " proxy IndexedFaceSet { coord Coordinate { point [-10 -10 -10, 10 -10 10, 10 10 10] }"
              " coordIndex [0 1 2 -1] }\n"
              " children Shape { geometry Box {} } } }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "room.wrl").c_str()), 0);
    auto* room = static_cast<YvOcclusion*>(b.view->scene->findNode(YvAtom("O")));
    auto* choice = static_cast<Yv2Switch*>(b.view->scene->findNode(YvAtom("S")));
    ASSERT_TRUE(room && choice);
    b.view->Redraw();
    ASSERT_TRUE(room->isActive.getValue());
    ASSERT_EQ(b.view->activeZones.getNum(), 1);
    EXPECT_EQ(b.view->activeZones.get1Value(0), room);
    b.view->Redraw();
    EXPECT_TRUE(room->isActive.getValue()) << "drawn again: stays active";

    EventCounter* exits = Count(room->exitTime);
    choice->whichChoice.setValue(-1);
    b.view->time = 42;
    b.view->timeTicked = 1;  // keep the frame's own clock step out of it
    b.view->Redraw();
    EXPECT_FALSE(room->isActive.getValue());
    EXPECT_EQ(exits->count, 1);
    EXPECT_EQ(room->exitTime.getValue(), 42.0);
    EXPECT_EQ(b.view->activeZones.getNum(), 0);
}

TEST(YViewFrame, ResizeIgnoresEmptySizes) {
    YvRef<YView> view{new YView()};
    EventCounter* sizes = Count(view->windowSize);
    view->Resize(200, 100);
    EXPECT_FLOAT_EQ(view->windowAspect.getValue(), 2.0f);
    view->Resize(0, 0);
    view->Resize(-5, 10);
    EXPECT_EQ(sizes->count, 1);
    EXPECT_FLOAT_EQ(view->windowSize.x, 200);
    EXPECT_FLOAT_EQ(view->camera->aspect, 2.0f);
    // The other two forms, and what the Browser object reads back.
    view->ResizeFromRecord({300, 100});
    EXPECT_DOUBLE_EQ(view->GetWindowSizeX(), 300);
    EXPECT_FLOAT_EQ(view->GetWindowAspect(), 3.0f);
    FakeRenderWindow window(80, 40);
    view->ResizeToWindow(window);
    EXPECT_DOUBLE_EQ(view->GetWindowSizeX(), 80);
    EXPECT_DOUBLE_EQ(view->GetWindowSizeY(), 40);
}

// The frame's matrices convert between world, device and view coordinates: the
// default viewer at 0 0 5 looks down -z at the origin.
TEST(YViewFrame, ViewMatricesConvertBothWays) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "box.wrl", kRedBox);
    ASSERT_EQ(b.view->ReadFile((b.files / "box.wrl").c_str()), 0);
    b.view->Redraw();
    const YViewMatrices& m = b.view->viewMatrices;
    Point3 ndc, back, view;
    EXPECT_EQ(m.WorldToNdc(Point3(0, 0, 0), ndc), 1);
    EXPECT_NEAR(ndc.x, 0, 1e-5f);
    EXPECT_NEAR(ndc.y, 0, 1e-5f);
    m.NdcToWorld(ndc, back);
    EXPECT_NEAR(back.z, 0, 1e-3f);
    // Mirrored view coordinates: the view matrix's x and y negated; undone,
    // the inverse view matrix gives the point back.
    EXPECT_EQ(m.WorldToViewMirrored(Point3(1, 2, 0), view), 1);
    const Point3 plain = TransformPoint(m.view, Point3(1, 2, 0));
    EXPECT_NEAR(view.x, -plain.x, 1e-4f);
    EXPECT_NEAR(view.y, -plain.y, 1e-4f);
    EXPECT_NEAR(std::fabs(view.z), 5, 1e-4f);
    view.x = -view.x;
    view.y = -view.y;
    EXPECT_EQ(m.ViewToWorld(view, back), 1);
    EXPECT_NEAR(back.x, 1, 1e-4f);
    EXPECT_NEAR(back.y, 2, 1e-4f);
    EXPECT_NEAR(back.z, 0, 1e-4f);
}

// Navigation values set from outside keep their working copy, so that the
// next update of the navigation values keeps them; bad values are ignored.
TEST(YViewFrame, NavigationSettersKeepTheirWorkingCopy) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YView& v = *b.view;
    v.SetAvatarHeight(2.5f);
    v.SetCollisionDistance(0.5f);
    v.SetVisibilityLimit(40);
    v.SetVisibilityLimit(0);
    v.SetWalkSpeed(3);
    v.SetWalkSpeed(-1);
    v.UpdateNavigationValues();
    EXPECT_FLOAT_EQ(v.avatarHeight, 2.5f);
    EXPECT_FLOAT_EQ(v.collisionDistance, 0.5f);
    EXPECT_FLOAT_EQ(v.visibilityLimit, 40);
    EXPECT_FLOAT_EQ(v.navigationSpeed, 3);
    v.SetHeadlight(false);
    EXPECT_EQ(v.headlight, 0);
    v.SetHeadlight(true);
    EXPECT_EQ(v.headlight, 1);    // Full resolution switches once; surfaces that are not lost restore at once.
    EXPECT_EQ(v.UseFullResolution(), 1);
    EXPECT_EQ(v.UseFullResolution(), 0);
    EXPECT_EQ(v.RestoreDevice(), 1);
}

// A node walked as the world is walked: the browser's defaults, the node held,
// the traversal current only meanwhile.
TEST(YViewFrame, TraverseNodeWalksANodeAsTheWorld) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YvNodeRef group(YvNode::createBuiltinNode("Group", true));
    YTraversal t;
    t.InitElements();
    b.view->TraverseNode(group.get(), &t);
    EXPECT_EQ(t.browser, b.view.get());
    EXPECT_EQ(t.defaultAppearance, b.view->defaultAppearance.getValue());
    EXPECT_EQ(b.view->currentTraversal, nullptr);
    EXPECT_EQ(group->getRefCount(), 1);
    EXPECT_EQ(b.view->TraverseNode(nullptr, &t), 0);
}

TEST(YViewStartUp, AFailingDriverFallsBackToTheSoftwareDrivers) {
    MachineProfile profile = MachineProfile::Mesa();
    for (DxProfileDriver& d : profile.adapters[0].drivers)
        if (d.name == "Direct3D HAL") d.failCreate = true;
    Browser b(profile);
    FakeHost host;
    b.view->host = &host;
    ASSERT_EQ(b.Start("Direct3D HAL"), 0) << b.error;
    EXPECT_EQ(host.statusText, "Falling back to Direct 3D Software driver ");
    ASSERT_FALSE(b.boxes.texts.empty());
    EXPECT_EQ(b.boxes.texts[0].substr(b.boxes.texts[0].size() - 2), "\r\n");
    EXPECT_EQ(b.boxes.captions[0], "tovel Direct 3D Message");
    EXPECT_EQ(platform::BoxCaption(), std::string("tovel")) << "the caption is the box's own";
    EXPECT_EQ(b.view->device->currentDriverRecord.name, "Ramp Emulation") << "the first software attempt";
    b.view->host = nullptr;
}

// Restored surfaces: the world's texture nodes give up their device textures and
// define them again in the next frame.
TEST(YViewStartUp, ReloadTexturesDefinesTheWorldsTexturesAgain) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "t.wrl",
              "#VRML V2.0 utf8\nViewpoint { position 0 0 5 }\nShape { appearance Appearance { texture DEF T "
              "PixelTexture { image 1 1 3 0xFF0000 } } geometry Box {} }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "t.wrl").c_str()), 0);
    auto* texture = dynamic_cast<YvTexture*>(b.view->scene->findNode(YvAtom("T")));
    ASSERT_TRUE(texture);
    b.view->Redraw();
    ASSERT_TRUE(texture->isDefined());
    ASSERT_TRUE(texture->texture);
    EXPECT_EQ(b.Pixel(32, 32), std::vector<int>({255, 0, 0}));
    b.view->ReloadTextures();
    EXPECT_FALSE(texture->isDefined());
    EXPECT_FALSE(texture->texture);
    b.view->Redraw();
    EXPECT_TRUE(texture->isDefined());
    EXPECT_TRUE(texture->texture);
    EXPECT_EQ(b.Pixel(32, 32), std::vector<int>({255, 0, 0}));
}

TEST(YViewStartUp, NoDriverAtAllFailsInitialize) {
    MachineProfile profile = MachineProfile::Mesa();
    for (DxProfileDriver& d : profile.adapters[0].drivers) d.failCreate = true;
    Browser b(profile);
    EXPECT_EQ(b.Start(), -1);
    EXPECT_EQ(b.view->scene.get(), nullptr) << "nothing is loaded";
}

TEST(YViewStartUp, DeviceSettings) {
    int deviceLimit = 0;
    {
        Browser plain;
        ASSERT_EQ(plain.Start(), 0) << plain.error;
        deviceLimit = plain.view->renderState->maxVertexCount;
        ASSERT_GT(deviceLimit, 100);
    }
    struct Case {
        const char* key;
        int value;
        int shellLimit, renderLimit;  // -1: the device's limit
    } cases[] = {
        {"maxverts", 500, 500, -1},
        {"maxverts", 8, 1020, -1},
        {"MaxVertexCount", deviceLimit + 1000, 1020, -1},  // never raised
        {"MaxVertexCount", 100, 1020, 100},                 // lowered
    };
    for (const Case& c : cases) {
        SetShellVertexLimit(1020);
        Browser b;
        b.settings.settings.SetInt("Direct3D", c.key, c.value);
        ASSERT_EQ(b.Start(), 0) << b.error;
        EXPECT_EQ(b.view->renderState->maxVertexCount, c.renderLimit < 0 ? deviceLimit : c.renderLimit)
            << c.key << " " << c.value;
        EXPECT_EQ(GetShellVertexLimit(), c.shellLimit) << c.key << " " << c.value;
    }
    SetShellVertexLimit(1020);
}

TEST(YViewStartUp, PerformanceValuesComeThroughTheHost) {
    Browser b;
    FakeHost host;
    host.ints["Performance.maxTextureSize"] = 9;
    host.ints["Performance.useBackground"] = 0;
    b.view->host = &host;
    ASSERT_EQ(b.Start(), 0) << b.error;
    EXPECT_EQ(b.view->renderState->textureWidth, std::min(256, b.view->renderState->maxTextureWidth));
    EXPECT_EQ(b.view->useBackground, 0);
    b.view->host = nullptr;
}

TEST(YViewStartUp, StartWorldChain) {
    Browser b;
    WriteFile(b.programDir / "tovel.wrl", kRedBox);
    ASSERT_EQ(b.Start(), 0) << b.error;
    ASSERT_TRUE(b.view->scene);
    EXPECT_EQ(b.view->viewpointIndex, 0);
    EXPECT_STREQ(b.view->worldUrl.getValue(), (b.programDir / "tovel.wrl").c_str());

    Browser broken;
    WriteFile(broken.programDir / "tovel.wrl", "not a world at all");
    ASSERT_EQ(broken.Start(), 0) << broken.error;
    ASSERT_TRUE(broken.view->scene) << "the built-in scene after a failing start world";
    EXPECT_EQ(broken.view->scene->children.getNum(), 26) << "the start world: 25 balls and their clock";
}

TEST(YViewLoad, DispatchOnTheFileType) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "box.wrl", kRedBox);
    ASSERT_EQ(b.view->ReadFile((b.files / "box.wrl").c_str()), 0);
    YvScene* world = b.view->scene.get();
    testsupport::CapturingReporter reporter;
    Reporter* saved = theReporter;
    theReporter = &reporter;
    struct Case {
        const char* name;
        int result;
    } cases[] = {{"sound.wav", -1}, {"page.html", -1}, {"thing.unknownext", -1}};
    for (const Case& c : cases) {
        WriteFile(b.files / c.name, "x");
        EXPECT_EQ(b.view->ReadFile((b.files / c.name).c_str()), c.result) << c.name;
        EXPECT_EQ(b.view->scene.get(), world) << c.name << ": the world stays";
    }
    theReporter = saved;
    ASSERT_EQ(reporter.warnings.size(), 1u);
    EXPECT_NE(reporter.warnings[0].find("Read model : unknown file extension for file '"), std::string::npos);
}

namespace {

void WriteGzip(const std::string& path, const std::string& content) {
    gzFile gz = gzopen(path.c_str(), "wb");
    ASSERT_NE(gz, nullptr) << path;
    gzwrite(gz, content.data(), unsigned(content.size()));
    gzclose(gz);
}

std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Compressed files open without a file written beside them: a world is read as
// it is (its names then resolve against its own folder), other content is
// unpacked into the cache folder. A file of the unpacked name beside the source
// is another file and stays as it was.
TEST(YViewLoad, CompressedFilesAreReadWithoutWritingBesideThem) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    struct PrivateCache {
        PrivateCache() : saved(TheLoader().cacheDirectory) { TheLoader().cacheDirectory = dir.path(); }
        ~PrivateCache() { TheLoader().cacheDirectory = saved; }
        TempDir dir;
        std::string saved;
    } cache;
    const std::string blueBox = std::string(kRedBox).replace(std::string(kRedBox).find("emissiveColor 1 0 0"),
                                                             19, "emissiveColor 0 0 1");
    const std::string ppm = std::string("P6\n1 1\n255\n") + std::string("\x00\xff\x00", 3);
    WriteFile(b.files / "w.wrl", blueBox);
    WriteGzip(b.files / "w.wrl.gz", kRedBox);
    WriteFile(b.files / "z.wrl", blueBox);
    WriteGzip(b.files / "z.wrz", kRedBox);
    WriteGzip(b.files / "packed.wrl", kRedBox);
    WriteFile(b.files / "pic.ppm", "not this picture");
    WriteGzip(b.files / "pic.ppm.gz", ppm);
    const std::vector<std::string> before = Listing(b.files.path());
    for (const char* name : {"w.wrl.gz", "z.wrz", "packed.wrl"}) {
        const std::string path = b.files / name;
        EXPECT_GE(b.view->ReadFile(path.c_str()), 0) << name;
        ASSERT_TRUE(b.view->scene) << name;
        EXPECT_STREQ(b.view->scene->worldUrl.getValue(), path.c_str()) << name;
        b.view->Redraw();
        EXPECT_EQ(b.Pixel(32, 32), std::vector<int>({255, 0, 0})) << name << ": the packed world is drawn";
    }
    EXPECT_TRUE(Listing(cache.dir.path()).empty()) << "worlds are never unpacked to disk";

    EXPECT_GE(b.view->ReadFile((b.files / "pic.ppm.gz").c_str()), 0);
    ASSERT_TRUE(b.view->scene);
    const std::string shown = b.view->scene->worldUrl.getValue();
    EXPECT_EQ(shown.rfind(cache.dir.path(), 0), 0u) << shown << ": the unpacked picture lies in the cache folder";
    EXPECT_EQ(ReadFile(shown), ppm);

    EXPECT_EQ(Listing(b.files.path()), before) << "nothing written beside the sources";
    EXPECT_EQ(ReadFile(b.files / "w.wrl"), blueBox);
    EXPECT_EQ(ReadFile(b.files / "z.wrl"), blueBox);
    EXPECT_EQ(ReadFile(b.files / "pic.ppm"), "not this picture");
}

TEST(YViewLoad, FirstBindingsFromTheWorld) {
    struct Case {
        const char* viewer;
        int mode;
        const char* byName;
    } cases[] = {{"EXAMINE", 4, nullptr}, {"WALK", 1, nullptr}, {"pan", -1, "pan"}, {nullptr, 1, nullptr}};
    for (const Case& c : cases) {
        Browser b;
        FakeHost host;
        b.view->host = &host;
        ASSERT_EQ(b.Start(), 0) << b.error;
        host.modes.clear();
        host.modeNames.clear();
        std::string text = kRedBox;
        if (c.viewer) text += std::string("DEF Viewer Info { string \"") + c.viewer + "\" }\n";
        WriteFile(b.files / "w.wrl", text);
        ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
        if (c.byName) {
            ASSERT_EQ(host.modeNames.size(), 1u);
            EXPECT_EQ(host.modeNames[0], c.byName);
        } else {
            ASSERT_EQ(host.modes.size(), 1u) << (c.viewer ? c.viewer : "none");
            EXPECT_EQ(host.modes[0], c.mode);
        }
        b.view->host = nullptr;
    }
}

// After a world was read, its request's minTime says how old a cached copy a
// reload may take.
TEST(YViewLoad, ReadUrlSetsTheOldestCopyAReloadAccepts) {
    struct AtSecond : SetClockTo {
        AtSecond() : SetClockTo(1000000) {}
        int64_t NowSeconds() const override { return 1000000; }
    } clock;
    YUrlCache& cache = TheUrlCache();
    const int32_t savedMode = cache.expiryMode, savedDays = cache.expiryDays;
    cache.expiryDays = 7;  // copies from after 1000000 - 7 * 86400 = 395200 stay
    const struct {
        int64_t lastModified, cacheTime;
        int32_t expiryMode;
        int64_t minTime;
    } cases[] = {
        {500000, 600000, 1, 1000000},  // a cached copy newer than the file: now
        {500000, 0, 1, 123},           // not from the cache: unchanged
        {500000, 500000, 1, 500000},   // the copy of the file itself
        {500000, 500000, 2, 395200},   // kept for some days: the expiry time when earlier
        {300000, 300000, 2, 300000},
    };
    for (const auto& c : cases) {
        Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        WriteFile(b.files / "w.wrl", kRedBox);
        YFileRef request(new YFile());
        request->SetUrl(b.files / "w.wrl");
        request->SetFileToRead(b.files / "w.wrl");
        request->lastModified = c.lastModified;
        request->cacheTime = c.cacheTime;
        request->minTime = 123;
        cache.expiryMode = c.expiryMode;
        ASSERT_GE(b.view->ReadUrl(request.get()), 0);
        EXPECT_EQ(request->minTime, c.minTime) << c.lastModified << " " << c.cacheTime << " " << c.expiryMode;
    }
    cache.expiryMode = savedMode;
    cache.expiryDays = savedDays;
}

namespace {

// Records the request flags of the render traversals that draw it.
class FlagProbe : public YvNode {
public:
    using YNode::Do;
    FlagProbe() { fields.attach(this); }
    YvFieldData* getFieldData() override { return fields.data(); }
    int Do(YglRenderTraversal& t) override {
        flags.push_back(t.requestFlags);
        return 1;
    }
    std::vector<uint32_t> flags;
    static YvClassFields fields;
};
YvClassFields FlagProbe::fields(nullptr);

}  // namespace

// A world read by a request that fetches the newest version has the frame's
// loads fetch their newest versions too; other worlds keep the view's flags.
TEST(YViewFrame, AReloadedWorldReloadsWhatItLoads) {
    for (const bool reload : {false, true}) {
        Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        YvRef<FlagProbe> probe(new FlagProbe());
        b.view->foreground.setValue(probe.get());
        WriteFile(b.files / "w.wrl", kRedBox);
        YFileRef request(new YFile());
        request->SetUrl(b.files / "w.wrl");
        request->SetFileToRead(b.files / "w.wrl");
        if (reload) request->flags |= YFile::kReload;
        ASSERT_GE(b.view->ReadUrl(request.get()), 0);
        b.view->requestFlags = YFile::kReportErrors;
        b.view->Redraw();
        ASSERT_EQ(probe->flags.size(), 1u) << reload;
        EXPECT_EQ(probe->flags[0], reload ? YFile::kReportErrors | YFile::kReload : YFile::kReportErrors) << reload;
    }
}

TEST(YViewLoad, AFragmentBindsTheViewpointOfThatDescription) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "w.wrl", kRedBox);
    YFileRef request(new YFile());
    request->SetUrl((b.files / "w.wrl") + "#Far");
    request->SetFileToRead(b.files / "w.wrl");
    ASSERT_EQ(request->fragment, "Far");
    ASSERT_GE(b.view->ReadUrl(request.get()), 0);
    EXPECT_EQ(b.view->viewpointIndex, 1);
    EXPECT_FLOAT_EQ(b.view->camera->eye.z, 500);
    EXPECT_EQ(b.view->worldFile.get(), request.get());
}

namespace {

template <class Record>
bool Listed(Record* head, const Record* record) {
    for (Record* r = head; r; r = r->next)
        if (r == record) return true;
    return false;
}

// v turned by the rotation (axis, angle).
Point3 Turned(float x, float y, float z, float angle, const Point3& v) {
    Matrix4 m;
    m.SetIdentity();
    if (angle != 0) {
        Quaternion q;
        q.SetAxisAngle(Point3(x, y, z), angle);
        QuaternionToMatrix(q, m);
    }
    return TransformVector(m, v);
}

}  // namespace

TEST(YViewFrame, SweepsEvery1024FramesAndOnlyBuffersEvery4096) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    RenderState& rs = *b.view->renderState;
    struct Case {
        uint32_t frame;  // frameCount after the frame
        bool materialSwept, bufferSwept;
    } cases[] = {{4096, false, true}, {1024, true, false}, {8192, false, true}, {3072, true, false}, {1000, false, false}};
    for (const Case& c : cases) {
        RenderMaterial* material = rs.NewMaterial();
        material->refCount = 0;
        RenderBuffer* buffer = rs.NewBuffer();
        buffer->refCount = 0;
        b.view->frameCount = c.frame - 1;
        b.view->Redraw();
        ASSERT_EQ(b.view->frameCount, c.frame);
        EXPECT_EQ(!Listed(rs.materials, material), c.materialSwept) << "frame " << c.frame;
        EXPECT_EQ(!Listed(rs.buffers, buffer), c.bufferSwept) << "frame " << c.frame;
        rs.DeleteUnusedMaterials();
        rs.DeleteUnusedBuffers();
    }
}

// The sweep of every 1024th frame releases the surfaces of textures not used
// since the last sweep only while texture memory is short; otherwise a
// texture out of view keeps its surface.
TEST(YViewFrame, UnusedTextureSurfacesGoOnlyWhileTextureMemoryIsShort) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "w.wrl",
              "#VRML V2.0 utf8\nDEF S Switch { whichChoice 0 choice Shape { appearance Appearance {"
              " texture DEF T PixelTexture { image 2 2 3 0xFF0000 0xFF0000 0xFF0000 0xFF0000 } }"
              " geometry Box {} } }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
    b.view->Redraw();
    auto* texture = static_cast<YvTexture*>(b.view->scene->findNode(YvAtom("T")));
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->texture && texture->texture->IsReady());
    // Out of view from now on.
    static_cast<YvSFInt32*>(b.view->scene->findNode(YvAtom("S"))->getField("whichChoice"))->setValue(-1);
    RenderState& rs = *b.view->renderState;
    for (bool memoryOk : {true, false}) {
        rs.textureMemoryOk = memoryOk;
        for (RenderTexture* t = rs.textures; t; t = t->next) t->flags &= ~RenderTexture::kUsed;
        b.view->frameCount = 1023;
        b.view->Redraw();
        EXPECT_EQ(texture->texture->IsReady(), memoryOk) << (memoryOk ? "memory enough" : "memory short");
    }
}

TEST(YViewFrame, AFrameInsideAnotherReturnsAtOnce) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    RenderState& rs = *b.view->renderState;
    const int32_t frameNumber = rs.frameNumber;
    rs.sceneNesting = 1;
    b.view->Redraw();
    EXPECT_EQ(b.view->frameCount, 0u);
    EXPECT_EQ(rs.frameNumber, frameNumber);
    EXPECT_EQ(rs.sceneNesting, 1);
    rs.sceneNesting = 0;
    b.view->Redraw();
    EXPECT_EQ(b.view->frameCount, 1u);
    EXPECT_EQ(rs.sceneNesting, 0);
}

TEST(YViewFrame, AFrameWithinOneClockTickKeepsTheLastLength) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    soundtest::ManualClock clock;
    b.view->frameTimeMs = 40;
    b.view->Redraw();
    EXPECT_EQ(b.view->frameTimeMs, 40u);
    EXPECT_FLOAT_EQ(b.view->frameStats.seconds, 0.04f);
    EXPECT_EQ(b.view->frameStats.frameNumber, b.view->renderState->frameNumber);
}

TEST(YViewFrame, NurbsBudgetMovesOnlyWithNurbsAndStaysWithinItsBounds) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    soundtest::ManualClock clock;  // frames take the frameTimeMs set below
    YFuzzyLogic probe;
    ASSERT_GT(probe.Evaluate(1000.0 / 25), 0.05f) << "40 frames/s asks for more";
    ASSERT_LT(probe.Evaluate(1000.0 / 500), -0.05f) << "2 frames/s asks for less";
    // A bilinear patch in view: the frame counts it as a NURBS shape drawn.
    const char* kPatch =
        "#VRML V2.0 utf8\n"
        "Viewpoint { position 0 0 5 }\n"
        "Shape { geometry NurbsSurface { uDimension 2 vDimension 2 uOrder 2 vOrder 2\n"
        "  controlPoint [ -1 -1 0, 1 -1 0, -1 1 0, 1 1 0 ] } }\n";
    WriteFile(b.files / "patch.wrl", kPatch);
    WriteFile(b.files / "box.wrl", kRedBox);
    struct Case {
        const char* name;
        const char* world;
        int32_t mode;
        float targetFps;
        uint32_t frameMs;
        float before, after;
    } cases[] = {
        {"no NURBS drawn", "box.wrl", 3, 20, 25, 7, 7},
        {"mode without bit 2", "patch.wrl", 1, 20, 25, 7, 7},
        {"target below 1", "patch.wrl", 3, 0.5f, 25, 7, 7},
        {"fast frames stop at 50", "patch.wrl", 3, 20, 25, 49.99f, 50},
        {"slow frames stop at 0.01", "patch.wrl", 3, 20, 500, 0.011f, 0.01f},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(b.view->ReadFile((b.files / c.world).c_str()), 0) << c.name;
        b.view->nurbsTessellationMode = c.mode;
        b.view->nurbsTargetFps = c.targetFps;
        b.view->frameTimeMs = c.frameMs;
        b.view->nurbsTessellationScale = c.before;
        b.view->Redraw();
        EXPECT_FLOAT_EQ(b.view->nurbsTessellationScale, c.after) << c.name;
    }
}

TEST(YViewFrame, ViewpointOrientationIsTheBoundViewpointsRotation) {
    struct Case {
        float x, y, z, angle;
    } cases[] = {{0, 1, 0, 1.5708f}, {1, 0, 0, -0.5f}, {0.57735f, 0.57735f, 0.57735f, 2.0f}, {0, 0, 1, 0.3f},
                 {0, 0, 1, 0}};
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    for (const Case& c : cases) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "#VRML V2.0 utf8\nViewpoint { position 1 2 3 orientation %g %g %g %g }\nShape { geometry Box {} }\n",
                      c.x, c.y, c.z, c.angle);
        WriteFile(b.files / "w.wrl", text);
        ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
        b.view->Redraw();
        const YvSFRotation& r = b.view->viewpointOrientation;
        EXPECT_FLOAT_EQ(b.view->viewpointPosition.x, 1) << text;
        EXPECT_FLOAT_EQ(b.view->viewpointPosition.z, 3) << text;
        for (const Point3& v : {Point3(0, 0, -1), Point3(0, 1, 0), Point3(1, 0, 0)}) {
            const Point3 want = Turned(c.x, c.y, c.z, c.angle, v);
            const Point3 got = Turned(r.x, r.y, r.z, r.angle, v);
            EXPECT_NEAR((want - got).Length(), 0, 1e-4) << text << " turning " << v.x << " " << v.y << " " << v.z;
        }
    }
}

namespace {

const char* const kHalfBroken = "#VRML V2.0 utf8\nShape { geometry Box {} }\nGroup [ ]\n";

class BrowserDownloadTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        server.Add("/broken.wrl", {200, "Content-Type: model/vrml\r\n", kHalfBroken});
    }
    TestHttpServer server;
};

int CountOf(const std::vector<std::string>& texts, const std::string& text) {
    return int(std::count(texts.begin(), texts.end(), text));
}

}  // namespace

TEST_F(BrowserDownloadTest, ACorruptDownloadIsShownAndLeavesTheCache) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    testsupport::CapturingReporter reporter;
    YFileRef download = NewRequest(server.Url("/broken.wrl"));
    ASSERT_EQ(download->Load(), YFile::kPending);
    ASSERT_TRUE(WaitForMessages(1));
    ASSERT_EQ(download->CompleteLoad(received.back().status), 0);
    const std::string copy = download->localFile;
    ASSERT_TRUE(std::filesystem::exists(copy));
    ASSERT_GT(CachedFiles(), 0);
    YFile* before = b.view->worldFile.get();

    EXPECT_LT(b.view->ReadUrl(download.get()), 0);
    ASSERT_TRUE(b.view->scene) << "the part read is the world";
    EXPECT_EQ(b.view->scene->children.getNum(), 1);
    EXPECT_EQ(b.view->worldFile.get(), before) << "a failed read keeps the world request";
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(CachedFiles(), 0);
    EXPECT_EQ(CountOf(reporter.errors, "Deleted probably corrupt world from cache"), 1);

    const std::string local = tmp / "broken.wrl";
    WriteFile(local, kHalfBroken);
    YFileRef file = NewRequest(local);
    ASSERT_EQ(file->Load(), 0);
    EXPECT_LT(b.view->ReadUrl(file.get()), 0);
    EXPECT_TRUE(std::filesystem::exists(local)) << "a local file is never deleted";
    EXPECT_EQ(CountOf(reporter.errors, "Deleted probably corrupt world from cache"), 1);
}

// Every node that loads a URL asks for it with the world's request as parent,
// so it accepts no cache copy older than the world's oldest accepted time: a
// world reloaded just now fetches its inlines, prototypes, textures, sounds
// and scripts again, while an unchanged world takes the same copies.
TEST_F(BrowserDownloadTest, NodeLoadsAcceptNoCacheCopyOlderThanTheWorlds) {
    struct Case {
        const char* path;
        std::string body;
        const char* world;  // "URL" stands for the served file
    };
    const std::string pixel = std::string("P6\n1 1\n255\n") + std::string("\xff\0\0", 3);
    const std::vector<uint8_t> wavBytes = soundtest::MakeWav(soundtest::WavSpec{});
    const std::string wav(wavBytes.begin(), wavBytes.end());
    soundtest::LoopbackOutput output;
    const Case cases[] = {
        {"/in.wrl", "#VRML V2.0 utf8\n", "#VRML V2.0 utf8\nInline { url \"URL\" }\n"},
        {"/proto.wrl", "#VRML V2.0 utf8\nPROTO P [] { Group {} }\n",
         "#VRML V2.0 utf8\nEXTERNPROTO P [] \"URL#P\"\nP {}\n"},
        {"/t.ppm", pixel,
         "#VRML V2.0 utf8\nShape { appearance Appearance { texture ImageTexture { url \"URL\" } } geometry Box {} }\n"},
        {"/m.ppm", pixel,
         "#VRML V2.0 utf8\nShape { appearance Appearance { texture MovieTexture { url \"URL\" } } geometry Box {} }\n"},
        {"/a.wav", wav, "#VRML V2.0 utf8\nSound { source AudioClip { url \"URL\" } }\n"},
        {"/s.js", "function initialize() {}\n", "#VRML V2.0 utf8\nScript { url \"URL\" }\n"},
        {"/t2.ppm", pixel, "#VRML V1.0 ascii\nSeparator { Texture2 { filename \"URL\" } Cube {} }\n"},
        {"/www.wrl", "#VRML V1.0 ascii\n", "#VRML V1.0 ascii\nWWWInline { name \"URL\" }\n"},
    };
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    YUrlCache& cache = TheUrlCache();
    const int64_t now = TheClock().NowSeconds();
    cache.runStart = now - 3600;
    // Runs frames until the server saw the file or `frames` have passed.
    auto run = [&](const Case& c, int frames) {
        for (int i = 0; i < frames && server.Hits(c.path) == 0; ++i) {
            b.view->LoadAllInlines(true, true, true);
            b.view->Redraw();
            MessageQueue::Instance().DispatchPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return server.Hits(c.path);
    };
    for (const Case& c : cases) {
        server.Add(c.path, {200, "", c.body});
        const std::string url = server.Url(c.path);
        // A copy stored a minute ago.
        const std::string source = tmp / "source";
        WriteFile(source, c.body);
        std::string copy;
        ASSERT_TRUE(cache.Store(url, source, now - 60, copy)) << c.path;
        std::filesystem::last_write_time(copy, std::filesystem::last_write_time(copy) - std::chrono::seconds(60));
        std::string text = c.world;
        text.replace(text.find("URL"), 3, url);
        WriteFile(b.files / "w.wrl", text);

        b.view->worldFile->minTime = 0;
        ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0) << c.path;
        EXPECT_EQ(run(c, 10), 0) << c.path << ": the world takes the cached copy";
        EXPECT_TRUE(std::filesystem::exists(copy)) << c.path << ": the copy is kept";

        b.view->worldFile->minTime = now;
        ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0) << c.path;
        EXPECT_EQ(run(c, 250), 1) << c.path << ": a world newer than the copy fetches it again";
    }
}

// A server whose every world holds eight inlines of new worlds: the world the
// user opened fetches up to its bound of files or of bytes, whichever comes
// first, says so once, and then fetches nothing more, at any depth.
TEST_F(BrowserDownloadTest, AWorldWhoseInlinesNameNewWorldsWithoutEndStopsAtItsBound) {
    const std::string padding = "# " + std::string(4000, 'x') + "\n";
    server.SetFallback([padding](const std::string& path) {
        // /<case>/<n>.wrl holds /<case>/<8n+1>.wrl ... /<case>/<8n+8>.wrl.
        const size_t slash = path.rfind('/');
        const long n = std::atol(path.c_str() + slash + 1);
        std::string text = "#VRML V2.0 utf8\n" + padding;
        for (int k = 1; k <= 8; ++k)
            text += "Inline { url \"" + std::to_string(8 * n + k) + ".wrl\" }\n";
        return TestHttpServer::Route{200, "Content-Type: model/vrml\r\n", text};
    });
    YLoaderGlobals& g = TheLoader();
    struct Restore {
        ~Restore() {
            TheLoader().maxWorldFiles = YLoaderGlobals().maxWorldFiles;
            TheLoader().maxWorldBytes = YLoaderGlobals().maxWorldBytes;
        }
    } restore;
    struct Case {
        const char* folder;
        int32_t files;
        int64_t bytes;
        int mostHits;  // the world's own file, the bound and what was on its way
    } const cases[] = {
        {"/files/", 40, int64_t(1) << 30, 1 + 40},
        {"/bytes/", 100000, 20000, 1 + 5 + 2 * g.maxThreads},
    };
    for (const Case& c : cases) {
        g.maxWorldFiles = c.files;
        g.maxWorldBytes = c.bytes;
        Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        testsupport::CapturingReporter reporter;
        const int before = server.TotalHits();
        YFileRef world = NewRequest(server.Url(std::string(c.folder) + "0.wrl"), YFile::kReportErrors | YFile::kUserStarted);
        int status = world->Load();
        if (status == YFile::kPending && WaitForMessages(received.size() + 1))
            status = world->CompleteLoad(received.back().status);
        ASSERT_EQ(status, 0) << c.folder;
        ASSERT_GE(b.view->ReadUrl(world.get()), 0) << c.folder;
        auto bounded = [&] {
            return std::count_if(reporter.warnings.begin(), reporter.warnings.end(), [](const std::string& t) {
                return t.find("as many as one world may") != std::string::npos;
            });
        };
        // Frames until the bound was said and nothing is on its way any more
        // (or, without a bound, far past it).
        for (int i = 0; i < 3000 && !(bounded() > 0 && g.runningDownloads.load() == 0) &&
                        server.TotalHits() - before <= 4 * c.mostHits;
             ++i) {
            b.view->LoadAllInlines(true, true, true);
            b.view->Redraw();
            MessageQueue::Instance().DispatchPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (int i = 0; i < 20; ++i) {
            b.view->LoadAllInlines(true, true, true);
            b.view->Redraw();
            MessageQueue::Instance().DispatchPending();
        }
        const int hits = server.TotalHits() - before;
        EXPECT_EQ(bounded(), 1) << c.folder;
        EXPECT_LE(hits, c.mostHits) << c.folder;
        EXPECT_GT(hits, 3) << c.folder;
        ReleaseReceived();
        ASSERT_TRUE(YFile::WaitForWorkers(20000));
    }
}

// The user opened a world from a host inside, which the URL cache keeps; a
// world from a public address then asks for it by its script's
// createVrmlFromURL and gets nothing to send on: not the cache's copy, nor the
// host's. The same script gets a public world's content. The test's server
// stands for a public host by its port; a second one for a host inside.
TEST_F(BrowserDownloadTest, APublicWorldsScriptGetsNoCachedCopyFromInside) {
    TestHttpServer inside;
    const std::string secret = "#VRML V2.0 utf8\nDEF SECRET Group { }\n";
    inside.Add("/secret.wrl", {200, "Content-Type: model/vrml\r\n", secret});
    server.Add("/open.wrl", {200, "Content-Type: model/vrml\r\n", secret});
    const int publicPort = server.Port();
    SetAddressClassifier([publicPort](const std::string&, int port) { return port == publicPort; });
    struct Restore {
        ~Restore() { SetAddressClassifier(nullptr); }
    } restore;
    // Loads url as the user does and waits for it.
    auto fetch = [&](const std::string& url) {
        YFileRef f = NewRequest(url, YFile::kReportErrors | YFile::kUserStarted);
        int status = f->Load();
        if (status == YFile::kPending && WaitForMessages(received.size() + 1))
            status = f->CompleteLoad(received.back().status);
        EXPECT_EQ(status, 0) << url;
        return f;
    };
    fetch(inside.Url("/secret.wrl"));
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    testsupport::CapturingReporter reporter;
    for (const auto& [asked, got] : {std::pair{inside.Url("/secret.wrl"), 0}, std::pair{server.Url("/open.wrl"), 1}}) {
        const std::string path = "/world" + std::to_string(got) + ".wrl";
        server.Add(path, {200, "Content-Type: model/vrml\r\n",
                          "#VRML V2.0 utf8\nDEF G Group { }\nDEF S Script { field SFNode g USE G directOutput TRUE "
                          "eventIn MFNode got url \"vrmlscript: function initialize() { Browser.createVrmlFromURL("
                          "new MFString('" + asked + "'), Browser.getScript(), 'got'); } "
                          "function got(v) { g.addChildren = v; }\" }\n"});
        YFileRef world = fetch(server.Url(path));
        ASSERT_GE(b.view->ReadUrl(world.get()), 0) << path;
        ASSERT_EQ(b.view->GetWorldUrl(), server.Url(path));
        YvNode* g = b.view->GetScene()->findNode(YvAtom("G"));
        ASSERT_NE(g, nullptr);
        auto* children = static_cast<YvMFNode*>(g->getField("children"));
        // Until the script's request is answered, one way or the other (the
        // download thread may have answered already: only the outcome counts).
        YvMFNode& waiting = b.view->GetScene()->createVrmlFromUrls;
        for (int i = 0; i < 1000 && waiting.getNum() > 0; ++i) {
            b.view->Redraw();
            MessageQueue::Instance().DispatchPending();
            // What the window does when a download for the view completes.
            b.view->CompleteCreateVrmlFromUrls();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(waiting.getNum(), 0) << asked;
        EXPECT_EQ(children->getNum(), got) << asked;
        ReleaseReceived();
    }
    EXPECT_EQ(inside.Hits("/secret.wrl"), 1) << "the user's own fetch only";
}

// An object opened before the window is initialised stays the world: the
// program's start world is not read over it.
TEST(YViewFrame, AnObjectOpenedFirstKeepsTheStartWorldOut) {
    Browser b;
    WriteFile(b.programDir / "tovel.wrl", kRedBox);
    YvRef<YShell> box = BuildFacetedBoxShell(nullptr, 0, 0, 0, 1, 1, 1);
    b.view->SetObject(box.get(), true);
    ASSERT_EQ(b.Start(), 0) << b.error;
    EXPECT_EQ(b.view->object.get(), box.get());
    EXPECT_FALSE(b.view->scene) << "no start world";
}

// A new device gets the bound Fog and Background made again for it: fog
// ends on a driver that does not light in RGB, and the sky is made again in
// the colours that driver shades.
TEST(YViewFrame, ANewDriverGetsTheBoundFogAndBackgroundAgain) {
    Browser b;
    ASSERT_EQ(b.Start("RGB Emulation"), 0) << b.error;
    WriteFile(b.files / "fog.wrl", "#VRML V2.0 utf8\nFog { visibilityRange 50 }\n"
                                   "Background { skyColor [0 0 1, 1 0 0] skyAngle 1 }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "fog.wrl").c_str()), 0);
    b.view->Redraw();
    RenderState& rs = *b.view->renderState;
    ASSERT_TRUE(rs.fogOn) << "an RGB driver draws fog";
    YD3Device& d = *b.view->device;
    int ramp = -1;
    for (int i = 0; i < d.numDrivers; ++i)
        if (d.drivers[i].name == "Ramp Emulation") ramp = i;
    ASSERT_GE(ramp, 0);
    ASSERT_TRUE(b.view->backgroundScene) << "a sky of two colours";
    EXPECT_FLOAT_EQ(rs.backgroundColor[0], 1);
    ASSERT_TRUE(d.ChangeDriver(ramp, YD3Device::kInWindow)) << d.GetErrorText();
    EXPECT_FALSE(rs.fogOn) << "no fog on a ramp driver";
    // A ramp device shades the sky in its first colour alone.
    EXPECT_FALSE(b.view->backgroundScene);
    EXPECT_FLOAT_EQ(rs.backgroundColor[0], 0);
    EXPECT_FLOAT_EQ(rs.backgroundColor[2], 1);
}

// Without a NavigationInfo the headlight is on: a lit box facing the viewer
// shows its diffuse colour.
TEST(YViewFrame, TheHeadlightLightsAWorldWithoutLights) {
    for (const char* driver : {"RGB Emulation", "Direct3D HAL"}) {
        Browser b;
        ASSERT_EQ(b.Start(driver), 0) << driver << " " << b.error;
        WriteFile(b.files / "lit.wrl",
                  "#VRML V2.0 utf8\nViewpoint { position 0 0 5 }\n"
                  "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } geometry Box {} }\n");
        ASSERT_EQ(b.view->ReadFile((b.files / "lit.wrl").c_str()), 0) << driver;
        b.view->Redraw();
        std::vector<int> centre = b.Pixel(32, 32);
        ASSERT_EQ(centre.size(), 3u) << driver;
        EXPECT_GT(centre[0], 200) << driver << ": the front face faces the headlight";
        EXPECT_LT(centre[1], 30) << driver;
        EXPECT_LT(centre[2], 30) << driver;
    }
}

namespace {

// A faceted box of corner (x0, y0, z0) and size (sx, sy, sz) written as an object file.
std::string WriteBoxObject(const TempDir& dir, const char* name, float x0, float y0, float z0, float sx, float sy,
                           float sz) {
    YvRef<YShell> shell = BuildFacetedBoxShell(nullptr, x0, y0, z0, sx, sy, sz);
    const std::string path = dir / name;
    EXPECT_GE(WriteObjectFile(*shell, path.c_str()), 0);
    return path;
}

}  // namespace

// A single object read from a local file is the world the browser names:
// its url is the file, not the world shown before it, so Reload reads it again.
TEST(YViewLoad, AnObjectFromALocalFileIsTheWorldUrl) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    auto read = [&](const std::string& path) {
        YFileRef request(new YFile());
        request->SetUrl(path);
        request->SetFileToRead(path);
        return b.view->ReadUrl(request.get());
    };
    WriteFile(b.files / "box.wrl", kRedBox);
    ASSERT_GE(read(b.files / "box.wrl"), 0);
    const std::string path = WriteBoxObject(b.files, "thing.3dv", 0, 0, 0, 1, 1, 1);
    ASSERT_EQ(read(path), 1);
    ASSERT_TRUE(b.view->object);
    ASSERT_NE(b.view->GetWorldUrl(), nullptr);
    EXPECT_EQ(std::string(b.view->GetWorldUrl()), path);
    EXPECT_EQ(std::string(b.view->worldUrl.getValue()), path) << "the Browser node's worldUrl";
}

TEST(YViewLoad, AnObjectFileBecomesTheWorldFittedToItsBox) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "box.wrl", kRedBox);
    ASSERT_EQ(b.view->ReadFile((b.files / "box.wrl").c_str()), 0);
    const std::string path = WriteBoxObject(b.files, "thing.3dv", 1, 2, 3, 2, 4, 6);
    ASSERT_EQ(b.view->ReadFile(path.c_str()), 1) << "an object became the world";
    ASSERT_TRUE(b.view->object);
    EXPECT_FALSE(b.view->scene) << "a scene and an object never coexist";
    EXPECT_FALSE(b.view->boundViewpoint.getValue()) << "the scene's bindings went with it";
    EXPECT_EQ(b.view->viewpoints.getNum(), 0);
    const Box3& box = b.view->sceneBox;
    EXPECT_FLOAT_EQ(box.min.x, 1);
    EXPECT_FLOAT_EQ(box.min.y, 2);
    EXPECT_FLOAT_EQ(box.min.z, 3);
    EXPECT_FLOAT_EQ(box.max.x, 3);
    EXPECT_FLOAT_EQ(box.max.y, 6);
    EXPECT_FLOAT_EQ(box.max.z, 9);
    // Framed: the camera looks at the box centre from +z, far enough for the
    // sphere round the box to fit a window as wide as the distance.
    EXPECT_FLOAT_EQ(b.view->camera->target.x, 2);
    EXPECT_FLOAT_EQ(b.view->camera->target.y, 4);
    EXPECT_FLOAT_EQ(b.view->camera->target.z, 6);
    const float distance = std::sqrt(2.0f * 2 + 4 * 4 + 6 * 6) / 2 * std::sqrt(5.0f);
    EXPECT_FLOAT_EQ(b.view->camera->eye.z, 6 + distance);
    EXPECT_FLOAT_EQ(b.view->camera->width, distance);
    auto* shell = dynamic_cast<YShell*>(b.view->object.get());
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->GetVertexParameters().count, shell->GetVertices().count)
        << "default texture coordinates for an object without them";

    // A scene read afterwards replaces the object.
    ASSERT_EQ(b.view->ReadFile((b.files / "box.wrl").c_str()), 0);
    EXPECT_FALSE(b.view->object);
    EXPECT_TRUE(b.view->scene);
}

// An object file's faces are culled by the user's facing: with reversed
// culling set, the clockwise faces go and the option stays set.
TEST(YViewLoad, AnObjectFileKeepsTheReversedCullingOption) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    ASSERT_TRUE(b.view->renderState);
    RenderState& rs = *b.view->renderState;
    for (const bool reversed : {true, false}) {
        b.view->SetReverseCulling(reversed);
        const std::string path = WriteBoxObject(b.files, "thing.3dv", 0, 0, 0, 1, 1, 1);
        ASSERT_EQ(b.view->ReadFile(path.c_str()), 1);
        EXPECT_EQ(b.view->GetReverseCulling(), reversed);
        EXPECT_TRUE(b.view->GetBackfaceCulling());
        if (rs.canCull) {
            EXPECT_EQ(rs.cullModeSent, reversed ? RenderState::kCullClockwise : RenderState::kCullCounterClockwise);
        }
    }
}

TEST(YViewLoad, ObjectFilesThatGiveNoObject) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    testsupport::CapturingReporter reporter;
    Reporter* saved = theReporter;
    theReporter = &reporter;
    // Faces that do not fit the vertices are reported; other geometry formats have no reader.
    WriteFile(b.files / "bad.3dv", "shell { vertex { (0 0 0) } faces { 3 0 1 2 } }\n");
    WriteFile(b.files / "m.stl", "solid x\nendsolid x\n");
    for (const char* name : {"bad.3dv", "m.stl", "missing.3dv"}) {
        EXPECT_EQ(b.view->ReadFile((b.files / name).c_str()), 0) << name;
        EXPECT_FALSE(b.view->object) << name;
    }
    theReporter = saved;
    EXPECT_FALSE(reporter.errors.empty() && reporter.warnings.empty()) << "the bad object file is reported";
    b.view->Redraw();  // a frame without any world still presents
    EXPECT_EQ(b.view->frameCount, 1u);
}
// An object world is framed from +z and lit by the headlight: a flat box lands in
// the middle of the frame at the size the fit gives, its front shaded in the
// default material's colour.
TEST(YViewFrame, AnObjectWorldIsDrawnFramedAndLit) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    const std::string path = WriteBoxObject(b.files, "flat.3dv", 3, 4, 5, 2, 1, 0.5f);
    ASSERT_EQ(b.view->ReadFile(path.c_str()), 1);
    b.view->Redraw();
    // The front face spans about x 3..60 and y 17..46 of the 64 x 64 frame.
    const struct {
        int x, y;
        bool covered;
    } kPoints[] = {{32, 32, true}, {5, 32, true},   {58, 32, true},  {32, 19, true},  {32, 44, true},
                   {0, 0, false},  {1, 32, false},  {62, 32, false}, {32, 14, false}, {32, 49, false}};
    for (const auto& p : kPoints) {
        const std::vector<int> c = b.Pixel(p.x, p.y);
        ASSERT_EQ(c.size(), 3u);
        EXPECT_EQ(c != std::vector<int>({0, 0, 0}), p.covered) << p.x << ", " << p.y;
    }
    // Lit, not black: the default diffuse colour (1, 0.5, 1) scaled by the light,
    // with a little of the default material's white specular on top.
    const std::vector<int> centre = b.Pixel(32, 32);
    EXPECT_GT(centre[0], 100);
    EXPECT_EQ(centre[0], centre[2]);
    EXPECT_NEAR(centre[1], centre[0] / 2, 6);
}

// A cube's front face fills the middle of the fitted frame. It stays lit and
// one-sided in every frame, also after an overlay scene drew an unlit two-sided
// shape with the same render state.
TEST(YViewFrame, AnObjectKeepsItsFacingUnderAnOverlay) {
    Browser b;
    WriteFile(b.programDir / "interface.wrl",
              "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { solid FALSE coord Coordinate { point [0.5 0.5 "
              "1.5, 0.6 0.5 1.5, 0.5 0.6 1.5] } coordIndex [0 1 2] } }\n");
    ASSERT_EQ(b.Start(), 0) << b.error;
    ASSERT_EQ(b.view->foreground.getNum(), 1);
    const std::string path = WriteBoxObject(b.files, "cube.3dv", -1, -1, -1, 2, 2, 2);
    ASSERT_EQ(b.view->ReadFile(path.c_str()), 1);
    for (int frame = 0; frame < 2; ++frame) {
        b.view->Redraw();
        const std::vector<int> centre = b.Pixel(32, 32);
        ASSERT_EQ(centre.size(), 3u);
        EXPECT_GT(centre[0], 100) << "frame " << frame << ": lit, not black";
        EXPECT_LT(centre[0], 200) << "frame " << frame << ": lit, not the unlit base colour";
        EXPECT_GT(b.Pixel(14, 14)[0], 100) << "frame " << frame << ": near the corner of the front face";
    }
}

// The frame's load counters, by name, for the tests below.
struct LoadCounter {
    const char* name;
    int32_t YView::*member;
};
const LoadCounter kLoadCounters[] = {
    {"loadsCompleted", &YView::loadsCompleted}, {"loadsFailed", &YView::loadsFailed},
    {"filesParsed", &YView::filesParsed},       {"mediaLoaded", &YView::mediaLoaded},
    {"soundsLoaded", &YView::soundsLoaded},     {"scriptsLoaded", &YView::scriptsLoaded},
    {"structureChanges", &YView::structureChanges},
};

TEST(YViewFrame, EveryLoadCounterStartsTheFrameAtZero) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "box.wrl", kRedBox);
    ASSERT_EQ(b.view->ReadFile((b.files / "box.wrl").c_str()), 0);
    b.view->Redraw();
    for (const LoadCounter& counter : kLoadCounters) b.view.get()->*counter.member = 7;
    b.view->Redraw();
    for (const LoadCounter& counter : kLoadCounters) EXPECT_EQ(b.view.get()->*counter.member, 0) << counter.name;
}

// What a world's loads add up to over the frames that load them: a script file
// is a file read and a script loaded; an inline is a file read that changes the
// structure; a PROTO instance changes the structure without being a URL load.
TEST(YViewFrame, LoadCountersCountEachKindOfLoad) {
    struct Case {
        const char* name;
        const char* world;
        std::vector<int> totals;  // in the order of kLoadCounters
    };
    const Case cases[] = {
        {"script", "Script { url \"counted.js\" }\n", {1, 0, 1, 0, 0, 1, 0}},
        {"inline", "Inline { url \"part.wrl\" }\n", {1, 0, 1, 0, 0, 0, 1}},
        {"proto", "PROTO Red [] { Shape { geometry Box {} } }\nRed {}\n", {0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        WriteFile(b.files / "counted.js", "function initialize() { }\n");
        WriteFile(b.files / "part.wrl", kRedBox);
        WriteFile(b.files / "w.wrl", std::string("#VRML V2.0 utf8\n") + c.world);
        ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0) << c.name;
        // The read itself starts the loads; each frame then counts from zero.
        std::vector<int> totals(std::size(kLoadCounters));
        for (int frame = 0; frame <= 5; ++frame) {
            if (frame > 0) b.view->Redraw();
            for (size_t i = 0; i < totals.size(); ++i) totals[i] += b.view.get()->*kLoadCounters[i].member;
        }
        EXPECT_EQ(totals, c.totals) << c.name;
    }
}

// Without texture alpha (the ramp driver) a half-transparent box covers half
// of its pixels in an even screen-door pattern instead of blending; with the
// stippled-transparency option off it is blended.
TEST(YViewFrame, StippledTransparencyOnTheRampDriver) {
    for (const bool stipple : {true, false}) {
        SCOPED_TRACE(stipple ? "stippled" : "blended");
        Browser b;
        // The named driver only: a hardware driver would be preferred.
        b.view->deviceRequest.hardwareAllowed = false;
        ASSERT_EQ(b.Start("Ramp Emulation"), 0) << b.error;
        ASSERT_TRUE(b.view->device->currentDriverRecord.desc.dcmColorModel & D3DCOLOR_MONO);
        b.view->renderState->alphaStipple = stipple;
        b.view->renderState->ApplyAllStates();
        WriteFile(b.files / "t.wrl",
                  "#VRML V2.0 utf8\nViewpoint { position 0 0 5 }\nDEF BackgroundColor Info { string \"0 0 1\" }\n"
                  "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 "
                  "transparency 0.5 } } geometry Box { size 3 3 0.1 } }\n");
        ASSERT_EQ(b.view->ReadFile((b.files / "t.wrl").c_str()), 0);
        b.view->Redraw();
        int red = 0, blue = 0, mixed = 0;
        for (int y = 24; y < 40; ++y)
            for (int x = 24; x < 40; ++x) {
                const std::vector<int> p = b.Pixel(x, y);
                if (p[0] > 200 && p[2] < 50) ++red;
                else if (p[2] > 200 && p[0] < 50) ++blue;
                else ++mixed;
            }
        if (stipple) {
            EXPECT_EQ(red, 128);
            EXPECT_EQ(blue, 128);
        } else {
            EXPECT_EQ(mixed, 256) << red << " red, " << blue << " blue";
        }
    }
}

// A frame of the world at a size of its own, read back as rows of RGB; the
// device's buffers and the panel come back afterwards.
TEST(YViewFrame, RenderOffscreenDrawsTheWorldAtTheGivenSize) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteFile(b.files / "box.wrl", kRedBox);
    ASSERT_EQ(b.view->ReadFile((b.files / "box.wrl").c_str()), 0);
    NavigationPanelSizes sizes{{40, 10}, {10, 10}, {}};
    for (POINT& p : sizes.buttons) p = {4, 4};
    b.view->navigationPanel = std::make_unique<NavigationPanel>(sizes);
    ASSERT_EQ(b.view->RenderOffscreen(40, 20, 24), 0) << b.view->offscreenError;
    ASSERT_EQ(b.view->offscreenImage.size(), 40u * 20u * 3u);
    const uint8_t* centre = &b.view->offscreenImage[(10 * 40 + 20) * 3];
    EXPECT_EQ(std::vector<int>(centre, centre + 3), std::vector<int>({255, 0, 0}));
    EXPECT_TRUE(b.view->navigationPanel) << "the panel is given back";
    b.view->Redraw();
    EXPECT_EQ(b.Pixel(63, 63), std::vector<int>({0, 0, 0})) << "the window's size again";
    EXPECT_EQ(b.view->RenderOffscreen(0, 20, 24), -1);
    EXPECT_FALSE(b.view->offscreenError.empty());
    EXPECT_TRUE(b.view->offscreenImage.empty());
}
