// Fog, background and ambient light of the render state.
#include <bit>
#include <cmath>

#include "render/RenderState.h"

namespace {

// Gives the float's bit pattern as a DWORD, because the fog start, end and density states carry
// floats in DWORD slots.
DWORD Bits(float f) { return std::bit_cast<DWORD>(f); }

}  // namespace

// Fog uses the background colour when fogColorFromBackground is set, and mode 0 when fog is off.
// With vertex fog, level 5 sends the states to the device directly; otherwise they are queued as
// two instructions in the pending buffer.
void RenderState::ApplyFog() {
    const float* colour = fogColorFromBackground ? backgroundColor : fogColor;
    const DWORD packed = PackArgb(colour);
    const DWORD mode = fogOn ? static_cast<DWORD>(fogMode) : 0u;
    if (rgbLighting && vertexFog) {
        if (level5) {
            lpD3DDevice2->SetRenderState(D3DRENDERSTATE_FOGENABLE, fogOn ? 1 : 0);
            lpD3DDevice2->SetRenderState(D3DRENDERSTATE_FOGCOLOR, packed);
            lpD3DDevice2->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, 0);
            lpD3DDevice2->SetLightState(D3DLIGHTSTATE_FOGMODE, mode);
            lpD3DDevice2->SetLightState(D3DLIGHTSTATE_FOGSTART, Bits(fogStart));
            lpD3DDevice2->SetLightState(D3DLIGHTSTATE_FOGEND, Bits(fogEnd));
            lpD3DDevice2->SetLightState(D3DLIGHTSTATE_FOGDENSITY, Bits(fogDensity));
        } else {
            // Both instructions go into one run of the buffer.
            if (BufferCapacity() - PendingBytes() <= 72 && PendingBytes() > 0) FlushExecuteBuffer();
            // A table mode of 0 keeps table fog off, so the light-state fog settings alone decide.
            const D3DSTATE render[3] = {{D3DRENDERSTATE_FOGENABLE, fogOn ? 1u : 0u},
                                        {D3DRENDERSTATE_FOGCOLOR, packed},
                                        {D3DRENDERSTATE_FOGTABLEMODE, 0}};
            AppendStates(D3DOP_STATERENDER, render, 3);
            const D3DSTATE light[4] = {{D3DLIGHTSTATE_FOGMODE, mode},
                                       {D3DLIGHTSTATE_FOGSTART, Bits(fogStart)},
                                       {D3DLIGHTSTATE_FOGEND, Bits(fogEnd)},
                                       {D3DLIGHTSTATE_FOGDENSITY, Bits(fogDensity)}};
            AppendStates(D3DOP_STATELIGHT, light, 4);
        }
        // Remembers whether fog was switched on, so the last branch knows it must turn it off
        // later.
        fogApplied = fogOn;
        return;
    }
    // Table fog needs only render states, so all six go in one instruction.
    if (rgbLighting && tableFog) {
        const D3DSTATE render[6] = {
            {D3DRENDERSTATE_FOGENABLE, fogOn ? 1u : 0u}, {D3DRENDERSTATE_FOGCOLOR, packed},
            {D3DRENDERSTATE_FOGTABLEMODE, mode},         {D3DRENDERSTATE_FOGTABLESTART, Bits(fogStart)},
            {D3DRENDERSTATE_FOGTABLEEND, Bits(fogEnd)},  {D3DRENDERSTATE_FOGTABLEDENSITY, Bits(fogDensity)}};
        AppendStates(D3DOP_STATERENDER, render, 6);
        fogApplied = fogOn;
        return;
    }
    // Neither kind of fog is available, so FOGENABLE 0 is sent once, and only when fog was left
    // on.
    if (fogApplied) {
        fogApplied = false;
        SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
    }
}

float RenderState::GetFogFactor(float d) const {
    switch (fogMode) {
        case 1:
            return std::exp(-(d * fogDensity));
        case 2:
            return std::exp(-(d * fogDensity) * (d * fogDensity));
        default:
            return (fogEnd - d) / (fogEnd - fogStart);
    }
}

// Makes the material on first use and fills it from backgroundColor and backgroundTextureHandle.
// It is marked valid before the viewport check, so a missing viewport still leaves a valid
// material but returns false.
bool RenderState::UpdateBackgroundMaterial() {
    if (!backgroundMaterial) backgroundMaterial = NewMaterial();
    RenderMaterial& m = *backgroundMaterial;
    if (!InitD3dMaterial(lpD3D, lpD3DDevice, backgroundColor, backgroundTextureHandle, m.d3dMaterial,
                         m.handle))
        return false;
    m.valid = true;
    if (!lpD3DViewport) return false;
    lastResult = lpD3DViewport->SetBackground(m.handle);
    return !DxFailed(lastResult);
}
