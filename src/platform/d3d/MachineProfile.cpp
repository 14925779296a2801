/*
 * Builds machine descriptions from parts: GUIDs from a number, DirectDraw pixel formats, Direct3D
 * driver descriptions and the default Mesa profile. Both driver makers take their GUID from one
 * process-wide counter and fill the capabilities through FillCommonCaps. An emulation driver puts
 * the capabilities in its emulation description and leaves the hardware description with only its
 * size set; a hardware driver does the opposite. Mesa() puts modes, three drivers and texture
 * formats together into a single adapter.
 */
#include "platform/d3d/MachineProfile.h"

#include <atomic>

// n is added to the first field only and every other field is fixed, so different n values below
// the field's room give different GUIDs.
GUID MakeProfileGuid(uint32_t n) {
    return GUID{0x6d500000u + n, 0x7072, 0x6f66, {0x69, 0x6c, 0x65, 0, 0, 0, 0, 0}};
}

DDPIXELFORMAT MakeRgbFormat(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
    DDPIXELFORMAT f;
    f.dwSize = sizeof f;
    // The alpha flag is set only for a nonzero alpha mask; the 5-6-5 format in Mesa() therefore
    // has none.
    f.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}

DDPIXELFORMAT MakePalettizedFormat(DWORD indexBits) {
    DDPIXELFORMAT f;
    f.dwSize = sizeof f;
    // 4 selects the 4-bit index flag and any other value the 8-bit flag, while the bit count is
    // stored exactly as passed.
    f.dwFlags = DDPF_RGB | (indexBits == 4 ? DDPF_PALETTEINDEXED4 : DDPF_PALETTEINDEXED8);
    f.dwRGBBitCount = indexBits;
    return f;
}

namespace {

// Capabilities shared by every driver; only the colour model, the render and z depths and the
// filter caps differ between callers.
void FillCommonCaps(D3DDEVICEDESC& d, DWORD colourModel, DWORD renderDepths, DWORD zDepths,
                    DWORD filterCaps) {
    d.dwSize = sizeof d;
    d.dwFlags = D3DDD_COLORMODEL | D3DDD_DEVCAPS | D3DDD_DEVICERENDERBITDEPTH | D3DDD_DEVICEZBUFFERBITDEPTH;
    d.dcmColorModel = colourModel;
    d.dtcTransformCaps.dwSize = sizeof d.dtcTransformCaps;
    d.dtcTransformCaps.dwCaps = 1;  // clipping
    d.bClipping = 1;
    d.dlcLightingCaps.dwSize = sizeof d.dlcLightingCaps;
    d.dlcLightingCaps.dwCaps = 0xF;  // directional, point, spot, parallel point
    // The mono model gets lighting model 2 and every other model gets 1.
    d.dlcLightingCaps.dwLightingModel = colourModel == D3DCOLOR_MONO ? 2 : 1;
    d.dlcLightingCaps.dwNumLights = 8;
    // Line and triangle capabilities are filled the same way.
    for (D3DPRIMCAPS* caps : {&d.dpcLineCaps, &d.dpcTriCaps}) {
        caps->dwSize = sizeof *caps;
        caps->dwMiscCaps = 0x70;           // cull none, clockwise, counter-clockwise
        caps->dwRasterCaps = 0x80 | 0x10;  // fog vertex, z test
        caps->dwZCmpCaps = 0xFF;
        caps->dwSrcBlendCaps = 0x1FFF;
        caps->dwDestBlendCaps = 0x1FFF;
        caps->dwAlphaCmpCaps = 0xFF;
        caps->dwShadeCaps = 0xFFFFF;
        // The ramp (mono) model has no texture alpha: its transparency is stippled.
        caps->dwTextureCaps =
            D3DPTEXTURECAPS_PERSPECTIVE | (colourModel == D3DCOLOR_MONO ? 0 : D3DPTEXTURECAPS_ALPHA) | 0x2;
        caps->dwTextureFilterCaps = filterCaps;
        caps->dwTextureBlendCaps = 0xFF;
        caps->dwTextureAddressCaps = 0x7;
    }
    d.dwDeviceRenderBitDepth = renderDepths;
    d.dwDeviceZBufferBitDepth = zDepths;
    d.dwMaxBufferSize = 0;
    d.dwMaxVertexCount = 65535;
    d.dwMinTextureWidth = d.dwMinTextureHeight = 1;
    d.dwMaxTextureWidth = d.dwMaxTextureHeight = 2048;
}

// Every driver made in the process gets its own GUID from one count, whatever
// its kind: a device is created on the driver whose GUID it names, so two
// drivers of one adapter must never share one.
GUID NextDriverGuid() {
    // Counting starts at 100 and the counter is atomic, so drivers made on different threads still
    // get different GUIDs.
    static std::atomic<uint32_t> next{100};
    return MakeProfileGuid(next++);
}

}  // namespace

DxProfileDriver MakeEmulationDriver(const char* name, DWORD colourModel, DWORD renderDepths, DWORD zDepths) {
    DxProfileDriver driver;
    driver.guid = NextDriverGuid();
    driver.name = name;
    driver.description = std::string("Software rendering: ") + name;
    driver.hardware.dwSize = sizeof driver.hardware;  // colour model 0: not hardware
    // GL filters textures bilinearly whatever the driver is called.
    FillCommonCaps(driver.emulation, colourModel, renderDepths, zDepths,
                   D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR);
    return driver;
}

DxProfileDriver MakeHardwareDriver(const char* name, DWORD renderDepths, DWORD zDepths) {
    DxProfileDriver driver;
    driver.guid = NextDriverGuid();
    driver.name = name;
    driver.description = std::string("Accelerated rendering: ") + name;
    FillCommonCaps(driver.hardware, D3DCOLOR_RGB, renderDepths, zDepths,
                   D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | 0x3C);
    driver.emulation.dwSize = sizeof driver.emulation;
    return driver;
}

MachineProfile MachineProfile::Mesa() {
    DxProfileAdapter a;
    a.primary = true;
    a.driverName = "display";
    a.description = "Mesa OpenGL";
    a.desktop = {1024, 768, 32};
    // Two depths times four sizes gives eight modes, with all the 16-bit modes listed first.
    for (int depth : {16, 32}) {
        for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}}) {
            a.modes.push_back({w, h, depth});
        }
    }
    // GUIDs are taken in this order, so their values depend on how many drivers the process has
    // already made.
    a.drivers.push_back(
        MakeEmulationDriver("Ramp Emulation", D3DCOLOR_MONO, DDBD_8 | DDBD_16 | DDBD_32, DDBD_16));
    a.drivers.push_back(
        MakeEmulationDriver("RGB Emulation", D3DCOLOR_RGB, DDBD_16 | DDBD_24 | DDBD_32, DDBD_16 | DDBD_24));
    a.drivers.push_back(
        MakeHardwareDriver("Direct3D HAL", DDBD_16 | DDBD_24 | DDBD_32, DDBD_16 | DDBD_24 | DDBD_32));
    // Three 16-bit formats (one without alpha), a 24-bit format, a 32-bit format with alpha and an
    // 8-bit palettized format.
    a.textureFormats = {
        MakeRgbFormat(16, 0xF800, 0x07E0, 0x001F),
        MakeRgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000),
        MakeRgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000),
        MakeRgbFormat(24, 0xFF0000, 0x00FF00, 0x0000FF),
        MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000),
        MakePalettizedFormat(8),
    };
    // 256 MiB of video memory and 192 MiB of texture memory, in place of the 64 MiB defaults.
    a.videoMemory = 256u << 20;
    a.textureMemory = 192u << 20;
    MachineProfile profile;
    profile.adapters.push_back(a);
    return profile;
}
