// Device start-up of the browser: the device with its fallback to the software
// drivers, the callbacks around its surfaces, the render state's preparation
// for a new device and the device's message box.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "base/Reporter.h"
#include "core/YViewHost.h"
#include "core/Ymodel.h"
#include "core/NavigationPanel.h"
#include "nodes/media/YvTexture.h"
#include "geometry/YShell.h"
#include "platform/MessageBox.h"
#include "platform/RenderWindow.h"
#include "platform/Settings.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"

namespace {

// InitDevice creates the YD3Device and works through a chain of driver requests. The device calls
// OnDeviceReady and OnDeviceRelease as its surfaces come and go. OnDeviceReady makes the viewport
// and runs InitView, which attaches the render state, applies the limits from the settings and
// builds the bound Background and Fog again. ReleaseDeviceObjects gives up what the render state
// holds on the device before the viewport is released. DeviceMessageBox pauses the device around a
// message box, and RenderOffscreen draws one frame at a given size into offscreenImage.
int DeviceReadyCallback(int width, int height, Direct3DViewport**, void* context) {
    return static_cast<YView*>(context)->OnDeviceReady(width, height);
}

// context is the YView that InitDevice passes to CreateFromHWND.
int DeviceReleaseCallback(void* context) { return static_cast<YView*>(context)->OnDeviceRelease(); }

// Creation flags of a device request.
constexpr int kSystemMemoryFlag = 0x01, kEmulationFlags = 0x06, kHardwareFlag = 0x10, kRgbFlag = 0x20;

// The Direct3D level and the sub-mesh vertex limit from the settings.
void ApplyDeviceSettings(YD3Device& device, const Settings& settings) {
    device.dxlevel = settings.GetInt("Direct3D", "dxlevel", 0);
    // A missing key gives 0.
    SetShellVertexLimit(settings.GetInt("Direct3D", "maxverts", 0));
}

}  // namespace

// All three must hold: a device object, created, with a Direct3D device pointer.
bool YView::DeviceReady() const { return device && device->created && device->lpD3DDevice; }

int YView::InitDevice(RenderWindow* window, RenderWindow* mainWindow, const char* driverText,
                      const YDeviceRequest& request) {
    // The device object is kept across calls.
    if (!device) device = std::make_unique<YD3Device>(dxSystem);
    const Settings& settings = AppSettings();
    ApplyDeviceSettings(*device, settings);
    // Optional values: a key that is not there leaves the render state as it is.
    if (renderState) {
        // -1 marks a missing key.
        const int lighting = settings.GetInt("Direct3D", "useSoftwareLighting", -1);
        if (lighting != -1) renderState->softwareTransformOption = lighting > 0;
        const int culling = settings.GetInt("Direct3D", "useD3DCulling", -1);
        if (culling != -1) renderState->deviceCulling = culling > 0;
    }

    // Example: hardwareAllowed with rgb gives 0x30.
    int flags = (request.systemMemoryOnly ? kSystemMemoryFlag : 0) | (request.emulationOnly ? kEmulationFlags : 0) |
                (request.hardwareAllowed ? kHardwareFlag : 0) | (request.rgb ? kRgbFlag : 0);
    const char* emulation = request.rgb ? "RGB Emulation" : "Ramp Emulation";
    // A null or empty driver text picks the emulation driver matching rgb.
    std::string driver = driverText && *driverText ? driverText : emulation;

    auto attempt = [&](int options, const std::string& name, int mode) {
        return device->CreateFromHWND(options, name.c_str(), YD3Device::kDecide, mode, window, mainWindow,
                                      &DeviceReadyCallback, this, &DeviceReleaseCallback, this) != 0;
    };
    // A device that comes up fullscreen is not accepted here; the windowed fallbacks below run
    // instead.
    if (attempt(flags, driver, YD3Device::kDecide) && !device->fullscreen) return 1;

    // Running out of video memory gets no message box, only the fallback.
    if (device->GetLastResult() != DDERR_OUTOFVIDEOMEMORY) DeviceMessageBox("%s", device->GetErrorText());
    SetStatusText("Falling back to Direct 3D Software driver ", 0);
    driver = emulation;
    // The first fallback drops hardware and asks for system memory in a window.
    flags = (flags & ~kHardwareFlag) | kSystemMemoryFlag;
    if (attempt(flags, driver, YD3Device::kWindow)) return 1;
    // Then the emulation flags are added.
    flags |= kEmulationFlags;
    if (attempt(flags, driver, YD3Device::kWindow)) return 1;
    // The last attempt names the RGB emulation driver. Returns 0 when every attempt fails.
    return attempt(flags, "RGB Emulation", YD3Device::kWindow) ? 1 : 0;
}

int YView::OnDeviceReady(int width, int height) {
    if (!device->CreateViewport(width, height)) {
        DeviceMessageBox("%s", device->GetErrorText());
        return 0;
    }
    if (!InitView()) {
        GetReporter()->Error("InitView failed.\n");
        return 0;
    }
    // Set only after the viewport and view are ready.
    renderCachesInvalid = 1;
    return 1;
}

int YView::OnDeviceRelease() {
    // Render objects are released before the viewport they were made for.
    ReleaseDeviceObjects();
    device->ReleaseViewport();
    return 1;
}

int YView::InitView() {
    if (!renderState) return 0;
    RenderState& rs = *renderState;
    rs.AttachDevice(device.get());
    rs.SetState();
    const Settings& settings = AppSettings();
    const int maxVertices = settings.GetInt("Direct3D", "MaxVertexCount", 0);
    // The setting can only lower the device's limit, or set one when the device has none; values
    // of 8 or less are ignored. Example: device 1024 with setting 512 gives 512, and setting 4096
    // leaves 1024.
    if (maxVertices > 8 && (rs.maxVertexCount <= 0 || maxVertices < rs.maxVertexCount)) rs.maxVertexCount = maxVertices;
    // When the CanCull key is missing it reads 0, which turns device culling off.
    if (settings.GetInt("Direct3D", "CanCull", 0) == 0) rs.deviceCulling = false;
    const int rampSize = settings.GetInt("Direct3D", "RampSize", 0);
    if (rampSize > 0) rs.rampSize = rampSize;
    if (maxTextureSize > 0) {
        int width = 0, height = 0;
        rs.GetMaxTextureSize(width, height);
        rs.SetMaxTextureSize(std::min(width, int(maxTextureSize)), std::min(height, int(maxTextureSize)));
    }
    if (textureSizeLimit > 0 && textureSizeLimit < 31) {
        // A limit of n gives 2^(n-1), so 9 gives 256. The range 1 to 30 keeps the shift inside
        // int32_t.
        const int32_t limit = int32_t(1) << (textureSizeLimit - 1);
        rs.textureWidth = std::min(rs.maxTextureWidth, limit);
        rs.textureHeight = std::min(rs.maxTextureHeight, limit);
    }
    rs.UpdateBackgroundMaterial();
    rs.SetCamera(thirdPersonActive ? *thirdPersonCamera : *displayCamera);
    // The new device gets every cached render state (specular highlights among
    // them), then the ones the settings chose.
    rs.ApplyAllStates();
    rs.ApplyGlobalStates();
    // A new device may shade differently (a ramp device has one sky colour
    // and no fog): the bound Background and Fog are made again for it.
    backgroundChanged = 0;
    if (YvNode* bound = boundBackground.getValue()) BuildBackgroundScene(bound);
    if (boundFog.getValue()) ApplyFog();
    fogChanged = 0;
    return 1;
}

void YView::ReleaseDeviceObjects() {
    // The panel's surfaces are released even without a render state.
    if (navigationPanel) navigationPanel->ReleaseSurfaces();
    if (!renderState) return;
    RenderState& rs = *renderState;
    // Handles and surfaces go before the unused textures and materials are deleted. The texture
    // nodes are released in between.
    if (rs.device) {
        rs.ReleaseMaterialHandles();
        rs.ReleaseTextureSurfaces();
        rs.DeleteUnusedTextures();
        ReleaseTextureNodes();
        rs.DeleteUnusedMaterials();
        if (headlightLight) {
            rs.DeleteLight(headlightLight);
            headlightLight = nullptr;
        }
        rs.ReleaseDeviceObjects();
    }
    // The device pointers are cleared whether or not a device was attached.
    rs.lpDD = nullptr;
    rs.lpD3D = nullptr;
    rs.lpD3DDevice = nullptr;
    rs.lpD3DViewport = nullptr;
    rs.lpD3D2 = nullptr;
    rs.lpD3DDevice2 = nullptr;
    rs.lpD3DViewport2 = nullptr;
    rs.lpD3D3 = nullptr;
    rs.lpD3DDevice3 = nullptr;
    rs.lpD3DViewport3 = nullptr;
}

void YView::ReleaseTextureNodes() {
    if (!sceneInfo) return;
    // Only YvTexture nodes are released; other entries are skipped.
    for (int32_t i = 0; i < sceneInfo->textures.getNum(); ++i)
        if (YvNode* node = sceneInfo->textures.get1Value(i); node && node->IsA(&YvTexture::classType))
            static_cast<YvTexture*>(node)->ReleaseTexture();
}

void YView::ReloadTextures() {
    if (!renderState) return;
    // The texture part of ReleaseDeviceObjects, without materials, lights or the device.
    renderState->ReleaseMaterialHandles();
    renderState->ReleaseTextureSurfaces();
    renderState->DeleteUnusedTextures();
    ReleaseTextureNodes();
}

void YView::ReportDeviceError() {
    if (device) DeviceMessageBox("%s", device->GetErrorText());
}

int YView::DeviceMessageBox(const char* format, ...) {
    // Formatted to its full length, however long the device's text is.
    std::string text;
    va_list args;
    va_start(args, format);
    va_list measure;
    // The copy is needed because the measuring vsnprintf uses up its va_list.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A failed or empty format leaves only the line break.
    if (length > 0) {
        // One byte more for the terminator vsnprintf writes, then trimmed off.
        text.resize(size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(size_t(length));
    }
    va_end(args);
    text += "\r\n";
    // The device is paused while the box is open.
    if (device) device->Pause(true);
    platform::ShowMessageBox(platform::BoxKind::Information, text.c_str(), "tovel Direct 3D Message");
    // Returns the result of resuming the device, or 0 without one.
    return device ? device->Pause(false) : 0;
}

namespace {

// The device's window seen at a fixed size: the device sizes its buffers from
// the client size it reads.
class FixedSizeWindow : public RenderWindow {
public:
    // window may be null; it is used only for the screen origin.
    FixedSizeWindow(RenderWindow* window, int width, int height) : window_(window), width_(width), height_(height) {}
    void GetClientSize(int& width, int& height) const override {
        width = width_;
        height = height_;
    }
    // Gives (0, 0) when there is no real window.
    void GetScreenOrigin(int& x, int& y) const override {
        x = y = 0;
        if (window_) window_->GetScreenOrigin(x, y);
    }
    // Resize and fullscreen requests are ignored, so the device cannot change the fixed size.
    void SetClientSize(int, int) override {}
    void SetFullScreen(bool) override {}
    bool IsFullScreen() const override { return false; }

private:
    RenderWindow* window_;
    int width_, height_;
};

}  // namespace

// Returns 0 with offscreenImage filled at width x height, in 3 or 4 bytes per pixel. Returns -1
// with offscreenError set.
int YView::RenderOffscreen(int width, int height, int bitsPerPixel) {
    offscreenImage.clear();
    offscreenError.clear();
    // Only 24 or 32 bits per pixel are accepted.
    if (width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
        char text[96];
        std::snprintf(text, sizeof text, "Bad image size %d x %d x %d", width, height, bitsPerPixel);
        offscreenError = text;
        return -1;
    }
    if (!DeviceReady() || !device->hwndRender) {
        offscreenError = "No device to render with";
        return -1;
    }
    RenderWindow* window = device->hwndRender;
    int oldWidth = 0, oldHeight = 0;
    window->GetClientSize(oldWidth, oldHeight);
    // The picture is the world's: the panel stays out of it and makes its
    // surfaces again on the next frame.
    std::unique_ptr<NavigationPanel> panel = std::move(navigationPanel);
    if (panel) panel->ReleaseSurfaces();
    FixedSizeWindow fixed(window, width, height);
    // The device reads the fixed size during OnSize. The real window is put back below in every
    // case.
    device->hwndRender = &fixed;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    OnSize(0, width, height);
    // Checked again after OnSize.
    bool drawn = DeviceReady();
    if (drawn) {
        Redraw();
        // The back buffer holds the frame at its own size: the window's
        // surface on screen keeps the window's size.
        drawn = device->ReadBackBuffer(rgba, w, h);
        // Crops only when the buffer is larger in some dimension and smaller in none. Example: a
        // 1024 x 768 buffer for 800 x 600 copies rows forward in place. This works because each
        // row's target starts at or before its source.
        if (drawn && w >= width && h >= height && (w > width || h > height)) {
            for (int y = 0; y < height; ++y)
                std::copy_n(rgba.begin() + ptrdiff_t(size_t(y) * size_t(w) * 4), size_t(width) * 4,
                            rgba.begin() + ptrdiff_t(size_t(y) * size_t(width) * 4));
            rgba.resize(size_t(width) * size_t(height) * 4);
            w = width, h = height;
        }
    }
    if (!drawn) offscreenError = device->errorText.empty() ? "Rendering to the image failed" : device->errorText;
    // The window, panel and size are restored whether or not drawing succeeded.
    device->hwndRender = window;
    navigationPanel = std::move(panel);
    OnSize(0, oldWidth, oldHeight);
    MarkRedraw();
    if (!drawn) return -1;
    // A buffer smaller than asked for ends here as an error.
    if (w != width || h != height || rgba.size() < size_t(w) * size_t(h) * 4) {
        char text[96];
        std::snprintf(text, sizeof text, "The device drew %d x %d instead of %d x %d", w, h, width, height);
        offscreenError = text;
        return -1;
    }
    if (bitsPerPixel == 32) {
        offscreenImage = std::move(rgba);
        return 0;
    }
    // Each pixel keeps its first three bytes and drops the fourth. Example: pixel 2 takes bytes 8,
    // 9 and 10.
    offscreenImage.resize(size_t(w) * size_t(h) * 3);
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i)
        for (int c = 0; c < 3; ++c) offscreenImage[i * 3 + c] = rgba[i * 4 + c];
    return 0;
}
