// A browser started on the offscreen device with a world read from text: the
// frames it draws and the pixels they leave, for the tests of how worlds look.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/BrowserFixture.h"
#include "support/TestClock.h"

namespace browsertest {

struct World {
    explicit World(const std::string& text, const char* driver = "RGB Emulation", int size = 64,
                   MachineProfile profile = MachineProfile::Mesa())
        : b(std::move(profile), size), size(size) {
        started = b.Start(driver) == 0;
        if (!started) return;
        WriteFile(b.files / "w.wrl", text);
        read = b.view->ReadFile((b.files / "w.wrl").c_str()) == 0;
    }
    // The opening transition (or any other) runs to its end, then a frame.
    void Settle() {
        clock.seconds += 5;
        while (b.view->viewpointAnimation) b.view->AnimateViewpoint();
        Frame();
    }
    void Frame() {
        b.view->Redraw();
        b.view->sceneReset = 0;
    }
    // Frames as the window's idle step draws them (requests, transitions) until
    // nothing is loading or moving any more, at most `frames`.
    void SettleLoading(int frames = 50) {
        for (int i = 0; i < frames; ++i) {
            b.view->ProcessPendingRequests();
            Settle();
            if (!b.view->sceneChanged && !b.view->inlinesPending && !b.view->viewpointAnimation &&
                !b.view->loadUrlPending)
                break;
        }
        Settle();
    }
    std::vector<int> At(int x, int y) { return b.Pixel(x, y); }
    // Some pixel of the row is close to the colour.
    bool RowHas(int y, const std::vector<int>& colour, int tolerance) {
        for (int x = 0; x < size; ++x)
            if (Near(b.Pixel(x, y), colour, tolerance)) return true;
        return false;
    }

    SetClockTo clock{100};
    Browser b;
    int size;
    bool started = false, read = false;
};

}  // namespace browsertest
