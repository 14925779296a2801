// The texture half of the stand-in as the draw path sees it.
#pragma once

#include "platform/d3d/DxObjects.h"

// Binds the texture named by the device's TEXTUREHANDLE state to GL with the
// device's filter, address and blend states. False when no live texture is
// named (the draw is then untextured).
bool DxApplyTexture(const D3DDeviceState& state);
// True when the texture named by TEXTUREHANDLE has a source colour key: its
// key texels carry alpha 0 and are not drawn, as a colour-keyed texture is not.
bool DxTextureColourKeyed(const D3DDeviceState& state);

// Bytes one texture surface of the format takes: w x h x bits / 8, rounded
// up for 4-bit rows.
DWORD DxTextureBytes(const DDPIXELFORMAT& format, DWORD width, DWORD height);
