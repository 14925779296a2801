// Small cached setters of the render state used while shapes are drawn: alpha
// blending, z-writes, blend factors, texture blend and the current colour. Each
// sends its state only when the render state's cache differs.
#pragma once

#include "render/RenderState.h"

// ALPHABLENDENABLE (27).
void SetAlphaBlending(RenderState& rs, bool on);
// ZWRITEENABLE (14).
void SetZWrites(RenderState& rs, bool on);
// SRCBLEND (19) and DESTBLEND (20), always sent: at level 5 and above to the
// device, below as one instruction of two states in the pending buffer.
void SetBlendFactors(RenderState& rs, int source, int destination);
// TEXTUREMAPBLEND (21).
void SetTextureBlend(RenderState& rs, int mode);
// The current colour, also packed as ARGB.
void SetCurrentColor(RenderState& rs, float r, float g, float b, float a);
// The current alpha; blending off when it is 1 or more, else on.
void SetAlphaAndBlending(RenderState& rs, float alpha);
// The lit flag (written only when it differs).
void SetLit(RenderState& rs, bool lit);
