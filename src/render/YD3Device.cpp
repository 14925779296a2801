// YD3Device: adapters, drivers, display modes, and the opening, switching and
// release sequences. Surfaces, viewport and presentation are in
// YD3DeviceSurfaces.cpp.
#include "render/YD3Device.h"

#include <malloc.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <mutex>

#include "base/Reporter.h"
#include "platform/RenderWindow.h"

namespace {

// The device's diagnostics reach the engine's current message sink as traces.
[[maybe_unused]] const bool dxTraceSinkSet = [] {
    // The lambda runs once, during this translation unit's static initialisation, before any
    // device is built. Each trace is passed as the argument to "%s", so percent signs in device
    // text are not read as format directives.
    SetDxTraceSink([](const char* text) { ReportTrace(theReporter, "%s", text); });
    return true;
}();

// Large vertex uploads otherwise spend their time in page faults: glibc trims
// the heap after every frame's big buffers are freed. Fixing the trim threshold
// also fixes glibc's mmap threshold at 128 KB, so every larger block would be a
// fresh mapping with fresh page faults (a 1 MB vector then costs 100 times
// more); blocks up to 32 MB (glibc's ceiling) come from the kept heap instead.
// Set once per process.
void RaiseHeapTrimThreshold() {
    // With the once flag, concurrent or repeated first opens from several devices still call
    // mallopt a single time. Later calls return at once.
    static std::once_flag once;
    std::call_once(once, [] {
        // With a 512 MB threshold, freed memory at the top of the heap is kept for reuse until
        // that much has gathered.
        mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
        // Requests of 32 MB or more still get their own mappings, which are returned to the system
        // when freed.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    });
}

// Gives four known driver names a user-facing name. Any other name gives null, and DriverCallback
// then shows the driver's own name.
const char* DisplayNameOf(const std::string& name) {
    if (name == "Ramp Emulation") return "High Speed";
    if (name == "RGB Emulation") return "High Quality";
    if (name == "MMX Emulation") return "MMX Speed";
    if (name == "Direct3D HAL") return "Hardware";
    return nullptr;
}

}  // namespace

// A null system falls back to the default instance, so system_ is never null afterwards.
YD3Device::YD3Device(DxSystem* system) : system_(system ? system : &DxSystem::Default()) {}

YD3Device::~YD3Device() {
    // ReleaseDevice can stop early when the release callback refuses. The two calls below still
    // free what is left in that case, and also after a failed open, where created stayed false.
    if (created) ReleaseDevice();
    // Whatever a failed sequence left behind.
    ReleaseSurfaces();
    // This is the same order as ReleaseDevice and FailOpen: surfaces first, then the Direct3D and
    // DirectDraw interfaces.
    ReleaseInterfaces();
}

// ---- Errors ---------------------------------------------------------------------

int YD3Device::SetError(HRESULT code, const std::string& message) {
    // Always returns 0, so callers can write "return SetError(...)" as their failure result.
    lastResult = code;
    std::string text = message;
    // Only the first "%s" is replaced by the code's name. For example, "DirectDrawCreate
    // failed.\n%s" becomes that line followed by the name of hr.
    if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, GetErrorName(code));
    // The text always ends with the line break and always fits.
    const size_t room = kErrorTextSize - 1 - 2;
    if (text.size() > room) text.resize(room);
    errorText = text + "\r\n";
    return 0;
}

// ---- Depths and picking ---------------------------------------------------------------

DWORD YD3Device::DepthToBits(int depth) {
    // Maps a bits-per-pixel count to its DDBD_ flag, so a depth can be tested against a driver's
    // dwDeviceRenderBitDepth mask with a bitwise AND.
    switch (depth) {
        case 1:
            return DDBD_1;
        case 2:
            return DDBD_2;
        case 4:
            return DDBD_4;
        case 8:
            return DDBD_8;
        case 16:
            return DDBD_16;
        case 24:
            return DDBD_24;
        case 32:
            return DDBD_32;
        default:
            return static_cast<DWORD>(kNone);
    }
}

// The index is checked before drivers is read. The driver renders the depth when its mask holds
// that depth's flag.
bool YD3Device::Renders(int driver, int depth) const {
    return driver >= 0 && driver < numDrivers &&
           (drivers[driver].desc.dwDeviceRenderBitDepth & DepthToBits(depth));
}

// The first driver matching any depth in the mask is held. A later match replaces it if it is
// hardware and the held one is not, or if both are alike in that respect and only the new one is
// mono. Ties keep the earliest. Example: [RGB emulation, Ramp emulation (mono), HAL] holds 0, then
// 1, then 2. A zero mask gives kNone.
int YD3Device::PickDriver(DWORD depths) const {
    int held = kNone;
    for (int i = 0; i < numDrivers; ++i) {
        if (!(drivers[i].desc.dwDeviceRenderBitDepth & depths)) continue;
        if (held == kNone) {
            held = i;
            continue;
        }
        const YD3Driver& d = drivers[i];
        const YD3Driver& h = drivers[held];
        const bool mono = d.desc.dcmColorModel & D3DCOLOR_MONO,
                   heldMono = h.desc.dcmColorModel & D3DCOLOR_MONO;
        if ((d.hardware && !h.hardware) || (d.hardware == h.hardware && mono && !heldMono)) held = i;
    }
    return held;
}

// Prefers 640x480x16 when the driver renders it. Otherwise it takes the first renderable mode,
// which after the sort in EnumDisplayModes is the deepest and largest. Gives kNone when the driver
// renders no listed mode.
int YD3Device::PickDisplayMode(int driver) const {
    int first = kNone;
    for (int i = 0; i < numModes; ++i) {
        if (!Renders(driver, modes[i].depth)) continue;
        if (first == kNone) first = i;
        if (modes[i].width == 640 && modes[i].height == 480 && modes[i].depth == 16) return i;
    }
    return first;
}

// Resolves kDecide on either side and writes the result back through the references. When the pair
// does not fit, it resets one side to kDecide and loops. The second pass then picks a value that
// fits, so the loop runs at most twice. Returns 1, or 0 through SetError.
int YD3Device::VerifyDriverAndMode(int& driver, int& mode) {
    for (;;) {
        // Rendering in a window needs the primary adapter, since only its desktop depth is known
        // to apply.
        if (mode == kWindow && !adapterIsPrimary) {
            return SetError(E_FAIL,
                            "Cannot render to a window when the DirectDraw device is not the primary.\n");
        }
        // kWindow and kDecide lie outside the table. Any other mode value must index modes.
        if (mode != kWindow && mode != kDecide && (mode < 0 || mode >= numModes)) {
            return SetError(DDERR_INVALIDMODE,
                            "The selected D3D device driver is not compatible with the current "
                            "display depth or any supported fullscreen modes.\n");
        }
        if (driver == kDecide) {
            if (mode == kWindow) {
                driver = PickDriver(DepthToBits(desktopMode.depth));
                if (driver == kNone) {
                    return SetError(E_FAIL,
                                    "Cannot find a D3D device driver which is compatible with the current "
                                    "display depth.\n");
                }
            } else if (mode >= 0) {
                driver = PickDriver(DepthToBits(modes[mode].depth));
                if (driver == kNone) {
                    return SetError(E_FAIL,
                                    "Cannot find a D3D device driver which is compatible with the "
                                    "specified fullscreen mode.\n");
                }
            } else {
                // With both sides undecided, every depth the device could run at counts. That is
                // the desktop depth, only on the primary adapter, plus each fullscreen mode's
                // depth. For example, a secondary adapter with 16- and 32-bit modes gives
                // DDBD_16|DDBD_32.
                DWORD depths = adapterIsPrimary ? DepthToBits(desktopMode.depth) : 0;
                for (int i = 0; i < numModes; ++i) depths |= DepthToBits(modes[i].depth);
                driver = PickDriver(depths);
                if (driver == kNone) {
                    return SetError(E_FAIL,
                                    "Cannot find a D3D device driver which is compatible with the current "
                                    "display depth or any supported fullscreen mode.\n");
                }
            }
        }
        // Reached both with an explicit index and with one picked above. A picked index is always
        // in range.
        if (driver < 0 || driver >= numDrivers) {
            return SetError(E_FAIL,
                            "The selected D3D device driver is not compatible with the current display "
                            "depth or any supported fullscreen modes.\n");
        }
        if (mode == kDecide) {
            // A window is preferred to full screen whenever the primary adapter's desktop depth is
            // rendered by this driver.
            if (adapterIsPrimary && Renders(driver, desktopMode.depth)) {
                mode = kWindow;
            } else {
                mode = PickDisplayMode(driver);
                if (mode == kNone) {
                    return SetError(E_FAIL,
                                    "The selected D3D device driver is not compatible with the current "
                                    "display depth or any supported fullscreen modes.\n");
                }
            }
            return 1;
        }
        if (mode == kWindow) {
            if (Renders(driver, desktopMode.depth)) return 1;
            // The given driver cannot draw at the desktop depth. Keeping the window and dropping
            // the driver lets the next pass pick one that can.
            driver = kDecide;  // choose a driver for the window anew
        } else {
            if (Renders(driver, modes[mode].depth)) return 1;
            // Here the driver is kept, and the next pass picks a mode it renders.
            mode = kDecide;  // choose a mode for the driver anew
        }
    }
}

// Refreshes each mode's flag for the given driver. The copy in currentFullscreenMode is kept in
// step only while currentMode indexes the table.
void YD3Device::MarkModesForDriver(int driver) {
    for (int i = 0; i < numModes; ++i) modes[i].driverRendersDepth = Renders(driver, modes[i].depth);
    if (currentMode >= 0 && currentMode < numModes) {
        currentFullscreenMode.driverRendersDepth = modes[currentMode].driverRendersDepth;
    }
}

// ---- Enumeration ---------------------------------------------------------------------

BOOL YD3Device::AdapterCallback(GUID* guid, const char* description, const char* driverName, void* context) {
    // The context is the device passed to DirectDrawEnumerate in CreateDirectDraw, which also
    // resets numAdapters before enumeration.
    auto* self = static_cast<YD3Device*>(context);
    if (self->numAdapters >= kMaxAdapters) return 0;  // the table is full: stop
    YD3Adapter& a = self->adapters[self->numAdapters];
    a.driverName = driverName ? driverName : "";
    a.description = description ? description : "";
    a.guid = guid ? *guid : GUID{};
    // A null GUID marks the primary display. Both the primary and the current adapter are set to
    // it.
    a.primaryDisplay = guid == nullptr;
    if (a.primaryDisplay) {
        self->primaryAdapter = self->numAdapters;
        self->currentAdapter = self->numAdapters;
    }
    ++self->numAdapters;
    // Returns false as soon as the last slot is filled, ending the enumeration.
    return self->numAdapters < kMaxAdapters;
}

int YD3Device::CreateDirectDraw() {
    numAdapters = 0;
    primaryAdapter = -1;
    if (HRESULT hr = system_->DirectDrawEnumerate(&AdapterCallback, this); DxFailed(hr)) {
        return SetError(hr, "DirectDrawEnumerate failed.\n%s");
    }
    // An existing DirectDraw object is kept. Only the adapter table is refreshed then.
    if (!lpDD) {
        // With no primary in the list the first adapter is used. Otherwise the callback has
        // already set currentAdapter.
        if (primaryAdapter < 0) currentAdapter = 0;
        adapterIsPrimary = numAdapters > 0 && adapters[currentAdapter].primaryDisplay;
        // A null GUID opens the primary display. It is also used when enumeration listed no
        // adapters.
        const GUID* guid = adapterIsPrimary || numAdapters == 0 ? nullptr : &adapters[currentAdapter].guid;
        if (HRESULT hr = system_->DirectDrawCreate(guid, &lpDD); DxFailed(hr)) {
            return SetError(hr, "DirectDrawCreate failed.\n%s");
        }
    }
    deviceIdentifier = DDDEVICEIDENTIFIER{};
    // IDirectDraw4 is optional. Without it the identifier stays zeroed and lpDD4 stays null, which
    // GetInfo checks.
    if (lpDD->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&lpDD4)) == S_OK) {
        lpDD4->GetDeviceIdentifier(&deviceIdentifier, 0);
    } else {
        lpDD4 = nullptr;
    }
    // A snapshot of all 256 system palette entries, which the working palette starts from.
    system_->GetSystemPaletteEntries(0, 256, systemPalette.data());
    workingPalette = systemPalette;
    return 1;
}

int YD3Device::ReadDesktopMode() {
    DDSURFACEDESC desc;
    // dwSize must be set before GetDisplayMode fills the description.
    desc.dwSize = sizeof desc;
    if (HRESULT hr = lpDD->GetDisplayMode(&desc); DxFailed(hr)) {
        return SetError(hr, "Getting the current display mode failed.\n%s");
    }
    // The desktop depth decides window rendering in VerifyDriverAndMode and canRenderInWindow in
    // DriverCallback, so this must run before EnumDrivers.
    desktopMode = YD3Mode{static_cast<int32_t>(desc.dwWidth), static_cast<int32_t>(desc.dwHeight),
                          static_cast<int32_t>(desc.ddpfPixelFormat.dwRGBBitCount), false};
    return 1;
}

HRESULT YD3Device::ModeCallback(DDSURFACEDESC* desc, void* context) {
    auto* self = static_cast<YD3Device*>(context);
    // Modes past kMaxModes are dropped and enumeration is cancelled.
    if (self->numModes >= kMaxModes) return DDENUMRET_CANCEL;
    self->modes[self->numModes++] =
        YD3Mode{static_cast<int32_t>(desc->dwWidth), static_cast<int32_t>(desc->dwHeight),
                static_cast<int32_t>(desc->ddpfPixelFormat.dwRGBBitCount), false};
    return self->numModes < kMaxModes ? DDENUMRET_OK : DDENUMRET_CANCEL;
}

int YD3Device::EnumDisplayModes() {
    numModes = 0;
    if (HRESULT hr = lpDD->EnumDisplayModes(0, nullptr, this, &ModeCallback); DxFailed(hr)) {
        // On failure the count is zeroed, so entries written before the error are ignored.
        numModes = 0;
        return SetError(hr, "EnumDisplayModes failed.\n%s");
    }
    // A stable sort, descending by depth, then width, then height. For example, 1024x768x16,
    // 640x480x32 and 800x600x32 become 800x600x32, 640x480x32, 1024x768x16.
    std::stable_sort(modes.begin(), modes.begin() + numModes, [](const YD3Mode& a, const YD3Mode& b) {
        if (a.depth != b.depth) return a.depth > b.depth;
        if (a.width != b.width) return a.width > b.width;
        return a.height > b.height;
    });
    // Defaults to 640x480x16 when listed, otherwise to index 0, the deepest and largest mode.
    currentMode = 0;
    for (int i = 0; i < numModes; ++i) {
        if (modes[i].width == 640 && modes[i].height == 480 && modes[i].depth == 16) currentMode = i;
    }
    // With no modes, currentFullscreenMode keeps its previous value while currentMode is 0.
    if (numModes > 0) currentFullscreenMode = modes[currentMode];
    return 1;
}

int YD3Device::CreateD3DInterfaces() {
    // IDirect3D is required. lpD3D is nulled so later releases skip it.
    if (HRESULT hr = lpDD->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&lpD3D)); hr != S_OK) {
        lpD3D = nullptr;
        return SetError(hr,
                        "Creation of Interface to Direct3D failed.\nPlease install Direct3D\n"
                        "Direct3D is drawn with Mesa's OpenGL drivers (Debian package libgl1-mesa-dri).\n");
    }
    dx5InUse = dx6InUse = false;
    // A dxlevel of 0 sets no cap. Level 5 or above tries IDirect3D2, and level 6 or above also
    // tries IDirect3D3, but only once IDirect3D2 succeeded. For example, dxlevel 5 uses IDirect3D2
    // only, and dxlevel 4 uses neither.
    if (dxlevel == 0 || dxlevel > 4) {
        if (lpDD->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&lpD3D2)) == S_OK) {
            dx5InUse = true;
            if (dxlevel == 0 || dxlevel > 5) {
                if (lpDD->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&lpD3D3)) == S_OK)
                    dx6InUse = true;
                else
                    lpD3D3 = nullptr;
            }
        } else {
            lpD3D2 = nullptr;
        }
    }
    return 1;
}

HRESULT YD3Device::DriverCallback(GUID* guid, const char* description, const char* name,
                                  D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation, void* context) {
    auto* self = static_cast<YD3Device*>(context);
    if (self->numDrivers >= kMaxDrivers) return D3DENUMRET_CANCEL;
    // A hardware description with a nonzero colour model marks a hardware driver. Otherwise the
    // emulation description is used.
    const bool isHardware = hardware->dcmColorModel != 0;
    // Skipped hardware drivers take no slot, and enumeration continues.
    if (self->onlyEmulation && isHardware) return D3DENUMRET_OK;

    const int index = self->numDrivers;
    YD3Driver& d = self->drivers[index];
    // Clears the slot so no field survives from an earlier enumeration.
    d = YD3Driver{};
    d.guid = *guid;
    d.name = name ? name : "";
    d.description = description ? description : "";
    const char* shown = DisplayNameOf(d.name);
    d.displayName = shown ? shown : d.name;
    // Both MMX flags are true only for the driver named "MMX Emulation".
    d.mmx = d.mmxSpeed = d.name == "MMX Emulation";
    d.hardware = isHardware;
    d.desc = isHardware ? *hardware : *emulation;
    // A driver counts as texturing only with perspective-correct textures.
    d.doesTextures = d.desc.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE;
    d.doesZBuffer = d.desc.dwDeviceZBufferBitDepth != 0;
    // Depends on desktopMode and adapterIsPrimary, which the opening and adapter-change sequences
    // set before enumerating drivers.
    d.canRenderInWindow =
        (d.desc.dwDeviceRenderBitDepth & DepthToBits(self->desktopMode.depth)) && self->adapterIsPrimary;
    d.linearFiltering = d.desc.dpcTriCaps.dwTextureFilterCaps & D3DPTFILTERCAPS_LINEAR;
    // Records the first emulation driver able to render in the window.
    if (!isHardware && d.canRenderInWindow && self->firstWindowEmulationDriver < 0) {
        self->firstWindowEmulationDriver = index;
    }
    ++self->numDrivers;
    return self->numDrivers < kMaxDrivers ? D3DENUMRET_OK : D3DENUMRET_CANCEL;
}

int YD3Device::EnumDrivers() {
    numDrivers = 0;
    firstWindowEmulationDriver = -1;
    // DX5-level enumeration goes through IDirect3D2 when it was obtained, otherwise through
    // IDirect3D.
    IDirect3D* d3d = dx5InUse && lpD3D2 ? lpD3D2 : lpD3D;
    if (HRESULT hr = d3d->EnumDevices(&DriverCallback, this); DxFailed(hr)) {
        return SetError(hr, "Enumeration of drivers failed.\n%s");
    }
    return 1;
}

// ---- Callbacks ---------------------------------------------------------------------------

int YD3Device::CallCreate(int width, int height) {
    // createBalance counts creates not yet matched by a release. It is raised before the callback
    // runs, so even a failed create gets its release in the failure path. Without a callback it
    // stays unchanged.
    if (!createCallback) return 1;
    ++createBalance;
    return createCallback(width, height, &lpD3DViewport, createContext);
}

int YD3Device::CallRelease() {
    // With no outstanding create, this is a no-op that succeeds, so repeated calls are harmless.
    if (createBalance <= 0) return 1;
    --createBalance;
    // The release callback's result decides whether a switch or release may go on.
    return releaseCallback ? releaseCallback(releaseContext) : 1;
}

// ---- Opening ------------------------------------------------------------------------------

int YD3Device::CreateFromHWND(int options, const char* driverName, int driver, int mode,
                              RenderWindow* renderWindow, RenderWindow* frameWindow,
                              YD3CreateCallback createCb, void* createCtx, YD3ReleaseCallback releaseCb,
                              void* releaseCtx) {
    // Raising the heap threshold runs once per process, whichever device opens first.
    RaiseHeapTrimThreshold();
    // Reopening releases the previous device first.
    if (created) ReleaseDevice();
    lastResult = 0;
    errorText.clear();
    workingPalette.fill(PALETTEENTRY{});
    systemPalette.fill(PALETTEENTRY{});
    createCallback = nullptr;
    releaseCallback = nullptr;
    createContext = releaseContext = nullptr;
    paletteSet = palettized = inDisplayChange = false;

    onlySystemMemory = options & kOnlySystemMemory;
    onlyEmulation = options & kOnlyEmulation;
    preferHardware_ = options & kPreferHardware;
    preferRgb_ = options & kPreferRgb;

    // A missing window fails before any DirectDraw object exists, so no cleanup is needed.
    if (!renderWindow) return SetError(DDERR_NOHWND, "DirectDrawCreate failed.\n%s");
    if (!CreateDirectDraw()) return FailOpen();
    if (!ReadDesktopMode() || !EnumDisplayModes() || !CreateD3DInterfaces() || !EnumDrivers())
        return FailOpen();

    createCallback = createCb;
    createContext = createCtx;
    releaseCallback = releaseCb;
    releaseContext = releaseCtx;
    hwndRender = renderWindow;
    hwndFrame = frameWindow ? frameWindow : renderWindow;

    // A non-empty name overrides the index. When several drivers share the name, the last one
    // wins. An unknown name leaves the index as given.
    if (driverName && *driverName) {
        for (int i = 0; i < numDrivers; ++i) {
            if (drivers[i].name == driverName) driver = i;
        }
    }
    const bool chosen = driver >= 0 && driver < numDrivers;
    // A missing or emulation choice gives way to the first hardware driver. In window mode that
    // driver must also be able to render in the window. If none qualifies, the choice is
    // unchanged.
    if (preferHardware_ && (!chosen || !drivers[driver].hardware)) {
        for (int i = 0; i < numDrivers; ++i) {
            if (drivers[i].hardware && (mode != kWindow || drivers[i].canRenderInWindow)) {
                driver = i;
                break;
            }
        }
    }
    const bool chosenNow = driver >= 0 && driver < numDrivers;
    // Runs after the hardware preference and can override it. A mono choice gives way to the first
    // non-mono driver, hardware or not.
    if (preferRgb_ && (!chosenNow || (drivers[driver].desc.dcmColorModel & D3DCOLOR_MONO))) {
        for (int i = 0; i < numDrivers; ++i) {
            if (!(drivers[i].desc.dcmColorModel & D3DCOLOR_MONO) &&
                (mode != kWindow || drivers[i].canRenderInWindow)) {
                driver = i;
                break;
            }
        }
    }
    // Undecided or out-of-range choices are resolved or refused here before anything is built.
    if (!VerifyDriverAndMode(driver, mode)) return FailOpen();
    if (!BuildAfterVerify(driver, mode)) return FailOpen();
    return 1;
}

// Opens on the verified driver and mode: the buffers in the window or full
// screen, the palette, z-buffer and Direct3D device, then the create callback.
int YD3Device::BuildAfterVerify(int driver, int mode) {
    // A hardware driver lifts the system-memory restriction the options may have set.
    if (drivers[driver].hardware) onlySystemMemory = false;
    // Reads the current render size, so the fullscreen branch can save it as the window size to
    // return to.
    GetClientWin();
    if (mode == kWindow) {
        // After the cooperative level is set, the client area is read again before the buffers are
        // sized.
        if (!SetCooperativeLevel(hwndFrame, false)) return 0;
        GetClientWin();
        if (!CreateBuffers(hwndRender, renderWidth, renderHeight, desktopMode.depth, false)) return 0;
    } else {
        // WindowMode(kDecide, kDecide) later restores this size.
        savedWindowWidth = renderWidth;
        savedWindowHeight = renderHeight;
        renderWidth = modes[mode].width;
        renderHeight = modes[mode].height;
        if (!SetCooperativeLevel(hwndFrame, true)) return 0;
        if (!SetDisplayMode(modes[mode].width, modes[mode].height, modes[mode].depth)) return 0;
        currentMode = mode;
        // SetDisplayMode may have replaced the mode's size with the display's real size.
        // GetClientWin then takes that size for the buffers.
        GetClientWin();
        if (!CreateBuffers(hwndFrame, renderWidth, renderHeight, modes[mode].depth, true)) return 0;
    }
    // The z-buffer is sized from the buffers just created, and the Direct3D device is made last,
    // on top of them.
    if (!CreatePalette() || !CreateZBuffer(bufferWidth, bufferHeight, driver) || !CreateD3DDevice(driver))
        return 0;
    MarkModesForDriver(driver);
    if (!CallCreate(renderWidth, renderHeight)) return 0;
    // created is set only once every step has succeeded. A failed open leaves it false.
    SetClearRectsWhole();
    created = true;
    bRenderingIsOK = true;
    return 1;
}

int YD3Device::FailOpen() {
    // The cleanup below can call SetError, for example when restoring the display mode, so the
    // first error is saved and put back.
    const HRESULT code = lastResult;
    const std::string text = errorText;
    CallRelease();
    ReleaseSurfaces();
    // The display mode is restored only if full screen was entered.
    if (fullscreen && lpDD) {
        RestoreDisplayMode();
        SetCooperativeLevel(hwndRender, false);
    }
    ReleaseInterfaces();
    created = false;
    bRenderingIsOK = false;
    lastResult = code;
    errorText = text;
    return 0;
}

void YD3Device::ReleaseInterfaces() {
    DxRelease(lpD3D3);
    DxRelease(lpD3D2);
    DxRelease(lpD3D);
    DxRelease(lpDD4);
    DxRelease(lpDD);
}

// Returns 0 without releasing anything when the release callback refuses. created then stays true.
int YD3Device::ReleaseDevice() {
    bRenderingIsOK = false;
    if (createBalance > 0 && !CallRelease()) return 0;
    ReleaseSurfaces();
    if (fullscreen && lpDD) {
        RestoreDisplayMode();
        SetCooperativeLevel(hwndRender, false);
    }
    ReleaseInterfaces();
    hwndRender = hwndFrame = nullptr;
    created = false;
    return 1;
}

// ---- Switching ---------------------------------------------------------------------------

int YD3Device::FullscreenMode(int mode) {
    // Records the current size before the switch, for a later return to a window.
    savedWindowWidth = renderWidth;
    savedWindowHeight = renderHeight;
    bRenderingIsOK = false;
    int driver = currentDriver;
    // The driver starts as the current one. Verification may move the mode to another one that
    // this driver renders.
    if (!VerifyDriverAndMode(driver, mode)) return 0;
    // Only a fullscreen mode index is accepted here.
    if (mode < 0) {
        return SetError(E_FAIL,
                        "The selected D3D device driver is not compatible with the current display depth "
                        "or any supported fullscreen modes.\n");
    }
    const bool wasFullscreen = fullscreen;
    if (!CallRelease()) return 0;
    // In a fullscreen-to-fullscreen switch, the old buffers are cleared to black before release.
    if (fullscreen) FillBuffersBlack();
    ReleaseSurfaces();
    renderWidth = modes[mode].width;
    renderHeight = modes[mode].height;
    // A dedicated fullscreen window is used when one is set.
    RenderWindow* window = hwndFullscreen ? hwndFullscreen : hwndFrame;
    bool ok = SetCooperativeLevel(window, true);
    if (ok) {
        // The mode is recorded before the switch. SetDisplayMode then overwrites it with the size
        // the display reports.
        currentFullscreenMode = modes[mode];
        ok = SetDisplayMode(modes[mode].width, modes[mode].height, modes[mode].depth);
    }
    if (ok) {
        currentMode = mode;
        GetClientWin();
        ok = CreateBuffers(window, renderWidth, renderHeight, modes[mode].depth, true) && CreatePalette() &&
             CreateZBuffer(bufferWidth, bufferHeight, driver) && CreateD3DDevice(driver);
    }
    if (ok) {
        MarkModesForDriver(driver);
        ok = CallCreate(renderWidth, renderHeight);
    }
    if (ok) {
        SetClearRectsWhole();
        bRenderingIsOK = true;
        return 1;
    }
    // On failure, only a switch made from a window returns the display to the desktop. A failure
    // starting from full screen keeps the exclusive level. Rendering stays disabled either way.
    const HRESULT code = lastResult;
    const std::string text = errorText;
    CallRelease();
    ReleaseSurfaces();
    if (!wasFullscreen) {
        RestoreDisplayMode();
        SetCooperativeLevel(hwndFrame, false);
    }
    lastResult = code;
    errorText = text;
    return 0;
}

int YD3Device::WindowMode(int width, int height) {
    // A secondary adapter cannot render to a window, so the device is reopened on the primary
    // adapter in a window.
    if (!adapterIsPrimary) return ChangeDevice(primaryAdapter, kInWindow);
    // kDecide gives the size saved before full screen, or 320 when already windowed.
    if (width == kDecide) width = fullscreen ? savedWindowWidth : 320;
    if (height == kDecide) height = fullscreen ? savedWindowHeight : 320;
    bRenderingIsOK = false;
    if (!CallRelease()) return 0;
    if (fullscreen && !FillBuffersBlack()) return 0;
    ReleaseSurfaces();
    const bool wasFullscreen = fullscreen;
    // The display is restored and exclusivity dropped before the window is resized to the
    // requested size, which happens only when leaving full screen.
    if (fullscreen) RestoreDisplayMode();
    SetCooperativeLevel(hwndFrame, false);
    if (wasFullscreen) SetClientSize(hwndRender, width, height, true);
    renderWidth = width;
    renderHeight = height;
    // The create callback gets the buffer size that CreateBuffers set, not the window size.
    bool ok = CreateBuffers(hwndRender, width, height, desktopMode.depth, false) && CreatePalette() &&
              CreateZBuffer(bufferWidth, bufferHeight, currentDriver) && CreateD3DDevice(currentDriver) &&
              CallCreate(bufferWidth, bufferHeight);
    if (ok) {
        SetClearRectsWhole();
        bRenderingIsOK = true;
        return 1;
    }
    // Unlike FullscreenMode, this failure path leaves the display mode and cooperative level as
    // they are.
    const HRESULT code = lastResult;
    const std::string text = errorText;
    CallRelease();
    ReleaseSurfaces();
    lastResult = code;
    errorText = text;
    return 0;
}

int YD3Device::ChangeDriver(int driver, int flags) {
    // Stays in the current fullscreen mode unless a window is asked for or the device is already
    // windowed.
    int mode = (flags & kInWindow) || !fullscreen ? kWindow : currentMode;
    if (!VerifyDriverAndMode(driver, mode)) return 0;
    if (driver == kNone || mode == kNone) return 0;
    if (drivers[driver].hardware) onlySystemMemory = false;
    // Set before switching, because WindowMode builds with currentDriver. The fullscreen path
    // receives the driver through its own verification.
    currentDriver = driver;
    MarkModesForDriver(driver);
    if (mode != kWindow) return FullscreenMode(mode);
    // Leaving full screen restores the saved window size. A windowed device keeps its current
    // size.
    const int ok = fullscreen ? WindowMode(kDecide, kDecide) : WindowMode(renderWidth, renderHeight);
    if (!ok) return 0;
    // Makes sure a later switch to full screen starts from a mode the new driver renders.
    if (!Renders(driver, currentFullscreenMode.depth)) {
        const int picked = PickDisplayMode(driver);
        if (picked >= 0) {
            currentMode = picked;
            currentFullscreenMode = modes[picked];
            currentFullscreenMode.driverRendersDepth = true;
        }
    }
    return 1;
}

// Tears the device down fully, creates DirectDraw on the chosen adapter, then repeats the
// enumeration, verification and build of CreateFromHWND with both driver and mode undecided.
int YD3Device::ChangeDevice(int adapter, int flags) {
    int driver = kDecide;
    int mode = (flags & kInWindow) ? kWindow : kDecide;
    // Cleared first, so the windowed cooperative level below asks for DDSCL_NORMAL.
    exclusiveRetried = false;
    bRenderingIsOK = false;
    if (!CallRelease()) return 0;
    ReleaseSurfaces();
    if (fullscreen && lpDD) {
        RestoreDisplayMode();
        SetCooperativeLevel(hwndRender, false);
    }
    ReleaseInterfaces();
    created = false;
    // Checked against the adapter table from the last enumeration, which this method does not
    // refresh.
    if (adapter < 0 || adapter >= numAdapters) {
        SetError(DDERR_INVALIDPARAMS, "ChangeDevice::DirectDrawCreate failed.\n%s");
        return FailOpen();
    }
    adapterIsPrimary = adapters[adapter].primaryDisplay;
    // The primary adapter opens with a null GUID, as in CreateDirectDraw.
    const GUID* guid = adapterIsPrimary ? nullptr : &adapters[adapter].guid;
    if (HRESULT hr = system_->DirectDrawCreate(guid, &lpDD); DxFailed(hr)) {
        SetError(hr, "ChangeDevice::DirectDrawCreate failed.\n%s");
        return FailOpen();
    }
    currentAdapter = adapter;
    deviceIdentifier = DDDEVICEIDENTIFIER{};
    if (lpDD->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&lpDD4)) == S_OK) {
        lpDD4->GetDeviceIdentifier(&deviceIdentifier, 0);
    } else {
        lpDD4 = nullptr;
    }
    if (!ReadDesktopMode() || !EnumDisplayModes() || !CreateD3DInterfaces() || !EnumDrivers() ||
        !VerifyDriverAndMode(driver, mode) || !BuildAfterVerify(driver, mode)) {
        return FailOpen();
    }
    return 1;
}

int YD3Device::SetCooperativeLevel(RenderWindow* window, bool full) {
    if (!lpDD) return 0;
    inDisplayChange = true;
    if (full) {
        HRESULT hr = lpDD->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
        // The window is already bound elsewhere. The code drops to the normal level and tries
        // exclusive full screen once more, remembering that it retried.
        if (hr == DDERR_HWNDALREADYSET || hr == DDERR_HWNDSUBCLASSED) {
            lpDD->SetCooperativeLevel(window, DDSCL_NORMAL);
            hr = lpDD->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
            exclusiveRetried = true;
        } else {
            exclusiveRetried = false;
        }
        inDisplayChange = false;
        // On failure the fullscreen flag keeps its previous value.
        if (DxFailed(hr)) return SetError(hr, "SetCooperativeLevel to fullscreen failed.\n%s");
        fullscreen = true;
        return 1;
    }
    // After a retried switch, leaving full screen asks for DDSCL_EXCLUSIVE alone. The result of
    // this call is not checked, and the method returns 1.
    lpDD->SetCooperativeLevel(window, exclusiveRetried ? DDSCL_EXCLUSIVE : DDSCL_NORMAL);
    fullscreen = false;
    inDisplayChange = false;
    return 1;
}

// On failure the flag stays raised until the failing sequence restores the
// display mode.
int YD3Device::SetDisplayMode(int width, int height, int depth) {
    // The requested mode is recorded before the attempt, keeping its driverRendersDepth flag.
    currentFullscreenMode = YD3Mode{width, height, depth, currentFullscreenMode.driverRendersDepth};
    inDisplayChange = true;
    const HRESULT hr = lpDD->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                            static_cast<DWORD>(depth));
    if (DxFailed(hr)) {
        char message[96];
        // "%%s" leaves a literal "%s" for SetError to replace with the error name. For example,
        // 800x600x16 gives "SetDisplayMode to 800x600x16 failed\n" followed by that name.
        std::snprintf(message, sizeof message, "SetDisplayMode to %dx%dx%d failed\n%%s", width, height,
                      depth);
        return SetError(hr, message);
    }
    // Where the display keeps a size of its own (its mode is not really
    // changed), full screen draws at that size, not at the mode's.
    DDSURFACEDESC now;
    now.dwSize = sizeof now;
    // The real size is taken only when the query succeeds with nonzero sizes. Otherwise the
    // requested size stays.
    if (lpDD->GetDisplayMode(&now) == DD_OK && now.dwWidth > 0 && now.dwHeight > 0) {
        currentFullscreenMode.width = static_cast<int32_t>(now.dwWidth);
        currentFullscreenMode.height = static_cast<int32_t>(now.dwHeight);
    }
    inDisplayChange = false;
    return 1;
}

int YD3Device::RestoreDisplayMode() {
    if (!lpDD) return 0;
    inDisplayChange = true;
    const HRESULT hr = lpDD->RestoreDisplayMode();
    // On failure inDisplayChange stays raised, and the method returns 0.
    if (DxFailed(hr)) return SetError(hr, "RestoreDisplayMode failed.\n%s");
    inDisplayChange = false;
    return 1;
}

// ---- Window geometry ---------------------------------------------------------------------

void YD3Device::SetClientSize(RenderWindow* window, int width, int height, bool) {
    if (!window) return;
    // The flag is raised only around the window resize itself.
    inDisplayChange = true;
    window->SetClientSize(width, height);
    inDisplayChange = false;
    // The origin is read after the resize, since resizing can move the client area.
    window->GetScreenOrigin(clientOrigin.x, clientOrigin.y);
    renderWidth = width;
    renderHeight = height;
    // Rectangles are updated here only for a created windowed device. Otherwise the next
    // GetClientWin sets them.
    if (created && !fullscreen) {
        viewportRect = RECT{0, 0, width, height};
        screenRect = RECT{clientOrigin.x, clientOrigin.y, clientOrigin.x + width, clientOrigin.y + height};
    }
}

void YD3Device::GetClientWin() {
    // In full screen the origin is 0,0 and the size comes from the recorded fullscreen mode.
    if (fullscreen) {
        clientOrigin = POINT{0, 0};
        renderWidth = currentFullscreenMode.width;
        renderHeight = currentFullscreenMode.height;
        viewportRect = screenRect = RECT{0, 0, renderWidth, renderHeight};
        return;
    }
    if (!hwndRender) return;
    hwndRender->GetScreenOrigin(clientOrigin.x, clientOrigin.y);
    hwndRender->GetClientSize(renderWidth, renderHeight);
    viewportRect = RECT{0, 0, renderWidth, renderHeight};
    // The viewport is in client coordinates and the screen rectangle in screen coordinates. For
    // example, origin (100,50) at 640x480 gives a screen rectangle of (100,50,740,530).
    screenRect =
        RECT{clientOrigin.x, clientOrigin.y, clientOrigin.x + renderWidth, clientOrigin.y + renderHeight};
}

void YD3Device::OnMove() {
    // Only a windowed device's screen rectangle depends on the window's position.
    if (created && !fullscreen) GetClientWin();
}

// ---- Display modes -----------------------------------------------------------------------

int YD3Device::SetDisplayModeIndex(int mode) {
    // Only selects the index. The display mode is not changed.
    if (mode < 0 || mode >= numModes) return 0;
    currentMode = mode;
    return 1;
}

int YD3Device::SelectDisplayMode(const char* text) {
    int w = 0, h = 0, d = 0;
    // "800x600x16" yields 800, 600 and 16. Text with fewer than three numbers returns 0.
    if (!text || std::sscanf(text, "%dx%dx%d", &w, &h, &d) != 3) return 0;
    return SelectDisplayMode(w, h, d);
}

// Takes the first exact match. Without one, currentMode is left unchanged.
int YD3Device::SelectDisplayMode(int width, int height, int depth) {
    for (int i = 0; i < numModes; ++i) {
        if (modes[i].width == width && modes[i].height == height && modes[i].depth == depth) {
            currentMode = i;
            return 1;
        }
    }
    return 0;
}

int YD3Device::GetDisplayModeText(std::string& text) const {
    if (currentMode < 0 || currentMode >= numModes) return 0;
    const YD3Mode& m = modes[currentMode];
    // Writes the same "WxHxD" form that SelectDisplayMode parses.
    text = std::to_string(m.width) + "x" + std::to_string(m.height) + "x" + std::to_string(m.depth);
    return 1;
}

// ---- Information ---------------------------------------------------------------------------

DWORD YD3Device::GetTotalVideoMemory() {
    if (!lpDD) return 0;
    DDCAPS driver, emulation;
    // Both descriptions need dwSize set before GetCaps.
    driver.dwSize = emulation.dwSize = sizeof(DDCAPS);
    if (HRESULT hr = lpDD->GetCaps(&driver, &emulation); DxFailed(hr)) {
        SetError(hr, "Getting DD capabilities failed while checking total video memory.\n%s");
        return 0;
    }
    // Uses the driver's figure, falling back to the emulation figure when the driver reports no
    // video memory.
    return driver.dwVidMemTotal ? driver.dwVidMemTotal : emulation.dwVidMemTotal;
}

DWORD YD3Device::GetFreeVideoMemory() {
    if (!lpDD) return 0;
    DDCAPS driver, emulation;
    driver.dwSize = emulation.dwSize = sizeof(DDCAPS);
    if (HRESULT hr = lpDD->GetCaps(&driver, &emulation); DxFailed(hr)) {
        SetError(hr, "Getting DD capabilities failed while checking free video memory.\n%s");
        return 0;
    }
    // The caps set is chosen by its total, so free and total memory come from the same
    // description.
    return driver.dwVidMemTotal ? driver.dwVidMemFree : emulation.dwVidMemFree;
}

// Answers codes 2, 3, 4, 12 and 13. Any other code gives 0.
int YD3Device::GetInfo(int code) {
    switch (code) {
        case 2:
            return IsCurrentDriverHardware() ? 1 : 0;
        case 3:
            return static_cast<int>(GetTotalVideoMemory());
        case 4:
            return static_cast<int>(GetFreeVideoMemory());
        case 12:
        case 13: {
            // Without IDirectDraw4, the figures for all video memory stand in for texture memory.
            if (!lpDD4) return static_cast<int>(code == 12 ? GetFreeVideoMemory() : GetTotalVideoMemory());
            DDSCAPS2 caps;
            // Asks for memory available to texture surfaces.
            caps.dwCaps = DDSCAPS_TEXTURE;
            DWORD total = 0, free = 0;
            if (DxFailed(lpDD4->GetAvailableVidMem(&caps, &total, &free))) return 0;
            return static_cast<int>(code == 12 ? free : total);
        }
        default:
            return 0;
    }
}

bool YD3Device::IsDriverOkForWindowMode(int driver, int width, int height) {
    if (driver < 0 || driver >= numDrivers) return false;
    const YD3Driver& d = drivers[driver];
    if (!d.canRenderInWindow || !d.doesTextures) return false;
    if (!d.hardware) return true;
    // The estimate is a colour buffer at desktop depth plus a 2-byte-per-pixel z-buffer. For
    // example, 640x480 at 16 bits is 614400 + 614400 = 1228800 bytes, which must be below free
    // video memory. 64-bit arithmetic keeps large sizes from overflowing.
    int64_t bytes = int64_t{width} * height * desktopMode.depth / 8;
    if (d.doesZBuffer) bytes += int64_t{width} * height * 2;
    return bytes < int64_t{GetFreeVideoMemory()};
}

bool YD3Device::IsCurrentDriverHardware() const {
    return currentDriver >= 0 && currentDriver < numDrivers && drivers[currentDriver].hardware;
}

// With kInWindow, a hardware driver counts only if it can render in the window.
bool YD3Device::HasHardwareDriver(int flags) const {
    for (int i = 0; i < numDrivers; ++i) {
        if (drivers[i].hardware && (!(flags & kInWindow) || drivers[i].canRenderInWindow)) return true;
    }
    return false;
}

// Switches to the first hardware driver found. Returns 0 when there is none.
int YD3Device::ChangeToHardwareDriver(int flags) {
    for (int i = 0; i < numDrivers; ++i) {
        if (drivers[i].hardware && (!(flags & kInWindow) || drivers[i].canRenderInWindow)) {
            return ChangeDriver(i, flags);
        }
    }
    return 0;
}
