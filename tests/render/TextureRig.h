// Machines for texture tests: the Mesa machine with its texture formats (and
// texture memory) replaced. They stand for devices GL cannot be: a palette
// device, one without RGBA formats, a small texture memory on a hardware
// driver, a 4-bit palette device.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "geometry/YShell.h"
#include "render/RenderRig.h"
#include "render/YRenderStateTraversal.h"
#include "vrml/YTraversal.h"

inline MachineProfile TextureProfile(std::vector<DDPIXELFORMAT> formats, int level = 6,
                                     DWORD textureMemory = 192u << 20) {
    MachineProfile p = ProfileAtLevel(level);
    if (!formats.empty()) p.adapters[0].textureFormats = std::move(formats);
    p.adapters[0].textureMemory = textureMemory;
    return p;
}

inline DDPIXELFORMAT Format565() { return MakeRgbFormat(16, 0xF800, 0x07E0, 0x001F); }
inline DDPIXELFORMAT Format1555() { return MakeRgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000); }
inline DDPIXELFORMAT Format4444() { return MakeRgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000); }
inline DDPIXELFORMAT Format888() { return MakeRgbFormat(24, 0xFF0000, 0x00FF00, 0x0000FF); }
inline DDPIXELFORMAT Format8888() { return MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000); }

// A render state on a device drawing unlit white with identity transforms: a
// model point (x, y) lands at ((1 + x) / 2, (1 - y) / 2) of the screen.
struct TextureRig : RenderRig {
    explicit TextureRig(MachineProfile profile, int size = 256, const char* driver = "RGB Emulation")
        : RenderRig(std::move(profile), size, size, driver), size(size) {
        Matrix4 id;
        id.SetIdentity();
        rs.viewMatrix = rs.projectionMatrix = rs.viewProjection = id;
        rs.currentColorPacked = 0xFFFFFFFF;
        for (float& c : rs.currentColor) c = 1;
        t.renderState = &rs;
    }

    // The square -1..1 with texture coordinates 0..1, drawn through the
    // execute buffers (level 3 and 5), vertex buffers or the software path.
    std::vector<uint8_t> DrawQuad(bool software, bool vertexBuffers = false) {
        const Point3 square[4] = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}, {-1, 1, 0.5f}};
        const int32_t face[5] = {4, 3, 2, 1, 0};
        rs.ownVertexProcessing = software;
        rs.vertexBuffersOn = vertexBuffers;
        rs.SetTexturing(true);
        rs.ClearBuffers();
        rs.FlushExecuteBuffer();
        rs.sceneNesting = 1;
        YvRef<YShell> shell = new YShell(4, square, 5, face);
        const Point3 uv[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        shell->vertexParameters.Assign(4, uv);
        shell->Update();
        EXPECT_EQ(Device().BeginScene(), D3D_OK);
        EXPECT_GE(shell->Render(t), 0);
        EXPECT_EQ(Device().EndScene(), D3D_OK);
        rs.sceneNesting = 0;
        shell->ReleaseDeviceData();
        return Frame();
    }
    // RGBA of the pixel at (x, y) of a frame, rows from the top.
    std::array<int, 4> At(const std::vector<uint8_t>& frame, int x, int y) const {
        const uint8_t* p = &frame[(size_t(y) * size + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    int size;
    YRenderStateTraversal t;
};
