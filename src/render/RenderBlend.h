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

struct RenderMaterial;
// Makes a material record built earlier current again without rebuilding it. In
// own vertex processing a record in use becomes the current material record;
// otherwise a record with a device handle whose texture handle is the current
// one (any, on devices that light in RGB) is set through the MATERIAL light
// state. whiteDiffuse 0 or 1 must match the record's; -1 takes either. False
// when the record cannot be reused.
bool ReuseMaterialRecord(RenderState& rs, RenderMaterial* record, int whiteDiffuse);
