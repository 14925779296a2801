// Plain data of the Direct3D stand-in: result codes, identifiers, rectangles
// and the descriptions that the renderer reads and writes. Layouts keep the
// 32-bit sizes the renderer relies on (checked below), so descriptions can be
// copied and compared as blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

using HRESULT = int32_t;
using DWORD = uint32_t;
using WORD = uint16_t;
using BOOL = int32_t;
using D3DVALUE = float;
using D3DCOLOR = uint32_t;
using D3DMATERIALHANDLE = uint32_t;
using D3DTEXTUREHANDLE = uint32_t;

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
};
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
static_assert(sizeof(GUID) == 16);

struct RECT {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
struct POINT {
    int32_t x = 0, y = 0;
};

// ---- Result codes -------------------------------------------------------
constexpr HRESULT MakeDxResult(uint32_t code) { return static_cast<HRESULT>(0x88760000u | code); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT DD_OK = 0;
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_CANNOTATTACHSURFACE = MakeDxResult(10);
constexpr HRESULT DDERR_INVALIDMODE = MakeDxResult(120);
constexpr HRESULT DDERR_INVALIDOBJECT = MakeDxResult(130);
constexpr HRESULT DDERR_INVALIDRECT = MakeDxResult(150);
constexpr HRESULT DDERR_NOTFOUND = MakeDxResult(255);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MakeDxResult(380);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = MakeDxResult(410);
constexpr HRESULT DDERR_SURFACELOST = MakeDxResult(450);
constexpr HRESULT DDERR_SURFACENOTATTACHED = MakeDxResult(460);
constexpr HRESULT DDERR_WASSTILLDRAWING = MakeDxResult(540);
constexpr HRESULT DDERR_NOCLIPPERATTACHED = MakeDxResult(568);
constexpr HRESULT DDERR_NOHWND = MakeDxResult(569);
constexpr HRESULT DDERR_HWNDSUBCLASSED = MakeDxResult(570);
constexpr HRESULT DDERR_HWNDALREADYSET = MakeDxResult(571);
constexpr HRESULT DDERR_NOPALETTEATTACHED = MakeDxResult(572);
constexpr HRESULT DDERR_NOTFLIPPABLE = MakeDxResult(582);
constexpr HRESULT DDERR_WRONGMODE = MakeDxResult(587);
constexpr HRESULT DDERR_NOTPALETTIZED = MakeDxResult(589);
constexpr HRESULT D3DERR_INVALID_DEVICE = MakeDxResult(705);
constexpr HRESULT D3DERR_INITFAILED = MakeDxResult(706);
constexpr HRESULT D3DERR_VIEWPORTHASNODEVICE = MakeDxResult(774);
constexpr HRESULT D3DERR_NOVIEWPORTS = MakeDxResult(772);
constexpr HRESULT D3DERR_VIEWPORTDATANOTSET = MakeDxResult(773);
constexpr HRESULT D3DERR_MATERIAL_CREATE_FAILED = MakeDxResult(740);
constexpr HRESULT D3DERR_INVALIDCURRENTVIEWPORT = MakeDxResult(735);

constexpr bool DxFailed(HRESULT hr) { return hr < 0; }

// ---- DirectDraw flags ---------------------------------------------------
constexpr DWORD DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                DDSD_BACKBUFFERCOUNT = 0x20, DDSD_ZBUFFERBITDEPTH = 0x40, DDSD_PIXELFORMAT = 0x1000;

constexpr DWORD DDSCAPS_BACKBUFFER = 0x4, DDSCAPS_COMPLEX = 0x8, DDSCAPS_FLIP = 0x10,
                DDSCAPS_FRONTBUFFER = 0x20, DDSCAPS_OFFSCREENPLAIN = 0x40, DDSCAPS_PRIMARYSURFACE = 0x200,
                DDSCAPS_SYSTEMMEMORY = 0x800, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_3DDEVICE = 0x2000,
                DDSCAPS_VIDEOMEMORY = 0x4000, DDSCAPS_ZBUFFER = 0x20000;

constexpr DWORD DDPF_ALPHAPIXELS = 0x1, DDPF_PALETTEINDEXED4 = 0x8, DDPF_PALETTEINDEXED8 = 0x20,
                DDPF_RGB = 0x40, DDPF_ZBUFFER = 0x400;

constexpr DWORD DDBD_1 = 0x4000, DDBD_2 = 0x2000, DDBD_4 = 0x1000, DDBD_8 = 0x800, DDBD_16 = 0x400,
                DDBD_24 = 0x200, DDBD_32 = 0x100;

constexpr DWORD DDSCL_FULLSCREEN = 0x1, DDSCL_NORMAL = 0x8, DDSCL_EXCLUSIVE = 0x10;
constexpr DWORD DDBLT_COLORFILL = 0x400, DDBLT_WAIT = 0x1000000;
constexpr DWORD DDFLIP_WAIT = 0x1;
constexpr DWORD DDPCAPS_8BIT = 0x4;

// ---- Direct3D flags -----------------------------------------------------
constexpr DWORD D3DCOLOR_MONO = 1, D3DCOLOR_RGB = 2;
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x1, D3DPTEXTURECAPS_ALPHA = 0x4;
constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x1, D3DPTFILTERCAPS_LINEAR = 0x2;
constexpr DWORD D3DCLEAR_TARGET = 0x1, D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DDD_COLORMODEL = 0x1, D3DDD_DEVCAPS = 0x2, D3DDD_DEVICERENDERBITDEPTH = 0x80,
                D3DDD_DEVICEZBUFFERBITDEPTH = 0x100;

// ---- Structures ---------------------------------------------------------
struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue = 0, dwColorSpaceHighValue = 0;
};

struct DDPIXELFORMAT {
    DWORD dwSize = 0, dwFlags = 0, dwFourCC = 0, dwRGBBitCount = 0;
    DWORD dwRBitMask = 0, dwGBitMask = 0, dwBBitMask = 0, dwRGBAlphaBitMask = 0;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

struct DDSCAPS {
    DWORD dwCaps = 0;
};
struct DDSCAPS2 {
    DWORD dwCaps = 0, dwCaps2 = 0, dwCaps3 = 0, dwCaps4 = 0;
};

// lpSurface is a 32-bit slot as in the original layout; the stand-in never
// hands out addresses through it.
struct DDSURFACEDESC {
    DWORD dwSize = 0, dwFlags = 0, dwHeight = 0, dwWidth = 0;
    int32_t lPitch = 0;
    DWORD dwBackBufferCount = 0, dwZBufferBitDepth = 0, dwAlphaBitDepth = 0, dwReserved = 0;
    uint32_t lpSurface = 0;
    DDCOLORKEY ddckCKDestOverlay, ddckCKDestBlt, ddckCKSrcOverlay, ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
static_assert(sizeof(DDSURFACEDESC) == 108);

struct DDSURFACEDESC2 {
    DWORD dwSize = 0, dwFlags = 0, dwHeight = 0, dwWidth = 0;
    int32_t lPitch = 0;
    DWORD dwBackBufferCount = 0, dwMipMapCount = 0, dwAlphaBitDepth = 0, dwReserved = 0;
    uint32_t lpSurface = 0;
    DDCOLORKEY ddckCKDestOverlay, ddckCKDestBlt, ddckCKSrcOverlay, ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage = 0;
};
static_assert(sizeof(DDSURFACEDESC2) == 124);

struct DDBLTFX {
    DWORD dwSize = 0;
    DWORD dwFillColor = 0;
};

// The capability fields the renderer reads: video memory in bytes.
struct DDCAPS {
    DWORD dwSize = 0, dwCaps = 0, dwVidMemTotal = 0, dwVidMemFree = 0;
};

struct PALETTEENTRY {
    uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};
static_assert(sizeof(PALETTEENTRY) == 4);
constexpr uint8_t PC_RESERVED = 0x1, PC_EXPLICIT = 0x2, PC_NOCOLLAPSE = 0x4, PC_READONLY = 0x40;

struct DDDEVICEIDENTIFIER {
    char szDriver[512] = {};
    char szDescription[512] = {};
    int64_t liDriverVersion = 0;
    DWORD dwVendorId = 0, dwDeviceId = 0, dwSubSysId = 0, dwRevision = 0;
    GUID guidDeviceIdentifier;
};
static_assert(sizeof(DDDEVICEIDENTIFIER) == 1064);

struct D3DTRANSFORMCAPS {
    DWORD dwSize = 0, dwCaps = 0;
};
struct D3DLIGHTINGCAPS {
    DWORD dwSize = 0, dwCaps = 0, dwLightingModel = 0, dwNumLights = 0;
};
struct D3DPRIMCAPS {
    DWORD dwSize = 0, dwMiscCaps = 0, dwRasterCaps = 0, dwZCmpCaps = 0, dwSrcBlendCaps = 0,
          dwDestBlendCaps = 0, dwAlphaCmpCaps = 0, dwShadeCaps = 0, dwTextureCaps = 0,
          dwTextureFilterCaps = 0, dwTextureBlendCaps = 0, dwTextureAddressCaps = 0, dwStippleWidth = 0,
          dwStippleHeight = 0;
};
static_assert(sizeof(D3DPRIMCAPS) == 56);

// The device description of the highest level; the lower levels read its
// first 172 (level 3) or 204 (level 5) bytes.
struct D3DDEVICEDESC {
    DWORD dwSize = 0, dwFlags = 0, dcmColorModel = 0, dwDevCaps = 0;
    D3DTRANSFORMCAPS dtcTransformCaps;
    BOOL bClipping = 0;
    D3DLIGHTINGCAPS dlcLightingCaps;
    D3DPRIMCAPS dpcLineCaps, dpcTriCaps;
    DWORD dwDeviceRenderBitDepth = 0, dwDeviceZBufferBitDepth = 0, dwMaxBufferSize = 0, dwMaxVertexCount = 0;
    DWORD dwMinTextureWidth = 0, dwMinTextureHeight = 0, dwMaxTextureWidth = 0, dwMaxTextureHeight = 0,
          dwMinStippleWidth = 0, dwMaxStippleWidth = 0, dwMinStippleHeight = 0, dwMaxStippleHeight = 0;
    DWORD dwMaxTextureRepeat = 0, dwMaxTextureAspectRatio = 0, dwMaxAnisotropy = 0;
    D3DVALUE dvGuardBandLeft = 0, dvGuardBandTop = 0, dvGuardBandRight = 0, dvGuardBandBottom = 0,
             dvExtentsAdjust = 0;
    DWORD dwStencilCaps = 0, dwFVFCaps = 0, dwTextureOpCaps = 0;
    WORD wMaxTextureBlendStages = 0, wMaxSimultaneousTextures = 0;
};
static_assert(sizeof(D3DDEVICEDESC) == 252);
static_assert(offsetof(D3DDEVICEDESC, dwMinTextureWidth) == 172);
static_assert(offsetof(D3DDEVICEDESC, dwMaxTextureRepeat) == 204);

struct D3DRECT {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct D3DVIEWPORT {
    DWORD dwSize = 0, dwX = 0, dwY = 0, dwWidth = 0, dwHeight = 0;
    D3DVALUE dvScaleX = 0, dvScaleY = 0, dvMaxX = 0, dvMaxY = 0, dvMinZ = 0, dvMaxZ = 0;
};
static_assert(sizeof(D3DVIEWPORT) == 44);

struct D3DVIEWPORT2 {
    DWORD dwSize = 0, dwX = 0, dwY = 0, dwWidth = 0, dwHeight = 0;
    D3DVALUE dvClipX = 0, dvClipY = 0, dvClipWidth = 0, dvClipHeight = 0, dvMinZ = 0, dvMaxZ = 0;
};
static_assert(sizeof(D3DVIEWPORT2) == 44);

struct D3DCOLORVALUE {
    D3DVALUE r = 0, g = 0, b = 0, a = 0;
};
struct D3DMATERIAL {
    DWORD dwSize = 0;
    D3DCOLORVALUE diffuse, ambient, specular, emissive;
    D3DVALUE power = 0;
    D3DTEXTUREHANDLE hTexture = 0;
    DWORD dwRampSize = 0;
};
static_assert(sizeof(D3DMATERIAL) == 80);

// ---- Interface identifiers ----------------------------------------------
// Our own values: only their identity matters inside the stand-in.
namespace dxiid {
constexpr GUID Make(uint32_t n) {
    return GUID{0x7d3d0000u + n, 0x3d3d, 0x1101, {0x74, 0x6f, 0x76, 0x65, 0x6c, 0, 0, 0}};
}
}  // namespace dxiid
constexpr GUID IID_IDirectDraw = dxiid::Make(1);
constexpr GUID IID_IDirectDraw4 = dxiid::Make(2);
constexpr GUID IID_IDirectDrawSurface = dxiid::Make(3);
constexpr GUID IID_IDirectDrawSurface4 = dxiid::Make(4);
constexpr GUID IID_IDirect3D = dxiid::Make(5);
constexpr GUID IID_IDirect3D2 = dxiid::Make(6);
constexpr GUID IID_IDirect3D3 = dxiid::Make(7);
constexpr GUID IID_IDirect3DDevice = dxiid::Make(8);
constexpr GUID IID_IDirect3DDevice2 = dxiid::Make(9);
constexpr GUID IID_IDirect3DDevice3 = dxiid::Make(10);
constexpr GUID IID_IDirect3DViewport = dxiid::Make(11);
constexpr GUID IID_IDirect3DViewport2 = dxiid::Make(12);
constexpr GUID IID_IDirect3DViewport3 = dxiid::Make(13);
