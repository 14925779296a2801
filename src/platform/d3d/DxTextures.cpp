// Texture surfaces of the stand-in: pixels kept in memory in the surface's own
// format (palette indices, 16-, 24- or 32-bit RGB(A)), mip chains, palettes and
// source colour keys; texture handles and the system-to-device load; the GL
// texture made from a chain (levels 0..n-1) when it is loaded or drawn.
//
// Device textures (no system-memory capability) are charged against the
// adapter's texture memory; when it is full they land in system memory, which
// their description then says.
#include "platform/d3d/DxTextures.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/d3d/GlCommon.h"

namespace {

// Largest texture surface side the stand-in makes (64 M texels at most).
constexpr DWORD kMaxSide = 8192;

// Registry from handle to texture, built on first use. GetHandle adds entries, FromHandle reads
// them, and the texture destructor removes its own entry, so a handle whose texture is gone
// resolves to null.
std::map<D3DTEXTUREHANDLE, Direct3DTexture*>& Handles() {
    static std::map<D3DTEXTUREHANDLE, Direct3DTexture*> handles;
    return handles;
}
// Last handle given out. GetHandle pre-increments it, so the first handle is 1. Zero is skipped
// even after the counter wraps, because a zero TEXTUREHANDLE state means no texture.
D3DTEXTUREHANDLE nextHandle = 0;

// True for 4-bit and 8-bit palette-indexed formats; such texels hold indices, not colours.
bool Palettized(const DDPIXELFORMAT& f) { return f.dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4); }

// The palette flags win over dwRGBBitCount, which may then hold anything. The 4-bit flag is tested
// first, so a format that carries both flags counts as 4 bits.
DWORD BitsOf(const DDPIXELFORMAT& f) {
    if (f.dwFlags & DDPF_PALETTEINDEXED4) return 4;
    if (f.dwFlags & DDPF_PALETTEINDEXED8) return 8;
    return f.dwRGBBitCount;
}

// Unpadded row size in bytes. A 4-bit row rounds up to whole bytes: width 5 gives 3 bytes. A
// 16-bit row of width 5 gives 10. Surfaces store this value as lPitch, and UploadTexture's unpack
// alignment of 1 depends on rows having no padding.
int32_t PitchOf(const DDPIXELFORMAT& f, DWORD width) {
    const DWORD bits = BitsOf(f);
    return static_cast<int32_t>(bits == 4 ? (width + 1) / 2 : width * (bits / 8));
}

// Load uses this to decide whether texels can be copied byte for byte. It compares flags,
// effective bit count and the four masks; dwSize and dwFourCC are not compared.
bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
    return a.dwFlags == b.dwFlags && BitsOf(a) == BitsOf(b) && a.dwRBitMask == b.dwRBitMask &&
           a.dwGBitMask == b.dwGBitMask && a.dwBBitMask == b.dwBBitMask &&
           a.dwRGBAlphaBitMask == b.dwRGBAlphaBitMask;
}

// One pixel's raw value: an index or the packed colour.
DWORD GetPixel(const uint8_t* row, int x, DWORD bits) {
    // Multi-byte values are read little-endian. In 4-bit rows, even x is the low nibble and odd x
    // the high one: x = 3 reads row[1] >> 4. The default case serves 32 bits and uses memcpy, so
    // rows need no alignment.
    switch (bits) {
        case 4:
            return (x & 1) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
        case 8:
            return row[x];
        case 16:
            return DWORD{row[2 * x]} | DWORD{row[2 * x + 1]} << 8;
        case 24:
            return DWORD{row[3 * x]} | DWORD{row[3 * x + 1]} << 8 | DWORD{row[3 * x + 2]} << 16;
        default: {
            DWORD v;
            std::memcpy(&v, row + 4 * x, 4);
            return v;
        }
    }
}

// Writes v cut to the pixel's width. A 4-bit write keeps the other nibble of the shared byte.
void PutPixel(uint8_t* row, int x, DWORD bits, DWORD v) {
    switch (bits) {
        case 4:
            row[x / 2] = (x & 1) ? uint8_t((row[x / 2] & 0x0F) | (v & 0x0F) << 4)
                                 : uint8_t((row[x / 2] & 0xF0) | (v & 0x0F));
            return;
        case 8:
            row[x] = uint8_t(v);
            return;
        case 16:
            row[2 * x] = uint8_t(v), row[2 * x + 1] = uint8_t(v >> 8);
            return;
        case 24:
            row[3 * x] = uint8_t(v), row[3 * x + 1] = uint8_t(v >> 8), row[3 * x + 2] = uint8_t(v >> 16);
            return;
        default:
            std::memcpy(row + 4 * x, &v, 4);
    }
}

// A channel of a packed colour scaled to 0..255, rounded.
struct Channel {
    // Bit mask of the channel; zero means the format has no such channel.
    DWORD mask = 0;
    // Position of the mask's lowest set bit.
    int shift = 0;
    // Largest raw channel value. With mask 0x07E0, shift is 5 and max is 63. The mask is taken as
    // one run of bits.
    DWORD max = 0;
    // A zero mask skips the scan; the scan would otherwise never end.
    explicit Channel(DWORD m) : mask(m) {
        if (!mask) return;
        while (!((mask >> shift) & 1u)) ++shift;
        max = mask >> shift;
    }
    // Scales with rounding to nearest. A raw 6-bit value of 31 gives (31 * 255 + 31) / 63 = 125.
    // The product is widened to 64 bits because a 32-bit channel times 255 overflows 32 bits. The
    // absent value is returned when the format lacks the channel.
    uint8_t operator()(DWORD v, uint8_t absent) const {
        if (!mask) return absent;
        return uint8_t((uint64_t((v & mask) >> shift) * 255 + max / 2) / max);
    }
};

// A GL upload of one level: straight from the surface's bytes when GL reads
// its format as it is, else converted to RGBA bytes.
struct GlLevel {
    // The defaults describe the converted RGBA byte path. The direct path replaces all three.
    GLenum internal = GL_RGBA8, format = GL_RGBA, type = GL_UNSIGNED_BYTE;
    // Points either at the surface's texels or at rgba. It must stay valid until glTexImage2D has
    // read it.
    const void* data = nullptr;
    // Converted pixels, four bytes each in R, G, B, A order, rows packed at width * 4.
    std::vector<uint8_t> rgba;
};

// The palette and key come from the chain's top surface and are used for every level. Rows are
// stepped by the level's lPitch.
void Convert(const DirectDrawSurface& s, const DDSURFACEDESC2& d, const std::vector<uint8_t>& texels,
             const PALETTEENTRY* palette, const DDCOLORKEY* key, GlLevel& out) {
    // Pixel format of the level being converted.
    const DDPIXELFORMAT& f = d.ddpfPixelFormat;
    const DWORD bits = BitsOf(f);
    const int w = s.Width(), h = s.Height();
    // Decides the internal format of the converted path only.
    const bool alpha = f.dwRGBAlphaBitMask != 0;
    // A colour key needs alpha cleared per texel and palette indices need lookup, so either one
    // forces conversion.
    if (!key && !Palettized(f)) {
        // Layouts GL reads as stored. A row matches only on equal bit count and all four masks.
        // The 32-bit entry without alpha stores as RGB8, so its unused byte is dropped. GL_BGRA
        // with unsigned bytes matches a little-endian 0xAARRGGBB value.
        struct Direct {
            DWORD bits, r, g, b, a;
            GLenum internal, format, type;
        } static const kDirect[] = {
            {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE},
            {32, 0xFF0000, 0xFF00, 0xFF, 0, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE},
            {24, 0xFF0000, 0xFF00, 0xFF, 0, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE},
            {16, 0xF800, 0x07E0, 0x1F, 0, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
            {16, 0x7C00, 0x03E0, 0x1F, 0x8000, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
            {16, 0x0F00, 0x00F0, 0x0F, 0xF000, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
        };
        for (const Direct& k : kDirect) {
            if (k.bits == bits && k.r == f.dwRBitMask && k.g == f.dwGBitMask && k.b == f.dwBBitMask &&
                k.a == f.dwRGBAlphaBitMask) {
                out.internal = k.internal, out.format = k.format, out.type = k.type;
                out.data = texels.data();
                return;
            }
        }
    }
    // Every pixel of the level becomes four bytes, whatever its source size.
    out.rgba.resize(size_t(w) * h * 4);
    const Channel r(f.dwRBitMask), g(f.dwGBitMask), b(f.dwBBitMask), a(f.dwRGBAlphaBitMask);
    uint8_t* o = out.rgba.data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = texels.data() + size_t(y) * d.lPitch;
        for (int x = 0; x < w; ++x, o += 4) {
            const DWORD v = GetPixel(row, x, bits);
            if (Palettized(f)) {
                // The index is masked to the 256 entries. Without a palette every texel is black.
                // Palette texels are always opaque unless keyed.
                const PALETTEENTRY e = palette ? palette[v & 0xFF] : PALETTEENTRY{};
                o[0] = e.peRed, o[1] = e.peGreen, o[2] = e.peBlue, o[3] = 255;
            } else {
                // Missing colour channels read as 0. A missing alpha channel reads as 255, so
                // formats without alpha are opaque.
                o[0] = r(v, 0), o[1] = g(v, 0), o[2] = b(v, 0), o[3] = a(v, 255);
            }
            // The key range is inclusive and compared against the raw value: the index for palette
            // formats, the packed colour otherwise.
            if (key && v >= key->dwColorSpaceLowValue && v <= key->dwColorSpaceHighValue) o[3] = 0;
        }
    }
    // RGB8 only when nothing can make a texel transparent. Keyed and palette textures keep an
    // alpha channel.
    out.internal = alpha || key || Palettized(f) ? GL_RGBA8 : GL_RGB8;
    out.data = out.rgba.data();
}

// Maps the TEXTUREMIN state. Values 3 to 6 select a mip filter only when the chain has more than
// one level and fall back to GL_NEAREST or GL_LINEAR otherwise. Value 2 and every unlisted value
// ignore mips.
GLint MinFilter(DWORD filter, bool mips) {
    switch (filter) {
        case 2:
            return GL_LINEAR;
        case 3:
            return mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        case 4:
            return mips ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST;
        case 5:
            return mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
        case 6:
            return mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
        default:
            return GL_NEAREST;
    }
}

// Maps an address state: 2 mirrors, 3 clamps to the edge, 4 clamps to the border colour, and any
// other value, 0 included, repeats.
GLint Address(DWORD mode) {
    switch (mode) {
        case 2:
            return GL_MIRRORED_REPEAT;
        case 3:
            return GL_CLAMP_TO_EDGE;
        case 4:
            return GL_CLAMP_TO_BORDER;
        default:
            return GL_REPEAT;
    }
}

// The three decal-like modes replace the fragment colour with the texel. DECALALPHA uses GL_DECAL,
// and ADD adds. Every other value, 0 included, modulates.
GLint Blend(DWORD blend) {
    switch (blend) {
        case D3DTBLEND_DECAL:
        case D3DTBLEND_DECALMASK:
        case D3DTBLEND_COPY:
            return GL_REPLACE;
        case D3DTBLEND_DECALALPHA:
            return GL_DECAL;
        case D3DTBLEND_ADD:
            return GL_ADD;
        default:
            return GL_MODULATE;
    }
}

}  // namespace

// Uses the same pitch as surface rows, so the video-memory charge equals the texel bytes
// allocated.
DWORD DxTextureBytes(const DDPIXELFORMAT& format, DWORD width, DWORD height) {
    return DWORD(PitchOf(format, width)) * height;
}

// ---- Creation ---------------------------------------------------------------------

HRESULT DirectDraw::CreateTextureSurface(const DDSURFACEDESC2& desc, DirectDrawSurface** out) {
    // Works on a copy so defaults, caps and pitch can be filled in without touching the caller's
    // description.
    DDSURFACEDESC2 d = desc;
    // Both sizes must be present and nonzero.
    if (!(d.dwFlags & DDSD_WIDTH) || !(d.dwFlags & DDSD_HEIGHT) || !d.dwWidth || !d.dwHeight)
        return DDERR_INVALIDPARAMS;
    // Without a pixel format, the adapter's first texture format is used; an adapter listing none
    // refuses the call.
    if (!(d.dwFlags & DDSD_PIXELFORMAT)) {
        if (adapter_.textureFormats.empty()) return DDERR_INVALIDPARAMS;
        d.ddpfPixelFormat = adapter_.textureFormats.front();
    }
    const DWORD bits = BitsOf(d.ddpfPixelFormat);
    // Only these sizes have GetPixel and PutPixel paths.
    if (bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return DDERR_INVALIDPARAMS;
    // 4-bit and 8-bit sizes are valid only as palette formats.
    if (!Palettized(d.ddpfPixelFormat) && bits < 16) return DDERR_INVALIDPARAMS;
    // A limit of 0 means none. The limit binds only surfaces that may go to video memory, so
    // system-memory textures can be larger.
    const DWORD limit = adapter_.textureSizeLimit;
    if (limit && !(d.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) && (d.dwWidth > limit || d.dwHeight > limit))
        return DDERR_INVALIDPARAMS;
    // Applies to every surface, whatever its memory.
    if (d.dwWidth > kMaxSide || d.dwHeight > kMaxSide) return DDERR_OUTOFMEMORY;

    DWORD& caps = d.ddsCaps.dwCaps;
    int levels = 1;
    // The full chain counts levels until both sides reach 1, halving each side and holding it at
    // 1. For 256 x 64 that is 9 levels. A requested count above the full one is clamped to it; a
    // count of 0, or no count, gives the full chain.
    if (caps & DDSCAPS_MIPMAP) {
        int full = 1;
        for (DWORD w = d.dwWidth, h = d.dwHeight; w > 1 || h > 1; w = std::max<DWORD>(1, w / 2),
                   h = std::max<DWORD>(1, h / 2))
            ++full;
        levels = (d.dwFlags & DDSD_MIPMAPCOUNT) && d.dwMipMapCount ? std::min<int>(full, int(d.dwMipMapCount))
                                                                   : full;
    }
    // Bytes of every level of the chain, charged as one block. A 4-bit 5 x 3 level adds 3 * 3 = 9.
    DWORD total = 0;
    for (int i = 0; i < levels; ++i)
        total += DxTextureBytes(d.ddpfPixelFormat, std::max<DWORD>(1, d.dwWidth >> i),
                                std::max<DWORD>(1, d.dwHeight >> i));
    bool inVideo = false;
    if (!(caps & DDSCAPS_SYSTEMMEMORY)) {
        // The min keeps the free-space subtraction from wrapping below zero when textureUsed_
        // already exceeds textureMemory.
        const bool fits = total <= adapter_.textureMemory - std::min(textureUsed_, adapter_.textureMemory);
        // A chain that does not fit goes to system memory, unless the caller asked for video
        // memory explicitly, which fails the call.
        if (fits)
            inVideo = true;
        else if (caps & DDSCAPS_VIDEOMEMORY)
            return DDERR_OUTOFVIDEOMEMORY;
    }
    // All memory-placement caps are cleared and exactly one placement is set, so the description
    // reports where the chain was put.
    caps &= ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM | DDSCAPS_NONLOCALVIDMEM);
    caps |= inVideo ? (DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM) : DDSCAPS_SYSTEMMEMORY;
    // These fields are now all valid for GetSurfaceDesc.
    d.dwFlags |= DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_CAPS | DDSD_PITCH;
    if (levels > 1) d.dwFlags |= DDSD_MIPMAPCOUNT;

    using Kind = DirectDrawSurface::Kind;
    DirectDrawSurface* top = nullptr;
    DirectDrawSurface* previous = nullptr;
    // Each level gets its own description with halved sides and its own pitch.
    for (int i = 0; i < levels; ++i) {
        DDSURFACEDESC2 ld = d;
        ld.dwWidth = std::max<DWORD>(1, d.dwWidth >> i);
        ld.dwHeight = std::max<DWORD>(1, d.dwHeight >> i);
        ld.lPitch = PitchOf(d.ddpfPixelFormat, ld.dwWidth);
        // Levels left from this one down: a 3-level chain gives 3, 2, 1. A single surface gives 0.
        ld.dwMipMapCount = levels > 1 ? DWORD(levels - i) : 0;
        auto* s = new DirectDrawSurface(this, Kind::Texture, ld);
        s->videoMemory_ = inVideo;
        // Texels start as zero bytes.
        s->texels_.assign(size_t(ld.lPitch) * ld.dwHeight, 0);
        // Each level is linked to the next through mipNext_, and every lower level points at the
        // top through mipTop_. The top keeps a null mipTop_, which UploadTexture relies on to tell
        // the top from a lower level.
        if (previous) {
            previous->mipNext_ = s;
            s->mipTop_ = top;
        } else {
            top = s;
        }
        previous = s;
    }
    // The whole chain's charge is recorded on the top surface only.
    if (inVideo) {
        top->textureCharge_ = total;
        textureUsed_ += total;
    }
    *out = top;
    return DD_OK;
}

// Counts from this surface down, so on a lower level it gives the levels left, not the chain's
// total.
int DirectDrawSurface::MipLevels() const {
    int n = 0;
    for (const DirectDrawSurface* s = this; s; s = s->mipNext_) ++n;
    return n;
}

// ---- Pixels ---------------------------------------------------------------------------

HRESULT DirectDrawSurface::Lock(const RECT* rect, DDSURFACEDESC2* desc, DWORD, void** data) {
    // dwSize must be exactly the size of the newer description. From the next step on, every
    // failure leaves *data null.
    if (!desc || !data || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    *data = nullptr;
    // Only textures keep texels in memory.
    if (kind_ != Kind::Texture) return DDERR_UNSUPPORTED;
    // A surface holds one lock at a time; Unlock clears it.
    if (locked_) return DDERR_SURFACEBUSY;
    size_t offset = 0;
    if (rect) {
        // Right and bottom are exclusive and may equal the size. An empty rectangle is accepted.
        if (rect->left < 0 || rect->top < 0 || rect->right > Width() || rect->bottom > Height() ||
            rect->left > rect->right || rect->top > rect->bottom)
            return DDERR_INVALIDRECT;
        // Bits per pixel of this surface's format.
        const DWORD bits = BitsOf(desc_.ddpfPixelFormat);
        // For 16-bit texels, with top 2, left 3 and pitch 128, the offset is 2 * 128 + 3 * 2 =
        // 262. For 4-bit texels, left * 4 / 8 rounds down, so an odd left points at the byte
        // holding that texel. The returned description still describes the whole surface.
        offset = size_t(rect->top) * desc_.lPitch + size_t(rect->left) * bits / 8;
    }
    *desc = desc_;
    *data = texels_.data() + offset;
    // Marks the surface busy for Lock, TextureBlt and Load until Unlock.
    locked_ = true;
    return DD_OK;
}

// Older description form: locks through the newer one, then fills the caller's shorter description
// with GetSurfaceDesc.
HRESULT DirectDrawSurface::Lock(const RECT* rect, DDSURFACEDESC* desc, DWORD flags, void** data) {
    // dwSize must be exactly the size of the older description.
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    DDSURFACEDESC2 d2;
    // The inner Lock refuses a description whose dwSize is not set.
    d2.dwSize = sizeof d2;
    if (HRESULT hr = Lock(rect, &d2, flags, data); DxFailed(hr)) return hr;
    return GetSurfaceDesc(desc);
}

// Any unlock counts as a write. Top() makes the whole chain upload again on the next GlTexture,
// even when a lower level was locked.
HRESULT DirectDrawSurface::Unlock(const RECT*) {
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    Top()->texelsChanged_ = true;
    return DD_OK;
}

// A texture's key applies only from the chain's top surface, since UploadTexture passes the top's
// key for every level.
HRESULT DirectDrawSurface::SetColorKey(DWORD flags, const DDCOLORKEY* key) {
    if (kind_ != Kind::Texture && kind_ != Kind::Colour) return DDERR_UNSUPPORTED;
    // Only source keys are kept.
    if (!(flags & DDCKEY_SRCBLT)) return DDERR_INVALIDPARAMS;
    // A null key clears the key.
    colourKeyed_ = key != nullptr;
    colourKey_ = key ? *key : DDCOLORKEY{};
    if (key) {
        // The key is mirrored into the description so that GetSurfaceDesc reports it.
        desc_.ddckCKSrcBlt = *key;
        desc_.dwFlags |= DDSD_CKSRCBLT;
    } else {
        desc_.dwFlags &= ~DDSD_CKSRCBLT;
    }
    // The key changes converted alpha, so the chain must upload again.
    Top()->texelsChanged_ = true;
    return DD_OK;
}

// Fails with DDERR_NOCOLORKEY until SetColorKey has set a key.
HRESULT DirectDrawSurface::GetColorKey(DWORD flags, DDCOLORKEY* key) const {
    if (!key || !(flags & DDCKEY_SRCBLT)) return DDERR_INVALIDPARAMS;
    if (!colourKeyed_) return DDERR_NOCOLORKEY;
    *key = colourKey_;
    return DD_OK;
}

// Copies between texture surfaces of one pixel size, scaling to the nearest
// pixel; DDBLTFX_MIRRORUPDOWN turns the rows over. COLORFILL writes the raw value.
HRESULT DirectDrawSurface::TextureBlt(const RECT* dest, DirectDrawSurface* source, const RECT* sourceRect,
                                      DWORD flags, const DDBLTFX* fx) {
    // Blits only between texture surfaces.
    if (kind_ != Kind::Texture) return DDERR_UNSUPPORTED;
    // A locked destination is refused.
    if (locked_) return DDERR_SURFACEBUSY;
    // With no rectangle, the whole surface is used.
    const RECT d = dest ? *dest : RECT{0, 0, Width(), Height()};
    // An empty destination passes the check and then writes nothing.
    if (d.left < 0 || d.top < 0 || d.right > Width() || d.bottom > Height() || d.left > d.right ||
        d.top > d.bottom)
        return DDERR_INVALIDRECT;
    // Bits per pixel of this surface's format.
    const DWORD bits = BitsOf(desc_.ddpfPixelFormat);
    // The fill value is written raw and cut to the pixel size: a 4-bit surface takes only its low
    // nibble.
    if (flags & DDBLT_COLORFILL) {
        if (!fx) return DDERR_INVALIDPARAMS;
        for (int y = d.top; y < d.bottom; ++y)
            for (int x = d.left; x < d.right; ++x)
                PutPixel(texels_.data() + size_t(y) * desc_.lPitch, x, bits, fx->dwFillColor);
        Top()->texelsChanged_ = true;
        return DD_OK;
    }
    // A source must be another texture surface.
    if (!source || source->kind_ != Kind::Texture) return DDERR_UNSUPPORTED;
    // A locked source is refused.
    if (source->locked_) return DDERR_SURFACEBUSY;
    // Masks are not compared, so raw values are copied even between different 16-bit layouts.
    if (BitsOf(source->desc_.ddpfPixelFormat) != bits) return DDERR_INVALIDPARAMS;
    // With no source rectangle, the whole source is used.
    const RECT s = sourceRect ? *sourceRect : RECT{0, 0, source->Width(), source->Height()};
    // The source must be nonempty so that every sampled coordinate falls inside it.
    if (s.left < 0 || s.top < 0 || s.right > source->Width() || s.bottom > source->Height() ||
        s.left >= s.right || s.top >= s.bottom)
        return DDERR_INVALIDRECT;
    // Mirroring needs both the DDFX flag and a fx block whose effect bits ask for it.
    const bool mirror = (flags & DDBLT_DDFX) && fx && (fx->dwDDFX & DDBLTFX_MIRRORUPDOWN);
    // Width and height of the destination and source rectangles.
    const int dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    std::vector<uint8_t> copy;  // the source may be this surface
    // Copying first lets overlapping rectangles on one surface read the texels as they were before
    // the blit.
    const std::vector<uint8_t>& from = source == this ? (copy = texels_) : source->texels_;
    for (int y = 0; y < dh; ++y) {
        // Nearest-pixel row with rounding down. With dh 4 and sh 2, rows 0 to 3 read source rows
        // 0, 0, 1, 1; mirroring reads them as 1, 1, 0, 0. The 64-bit product cannot overflow.
        const int sy = s.top + int(int64_t(mirror ? dh - 1 - y : y) * sh / dh);
        const uint8_t* srow = from.data() + size_t(sy) * source->desc_.lPitch;
        uint8_t* drow = texels_.data() + size_t(d.top + y) * desc_.lPitch;
        for (int x = 0; x < dw; ++x)
            PutPixel(drow, d.left + x, bits, GetPixel(srow, s.left + int(int64_t(x) * sw / dw), bits));
    }
    // The chain must upload again.
    Top()->texelsChanged_ = true;
    return DD_OK;
}

// False for handle 0, for an unknown handle and for a texture without a key.
bool DxTextureColourKeyed(const D3DDeviceState& st) {
    const DWORD handle = st.renderStates[D3DRENDERSTATE_TEXTUREHANDLE];
    Direct3DTexture* texture = handle ? Direct3DTexture::FromHandle(handle) : nullptr;
    DDCOLORKEY key;
    return texture && texture->Surface() && texture->Surface()->GetColorKey(DDCKEY_SRCBLT, &key) == DD_OK;
}

// ---- GL -----------------------------------------------------------------------------------

bool DirectDrawSurface::UploadTexture() {
    // Uploads run only from the chain's top surface and only with the owner's GL context current.
    // The chain's top surface keeps its GL name across uploads.
    if (kind_ != Kind::Texture || mipTop_ || !dxgl::MakeCurrent(owner_->System())) return false;
    if (!colour_) glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    // Unpack alignment 1 and row length 0 make GL read rows of exactly width * pixel bytes, which
    // matches the unpadded pitch.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The top's palette and key are used for every level.
    const PALETTEENTRY* palette = palette_ ? palette_->entries_.data() : nullptr;
    const DDCOLORKEY* key = colourKeyed_ ? &colourKey_ : nullptr;
    int level = 0;
    // level ends as the number of surfaces in the chain.
    for (DirectDrawSurface* s = this; s; s = s->mipNext_, ++level) {
        GlLevel gl;
        Convert(*s, s->desc_, s->texels_, palette, key, gl);
        glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(gl.internal), s->Width(), s->Height(), 0,
                     gl.format, gl.type, gl.data);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Capping the maximum level at the last level uploaded keeps a chain shorter than the full one
    // complete for mip filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level - 1);
    // No texture stays bound after the upload.
    glBindTexture(GL_TEXTURE_2D, 0);
    texelsChanged_ = false;
    // False if GL reported an error during the upload.
    return glGetError() == GL_NO_ERROR;
}

// Always works on the chain's top surface. Uploads when the texels changed or no GL texture exists
// yet. Returns 0 on failure, which DxApplyTexture treats as no texture.
uint32_t DirectDrawSurface::GlTexture() {
    DirectDrawSurface* top = Top();
    // Marked dirty or never uploaded, and the upload failed.
    if ((top->texelsChanged_ || !top->colour_) && !top->UploadTexture()) return 0;
    return top->colour_;
}

HRESULT DirectDrawSurface::QueryTexture(void** out) {
    // Only texture surfaces give a texture interface.
    if (kind_ != Kind::Texture) return E_NOINTERFACE;
    *out = new Direct3DTexture(this);
    return S_OK;
}

// ---- Direct3DTexture ---------------------------------------------------------------------

Direct3DTexture::Direct3DTexture(DirectDrawSurface* surface) : surface_(surface) { surface_->AddRef(); }

// Drops the handle first so FromHandle stops finding this texture, then the surface reference
// taken in the constructor.
Direct3DTexture::~Direct3DTexture() {
    if (handle_) Handles().erase(handle_);
    surface_->Release();
}

Direct3DTexture* Direct3DTexture::FromHandle(D3DTEXTUREHANDLE handle) {
    // Unknown handles, 0 included, give null.
    auto it = Handles().find(handle);
    return it == Handles().end() ? nullptr : it->second;
}

// The device is only checked for null. A texture keeps the handle it was given first for the rest
// of its life.
HRESULT Direct3DTexture::GetHandle(Direct3DDevice* device, D3DTEXTUREHANDLE* handle) {
    if (!device || !handle) return DDERR_INVALIDPARAMS;
    // First request: the loop skips 0 and any handle still held by a live texture.
    if (!handle_) {
        do {
            handle_ = ++nextHandle;
        } while (handle_ == 0 || Handles().count(handle_));
        Handles()[handle_] = this;
    }
    *handle = handle_;
    return D3D_OK;
}

// The source chain may be longer than the destination; only the destination's levels are matched
// and copied.
HRESULT Direct3DTexture::Load(Direct3DTexture* source) {
    if (!source) return DDERR_INVALIDPARAMS;
    // Destination chain.
    DirectDrawSurface* to = surface_;
    // Source chain, read only.
    const DirectDrawSurface* from = source->surface_;
    // Check the whole chain first: a refused load changes nothing.
    for (const DirectDrawSurface *t = to, *f = from; t; t = t->mipNext_, f = f->mipNext_) {
        // Every destination level needs a source level of equal size and format, and neither may
        // be locked.
        if (!f || t->Width() != f->Width() || t->Height() != f->Height() ||
            !SameFormat(t->desc_.ddpfPixelFormat, f->desc_.ddpfPixelFormat) || t->locked_ || f->locked_)
            return D3DERR_TEXTURE_LOAD_FAILED;
    }
    // Equal size and format give equal pitch, so each level copies whole. Keys are copied level by
    // level as well.
    for (DirectDrawSurface* t = to; t; t = t->mipNext_, from = from->mipNext_) {
        std::memcpy(t->texels_.data(), from->texels_.data(), t->texels_.size());
        t->colourKeyed_ = from->colourKeyed_;
        t->colourKey_ = from->colourKey_;
    }
    // Back to the source's top surface for the chain-wide settings.
    from = source->surface_;
    // Palette entries are copied only when both chains have a palette.
    if (from->palette_ && to->palette_) to->palette_->entries_ = from->palette_->entries_;
    // Only the top's description gets the source key; its DDSD_CKSRCBLT flag is left as it was.
    to->desc_.ddckCKSrcBlt = from->desc_.ddckCKSrcBlt;
    to->texelsChanged_ = true;
    // Uploads at once. A GL failure is reported after the texels have already been copied.
    return to->GlTexture() ? D3D_OK : D3DERR_TEXTURE_LOAD_FAILED;
}

// Frees the GL object; the texels stay. The dirty flag makes the next GlTexture rebuild it.
HRESULT Direct3DTexture::Unload() {
    DirectDrawSurface* top = surface_->Top();
    top->FreeGl();
    top->texelsChanged_ = true;
    return D3D_OK;
}

// ---- Drawing --------------------------------------------------------------------------------

bool DxApplyTexture(const D3DDeviceState& st) {
    // Render states of the device.
    const auto& rs = st.renderStates;
    // A zero state means untextured.
    const DWORD handle = rs[D3DRENDERSTATE_TEXTUREHANDLE];
    Direct3DTexture* texture = handle ? Direct3DTexture::FromHandle(handle) : nullptr;
    // This may upload the chain first.
    const GLuint name = texture ? texture->Surface()->GlTexture() : 0;
    if (!name) return false;
    // Mip filters are chosen only for chains of more than one level.
    const bool mips = texture->Surface()->MipLevels() > 1;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(rs[D3DRENDERSTATE_TEXTUREMIN], mips));
    const DWORD mag = rs[D3DRENDERSTATE_TEXTUREMAG];
    // Magnification states 2, 5 and 6 give linear filtering; every other value gives nearest.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    mag == 2 || mag == 5 || mag == 6 ? GL_LINEAR : GL_NEAREST);
    const DWORD both = rs[D3DRENDERSTATE_TEXTUREADDRESS];
    // A nonzero per-axis state overrides the shared address state for that axis.
    const DWORD u = rs[D3DRENDERSTATE_TEXTUREADDRESSU] ? rs[D3DRENDERSTATE_TEXTUREADDRESSU] : both;
    const DWORD v = rs[D3DRENDERSTATE_TEXTUREADDRESSV] ? rs[D3DRENDERSTATE_TEXTUREADDRESSV] : both;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Address(u));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Address(v));
    // Sets how texels combine with the fragment colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, Blend(rs[D3DRENDERSTATE_TEXTUREMAPBLEND]));
    return true;
}
