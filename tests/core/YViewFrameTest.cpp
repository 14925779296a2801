// The browser's start-up on an offscreen device, world loading and the frame,
// checked by the pixels read back and by the Browser node's events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "core/geometry/YShell.h"
#include "platform/FakeRenderWindow.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/d3d/DxObjects.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"
#include "support/CapturingReporter.h"
#include "support/FakeHost.h"
#include "support/ScopedSettings.h"
#include "support/TempDir.h"
#include "vrml/YvConnection.h"
#include "vrml/YvScene.h"

namespace {

const char* const kRedBox =
    "#VRML V2.0 utf8\n"
    "Viewpoint { position 0 0 5 description \"Near\" }\n"
    "Viewpoint { position 0 0 500 description \"Far\" }\n"
    "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }"
    " geometry Box {} }\n";

// Boxes are answered OK and recorded.
struct BoxRecorder {
    BoxRecorder() {
        previous = platform::SetMessageBoxHandler([this](platform::BoxKind, const char* text) {
            texts.emplace_back(text);
            return platform::BoxAnswer::Ok;
        });
    }
    ~BoxRecorder() { platform::SetMessageBoxHandler(previous); }
    platform::MessageBoxHandler previous;
    std::vector<std::string> texts;
};

// A browser on a 64 x 64 offscreen window of the Mesa machine.
struct Browser {
    explicit Browser(MachineProfile profile = MachineProfile::Mesa(), int size = 64)
        : system(std::move(profile)), window(size, size) {
        view = new YView();
        view->dxSystem = &system;
        view->programDir = programDir.path();
    }
    ~Browser() {
        view->Term();
        view = YvRef<YView>();
    }
    int Start(const char* driver = "RGB Emulation") { return view->Initialize(&window, driver, &error); }

    std::vector<int> Pixel(int x, int y) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (!view->device || !view->device->ReadFrontBuffer(rgba, w, h) || x >= w || y >= h) return {};
        const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }

    ScopedSettings settings;
    BoxRecorder boxes;
    TempDir programDir, files;
    DxSystem system;
    FakeRenderWindow window;
    YvRef<YView> view;
    std::string error;
};

// Counts the events a field sends; the field owns it.
class EventCounter : public YvConnection {
public:
    int OnTrigger(YvField*) override {
        ++count;
        return 1;
    }
    int count = 0;
};

EventCounter* Count(YvField& field) {
    auto* counter = new EventCounter();
    field.addConnection(counter);
    return counter;
}

bool Near(const std::vector<int>& a, const std::vector<int>& b, int tolerance) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

}  // namespace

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

TEST(YViewFrame, BackgroundColorInfoAndTheOverlayScene) {
    Browser b;
    WriteFile(b.programDir / "interface.wrl",
              "#VRML V2.0 utf8\nTransform { translation 0 0 3 children Shape { appearance Appearance { material "
              "Material { diffuseColor 0 0 0 emissiveColor 0 1 0 } } geometry Box { size 0.2 0.2 0.2 } } }\n");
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
    EXPECT_EQ(b.view->device->currentDriverRecord.name, "Ramp Emulation") << "the first software attempt";
    b.view->host = nullptr;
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
    EXPECT_EQ(broken.view->scene->children.getNum(), 0);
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
    const std::string castle = TOVEL_WORLDS_DIR "/castle/vrml_2/";
    for (const char* name : {"cones.wrl.gz", "cones_gzipped_but_with_normal_extension.wrl"}) {
        EXPECT_GE(b.view->ReadFile((castle + name).c_str()), 0) << name;
        ASSERT_TRUE(b.view->scene) << name;
        EXPECT_GT(b.view->scene->children.getNum(), 0) << name;
    }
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
