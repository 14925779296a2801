// A YD3Device on a fake window and a machine profile, with create and release
// callbacks that do what the browser's do: build the viewport (with a
// background colour for clearing) and tear it down, counted.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/FakeRenderWindow.h"
#include "platform/d3d/DxObjects.h"
#include "render/YD3Device.h"

// Members are built in declaration order, so system exists before device takes its address, and
// device is destroyed before window and system. Open hands this harness to the device as the
// callbacks' context, so the harness must stay where it is while its device is open.
struct DeviceHarness {
    explicit DeviceHarness(MachineProfile profile = MachineProfile::Mesa(), int width = 200, int height = 150)
        : system(std::move(profile)), window(width, height), device(&system) {}
    ~DeviceHarness() {
        // The body runs before any member is destroyed, so the viewport and material fields still
        // exist during the release; a device that never set created skips it.
        if (device.created) device.ReleaseDevice();
    }

    int Open(const char* driverName = "RGB Emulation", int driver = YD3Device::kDecide,
             int mode = YD3Device::kWindow, int options = 0) {
        // Both callbacks receive this harness as their context pointer.
        return device.CreateFromHWND(options, driverName, driver, mode, &window, nullptr, &OnCreate, this,
                                     &OnRelease, this);
    }

    // Background colour of every clear, as bytes.
    void SetBackground(uint8_t r, uint8_t g, uint8_t b) {
        // Stored first so a viewport made later through OnCreate also picks it up; until a
        // viewport exists, ApplyBackground does nothing.
        background = {r, g, b};
        ApplyBackground();
    }

    // The presented frame; every pixel checked against one colour.
    bool FrameIs(uint8_t r, uint8_t g, uint8_t b, int expectWidth, int expectHeight,
                 std::string* why = nullptr) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (!device.ReadFrontBuffer(rgba, w, h)) return Why(why, "no read-back");
        if (w != expectWidth || h != expectHeight) {
            return Why(why, "size " + std::to_string(w) + "x" + std::to_string(h));
        }
        // Alpha must be 255 too; the first mismatch is named from its byte offset, e.g. offset 808
        // on a 200-wide frame is pixel 202, reported as (2,1).
        for (size_t i = 0; i < rgba.size(); i += 4) {
            if (rgba[i] != r || rgba[i + 1] != g || rgba[i + 2] != b || rgba[i + 3] != 255) {
                const size_t p = i / 4;
                return Why(why, "pixel (" + std::to_string(p % w) + "," + std::to_string(p / w) + ") is " +
                                    std::to_string(rgba[i]) + "," + std::to_string(rgba[i + 1]) + "," +
                                    std::to_string(rgba[i + 2]) + "," + std::to_string(rgba[i + 3]));
            }
        }
        return true;
    }

    // Clears the whole viewport to the background and presents, as a frame does.
    int DrawFrame() {
        // The && chain stops at the first failing step, and the restored flag is never looked at.
        bool restored = false;
        return device.RestoreSurfaces(restored) && device.ClearBackBuffer(3) &&
               device.SetClearRects(0, nullptr, 1) && device.ShowBackBuffer(1);
    }

    DxSystem system;
    FakeRenderWindow window;
    YD3Device device;
    int creates = 0, releases = 0;
    int createWidth = 0, createHeight = 0;
    // Compared after creates is incremented, so 1 fails the first call and -1 never matches.
    int failCreateAt = -1;  // the create call (counted from 1) that fails
    std::array<uint8_t, 3> background{0, 0, 0};
    // Made by the first ApplyBackground that finds a device, then reused; OnRelease drops it.
    Direct3DMaterial* material = nullptr;

private:
    static bool Why(std::string* why, const std::string& text) {
        if (why) *why = text;
        return false;
    }

    void ApplyBackground() {
        if (!device.lpD3DViewport || !device.lpD3D || !device.lpD3DDevice) return;
        if (!material) device.lpD3D->CreateMaterial(&material, nullptr);
        D3DMATERIAL m;
        m.dwSize = sizeof m;
        // Bytes become fractions of 255, e.g. 51 gives 0.2.
        m.diffuse = {background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 1.0f};
        material->SetMaterial(&m);
        D3DMATERIALHANDLE handle = 0;
        material->GetHandle(device.lpD3DDevice, &handle);
        device.lpD3DViewport->SetBackground(handle);
    }

    static int OnCreate(int width, int height, Direct3DViewport**, void* context) {
        auto* self = static_cast<DeviceHarness*>(context);
        ++self->creates;
        self->createWidth = width;
        self->createHeight = height;
        // The call is counted even when it is made to fail, and the viewport argument goes unused.
        if (self->creates == self->failCreateAt) return 0;
        if (!self->device.CreateViewport(width, height)) return 0;
        self->ApplyBackground();
        return 1;
    }

    static int OnRelease(void* context) {
        auto* self = static_cast<DeviceHarness*>(context);
        ++self->releases;
        // The material goes before the viewport, and the release always reports success.
        DxRelease(self->material);
        self->device.ReleaseViewport();
        return 1;
    }
};
