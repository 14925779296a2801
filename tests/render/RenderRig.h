// A render state attached to a device opened on a machine of a chosen
// Direct3D level, for tests of routing (through the device's recording log)
// and of pixels (read back through the device).
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "render/DeviceHarness.h"
#include "render/RenderState.h"

inline MachineProfile ProfileAtLevel(int level, const std::function<void(D3DDEVICEDESC&)>& caps = nullptr) {
    MachineProfile p = MachineProfile::Mesa();
    p.adapters[0].dxLevel = level;
    if (caps) caps(p.adapters[0].drivers[1].emulation);  // the RGB emulation driver
    return p;
}

struct RenderRig {
    explicit RenderRig(MachineProfile profile, int size = 64) : RenderRig(std::move(profile), size, size) {}
    RenderRig(MachineProfile profile, int width, int height, const char* driver = "RGB Emulation")
        : harness(std::move(profile), width, height) {
        opened = harness.Open(driver) != 0;
        if (!opened) return;
        rs.AttachDevice(&harness.device);
        rs.SetWindowSize(width, height);
        rs.SetState();
    }
    explicit RenderRig(int level, int size = 64) : RenderRig(ProfileAtLevel(level), size) {}

    Direct3DDevice& Device() { return *harness.device.lpD3DDevice; }
    std::vector<DxRecord>& Log() { return Device().State().log; }
    void Record() {
        Device().State().recording = true;
        Log().clear();
    }
    // The records of one kind and state (or opcode).
    std::vector<DxRecord> Find(DxRecord::Kind kind, DWORD what) {
        std::vector<DxRecord> out;
        for (const DxRecord& r : Log()) {
            if (r.kind == kind && r.what == what) out.push_back(r);
        }
        return out;
    }
    // Presents the back buffer and reads the frame.
    std::vector<uint8_t> Frame() {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        harness.device.ShowBackBuffer(1);
        harness.device.ReadFrontBuffer(rgba, w, h);
        return rgba;
    }

    DeviceHarness harness;
    RenderState rs;
    bool opened = false;
};
