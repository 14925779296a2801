// The GL side of drawing: turns the device's states into GL state, keeping a
// shadow of what GL holds so that a state reaches GL only when it changes,
// and hands vertices to GL.
#pragma once

#include "platform/d3d/DxObjects.h"

class DxGlDraw {
public:
    // 'vertices' are 'count' vertices of the flexible 'format'; with indices,
    // 'indexCount' of them (already checked against count).
    static HRESULT Draw(Direct3DDevice& device, D3DPRIMITIVETYPE type, DWORD format, const uint8_t* vertices,
                        DWORD count, const WORD* indices, DWORD indexCount, DWORD flags);
    // GL calls made for state changes since the process started; tests read
    // the difference across draws.
    static long StateCalls();
    // Fixed-function GL lights: at most this many are bound at once.
    static constexpr int kMaxGlLights = 8;
};
