// A browser on an offscreen device of the Mesa machine for the view's tests:
// its own settings file and program folder, device boxes answered and recorded,
// pixels read back, and events of the Browser node counted.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "platform/FakeRenderWindow.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/d3d/DxObjects.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"
#include "support/EventCounter.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"
#include "vrml/YvScene.h"

namespace browsertest {

// The red, green and blue of one pixel of the browser's last presented frame;
// empty without a device or outside the frame.
inline std::vector<int> FrontPixel(YView& view, int x, int y) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!view.device || !view.device->ReadFrontBuffer(rgba, w, h) || x >= w || y >= h) return {};
    const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
    return {p[0], p[1], p[2]};
}

inline const char* const kRedBox =
    "#VRML V2.0 utf8\n"
    "Viewpoint { position 0 0 5 description \"Near\" }\n"
    "Viewpoint { position 0 0 500 description \"Far\" }\n"
    "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }"
    " geometry Box {} }\n";

// An overlay scene (interface.wrl): a small unlit green box just before the eye.
inline const char* const kOverlayBox =
    "#VRML V2.0 utf8\nTransform { translation 0 0 3 children Shape { appearance Appearance { material "
    "Material { diffuseColor 0 0 0 emissiveColor 0 1 0 } } geometry Box { size 0.2 0.2 0.2 } } }\n";

// Settings of its own for each test, so that the Direct3D keys are the test's.
struct ScopedSettings {
    ScopedSettings() : settings(dir / "tovel.ini") { SetAppSettings(&settings); }
    ~ScopedSettings() { SetAppSettings(nullptr); }
    TempDir dir;
    Settings settings;
};

// Boxes are answered OK and recorded with their captions.
struct BoxRecorder {
    BoxRecorder() {
        previous = platform::SetMessageBoxHandler([this](platform::BoxKind, const char* text) {
            texts.emplace_back(text);
            captions.emplace_back(platform::BoxCaption());
            return platform::BoxAnswer::Ok;
        });
    }
    ~BoxRecorder() { platform::SetMessageBoxHandler(previous); }
    platform::MessageBoxHandler previous;
    std::vector<std::string> texts, captions;
};

// A browser on an offscreen window of the Mesa machine, 64 x 64 unless given.
struct Browser {
    explicit Browser(MachineProfile profile = MachineProfile::Mesa(), int size = 64)
        : Browser(std::move(profile), size, size) {}
    Browser(MachineProfile profile, int width, int height) : system(std::move(profile)), window(width, height) {
        view = new YView();
        view->dxSystem = &system;
        view->programDir = programDir.path();
    }
    ~Browser() {
        view->Term();
        view = YvRef<YView>();
    }
    int Start(const char* driver = "RGB Emulation") { return view->Initialize(&window, driver, &error); }

    std::vector<int> Pixel(int x, int y) { return FrontPixel(*view, x, y); }

    ScopedSettings settings;
    BoxRecorder boxes;
    TempDir programDir, files;
    DxSystem system;
    FakeRenderWindow window;
    YvRef<YView> view;
    std::string error;
};

using testsupport::Count;
using testsupport::EventCounter;

inline bool Near(const std::vector<int>& a, const std::vector<int>& b, int tolerance) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}


}  // namespace browsertest
