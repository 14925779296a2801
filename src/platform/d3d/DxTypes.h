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

// Compared byte for byte, so two identifiers are equal only if all 16 bytes match.
struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
};
// memcmp is valid here because the layout has no padding, as the size check below holds.
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
// Any padding would make byte comparison also compare unset bytes.
static_assert(sizeof(GUID) == 16);

// Right and bottom are exclusive: texture code accepts a right edge equal to the width and loops
// while x < right.
struct RECT {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// Compares all four edges.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// 32-bit signed coordinates.
struct POINT {
    int32_t x = 0, y = 0;
};

// ---- Result codes -------------------------------------------------------
constexpr HRESULT MakeDxResult(uint32_t code) { return static_cast<HRESULT>(0x88760000u | code); }

// Success is zero for each interface family.
constexpr HRESULT S_OK = 0;
constexpr HRESULT DD_OK = 0;
constexpr HRESULT D3D_OK = 0;
// General failures: negative values with the top bit set.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// DirectDraw names for general failures share their values, so a caller cannot tell them apart.
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
// Built with MakeDxResult; only identity and sign matter to callers.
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

// Negative means failure, and every code built with MakeDxResult is negative because its base
// value has the top bit set. Zero and any positive value count as success.
constexpr bool DxFailed(HRESULT hr) { return hr < 0; }

// ---- DirectDraw flags ---------------------------------------------------
constexpr DWORD DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                DDSD_BACKBUFFERCOUNT = 0x20, DDSD_ZBUFFERBITDEPTH = 0x40, DDSD_PIXELFORMAT = 0x1000;

// Bits of ddsCaps.dwCaps. Texture creation clears the memory bits and sets one placement.
constexpr DWORD DDSCAPS_BACKBUFFER = 0x4, DDSCAPS_COMPLEX = 0x8, DDSCAPS_FLIP = 0x10,
                DDSCAPS_FRONTBUFFER = 0x20, DDSCAPS_OFFSCREENPLAIN = 0x40, DDSCAPS_PRIMARYSURFACE = 0x200,
                DDSCAPS_SYSTEMMEMORY = 0x800, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_3DDEVICE = 0x2000,
                DDSCAPS_VIDEOMEMORY = 0x4000, DDSCAPS_ZBUFFER = 0x20000;

// BitsOf and Palettized read the two palette flags; palette formats ignore dwRGBBitCount.
constexpr DWORD DDPF_ALPHAPIXELS = 0x1, DDPF_PALETTEINDEXED4 = 0x8, DDPF_PALETTEINDEXED8 = 0x20,
                DDPF_RGB = 0x40, DDPF_ZBUFFER = 0x400;
// Not a DirectDraw flag: a z-buffer of this device that keeps depth in floating
// point, where depth that runs from 1 at the near plane to 0 at the far one
// (DEPTHREVERSED) keeps its precision over the whole range.
constexpr DWORD DDPF_FLOATZ = 0x80000000;

// One bit per supported depth, so several depths can be listed in one value.
constexpr DWORD DDBD_1 = 0x4000, DDBD_2 = 0x2000, DDBD_4 = 0x1000, DDBD_8 = 0x800, DDBD_16 = 0x400,
                DDBD_24 = 0x200, DDBD_32 = 0x100;

// Cooperative-level, blit, flip and palette-capability flags.
constexpr DWORD DDSCL_FULLSCREEN = 0x1, DDSCL_NORMAL = 0x8, DDSCL_EXCLUSIVE = 0x10;
// COLORFILL makes TextureBlt write fx->dwFillColor instead of copying.
constexpr DWORD DDBLT_COLORFILL = 0x400, DDBLT_WAIT = 0x1000000;
constexpr DWORD DDFLIP_WAIT = 0x1;
constexpr DWORD DDPCAPS_8BIT = 0x4;

// ---- Direct3D flags -----------------------------------------------------
constexpr DWORD D3DCOLOR_MONO = 1, D3DCOLOR_RGB = 2;
// Device capability bits.
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x1, D3DPTEXTURECAPS_ALPHA = 0x4;
constexpr DWORD D3DPTFILTERCAPS_NEAREST = 0x1, D3DPTFILTERCAPS_LINEAR = 0x2;
constexpr DWORD D3DCLEAR_TARGET = 0x1, D3DCLEAR_ZBUFFER = 0x2;
// Flags naming which device description fields are valid.
constexpr DWORD D3DDD_COLORMODEL = 0x1, D3DDD_DEVCAPS = 0x2, D3DDD_DEVICERENDERBITDEPTH = 0x80,
                D3DDD_DEVICEZBUFFERBITDEPTH = 0x100;

// ---- Structures ---------------------------------------------------------
struct DDCOLORKEY {
    // Inclusive range of raw pixel values, indices or packed colours, that count as keyed.
    DWORD dwColorSpaceLowValue = 0, dwColorSpaceHighValue = 0;
};

// Masks place each channel in the packed value; a zero mask means the channel is absent.
struct DDPIXELFORMAT {
    DWORD dwSize = 0, dwFlags = 0, dwFourCC = 0, dwRGBBitCount = 0;
    DWORD dwRBitMask = 0, dwGBitMask = 0, dwBBitMask = 0, dwRGBAlphaBitMask = 0;
};
// The size is part of the layout copied between descriptions.
static_assert(sizeof(DDPIXELFORMAT) == 32);

// Single caps word of the older description.
struct DDSCAPS {
    DWORD dwCaps = 0;
};
// Texture code reads and writes only dwCaps.
struct DDSCAPS2 {
    DWORD dwCaps = 0, dwCaps2 = 0, dwCaps3 = 0, dwCaps4 = 0;
};

// lpSurface is a 32-bit slot as in the original layout; the stand-in never
// hands out addresses through it.
struct DDSURFACEDESC {
    // Sizes in texels; dwFlags says which fields are valid.
    DWORD dwSize = 0, dwFlags = 0, dwHeight = 0, dwWidth = 0;
    // Signed row size in bytes.
    int32_t lPitch = 0;
    DWORD dwBackBufferCount = 0, dwZBufferBitDepth = 0, dwAlphaBitDepth = 0, dwReserved = 0;
    uint32_t lpSurface = 0;
    // Only the source-blit key is used by texture surfaces.
    DDCOLORKEY ddckCKDestOverlay, ddckCKDestBlt, ddckCKSrcOverlay, ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};
// The older Lock checks dwSize against this.
static_assert(sizeof(DDSURFACEDESC) == 108);

// Layout of the older description, with the mip count in place of the z-buffer depth, four caps
// words and a texture stage added.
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
// The newer Lock checks dwSize against this.
static_assert(sizeof(DDSURFACEDESC2) == 124);

struct DDBLTFX {
    DWORD dwSize = 0;
    DWORD dwDDFX = 0;  // effects of DDBLT_DDFX
    // Written raw by COLORFILL and cut to the pixel size.
    DWORD dwFillColor = 0;
};

// The capability fields the renderer reads: video memory in bytes.
struct DDCAPS {
    // dwSize is set by the caller; the other fields are filled by the call.
    DWORD dwSize = 0, dwCaps = 0, dwVidMemTotal = 0, dwVidMemFree = 0;
};

struct PALETTEENTRY {
    // One colour per palette index; Convert reads only the colour bytes.
    uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};
static_assert(sizeof(PALETTEENTRY) == 4);
// Bits of peFlags.
constexpr uint8_t PC_RESERVED = 0x1, PC_EXPLICIT = 0x2, PC_NOCOLLAPSE = 0x4, PC_READONLY = 0x40;

struct DDDEVICEIDENTIFIER {
    char szDriver[512] = {};
    char szDescription[512] = {};
    int64_t liDriverVersion = 0;
    DWORD dwVendorId = 0, dwDeviceId = 0, dwSubSysId = 0, dwRevision = 0;
    GUID guidDeviceIdentifier;
};
// 512 + 512 + 8 + 16 + 16 bytes, with no padding.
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
// Fourteen DWORDs.
static_assert(sizeof(D3DPRIMCAPS) == 56);

// The device description of the highest level; the lower levels read its
// first 172 (level 3) or 204 (level 5) bytes.
struct D3DDEVICEDESC {
    // The level-3 part ends before the minimum texture sizes; the level-5 part ends before the
    // texture-repeat field.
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
// The size and both offsets fix the prefix that each lower level copies.
static_assert(sizeof(D3DDEVICEDESC) == 252);
static_assert(offsetof(D3DDEVICEDESC, dwMinTextureWidth) == 172);
static_assert(offsetof(D3DDEVICEDESC, dwMaxTextureRepeat) == 204);

struct D3DRECT {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Eleven 4-byte fields.
struct D3DVIEWPORT {
    DWORD dwSize = 0, dwX = 0, dwY = 0, dwWidth = 0, dwHeight = 0;
    D3DVALUE dvScaleX = 0, dvScaleY = 0, dvMaxX = 0, dvMaxY = 0, dvMinZ = 0, dvMaxZ = 0;
};
static_assert(sizeof(D3DVIEWPORT) == 44);

// Same size as the older viewport; the clip fields replace the scale fields.
struct D3DVIEWPORT2 {
    DWORD dwSize = 0, dwX = 0, dwY = 0, dwWidth = 0, dwHeight = 0;
    D3DVALUE dvClipX = 0, dvClipY = 0, dvClipWidth = 0, dvClipHeight = 0, dvMinZ = 0, dvMaxZ = 0;
};
static_assert(sizeof(D3DVIEWPORT2) == 44);

struct D3DCOLORVALUE {
    D3DVALUE r = 0, g = 0, b = 0, a = 0;
};
// 4 + 64 + 4 + 4 + 4 bytes.
struct D3DMATERIAL {
    DWORD dwSize = 0;
    D3DCOLORVALUE diffuse, ambient, specular, emissive;
    D3DVALUE power = 0;
    // Texture handle, as given by GetHandle.
    D3DTEXTUREHANDLE hTexture = 0;
    DWORD dwRampSize = 0;
};
static_assert(sizeof(D3DMATERIAL) == 80);

// ---- Interface identifiers ----------------------------------------------
// Our own values: only their identity matters inside the stand-in.
namespace dxiid {
// Identifiers differ only in Data1, so each n gives a distinct value.
constexpr GUID Make(uint32_t n) {
    return GUID{0x7d3d0000u + n, 0x3d3d, 0x1101, {0x74, 0x6f, 0x76, 0x65, 0x6c, 0, 0, 0}};
}
}  // namespace dxiid
// Each interface takes its own n, and no two share one.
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

// ---- Direct3D drawing: states, instructions, vertices -------------------
using D3DMATRIXHANDLE = uint32_t;
using D3DLIGHTSTATETYPE = uint32_t;

// Render states the renderer sends (values as the device defines them).
enum : DWORD {
    // Values index the device's renderStates array, so each must stay below kD3DRenderStateCount.
    D3DRENDERSTATE_TEXTUREHANDLE = 1,
    D3DRENDERSTATE_ANTIALIAS = 2,
    D3DRENDERSTATE_TEXTUREADDRESS = 3,
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4,
    D3DRENDERSTATE_WRAPU = 5,
    D3DRENDERSTATE_WRAPV = 6,
    D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_FILLMODE = 8,
    D3DRENDERSTATE_SHADEMODE = 9,
    D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_ALPHATESTENABLE = 15,
    D3DRENDERSTATE_TEXTUREMAG = 17,
    D3DRENDERSTATE_TEXTUREMIN = 18,
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_TEXTUREMAPBLEND = 21,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ZFUNC = 23,
    D3DRENDERSTATE_ALPHAREF = 24,
    D3DRENDERSTATE_ALPHAFUNC = 25,
    D3DRENDERSTATE_DITHERENABLE = 26,
    D3DRENDERSTATE_BLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28,
    D3DRENDERSTATE_SPECULARENABLE = 29,
    D3DRENDERSTATE_STIPPLEDALPHA = 33,
    D3DRENDERSTATE_FOGCOLOR = 34,
    D3DRENDERSTATE_FOGTABLEMODE = 35,
    D3DRENDERSTATE_FOGTABLESTART = 36,
    D3DRENDERSTATE_FOGTABLEEND = 37,
    D3DRENDERSTATE_FOGTABLEDENSITY = 38,
    D3DRENDERSTATE_STIPPLEENABLE = 39,
    D3DRENDERSTATE_COLORKEYENABLE = 41,
    D3DRENDERSTATE_TEXTUREADDRESSU = 44,
    D3DRENDERSTATE_TEXTUREADDRESSV = 45,
    // Not a Direct3D state: 1 when depth runs from 1 at the near plane to 0 at
    // the far one. Comparisons are then turned round and the z-buffer is
    // cleared to 0, so that states and clears keep their Direct3D meaning.
    // Only a device whose z-buffer has DDPF_FLOATZ accepts it.
    D3DRENDERSTATE_DEPTHREVERSED = 62,
};
// Size of renderStates, which allows indices 0 to 63, DEPTHREVERSED included.
constexpr DWORD kD3DRenderStateCount = 64;

enum : DWORD {
    D3DLIGHTSTATE_MATERIAL = 1,
    D3DLIGHTSTATE_AMBIENT = 2,
    D3DLIGHTSTATE_COLORMODEL = 3,
    D3DLIGHTSTATE_FOGMODE = 4,
    D3DLIGHTSTATE_FOGSTART = 5,
    D3DLIGHTSTATE_FOGEND = 6,
    D3DLIGHTSTATE_FOGDENSITY = 7,
};
// Light state indices 1 to 7 fit below this count.
constexpr DWORD kD3DLightStateCount = 8;

enum : DWORD { D3DTRANSFORMSTATE_WORLD = 1, D3DTRANSFORMSTATE_VIEW = 2, D3DTRANSFORMSTATE_PROJECTION = 3 };

enum : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum : DWORD { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum : DWORD { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
// Numbered from 1 in this order.
enum : DWORD {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS,
    D3DCMP_EQUAL,
    D3DCMP_LESSEQUAL,
    D3DCMP_GREATER,
    D3DCMP_NOTEQUAL,
    D3DCMP_GREATEREQUAL,
    D3DCMP_ALWAYS
};
// Numbered from 1 in this order.
enum : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE,
    D3DBLEND_SRCCOLOR,
    D3DBLEND_INVSRCCOLOR,
    D3DBLEND_SRCALPHA,
    D3DBLEND_INVSRCALPHA,
    D3DBLEND_DESTALPHA,
    D3DBLEND_INVDESTALPHA,
    D3DBLEND_DESTCOLOR,
    D3DBLEND_INVDESTCOLOR
};
// Numbered from 1; Blend maps these to GL texture modes.
enum : DWORD {
    D3DTBLEND_DECAL = 1,
    D3DTBLEND_MODULATE,
    D3DTBLEND_DECALALPHA,
    D3DTBLEND_MODULATEALPHA,
    D3DTBLEND_DECALMASK,
    D3DTBLEND_MODULATEMASK,
    D3DTBLEND_COPY,
    D3DTBLEND_ADD
};

// Device caps bits the renderer reads.
constexpr DWORD D3DPMISCCAPS_CULLNONE = 0x10, D3DPMISCCAPS_CULLCW = 0x20, D3DPMISCCAPS_CULLCCW = 0x40;
constexpr DWORD D3DPRASTERCAPS_FOGVERTEX = 0x80, D3DPRASTERCAPS_FOGTABLE = 0x100;
constexpr DWORD D3DPCMPCAPS_GREATER = 0x10;
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x2, D3DPTEXTURECAPS_SQUAREONLY = 0x20, D3DPTEXTURECAPS_BORDER = 0x10;
// Each filter cap matches one of the mip filters MinFilter can choose.
constexpr DWORD D3DPTFILTERCAPS_MIPNEAREST = 0x4, D3DPTFILTERCAPS_MIPLINEAR = 0x8,
                D3DPTFILTERCAPS_LINEARMIPNEAREST = 0x10, D3DPTFILTERCAPS_LINEARMIPLINEAR = 0x20;
constexpr DWORD D3DPTBLENDCAPS_MODULATEALPHA = 0x8;
constexpr DWORD D3DLIGHTINGMODEL_RGB = 1, D3DLIGHTINGMODEL_MONO = 2;

// Execute buffers: a block of vertices followed by an instruction stream.
enum : uint8_t {
    D3DOP_POINT = 1,
    D3DOP_LINE = 2,
    D3DOP_TRIANGLE = 3,
    D3DOP_MATRIXLOAD = 4,
    D3DOP_MATRIXMULTIPLY = 5,
    D3DOP_STATETRANSFORM = 6,
    D3DOP_STATELIGHT = 7,
    D3DOP_STATERENDER = 8,
    D3DOP_PROCESSVERTICES = 9,
    D3DOP_TEXTURELOAD = 10,
    D3DOP_EXIT = 11,
};
// Four-byte header of each instruction in the stream.
struct D3DINSTRUCTION {
    uint8_t bOpcode = 0, bSize = 0;
    WORD wCount = 0;
};
static_assert(sizeof(D3DINSTRUCTION) == 4);
struct D3DSTATE {
    DWORD dwState = 0, dwArg = 0;
};
// Eight bytes per state change: state index and value.
static_assert(sizeof(D3DSTATE) == 8);
// PROCESSVERTICES operations: light and transform, transform only, copy.
constexpr DWORD D3DPROCESSVERTICES_TRANSFORMLIGHT = 0, D3DPROCESSVERTICES_TRANSFORM = 1,
                D3DPROCESSVERTICES_COPY = 2, D3DPROCESSVERTICES_OPMASK = 7, D3DPROCESSVERTICES_NOCOLOR = 0x10;
// dwFlags holds the operation in its low three bits (OPMASK).
struct D3DPROCESSVERTICES {
    DWORD dwFlags = 0;
    WORD wStart = 0, wDest = 0;
    DWORD dwCount = 0, dwReserved = 0;
};
static_assert(sizeof(D3DPROCESSVERTICES) == 16);
// Three vertex indices and flags, eight bytes.
struct D3DTRIANGLE {
    WORD v1 = 0, v2 = 0, v3 = 0, wFlags = 0;
};
static_assert(sizeof(D3DTRIANGLE) == 8);
struct D3DLINE {
    WORD v1 = 0, v2 = 0;
};
static_assert(sizeof(D3DLINE) == 4);
struct D3DPOINT {
    WORD wCount = 0, wFirst = 0;
};
static_assert(sizeof(D3DPOINT) == 4);

constexpr DWORD D3DDEB_BUFSIZE = 0x1, D3DDEB_CAPS = 0x2, D3DDEB_LPDATA = 0x4;
// dwFlags says which of the other fields are valid.
struct D3DEXECUTEBUFFERDESC {
    DWORD dwSize = 0, dwFlags = 0, dwCaps = 0, dwBufferSize = 0;
    uint32_t lpData = 0;  // 32-bit slot; Lock hands the address out separately
};
static_assert(sizeof(D3DEXECUTEBUFFERDESC) == 20);
struct D3DSTATUS {
    DWORD dwFlags = 0, dwStatus = 0;
    D3DRECT drExtent;
};
// 24 bytes of offsets and counts plus a 24-byte status.
struct D3DEXECUTEDATA {
    DWORD dwSize = 0, dwVertexOffset = 0, dwVertexCount = 0, dwInstructionOffset = 0, dwInstructionLength = 0,
          dwHVertexOffset = 0;
    D3DSTATUS dsStatus;
};
static_assert(sizeof(D3DEXECUTEDATA) == 48);
constexpr DWORD D3DEXECUTE_CLIPPED = 1, D3DEXECUTE_UNCLIPPED = 2;

struct D3DMATRIX {
    // Default is the identity matrix: ones at elements 0, 5, 10 and 15 of the 16 stored.
    D3DVALUE m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
static_assert(sizeof(D3DMATRIX) == 64);

struct D3DVECTOR {
    D3DVALUE x = 0, y = 0, z = 0;
};
enum : DWORD { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3, D3DLIGHT_PARALLELPOINT = 4 };
struct D3DLIGHT {
    DWORD dwSize = 0;
    // Default light type.
    DWORD dltType = D3DLIGHT_DIRECTIONAL;
    D3DCOLORVALUE dcvColor;
    D3DVECTOR dvPosition, dvDirection;
    D3DVALUE dvRange = 0, dvFalloff = 0, dvAttenuation0 = 0, dvAttenuation1 = 0, dvAttenuation2 = 0,
             dvTheta = 0, dvPhi = 0;
};
// 4 + 4 + 16 + 12 + 12 + 28 bytes.
static_assert(sizeof(D3DLIGHT) == 76);

// Vertex layouts, 32 bytes each.
struct D3DVERTEX {
    D3DVALUE x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 0, tu = 0, tv = 0;
};
struct D3DLVERTEX {
    D3DVALUE x = 0, y = 0, z = 0;
    // Padding field that keeps the layout at 32 bytes; D3DFVF_RESERVED1 accounts for it.
    DWORD dwReserved = 0;
    D3DCOLOR color = 0, specular = 0;
    D3DVALUE tu = 0, tv = 0;
};
struct D3DTLVERTEX {
    // rhw defaults to 1.
    D3DVALUE sx = 0, sy = 0, sz = 0, rhw = 1;
    D3DCOLOR color = 0, specular = 0;
    D3DVALUE tu = 0, tv = 0;
};
// Each vertex layout is exactly 32 bytes.
static_assert(sizeof(D3DVERTEX) == 32 && sizeof(D3DLVERTEX) == 32 && sizeof(D3DTLVERTEX) == 32);

enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};
// The vertex types of the level-5 calls; the level-6 calls take flexible
// formats (a DWORD of D3DFVF bits) instead.
enum D3DVERTEXTYPE : DWORD { D3DVT_VERTEX = 1, D3DVT_LVERTEX = 2, D3DVT_TLVERTEX = 3 };
constexpr DWORD D3DFVF_XYZ = 0x2, D3DFVF_XYZRHW = 0x4, D3DFVF_POSITION_MASK = 0xE, D3DFVF_NORMAL = 0x10,
                D3DFVF_RESERVED1 = 0x20, D3DFVF_DIFFUSE = 0x40, D3DFVF_SPECULAR = 0x80,
                D3DFVF_TEXCOUNT_MASK = 0xF00, D3DFVF_TEX1 = 0x100;
// Three position floats, three normal floats and one coordinate pair: the D3DVERTEX layout.
constexpr DWORD D3DFVF_VERTEX = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
// The reserved bit covers the padding DWORD of D3DLVERTEX.
constexpr DWORD D3DFVF_LVERTEX =
    D3DFVF_XYZ | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
// Four position floats, two colours and one coordinate pair: the D3DTLVERTEX layout.
constexpr DWORD D3DFVF_TLVERTEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
// Draw flags: do not update the extents, do not light.
constexpr DWORD D3DDP_WAIT = 0x1, D3DDP_DONOTCLIP = 0x4, D3DDP_DONOTUPDATEEXTENTS = 0x8,
                D3DDP_DONOTLIGHT = 0x10;

constexpr DWORD D3DVBCAPS_SYSTEMMEMORY = 0x800, D3DVBCAPS_WRITEONLY = 0x10000;
struct D3DVERTEXBUFFERDESC {
    DWORD dwSize = 0, dwCaps = 0, dwFVF = 0, dwNumVertices = 0;
};
static_assert(sizeof(D3DVERTEXBUFFERDESC) == 16);
constexpr DWORD DDLOCK_WAIT = 0x1, DDLOCK_WRITEONLY = 0x20;
constexpr HRESULT D3DERR_EXECUTE_LOCKED = MakeDxResult(712);
constexpr HRESULT D3DERR_EXECUTE_NOT_LOCKED = MakeDxResult(713);
constexpr HRESULT D3DERR_EXECUTE_FAILED = MakeDxResult(716);
constexpr HRESULT D3DERR_EXECUTE_CREATE_FAILED = MakeDxResult(710);
constexpr HRESULT D3DERR_MATRIX_CREATE_FAILED = MakeDxResult(750);
constexpr HRESULT D3DERR_MATRIX_SETDATA_FAILED = MakeDxResult(752);
constexpr HRESULT D3DERR_LIGHT_SET_FAILED = MakeDxResult(761);
constexpr HRESULT D3DERR_SCENE_IN_SCENE = MakeDxResult(780);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = MakeDxResult(781);
constexpr HRESULT D3DERR_VERTEXBUFFERLOCKED = MakeDxResult(2150);
constexpr HRESULT D3DERR_INVALIDVERTEXFORMAT = MakeDxResult(2052);
constexpr HRESULT D3DERR_INVALIDPRIMITIVETYPE = MakeDxResult(2053);

// ---- Texture surfaces ----------------------------------------------------
constexpr DWORD DDSD_CKSRCBLT = 0x10000, DDSD_MIPMAPCOUNT = 0x20000;
// MIPMAP asks for a chain. Both video-memory bits are cleared at creation; only LOCALVIDMEM is set
// back for device textures.
constexpr DWORD DDSCAPS_MIPMAP = 0x400000, DDSCAPS_ALLOCONLOAD = 0x4000000, DDSCAPS_LOCALVIDMEM = 0x10000000,
                DDSCAPS_NONLOCALVIDMEM = 0x20000000;
// The only key kind that SetColorKey and GetColorKey accept.
constexpr DWORD DDCKEY_SRCBLT = 0x8;
constexpr DWORD DDPCAPS_4BIT = 0x1, DDPCAPS_ALLOW256 = 0x40;
constexpr DWORD DDLOCK_READONLY = 0x10;
// MIRRORUPDOWN takes effect only with DDBLT_DDFX set.
constexpr DWORD DDBLT_DDFX = 0x800, DDBLTFX_MIRRORUPDOWN = 0x4;
constexpr DWORD D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x100, D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x200;
constexpr HRESULT DDERR_SURFACEBUSY = MakeDxResult(430);
constexpr HRESULT DDERR_NOCOLORKEY = MakeDxResult(215);
constexpr HRESULT DDERR_NOTLOCKED = MakeDxResult(584);
// Returned by Load when the chains do not match, or when the upload fails.
constexpr HRESULT D3DERR_TEXTURE_LOAD_FAILED = MakeDxResult(731);
constexpr GUID IID_IDirect3DTexture = dxiid::Make(14);
constexpr GUID IID_IDirect3DTexture2 = dxiid::Make(15);
