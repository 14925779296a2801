// What the machine offers the Direct3D stand-in: display adapters, their
// display modes, Direct3D drivers, texture formats and video memory. The
// default describes what Mesa gives us; tests build their own machines.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d/DxTypes.h"

struct DxProfileMode {
    int32_t width = 0, height = 0, depth = 0;
};

struct DxProfileDriver {
    GUID guid;
    std::string name;  // the Direct3D device name ("RGB Emulation", ...)
    std::string description;
    D3DDEVICEDESC hardware;  // colour model 0 for an emulation driver
    D3DDEVICEDESC emulation;
    bool failCreate = false;  // creating a device with this driver fails
};

struct DxProfileAdapter {
    bool primary = true;  // reported without a GUID
    GUID guid;
    std::string driverName;
    std::string description;
    DxProfileMode desktop{1024, 768, 32};
    std::vector<DxProfileMode> modes;
    std::vector<DxProfileDriver> drivers;
    std::vector<DDPIXELFORMAT> textureFormats;
    int dxLevel = 6;  // 3, 5 or 6: the highest Direct3D level offered
    bool directDraw4 = true;
    std::vector<DxProfileMode> unsettableModes;  // listed, but setting them fails
    int exclusiveRefusals = 0;                   // full-screen requests answered "window already set" first
    DWORD videoMemory = 64u << 20;
    DWORD textureMemory = 64u << 20;
    // Texture surfaces wider or higher than this are refused (0: no limit).
    DWORD textureSizeLimit = 0;
    // Z-buffers keep depth in floating point where GL can take the device's
    // depth range as it is (clip control); false: always in integers.
    bool floatDepth = true;
};

struct MachineProfile {
    std::vector<DxProfileAdapter> adapters;

    // One primary adapter on Mesa: the usual display modes at 16 and 32 bits,
    // a mono ("Ramp Emulation"), an RGB ("RGB Emulation") and a hardware
    // ("Direct3D HAL") driver, all drawn through the same GL context.
    static MachineProfile Mesa();
};

// Building blocks for profiles.
DDPIXELFORMAT MakeRgbFormat(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a = 0);
DDPIXELFORMAT MakePalettizedFormat(DWORD indexBits);
DxProfileDriver MakeEmulationDriver(const char* name, DWORD colourModel, DWORD renderDepths, DWORD zDepths);
DxProfileDriver MakeHardwareDriver(const char* name, DWORD renderDepths, DWORD zDepths);
GUID MakeProfileGuid(uint32_t n);
