/*
 * Keeps the render state's cached blending, z-write, texture blend, colour and lit values in step
 * with what is sent, so a repeated call with the same value sends nothing. Blend factors are the
 * exception: cached and sent on every call. ReuseMaterialRecord reselects a material record built
 * earlier, by pointer in own vertex processing or by its device handle otherwise.
 */
#include "render/RenderBlend.h"

void SetAlphaBlending(RenderState& rs, bool on) {
    if (rs.blending == on) return;
    rs.blending = on;
    rs.SetRenderState(D3DRENDERSTATE_BLENDENABLE, on ? 1 : 0);
}

void SetZWrites(RenderState& rs, bool on) {
    if (rs.zWrites == on) return;
    rs.zWrites = on;
    rs.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, on ? 1 : 0);
}

void SetBlendFactors(RenderState& rs, int source, int destination) {
    rs.srcBlend = source;
    rs.destBlend = destination;
    if (rs.level5 || rs.level6) {
        rs.SetRenderState(D3DRENDERSTATE_SRCBLEND, source);
        rs.SetRenderState(D3DRENDERSTATE_DESTBLEND, destination);
        return;
    }
    const D3DSTATE states[2] = {{D3DRENDERSTATE_SRCBLEND, static_cast<DWORD>(source)},
                                {D3DRENDERSTATE_DESTBLEND, static_cast<DWORD>(destination)}};
    rs.AppendStates(D3DOP_STATERENDER, states, 2);
}

void SetTextureBlend(RenderState& rs, int mode) {
    if (rs.textureBlend == mode) return;
    rs.textureBlend = mode;
    rs.SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, mode);
}

void SetCurrentColor(RenderState& rs, float r, float g, float b, float a) {
    rs.currentColor[0] = r, rs.currentColor[1] = g, rs.currentColor[2] = b, rs.currentColor[3] = a;
    // The packed colour is recomputed from all four components after every change, so it never
    // lags the floats.
    rs.currentColorPacked = PackArgb(rs.currentColor);
}

void SetAlphaAndBlending(RenderState& rs, float alpha) {
    rs.currentColor[3] = alpha;
    rs.currentColorPacked = PackArgb(rs.currentColor);
    SetAlphaBlending(rs, alpha < 1.0f);
}

void SetLit(RenderState& rs, bool lit) {
    if (rs.lit != lit) rs.lit = lit;
}

bool ReuseMaterialRecord(RenderState& rs, RenderMaterial* r, int whiteDiffuse) {
    if (!r || (whiteDiffuse >= 0 && r->whiteDiffuse != (whiteDiffuse != 0))) return false;
    if (rs.ownVertexProcessing) {
        if (!r->valid) return false;
        rs.currentMaterial = r;
        // No device call is made here; the current record and the changed flag carry the material
        // to later drawing.
        rs.materialChanged = true;
        return true;
    }
    // Without RGB lighting a record is reused only while the current texture handle equals the one
    // it was built with.
    if (!r->handle || (!rs.rgbLighting && r->textureHandle != rs.currentTextureHandle)) return false;
    rs.SetExecuteLightState(D3DLIGHTSTATE_MATERIAL, static_cast<int>(r->handle));
    return true;
}
