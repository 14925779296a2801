// YD3Device: front and back buffers, palette, z-buffer, Direct3D device,
// texture formats, viewport, clearing, presenting, restoring, resizing and
// pausing.
#include <algorithm>
#include <bit>

#include "platform/RenderWindow.h"
#include "render/YD3Device.h"

// ---- Surface helpers ---------------------------------------------------------------

HRESULT YD3Device::MakeSurface(DDSURFACEDESC2& desc, IDirectDrawSurface4** out) {
    // Every surface made through either overload gets the system-memory cap when the device was
    // opened with kOnlySystemMemory, so emulation-only setups never ask for video memory. The
    // primary surfaces in CreateBuffers call CreateSurface directly and so never get this flag.
    if (onlySystemMemory) desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    return lpDD4->CreateSurface(&desc, out, nullptr);
}

HRESULT YD3Device::MakeSurface(DDSURFACEDESC& desc, IDirectDrawSurface** out) {
    if (onlySystemMemory) desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    return lpDD->CreateSurface(&desc, out, nullptr);
}

// GetSurfaceDesc needs dwSize set on entry. Zeroing first means fields the call does not fill read
// as 0 rather than stack garbage.
HRESULT YD3Device::DescribeSurface(DDSURFACEDESC& desc, IDirectDrawSurface* surface) {
    desc = DDSURFACEDESC{};
    desc.dwSize = sizeof desc;
    return surface->GetSurfaceDesc(&desc);
}

// Releases the version-3 interface before the older ones it was queried into, so each pointer is
// left null for the null checks in CreateD3DDevice and EnumTextureFormats.
void YD3Device::ReleaseDeviceInterfaces() {
    DxRelease(lpD3DDevice3);
    DxRelease(lpD3DDevice2);
    DxRelease(lpD3DDevice);
}

// The order matters: the viewport is detached from the device before the device goes, and the
// device goes before the surfaces it renders into. The z-buffer is detached from the back buffer
// before either is released.
void YD3Device::ReleaseSurfaces() {
    ReleaseViewport();
    ReleaseDeviceInterfaces();
    if (lpZBuffer && lpBackBuffer) lpBackBuffer->DeleteAttachedSurface(0, lpZBuffer);
    DxRelease(lpZBuffer);
    DxRelease(lpPalette);
    DxRelease(lpClipper);
    DxRelease(lpBackBuffer4);
    DxRelease(lpFrontBuffer4);
    DxRelease(lpBackBuffer);
    DxRelease(lpFrontBuffer);
    // Cleared so RestorePalette does nothing until CreatePalette has attached a new palette.
    paletteSet = false;
}

// ---- Buffers -----------------------------------------------------------------------

int YD3Device::CreateBuffers(RenderWindow* window, int width, int height, int, bool full) {
    // Any earlier chain is dropped first, so calling again (from Resize) replaces the buffers
    // instead of leaking them.
    DxRelease(lpClipper);
    DxRelease(lpBackBuffer4);
    DxRelease(lpFrontBuffer4);
    DxRelease(lpBackBuffer);
    DxRelease(lpFrontBuffer);
    // Buffers never go below 50 x 50; a 30 x 20 client gives a 50 x 50 back buffer. Resize
    // compares against these stored sizes.
    bufferWidth = std::max(width, kMinBufferSize);
    bufferHeight = std::max(height, kMinBufferSize);

    // Each failure path stores the error and drops whatever this call has built so far, leaving
    // all five pointers null.
    auto fail = [this](HRESULT hr, const char* message) {
        SetError(hr, message);
        DxRelease(lpClipper);
        DxRelease(lpBackBuffer4);
        DxRelease(lpFrontBuffer4);
        DxRelease(lpBackBuffer);
        DxRelease(lpFrontBuffer);
        return 0;
    };
    DDSURFACEDESC described;

    if (full) {
        DDSURFACEDESC desc;
        desc.dwSize = sizeof desc;
        // Full screen uses one flipping chain: a primary surface with a single attached back
        // buffer that Flip swaps with it.
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
        if (HRESULT hr = MakeSurface(desc, &lpFrontBuffer); DxFailed(hr)) {
            return fail(hr, "CreateSurface for fullscreen flipping surface failed.\n%s");
        }
        DDSCAPS caps;
        caps.dwCaps = DDSCAPS_BACKBUFFER;
        if (HRESULT hr = lpFrontBuffer->GetAttachedSurface(&caps, &lpBackBuffer); DxFailed(hr)) {
            return fail(hr, "GetAttachedSurface failed to get back buffer.\n%s");
        }
        if (HRESULT hr = DescribeSurface(described, lpBackBuffer); DxFailed(hr)) {
            return fail(hr, "Failed to get surface description of back buffer.\n%s");
        }
        // Recorded for CreateD3DDevice, which refuses a hardware driver without a video-memory
        // back buffer, and for ShowBackBuffer's choice between swapping and copying the rectangle
        // lists.
        backInVideoMemory = described.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY;
    } else if (lpDD4) {
        // The windowed path through the version-4 interface keeps both the version-4 and the plain
        // surface pointers: the plain ones are what Direct3D, the palette and the clear code use.
        DDSURFACEDESC2 front;
        front.dwSize = sizeof front;
        front.dwFlags = DDSD_CAPS;
        front.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if (HRESULT hr = lpDD4->CreateSurface(&front, &lpFrontBuffer4, nullptr); DxFailed(hr)) {
            return fail(hr, "CreateSurface for window front buffer failed.\n%s");
        }
        if (HRESULT hr = lpFrontBuffer4->QueryInterface(IID_IDirectDrawSurface,
                                                        reinterpret_cast<void**>(&lpFrontBuffer));
            DxFailed(hr)) {
            return fail(hr, "CreateSurface for window front buffer QI failed.\n%s");
        }
        // The clipper bound to the window keeps blits to the primary surface inside the window's
        // visible region.
        if (HRESULT hr = lpDD4->CreateClipper(0, &lpClipper, nullptr); DxFailed(hr)) {
            return fail(hr, "CreateClipper failed.\n%s");
        }
        if (HRESULT hr = lpClipper->SetHWnd(0, window); DxFailed(hr)) {
            return fail(hr, "Attaching clipper to window failed.\n%s");
        }
        if (HRESULT hr = lpFrontBuffer4->SetClipper(lpClipper); DxFailed(hr)) {
            return fail(hr, "Attaching clipper to front buffer failed.\n%s");
        }
        DDSURFACEDESC2 back;
        back.dwSize = sizeof back;
        back.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        back.dwWidth = static_cast<DWORD>(bufferWidth);
        back.dwHeight = static_cast<DWORD>(bufferHeight);
        back.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        // The retry copy is taken before MakeSurface, which can add flags to 'back', so the retry
        // starts from the plain request.
        DDSURFACEDESC2 retry = back;
        // A first attempt that fails (typically for lack of video memory) is retried once in
        // system memory. The reported code is that of the first attempt.
        HRESULT first = MakeSurface(back, &lpBackBuffer4);
        if (DxFailed(first) && !onlySystemMemory) {
            retry.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
            if (DxFailed(lpDD4->CreateSurface(&retry, &lpBackBuffer4, nullptr))) lpBackBuffer4 = nullptr;
        }
        if (!lpBackBuffer4) return fail(first, "CreateSurface for window back buffer failed.\n%s");
        DDSURFACEDESC2 desc2;
        desc2.dwSize = sizeof desc2;
        if (HRESULT hr = lpBackBuffer4->GetSurfaceDesc(&desc2); DxFailed(hr)) {
            return fail(hr, "Failed to get surface description for back buffer.\n%s");
        }
        backInVideoMemory = desc2.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY;
        if (HRESULT hr = lpBackBuffer4->QueryInterface(IID_IDirectDrawSurface,
                                                       reinterpret_cast<void**>(&lpBackBuffer));
            DxFailed(hr)) {
            return fail(hr, "Failed to QI for back buffer.\n%s");
        }
    } else {
        DDSURFACEDESC front;
        front.dwSize = sizeof front;
        front.dwFlags = DDSD_CAPS;
        front.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if (HRESULT hr = lpDD->CreateSurface(&front, &lpFrontBuffer, nullptr); DxFailed(hr)) {
            return fail(hr, "CreateSurface for window front buffer failed.\n%s");
        }
        DDSURFACEDESC back;
        back.dwSize = sizeof back;
        back.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        back.dwWidth = static_cast<DWORD>(bufferWidth);
        back.dwHeight = static_cast<DWORD>(bufferHeight);
        back.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        DDSURFACEDESC retry = back;
        HRESULT first = MakeSurface(back, &lpBackBuffer);
        if (DxFailed(first) && !onlySystemMemory) {
            retry.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
            if (DxFailed(lpDD->CreateSurface(&retry, &lpBackBuffer, nullptr))) lpBackBuffer = nullptr;
        }
        if (!lpBackBuffer) return fail(first, "CreateSurface for window back buffer failed.\n%s");
        if (HRESULT hr = DescribeSurface(described, lpBackBuffer); DxFailed(hr)) {
            return fail(hr, "Failed to get surface description for back buffer.\n%s");
        }
        backInVideoMemory = described.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY;
        if (HRESULT hr = lpDD->CreateClipper(0, &lpClipper, nullptr); DxFailed(hr)) {
            return fail(hr, "CreateClipper failed.\n%s");
        }
        if (HRESULT hr = lpClipper->SetHWnd(0, window); DxFailed(hr)) {
            return fail(hr, "Attaching clipper to window failed.\n%s");
        }
        if (HRESULT hr = lpFrontBuffer->SetClipper(lpClipper); DxFailed(hr)) {
            return fail(hr, "Attaching clipper to front buffer failed.\n%s");
        }
    }
    // FillBuffersBlack has already stored its own error. fail() would overwrite it with an empty
    // message, so the code and text are saved and put back after the cleanup.
    if (!FillBuffersBlack()) {
        const HRESULT code = lastResult;
        const std::string text = errorText;
        fail(code, "");
        lastResult = code;
        errorText = text;
        return 0;
    }
    return 1;
}

// Fills the front and back buffers with fill value 0, skipping any that do not exist yet. It is
// used after creation and after surfaces are restored, when their contents are undefined.
int YD3Device::FillBuffersBlack() {
    struct Step {
        IDirectDrawSurface* surface;
        const char* describeMessage;
        const char* clearMessage;
    };
    const Step steps[] = {
        {lpFrontBuffer, "Failure getting the surface description of the front buffer before clearing.\n%s",
         "Clearing the front buffer failed.\n%s"},
        {lpBackBuffer,
         "Failure while getting the surface description of the back buffer before clearing.\n%s",
         "Clearing the back buffer failed.\n%s"},
    };
    for (const Step& step : steps) {
        if (!step.surface) continue;
        DDSURFACEDESC desc;
        if (HRESULT hr = DescribeSurface(desc, step.surface); DxFailed(hr))
            return SetError(hr, step.describeMessage);
        DDBLTFX fx;
        fx.dwSize = sizeof fx;
        fx.dwFillColor = 0;
        RECT whole{0, 0, static_cast<int32_t>(desc.dwWidth), static_cast<int32_t>(desc.dwHeight)};
        // The primary surface is filled with a null rectangle, meaning the whole surface. Other
        // surfaces get a rectangle of their described size.
        if (HRESULT hr = step.surface->Blt(step.surface->IsPrimary() ? nullptr : &whole, nullptr, nullptr,
                                           DDBLT_COLORFILL | DDBLT_WAIT, &fx);
            DxFailed(hr)) {
            return SetError(hr, step.clearMessage);
        }
    }
    return 1;
}

// ---- Palette -----------------------------------------------------------------------

int YD3Device::CreatePalette() {
    DDSURFACEDESC desc;
    if (HRESULT hr = DescribeSurface(desc, lpBackBuffer); DxFailed(hr)) {
        return SetError(hr, "Failed to get surface description for back buffer for palettizing.\n%s");
    }
    // Only an 8-bit indexed back buffer needs a palette. For any other format the call succeeds
    // without creating one.
    palettized = desc.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8;
    if (!palettized) return 1;
    system_->GetSystemPaletteEntries(0, 256, workingPalette.data());
    for (int i = 0; i < 256; ++i) {
        // Windowed, entries 0–9 and 246–255 stay read-only, so 20 are kept and 236 are free. Full
        // screen keeps only entries 0 and 255, freeing 254.
        const bool readOnly = fullscreen ? (i == 0 || i == 255) : (i < 10 || i > 245);
        workingPalette[i].peFlags = readOnly ? PC_READONLY : PC_RESERVED;
    }
    if (HRESULT hr = lpDD->CreatePalette(DDPCAPS_8BIT, workingPalette.data(), &lpPalette, nullptr);
        DxFailed(hr)) {
        return SetError(hr, "CreatePalette failed.\n%s");
    }
    // The same palette goes on both buffers so blits and flips show the same colours.
    if (HRESULT hr = lpBackBuffer->SetPalette(lpPalette); DxFailed(hr)) {
        return SetError(hr, "SetPalette failed on back buffer.\n%s");
    }
    if (HRESULT hr = lpFrontBuffer->SetPalette(lpPalette); DxFailed(hr)) {
        return SetError(hr, "SetPalette failed on front buffer.\n%s");
    }
    paletteSet = true;
    return 1;
}

int YD3Device::RestorePalette() {
    // Reattaches the palette to the front buffer, for example after another window has changed the
    // system palette. Without a palette this is a no-op that still returns 1.
    if (paletteSet && palettized && lpFrontBuffer && lpPalette) lpFrontBuffer->SetPalette(lpPalette);
    return 1;
}

int YD3Device::RealizePalette() {
    if (created) RestorePalette();
    return 1;
}

// ---- Z-buffer ------------------------------------------------------------------------

int YD3Device::CreateZBuffer(int width, int height, int driver) {
    // Any previous z-buffer is detached and released first, and floatDepth is cleared. A driver
    // without z-buffer support then leaves no z-buffer and still returns 1.
    if (lpZBuffer && lpBackBuffer) lpBackBuffer->DeleteAttachedSurface(0, lpZBuffer);
    DxRelease(lpZBuffer);
    floatDepth = false;
    if (driver < 0 || driver >= numDrivers || !drivers[driver].doesZBuffer) return 1;
    const YD3Driver& d = drivers[driver];
    const DWORD mask = d.desc.dwDeviceZBufferBitDepth;
    // The deepest depth in the driver's mask wins: a mask with DDBD_16 and DDBD_24 set gives 24.
    const DWORD depth = (mask & DDBD_32)   ? 32
                        : (mask & DDBD_24) ? 24
                        : (mask & DDBD_16) ? 16
                        : (mask & DDBD_8)  ? 8
                                           : 0;
    if (!depth) return SetError(E_FAIL, "Unsupported Z-buffer depth requested by device.\n");

    auto fail = [this](HRESULT hr, const char* message) {
        SetError(hr, message);
        if (lpZBuffer && lpBackBuffer) lpBackBuffer->DeleteAttachedSurface(0, lpZBuffer);
        DxRelease(lpZBuffer);
        return 0;
    };
    DDSURFACEDESC desc;
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
    desc.dwWidth = static_cast<DWORD>(std::max(width, kMinBufferSize));
    desc.dwHeight = static_cast<DWORD>(std::max(height, kMinBufferSize));
    desc.dwZBufferBitDepth = depth;
    // Hardware drivers ask for video memory and emulation drivers for system memory.
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | (d.hardware ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
    if (HRESULT hr = MakeSurface(desc, &lpZBuffer); DxFailed(hr)) {
        // Cleared so fail() does not release an unset pointer.
        lpZBuffer = nullptr;
        return fail(hr, "CreateSurface for Z-buffer failed.\n%s");
    }
    if (HRESULT hr = lpBackBuffer->AddAttachedSurface(lpZBuffer); DxFailed(hr)) {
        // Released here, so fail() finds the pointer null and skips the DeleteAttachedSurface it
        // would otherwise try.
        DxRelease(lpZBuffer);
        return fail(hr, "AddAttachedBuffer failed for Z-Buffer.\n%s");
    }
    DDSURFACEDESC described;
    if (HRESULT hr = DescribeSurface(described, lpZBuffer); DxFailed(hr)) {
        return fail(hr, "Failed to get surface description of Z buffer.\n%s");
    }
    zInVideoMemory = described.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY;
    floatDepth = (described.ddpfPixelFormat.dwFlags & DDPF_FLOATZ) != 0;
    // A hardware driver cannot use a z-buffer that landed in system memory, so that case fails
    // even though the surface was made.
    if (d.hardware && !zInVideoMemory) {
        return fail(DDERR_OUTOFVIDEOMEMORY,
                    "Could not fit the Z-buffer in video memory for this hardware device.\n");
    }
    return 1;
}

// ---- Direct3D device and texture formats ----------------------------------------------

int YD3Device::CreateD3DDevice(int driver) {
    // Drops any earlier device. Creation then tries the DX6 interface, then DX5, then a plain
    // query of the back buffer, stopping at the first that yields lpD3DDevice.
    ReleaseDeviceInterfaces();
    if (driver < 0 || driver >= numDrivers)
        return SetError(D3DERR_INVALID_DEVICE, "Create D3D device failed.\n%s");
    const YD3Driver& d = drivers[driver];
    if (d.hardware && !backInVideoMemory) {
        return SetError(DDERR_OUTOFVIDEOMEMORY,
                        "Could not fit the rendering surfaces in video memory for this hardware device.\n");
    }
    // The chosen driver is recorded before the device is made.
    currentDriverRecord = d;
    currentDriver = driver;

    HRESULT hr = D3D_OK;
    if (lpD3D3) {
        IDirectDrawSurface4* surface4 = nullptr;
        // IDirect3D3 creates devices on version-4 surfaces, so the back buffer is queried for one.
        // The local reference is dropped once CreateDevice has run.
        hr = lpBackBuffer->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&surface4));
        if (!DxFailed(hr)) hr = lpD3D3->CreateDevice(d.guid, surface4, &lpD3DDevice3, nullptr);
        DxRelease(surface4);
        if (!DxFailed(hr)) {
            // The DX6 device is queried down to the DX5 and base interfaces, so lpD3DDevice2 and
            // lpD3DDevice are both valid whenever dx6InUse is set.
            if (HRESULT q = lpD3DDevice3->QueryInterface(IID_IDirect3DDevice2,
                                                         reinterpret_cast<void**>(&lpD3DDevice2));
                DxFailed(q)) {
                ReleaseDeviceInterfaces();
                return SetError(q, "Creating IDirect3DDevice2 from DX6 device failed.\n%s");
            }
            if (HRESULT q =
                    lpD3DDevice2->QueryInterface(IID_IDirect3DDevice, reinterpret_cast<void**>(&lpD3DDevice));
                DxFailed(q)) {
                ReleaseDeviceInterfaces();
                return SetError(q, "Creating IDirect3DDevice from DX6 device failed.\n%s");
            }
            dx6InUse = true;
        } else {
            // A failed DX6 creation leaves lpD3DDevice null, so the DX5 attempt below runs.
            lpD3DDevice3 = nullptr;
            dx6InUse = false;
        }
    }
    if (!lpD3DDevice && lpD3D2) {
        hr = lpD3D2->CreateDevice(d.guid, lpBackBuffer, &lpD3DDevice2);
        if (!DxFailed(hr)) {
            if (HRESULT q =
                    lpD3DDevice2->QueryInterface(IID_IDirect3DDevice, reinterpret_cast<void**>(&lpD3DDevice));
                DxFailed(q)) {
                ReleaseDeviceInterfaces();
                return SetError(q, "Create D3D from DX5 device failed.\n%s");
            }
            dx5InUse = true;
        } else {
            lpD3DDevice2 = nullptr;
            dx5InUse = false;
            // Without a DX5 device, the device is obtained the DirectX 3 way: by querying the back
            // buffer with the driver's GUID.
            hr = lpBackBuffer->QueryInterface(d.guid, reinterpret_cast<void**>(&lpD3DDevice));
        }
    } else if (!lpD3DDevice) {
        hr = lpBackBuffer->QueryInterface(d.guid, reinterpret_cast<void**>(&lpD3DDevice));
    }
    if (DxFailed(hr) || !lpD3DDevice) {
        ReleaseDeviceInterfaces();
        return SetError(DxFailed(hr) ? hr : D3DERR_INVALID_DEVICE, "Create D3D device failed.\n%s");
    }
    // The texture-format table belongs to the device, so it is emptied on every creation. It is
    // filled only for drivers that do textures; otherwise both indexes stay -1.
    numTextureFormats = 0;
    defaultTextureFormat = -1;
    currentTextureFormat = -1;
    if (d.doesTextures && !EnumTextureFormats()) {
        ReleaseDeviceInterfaces();
        return 0;
    }
    return 1;
}

HRESULT YD3Device::TextureFormatCallback(DDSURFACEDESC* desc, void* context) {
    auto* self = static_cast<YD3Device*>(context);
    // The table holds 20 formats; later ones are not kept.
    if (self->numTextureFormats >= kMaxTextureFormats) return D3DENUMRET_CANCEL;
    // Formats that are neither palettized nor RGB are skipped without taking a slot.
    const DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
    YD3TextureFormat f;
    f.desc = *desc;
    if (pf.dwFlags & DDPF_PALETTEINDEXED8) {
        f.palettized = 1;
        f.indexBits = 8;
    } else if (pf.dwFlags & DDPF_PALETTEINDEXED4) {
        f.palettized = 1;
        f.indexBits = 4;
    } else if (!(pf.dwFlags & DDPF_RGB)) {
        return D3DENUMRET_OK;
    } else {
        // Bit counts come from the masks: 565 masks F800, 07E0 and 001F give 5, 6 and 5.
        f.redBits = std::popcount(pf.dwRBitMask);
        f.greenBits = std::popcount(pf.dwGBitMask);
        f.blueBits = std::popcount(pf.dwBBitMask);
        if ((pf.dwFlags & DDPF_ALPHAPIXELS) || pf.dwRGBAlphaBitMask)
            f.alphaBits = std::popcount(pf.dwRGBAlphaBitMask);
    }
    const int index = self->numTextureFormats++;
    self->textureFormats[index] = f;
    // The first kept format becomes the default. A later one replaces it only while the default is
    // palettized and the new one has no alpha-pixel flag. So palettized 8-bit, then 555, then 1555
    // gives 555 as the default, and it stays.
    if (self->defaultTextureFormat < 0) {
        self->defaultTextureFormat = index;
    } else if (self->textureFormats[self->defaultTextureFormat].palettized &&
               !(pf.dwFlags & DDPF_ALPHAPIXELS)) {
        self->defaultTextureFormat = index;
    }
    // Stops the enumeration once the last slot is filled.
    return self->numTextureFormats < kMaxTextureFormats ? D3DENUMRET_OK : D3DENUMRET_CANCEL;
}

int YD3Device::EnumTextureFormats() {
    // Enumerates through the DX5 interface when that path made the device, else through the base
    // interface.
    IDirect3DDevice* device = dx5InUse && lpD3DDevice2 ? lpD3DDevice2 : lpD3DDevice;
    LPD3DENUMTEXTUREFORMATSCALLBACK callback = &TextureFormatCallback;
    if (HRESULT hr = device->EnumTextureFormats(callback, this); DxFailed(hr)) {
        return SetError(hr, "Enumeration of texture formats failed.\n%s");
    }
    currentTextureFormat = defaultTextureFormat;
    if (currentTextureFormat >= 0) currentTextureFormatRecord = textureFormats[currentTextureFormat];
    return 1;
}

// ---- Viewport ------------------------------------------------------------------------

void YD3Device::ReleaseViewport() {
    // The viewport is removed from the device it was added to before its interfaces are released.
    if (lpD3DViewport && lpD3DViewport->Device()) lpD3DViewport->Device()->DeleteViewport(lpD3DViewport);
    DxRelease(lpD3DViewport3);
    DxRelease(lpD3DViewport2);
    DxRelease(lpD3DViewport);
}

int YD3Device::CreateViewport(int width, int height) {
    ReleaseViewport();
    if (!lpD3DDevice) return SetError(D3DERR_INVALID_DEVICE, "D3D device not created.\n");
    auto fail = [this](HRESULT hr, const char* message) {
        SetError(hr, message);
        ReleaseViewport();
        return 0;
    };
    // Direct3D gets at least a 1 x 1 viewport, even for a zero-sized window.
    const int w = std::max(width, 1), h = std::max(height, 1);
    // Each path creates the viewport on the interface level the device was made with and adds it
    // to that device. The DX6 and DX5 paths also query down, so lpD3DViewport is always set for
    // Clear and GetViewport.
    if (dx6InUse && lpD3DDevice3) {
        if (HRESULT hr = lpD3D3->CreateViewport(&lpD3DViewport3, nullptr); DxFailed(hr)) {
            return fail(hr, "Create D3D viewport failed.\n%s");
        }
        if (HRESULT hr = lpD3DDevice3->AddViewport(lpD3DViewport3); DxFailed(hr)) {
            return fail(hr, "Add D3D viewport failed.\n%s");
        }
        if (HRESULT hr = lpD3DViewport3->QueryInterface(IID_IDirect3DViewport,
                                                        reinterpret_cast<void**>(&lpD3DViewport));
            DxFailed(hr)) {
            return fail(hr, "Query IID_IDirect3DViewport failed.\n%s");
        }
    } else if (dx5InUse && lpD3DDevice2) {
        if (HRESULT hr = lpD3D2->CreateViewport(&lpD3DViewport2, nullptr); DxFailed(hr)) {
            return fail(hr, "Create D3D viewport failed.\n%s");
        }
        if (HRESULT hr = lpD3DDevice2->AddViewport(lpD3DViewport2); DxFailed(hr)) {
            return fail(hr, "Add D3D viewport failed.\n%s");
        }
        if (HRESULT hr = lpD3DViewport2->QueryInterface(IID_IDirect3DViewport,
                                                        reinterpret_cast<void**>(&lpD3DViewport));
            DxFailed(hr)) {
            return fail(hr, "Query IID_IDirect3DViewport failed.\n%s");
        }
    } else {
        if (HRESULT hr = lpD3D->CreateViewport(&lpD3DViewport, nullptr); DxFailed(hr)) {
            return fail(hr, "Create D3D viewport failed.\n%s");
        }
        if (HRESULT hr = lpD3DDevice->AddViewport(lpD3DViewport); DxFailed(hr)) {
            return fail(hr, "Add D3D viewport failed.\n%s");
        }
    }
    if (!SetViewport(0, 0, w, h)) {
        ReleaseViewport();
        return 0;
    }
    // viewportRect records the requested size; SetViewport above stored the size clamped to at
    // least 1.
    viewportRect = RECT{0, 0, width, height};
    D3DVIEWPORT readBack;
    readBack.dwSize = sizeof readBack;
    if (HRESULT hr = lpD3DViewport->GetViewport(&readBack); DxFailed(hr))
        return fail(hr, "GetViewport failed.\n%s");
    HRESULT hr = D3D_OK;
    // The DX6 and DX5 devices need a current viewport; the DX3 path makes no such call here.
    if (lpD3DDevice3)
        hr = lpD3DDevice3->SetCurrentViewport(lpD3DViewport3);
    else if (dx5InUse && lpD3DDevice2)
        hr = lpD3DDevice2->SetCurrentViewport(lpD3DViewport2);
    if (DxFailed(hr)) return fail(hr, "SetCurrentViewport failed.\n%s");
    return 1;
}

int YD3Device::SetViewport(int x, int y, int width, int height) {
    if (!lpD3DViewport) return SetError(D3DERR_VIEWPORTHASNODEVICE, "SetViewport failed.\n%s");
    const int w = std::max(width, 1), h = std::max(height, 1);
    // Stored before the Direct3D call, so viewportRect holds the new rectangle even when the call
    // fails.
    viewportRect = RECT{x, y, x + w, y + h};
    HRESULT hr;
    if (lpD3DViewport3) {
        D3DVIEWPORT2 data;
        data.dwSize = sizeof data;
        data.dwX = static_cast<DWORD>(x);
        data.dwY = static_cast<DWORD>(y);
        data.dwWidth = static_cast<DWORD>(w);
        data.dwHeight = static_cast<DWORD>(h);
        // DX6 viewports take the clip volume directly: x from -1 to 1, y from 1 at the top down to
        // -1, z from 0 to 1.
        data.dvClipX = -1.0f;
        data.dvClipY = 1.0f;
        data.dvClipWidth = 2.0f;
        data.dvClipHeight = 2.0f;
        data.dvMinZ = 0.0f;
        data.dvMaxZ = 1.0f;
        hr = lpD3DViewport3->SetViewport2(&data);
    } else {
        D3DVIEWPORT data;
        data.dwSize = sizeof data;
        data.dwX = static_cast<DWORD>(x);
        data.dwY = static_cast<DWORD>(y);
        data.dwWidth = static_cast<DWORD>(w);
        data.dwHeight = static_cast<DWORD>(h);
        // The DX3 viewport maps clip space to pixels by scale: half the size, so a 640-wide
        // viewport has scale 320. dvMaxX then works out to 640 / 640 = 1.
        data.dvScaleX = static_cast<float>(w) / 2.0f;
        data.dvScaleY = static_cast<float>(h) / 2.0f;
        data.dvMaxX = static_cast<float>(w) / (2.0f * data.dvScaleX);
        data.dvMaxY = static_cast<float>(h) / (2.0f * data.dvScaleY);
        data.dvMinZ = 0.0f;
        data.dvMaxZ = 1.0f;
        hr = lpD3DViewport->SetViewport(&data);
    }
    if (DxFailed(hr)) return SetError(hr, "SetViewport failed.\n%s");
    return 1;
}

// Covers the whole rendered area.
int YD3Device::ResetViewport() { return SetViewport(0, 0, renderWidth, renderHeight); }

void YD3Device::GetViewport(int& x, int& y, int& width, int& height) const {
    x = viewportRect.left;
    y = viewportRect.top;
    width = viewportRect.right - viewportRect.left;
    height = viewportRect.bottom - viewportRect.top;
}

// ---- Clearing ------------------------------------------------------------------------

void YD3Device::SetClearRectsWhole() {
    // Marks the whole render area in all three lists. This is used whenever the screen or buffers
    // may hold anything, such as after a resize, restore or pause.
    const RECT whole{0, 0, renderWidth, renderHeight};
    clearRectsA[0] = clearRectsB[0] = clearRectsC[0] = whole;
    numClearRectsA = numClearRectsB = numClearRectsC = 1;
}

int YD3Device::SetClearRects(int count, const D3DRECT* rects, int flags) {
    // Lists hold at most 30 rectangles. A larger count is refused and the lists are unchanged.
    if (count > kMaxClearRects) {
        return SetError(E_INVALIDARG, "The number of clear rectangles exceeded D3DAPP_MAXCLEARRECTS.");
    }
    // Flag bit 1 means clear and present the whole area; 'rects' is then not read.
    if (flags & 1) {
        SetClearRectsWhole();
        return 1;
    }
    // A negative count is treated as 0. The rectangles go into B (back buffer) and C (z-buffer),
    // while A keeps what was presented last.
    count = std::max(count, 0);
    for (int i = 0; i < count; ++i) {
        clearRectsB[i] = clearRectsC[i] = RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2};
    }
    numClearRectsB = numClearRectsC = count;
    return 1;
}

int YD3Device::ClearBackBuffer(int flags) {
    // Without a viewport this returns 0 without setting an error.
    if (!lpD3DViewport) return 0;
    if (!bRenderingIsOK)
        return SetError(E_FAIL, "Cannot call ClearBackBuffer while bRenderingIsOK is FALSE.\n");
    auto toD3D = [](const RECT& r) { return D3DRECT{r.left, r.top, r.right, r.bottom}; };
    if (flags & 1) {
        const D3DRECT r = toD3D(viewportRect);
        // With bit 1, bits 2 and 3 of 'flags' become the Direct3D clear kinds: flags 3 clears the
        // target only, 7 clears target and z-buffer, and 1 passes no kinds.
        const DWORD kinds = (static_cast<DWORD>(flags) >> 1) & 3;
        if (HRESULT hr = lpD3DViewport->Clear(1, &r, kinds); DxFailed(hr)) {
            return SetError(hr, "Viewport clear failed.\n%s");
        }
        return 1;
    }
    D3DRECT list[kMaxClearRects];
    for (int i = 0; i < numClearRectsB; ++i) list[i] = toD3D(clearRectsB[i]);
    if (HRESULT hr = lpD3DViewport->Clear(static_cast<DWORD>(numClearRectsB), list, D3DCLEAR_TARGET);
        DxFailed(hr)) {
        return SetError(hr, "Viewport clear of back buffer failed.\n%s");
    }
    // Bit 4 also clears the z-buffer rectangles in C.
    if (flags & 4) {
        for (int i = 0; i < numClearRectsC; ++i) list[i] = toD3D(clearRectsC[i]);
        if (HRESULT hr = lpD3DViewport->Clear(static_cast<DWORD>(numClearRectsC), list, D3DCLEAR_ZBUFFER);
            DxFailed(hr)) {
            return SetError(hr, "Viewport clear of Z buffer failed.\n%s");
        }
    }
    return 1;
}

// ---- Presenting ------------------------------------------------------------------------

int YD3Device::MergeRects(const RECT* a, int countA, const RECT* b, int countB, RECT* out) {
    RECT list[2 * kMaxClearRects];
    bool valid[2 * kMaxClearRects];
    // Each input list counts at most 30, so the work arrays of 60 cannot overflow.
    countA = std::clamp(countA, 0, kMaxClearRects);
    countB = std::clamp(countB, 0, kMaxClearRects);
    int n = 0;
    auto ordered = [](const RECT& r) { return r.right >= r.left && r.bottom >= r.top; };
    for (int i = 0; i < countA; ++i, ++n) {
        const RECT& r = a[i];
        list[n] = r;
        // Rectangles from A also drop out when they span nothing along x at 0 (left and right both
        // 0) or along y at 0. Rectangles from B only need left ≤ right and top ≤ bottom.
        valid[n] = ordered(r) && !(r.left == 0 && r.right == 0) && !(r.top == 0 && r.bottom == 0);
    }
    for (int i = 0; i < countB; ++i, ++n) {
        list[n] = b[i];
        valid[n] = ordered(b[i]);
    }
    // Touching edges count as overlap: {0,0,10,10} and {10,0,20,10} merge into {0,0,20,10}.
    auto overlaps = [](const RECT& p, const RECT& q) {
        return p.left <= q.right && q.left <= p.right && p.top <= q.bottom && q.top <= p.bottom;
    };
    for (int i = 0; i < n; ++i) {
        if (!valid[i]) continue;
        int j = i + 1;
        while (j < n) {
            // j is reset to 0 after a merge, so j == i must be skipped to avoid merging a
            // rectangle with itself.
            if (j != i && valid[j] && overlaps(list[i], list[j])) {
                list[i] =
                    RECT{std::min(list[i].left, list[j].left), std::min(list[i].top, list[j].top),
                         std::max(list[i].right, list[j].right), std::max(list[i].bottom, list[j].bottom)};
                valid[j] = false;
                j = 0;  // the grown rectangle may now meet earlier ones
                continue;
            }
            ++j;
        }
    }
    int count = 0;
    RECT all{};
    for (int i = 0; i < n; ++i) {
        if (!valid[i]) continue;
        // The bounding box is seeded from the first survivor.
        if (count == 0) all = list[i];
        all = RECT{std::min(all.left, list[i].left), std::min(all.top, list[i].top),
                   std::max(all.right, list[i].right), std::max(all.bottom, list[i].bottom)};
        if (count < kMaxClearRects) out[count] = list[i];
        ++count;
    }
    // More than 30 survivors collapse into one rectangle covering them all.
    if (count > kMaxClearRects) {
        out[0] = all;
        return 1;
    }
    return count;
}

void YD3Device::RestoreAfterLoss() {
    // Restored surfaces come back with undefined contents, so both buffers are filled black.
    if (lpFrontBuffer) lpFrontBuffer->Restore();
    if (lpBackBuffer) lpBackBuffer->Restore();
    FillBuffersBlack();
}

// One blit from the back buffer to the screen; rectangles that start above or
// left of the screen lose the part outside.
int YD3Device::BlitToScreen(RECT source, RECT dest) {
    // A destination 5 pixels above the screen (top -5) moves the source top down 5 and the
    // destination top to 0, so both rectangles keep the same height.
    if (dest.top < 0) {
        source.top -= dest.top;
        dest.top = 0;
    }
    if (dest.left < 0) {
        source.left -= dest.left;
        dest.left = 0;
    }
    // The version-4 interfaces are used when the windowed version-4 path made them.
    IDirectDrawSurface* front = lpFrontBuffer4 ? lpFrontBuffer4 : lpFrontBuffer;
    IDirectDrawSurface* back = lpBackBuffer4 ? lpBackBuffer4 : lpBackBuffer;
    const HRESULT hr = front->Blt(&dest, back, &source, DDBLT_WAIT, nullptr);
    // A blit that is still drawing, or one lost and restored, counts as success: that frame is
    // skipped, not reported.
    if (hr == DD_OK || hr == DDERR_WASSTILLDRAWING) return 1;
    if (hr == DDERR_SURFACELOST) {
        RestoreAfterLoss();
        return 1;
    }
    return SetError(hr, "Blt of back buffer to front buffer failed.\n%s");
}

int YD3Device::ShowBackBuffer(int flags) {
    if (!bRenderingIsOK || !lpFrontBuffer || !lpBackBuffer) {
        return SetError(E_FAIL, "Cannot call ShowBackBuffer while bRenderingIsOK is FALSE.\n");
    }
    // While paused, nothing is presented and the rectangle lists stay as they are.
    if (paused) return 1;
    if (fullscreen) {
        const HRESULT hr = lpFrontBuffer->Flip(nullptr, DDFLIP_WAIT);
        if (hr == DDERR_SURFACELOST) {
            RestoreAfterLoss();
        } else if (DxFailed(hr)) {
            return SetError(hr, "Flipping complex display surface failed.\n%s");
        }
        // A flip exchanges the buffers in video memory, so the lists are swapped to stay with the
        // buffer they describe. Otherwise A simply copies B.
        if (backInVideoMemory) {
            std::swap(clearRectsA, clearRectsB);
            std::swap(numClearRectsA, numClearRectsB);
        } else {
            clearRectsA = clearRectsB;
            numClearRectsA = numClearRectsB;
        }
        return 1;
    }
    // Bit 1 presents the whole viewport to screenRect in one blit.
    if (flags & 1) {
        if (!BlitToScreen(viewportRect, screenRect)) return 0;
    } else {
        RECT merged[kMaxClearRects];
        // Both the area presented last time (A) and the area drawn now (B) must reach the screen,
        // so that old content gets overwritten. A = {0,0,10,10} and B = {5,5,20,20} merge into one
        // blit of {0,0,20,20}.
        const int count =
            MergeRects(clearRectsA.data(), numClearRectsA, clearRectsB.data(), numClearRectsB, merged);
        // Back-buffer coordinates start at the client area, so they are shifted by the client
        // origin to give screen positions.
        auto onScreen = [this](const RECT& r) {
            return RECT{r.left + clientOrigin.x, r.top + clientOrigin.y, r.right + clientOrigin.x,
                        r.bottom + clientOrigin.y};
        };
        if (count == 1) {
            if (!BlitToScreen(merged[0], onScreen(merged[0]))) return 0;
        } else {
            for (int i = 0; i < count; ++i) {
                RECT dest = onScreen(merged[i]);
                const HRESULT hr = lpFrontBuffer->Blt(&dest, lpBackBuffer, &merged[i], DDBLT_WAIT, nullptr);
                if (hr == DDERR_SURFACELOST) {
                    RestoreAfterLoss();
                } else if (DxFailed(hr) && hr != DDERR_WASSTILLDRAWING) {
                    return SetError(hr, "Blt of back buffer to front buffer failed.\n%s");
                }
            }
        }
    }
    // What was just presented becomes A for the next call.
    clearRectsA = clearRectsB;
    numClearRectsA = numClearRectsB;
    return 1;
}

bool YD3Device::ReadFrontBuffer(std::vector<uint8_t>& rgba, int& width, int& height) {
    // Returns false when there is no front buffer.
    return lpFrontBuffer && lpFrontBuffer->ReadPixels(rgba, width, height);
}

bool YD3Device::ReadBackBuffer(std::vector<uint8_t>& rgba, int& width, int& height) {
    return lpBackBuffer && lpBackBuffer->ReadPixels(rgba, width, height);
}

// ---- Lost surfaces, resizing, pausing --------------------------------------------------------

int YD3Device::RestoreSurfaces(bool& restored) {
    restored = false;
    // Only surfaces that report themselves lost are restored. 'restored' tells the caller whether
    // any were.
    for (IDirectDrawSurface* s : {lpFrontBuffer, lpBackBuffer, lpZBuffer}) {
        if (!s || s->IsLost() != DDERR_SURFACELOST) continue;
        if (HRESULT hr = s->Restore(); DxFailed(hr))
            return SetError(hr, "Restoring of a lost surface failed.\n%s");
        restored = true;
    }
    // Restored contents are undefined, so the buffers are blacked out.
    if (restored) FillBuffersBlack();
    return 1;
}

int YD3Device::Resize(RenderWindow*, int sizeType, int, int) {
    constexpr int kSizeMinimized = 1;
    // Returns 0 with no error before the device is created.
    if (!created) return 0;  // size messages can come before the device opens
    if (sizeType == kSizeMinimized) {
        minimized = true;
        return 1;
    }
    // Full-screen buffers and a window coming back from minimized keep their size: the surfaces
    // are restored and the whole area is marked to redraw.
    if (fullscreen || minimized) {
        SetClearRectsWhole();
        bool restored = false;
        RestoreSurfaces(restored);
        minimized = false;
        return 1;
    }
    GetClientWin();
    const int width = std::max(renderWidth, kMinBufferSize), height = std::max(renderHeight, kMinBufferSize);
    // Cleared so ClearBackBuffer and ShowBackBuffer refuse to run while the surfaces are rebuilt.
    bRenderingIsOK = false;
    if (!CallRelease()) return 0;
    bool ok = true;
    // Buffers are rebuilt only outside the range from half to the full current size. With 800 x
    // 600 buffers, 500 x 400 keeps them, while 350 x 400 or 900 x 600 rebuilds at the new size.
    if (width > bufferWidth || height > bufferHeight || width < bufferWidth / 2 ||
        height < bufferHeight / 2) {
        ReleaseSurfaces();
        ok = CreateBuffers(hwndRender, width, height, desktopMode.depth, false) && CreatePalette() &&
             CreateZBuffer(bufferWidth, bufferHeight, currentDriver) && CreateD3DDevice(currentDriver);
    } else {
        bool restored = false;
        ok = RestoreSurfaces(restored);
    }
    if (ok && CallCreate(width, height)) {
        SetClearRectsWhole();
        bRenderingIsOK = true;
        return 1;
    }
    // The first error is saved, because the cleanup calls below may store errors of their own.
    const HRESULT code = lastResult;
    const std::string text = errorText;
    CallRelease();
    ReleaseSurfaces();
    lastResult = code;
    errorText = text;
    return 0;
}

int YD3Device::Pause(bool pause) {
    if (pause) {
        paused = true;
        if (fullscreen) {
            // The current colours are saved in workingPalette so the unpause branch can reload
            // them.
            if (palettized && lpPalette) {
                if (HRESULT hr = lpPalette->GetEntries(0, 0, 256, workingPalette.data()); DxFailed(hr)) {
                    return SetError(hr, "Getting palette entries before a pause failed.\n%s");
                }
                // Entries 10 to 245 of systemPalette take the current colours. Its first and last
                // ten keep what systemPalette already held, and that palette is then loaded.
                std::copy(workingPalette.begin() + 10, workingPalette.begin() + 246,
                          systemPalette.begin() + 10);
                if (HRESULT hr = lpPalette->SetEntries(0, 0, 256, systemPalette.data()); DxFailed(hr)) {
                    return SetError(hr, "Returning palette entries to defaults failed.\n%s");
                }
            }
            // The GDI surface is on the primary display, so the flip is done only when the adapter
            // is primary.
            if (adapterIsPrimary) {
                if (HRESULT hr = lpDD->FlipToGDISurface(); DxFailed(hr)) {
                    return SetError(hr, "Flipping to GDI surface failed.\n%s");
                }
            }
        }
        return 1;
    }
    paused = false;
    // Reloads the colours saved when pausing.
    if (fullscreen && palettized && lpPalette) {
        if (HRESULT hr = lpPalette->SetEntries(0, 0, 256, workingPalette.data()); DxFailed(hr)) {
            return SetError(hr, "Setting palette entries during unpause failed.\n%s");
        }
    }
    // The whole area is cleared and presented on the next frame.
    SetClearRectsWhole();
    return 1;
}
