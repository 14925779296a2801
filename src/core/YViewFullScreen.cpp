// Full screen and the window's messages. Full screen goes through the device:
// it takes the view's window exclusively, which makes the window's frame
// cover the screen with its bars hidden; the chosen display mode only gives
// the depth, and the buffers take the screen's own size (the screen's mode is
// never changed). Leaving gives the
// window its size and bars back. The view's size, move and activation
// messages reach the device here.
#include "core/Ymodel.h"
#include "core/NavigationPanel.h"
#include "platform/RenderWindow.h"
#include "render/YD3Device.h"

int YView::IsFullScreen() const { return device && device->fullscreen ? 1 : 0; }

int YView::SetFullScreen(bool on) {
    if (!device || !device->created) return 0;
    YD3Device& d = *device;
    if (on) {
        if (d.fullscreen) return 1;
        d.hwndFullscreen = renderWindow;
        const int mode = d.currentMode;
        if (!d.FullscreenMode(mode)) {
            DeviceMessageBox("%s", d.GetErrorText());
            d.hwndFullscreen = nullptr;
            d.WindowMode(YD3Device::kDecide, YD3Device::kDecide);
            return 0;
        }
        Resize(d.renderWidth, d.renderHeight);
        return IsFullScreen();
    }
    if (!d.fullscreen) return 0;
    d.hwndFullscreen = nullptr;
    if (!d.WindowMode(YD3Device::kDecide, YD3Device::kDecide)) {
        const int windowed = d.firstWindowEmulationDriver;
        if (windowed < 0 || windowed == d.currentDriver || !d.ChangeDriver(windowed, YD3Device::kInWindow))
            DeviceMessageBox("%s", d.GetErrorText());
    }
    if (renderWindow) {
        int width = 0, height = 0;
        renderWindow->GetClientSize(width, height);
        Resize(width, height);
    }
    return IsFullScreen();
}

void YView::OnSize(int sizeType, int width, int height) {
    if (device && DeviceReady() && !device->Resize(renderWindow, sizeType, width, height)) {
        const int windowed = device->firstWindowEmulationDriver;
        if (windowed >= 0 && windowed != device->currentDriver) {
            device->ChangeDriver(windowed, YD3Device::kInWindow);
            DeviceMessageBox("%s", device->GetErrorText());
        }
    }
    renderCachesInvalid = 1;
    Resize(width, height);
    if (navigationPanel) navigationPanel->Layout(width, height);
}

void YView::OnMove(int, int) {
    if (device) device->OnMove();
}

void YView::OnActivate() {
    if (device) device->RealizePalette();
}
