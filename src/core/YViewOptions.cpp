// The browser's view options that the settings and the preferences set:
// texture filtering and mipmaps, dithering and antialiasing. Each setter
// stores the option in the render state and passes it on to the device.
#include "core/Ymodel.h"
#include "render/RenderState.h"

namespace {

// Filter codes of the Direct3D filter-name table.
constexpr int kLinear = 2;
constexpr int kNearestMipNearest = 3;
// Antialias modes: off and sort-independent.
constexpr int32_t kAntialiasOff = 0, kAntialiasSortIndependent = 2;

// The pending filter states to the device, when there is one.
void EmitFilters(RenderState& rs) {
    rs.EmitTextureFilterStates();
    rs.FlushExecuteBuffer();
}

}  // namespace

int YView::SetTextureFiltering(int mode) {
    textureFilter = mode;
    if (!renderState) return mode;
    RenderState& rs = *renderState;
    const char* name = mode == 1 ? "Linear" : "Nearest";
    rs.SetMinFilterByName(name);
    rs.SetMagFilterByName(name);
    if (DeviceReady()) EmitFilters(rs);
    return mode;
}

int YView::SetTextureMipMap(int on) {
    if (!renderState || !DeviceReady()) return on;
    RenderState& rs = *renderState;
    if (!on) {
        rs.minFilter = rs.magFilter = textureFilter ? kLinear : 1;
    } else if (textureFilter) {
        rs.magFilter = kLinear;
        rs.minFilter = rs.bestFilter;
    } else {
        rs.minFilter = rs.mipMap ? kNearestMipNearest : 1;
        rs.magFilter = kLinear;
    }
    EmitFilters(rs);
    return on;
}

bool YView::IsMipMapping() const { return renderState && renderState->minFilter > kLinear; }

int YView::SetDithering(int on) {
    if (!renderState) return on;
    RenderState& rs = *renderState;
    if (rs.dithering != (on != 0)) {
        rs.dithering = on != 0;
        rs.SetRenderState(D3DRENDERSTATE_DITHERENABLE, on ? 1 : 0);
    }
    return on;
}

bool YView::GetDithering() const { return renderState && renderState->dithering; }

bool YView::SetAntiAlias(int on) {
    if (!renderState) return false;
    RenderState& rs = *renderState;
    const int32_t mode = on ? kAntialiasSortIndependent : kAntialiasOff;
    if (rs.antialias != mode) {
        rs.antialias = mode;
        rs.SetRenderState(D3DRENDERSTATE_ANTIALIAS, mode);
    }
    return IsAntiAlias();
}

bool YView::IsAntiAlias() const { return renderState && renderState->antialias != 0; }
