#include "render/RenderState.h"

RenderState::RenderState() {
    worldMatrix.SetIdentity();
    textureMatrix.SetIdentity();
}

RenderState::~RenderState() = default;

int RenderState::SetRenderState(int, int) { return 0; }

int RenderState::SetWorldMatrix(const Matrix4& m) {
    worldMatrix = m;
    worldChanged = true;
    return 0;
}

void RenderState::SetShadeMode(int mode) {
    if (mode == shadeMode) return;
    shadeMode = mode;
    SetRenderState(kShadeMode, mode);
}

void RenderState::SetCullMode(int mode) {
    if (!canCull || mode == cullModeSent) return;
    cullModeSent = mode;
    SetRenderState(kCullMode, mode);
}

void RenderState::SetCulling(bool cull, bool clockwise) {
    SetCullMode(!cull ? kCullNone : clockwise ? kCullClockwise : kCullCounterClockwise);
}

void RenderState::SetCullFlags(bool cull, bool clockwise) {
    cullWanted = cull;
    clockwiseFront = clockwise;
    SetCulling(cull, clockwise);
}

void RenderState::ClearTexture() {
    if (currentTextureHandle == 0) return;
    currentTextureHandle = 0;
    SetRenderState(kTextureHandle, 0);
}

void RenderState::SetTexturing(bool on) {
    if (!on) ClearTexture();
    texturingOn = on;
}

bool RenderState::RemoveLightAtIndex(int) { return false; }
