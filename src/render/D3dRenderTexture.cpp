// D3dRenderTexture: the format choice, conversion, mip levels and the load
// from a system-memory surface into device memory, with the two retries: a
// texture that landed outside video memory on a hardware driver asks the
// render state's overflow policy; a refused texture above 1024 lowers the
// size limit, each axis to no more than 1024 (an axis already below keeps
// its limit).
#include <algorithm>

#include "media/ImageBuffer.h"
#include "base/Reporter.h"
#include "media/ImageFile.h"
#include "media/PictureDecoder.h"
#include "render/RenderState.h"
#include "render/RenderTexture.h"
#include "render/TextureSurfaces.h"
#include "render/YD3Device.h"

namespace {

// Every retry frees memory or lowers a limit; this only guards against a
// device that keeps answering the same way.
constexpr int kMaxAttempts = 32;

bool HasAlphaBits(const YD3TextureFormat& f) { return f.desc.ddpfPixelFormat.dwRGBAlphaBitMask != 0; }

bool IsPaletteFormat(const YD3TextureFormat& f) {
    return f.desc.ddpfPixelFormat.dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4);
}

// Compares the flags, FourCC, bit count and the four channel masks; other fields of the
// description are not looked at.
bool SamePixelFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
    return a.dwFlags == b.dwFlags && a.dwFourCC == b.dwFourCC && a.dwRGBBitCount == b.dwRGBBitCount &&
           a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask && a.dwBBitMask == b.dwBBitMask &&
           a.dwRGBAlphaBitMask == b.dwRGBAlphaBitMask;
}

// Whether a surface can take the contents of one described so: same size,
// same pixel format.
bool FitsSurface(IDirectDrawSurface* surface, const DDSURFACEDESC2& wanted) {
    DDSURFACEDESC2 d;
    d.dwSize = sizeof d;
    // A failed GetSurfaceDesc counts as not fitting, so the caller makes a new surface instead.
    return !DxFailed(surface->GetSurfaceDesc(&d)) && d.dwWidth == wanted.dwWidth && d.dwHeight == wanted.dwHeight &&
           SamePixelFormat(d.ddpfPixelFormat, wanted.ddpfPixelFormat);
}

}  // namespace

// Drops one reference; at zero or below the count is pinned to 0 and the surface is released while
// the record itself stays. A null texture is ignored.
void RefCountedRelease(RenderTexture* texture) {
    if (texture && --texture->refCount <= 0) {
        texture->refCount = 0;
        texture->ReleaseSurface();
    }
}

// Releases the texture before the surface, as ReleaseSurface does, but without clearing the handle
// or calling RenderTexture::ReleaseSurface.
D3dRenderTexture::~D3dRenderTexture() {
    DxRelease(texture);
    DxRelease(surface);
}

void D3dRenderTexture::ReleaseSurface() {
    DxRelease(texture);
    DxRelease(surface);
    handle = 0;
    RenderTexture::ReleaseSurface();
}

// Each attempt starts from an empty record, with the translucent and grey flags cleared so the new
// image sets them afresh.
void D3dRenderTexture::StartLoad() {
    ReleaseSurface();
    flags &= ~(kTranslucent | kGrey);
}

bool D3dRenderTexture::Load(YD3Device* device, RenderState& rs, bool offFrame) {
    // Without a DirectDraw object nothing can load; a pending off-frame read is dropped along with
    // its decoding flag.
    if (!device || !device->lpDD) {
        picture.reset();
        flags &= ~kDecoding;
        flags |= kLoadFailed;
        return false;
    }
    // While the off-frame read is still running the caller gets false and calls again later.
    if (picture && !picture->Done()) return false;
    const bool wantMips = rs.mipMap && (rs.minFilter > 2 || rs.mipMapOption);
    // The read limits come from the render state on every attempt, so a limit lowered by
    // MakeDeviceSurface shapes the next read.
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        StartLoad();
        PictureRead read{.fileType = fileType,
                         .path = name,
                         .minWidth = rs.minTextureWidth,
                         .minHeight = rs.minTextureHeight,
                         .maxWidth = rs.textureWidth,
                         .maxHeight = rs.textureHeight,
                         .square = rs.squareOnly,
                         .filter = true,
                         .loadFlags = uint32_t(rs.textureCaps) | 0x10};
        // Only the first call starts an off-frame read and returns false with kDecoding set; a
        // later call finds the picture done and takes its image. Retries read on this thread,
        // because the picture is reset once taken.
        if (offFrame && !picture && attempt == 0) {
            picture = StartPictureRead(std::move(read));
            flags |= kDecoding;
            return false;
        }
        ImageBuffer image;
        image.Init();
        int result = 0;
        if (picture) {
            // The picture read off the frame loop; what its reader had to say
            // is said now, on this thread.
            result = picture->Take(&image, theReporter);
            picture.reset();
            flags &= ~kDecoding;
        } else {
            result = ReadImageForTexture(read.fileType, read.path.c_str(), &image, read.minWidth, read.minHeight,
                                         read.maxWidth, read.maxHeight, read.square, read.filter, read.loadFlags);
        }
        // A failed read or an image without pixels ends the load at once instead of retrying.
        if (result < 0 || !image.pixels) {
            image.FreeAll();
            flags |= kLoadFailed;
            return false;
        }
        const Made made = MakeFromImage(device, rs, image, {.mips = wantMips, .sizeRetry = true});
        image.FreeAll();
        // Again means memory was freed or the size limit lowered, so the file is read once more
        // and the texture made anew.
        if (made != Made::Again) return made == Made::Done;
    }
    // Reached only after kMaxAttempts answers of Again in a row.
    flags |= kLoadFailed;
    return false;
}

bool D3dRenderTexture::LoadFile(RenderState& rs, const char* newName, int newFileType, const char* newUrl,
                                bool offFrame) {
    // A null name or URL is stored as an empty string.
    name = newName ? newName : "";
    url = newUrl ? newUrl : "";
    fileType = newFileType;
    // Discards any off-frame read of the previous file, so its image cannot land on this record.
    picture.reset();
    flags &= ~kDecoding;
    return Load(rs.device, rs, offFrame);
}

bool D3dRenderTexture::LoadPixels(RenderState& rs, int w, int h, int components, const unsigned char* pixels) {
    // Indexed by component count: 1 grey, 2 grey with alpha, 3 RGB, 4 RGBA; index 0 is never used
    // because of the check below.
    static const int kFormats[5] = {0, ImageBuffer::Grey8, ImageBuffer::GreyAlpha16, ImageBuffer::RGB24,
                                    ImageBuffer::RGBA32};
    if (components < 1 || components > 4 || !pixels || w <= 0 || h <= 0) return false;
    ImageBuffer image;
    image.Init();
    if (image.Alloc(kFormats[components], w, h) < 0) {
        image.FreeAll();
        return false;
    }
    // The caller's pixels are tightly packed; for example w 4, h 2 and 3 components copy 24 bytes.
    std::copy_n(pixels, size_t(w) * size_t(h) * size_t(components), image.pixels);
    // Scale is on, so the copy is brought to a power-of-two size within the render state's limits
    // before loading.
    const bool ok = LoadImage(rs, &image, true);
    image.FreeAll();
    return ok;
}

bool D3dRenderTexture::LoadImage(RenderState& rs, ImageBuffer* image, bool scale) {
    if (!image || !image->pixels) return false;
    // Any load flags the image had are replaced by the render state's texture caps.
    image->loadFlags = uint32_t(rs.textureCaps);
    if (scale) {
        if (image->ScaleToPowerOfTwo(rs.minTextureWidth, rs.minTextureHeight, rs.textureWidth, rs.textureHeight,
                                     rs.squareOnly, true) < 0)
            return false;
    }
    if (image->format == ImageBuffer::Grey8 && image->ToRGB() < 0) return false;
    return LoadFromImage(rs.device, rs, image);
}

bool D3dRenderTexture::LoadFromImage(YD3Device* device, RenderState& rs, ImageBuffer* image) {
    if (!device || !device->lpDD || !image || !image->pixels) {
        flags |= kLoadFailed;
        return false;
    }
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        StartLoad();
        // No sizeRetry, so a refused large texture fails here instead of lowering the limit;
        // alwaysDevice forces the device-texture path.
        const Made made = MakeFromImage(device, rs, *image, {.alwaysDevice = true});
        if (made != Made::Again) return made == Made::Done;
    }
    flags |= kLoadFailed;
    return false;
}

D3dRenderTexture::Made D3dRenderTexture::MakeFromImage(YD3Device* device, RenderState& rs, ImageBuffer& image,
                                                        Making how) {
    // Cleared so a retry starts without the mark of the attempt before.
    flags &= ~kLoadFailed;
    if (image.IsGray()) flags |= kGrey;

    // The format: the RGB format in use, else the palette format, else the
    // device's; a device whose current format is not palettized uses it.
    const int current = device->currentTextureFormat;
    // For example rgbFormat -1, palette8Format 2 and current 5 give 2, but when format 5 is not
    // palettized the next line picks 5. A negative current leaves the first choice.
    int chosen = rs.rgbFormat >= 0 ? rs.rgbFormat : rs.palette8Format >= 0 ? rs.palette8Format : current;
    if (current >= 0 && !device->textureFormats[size_t(current)].palettized) chosen = current;
    bool& mips = how.mips;
    // The image's own format can override: indexed and grey images take the 8-bit palette format
    // without mips, or the one-bit-alpha RGBA format when they have a transparent colour and
    // convert to RGBA; RGBA takes the RGBA format; grey with alpha goes to RGBA, else to the
    // palette format.
    switch (image.format) {
        case ImageBuffer::Bitmap1:
        case ImageBuffer::Grey8:
        case ImageBuffer::Index4:
        case ImageBuffer::Index8:
            if (rs.palette8Format >= 0) {
                chosen = rs.palette8Format;
                mips = false;
            } else if (rs.rgbaOneAlphaFormat >= 0 && image.hasTransparentColour && image.ToRGBA() >= 0) {
                chosen = rs.rgbaOneAlphaFormat;
            }
            break;
        case ImageBuffer::RGBA32:
            if (rs.rgbaFormat >= 0) chosen = rs.rgbaFormat;
            break;
        case ImageBuffer::GreyAlpha16:
            if (rs.rgbaFormat >= 0 && image.ToRGBA() >= 0)
                chosen = rs.rgbaFormat;
            else if (rs.palette8Format >= 0)
                chosen = rs.palette8Format;
            break;
        default:
            break;
    }
    // An index outside the device's table, including -1 for no format, fails the load.
    if (chosen < 0 || chosen >= device->numTextureFormats) return Made::Failed;
    const YD3TextureFormat& format = device->textureFormats[size_t(chosen)];

    // Convert to the format.
    int converted = 0;
    // A non-palette target gets RGB24, or keeps RGBA32 when the format has alpha bits, which marks
    // the texture translucent; a palette target keeps Index8 or Grey8 and sends anything else
    // through DitherTo332, which also drops mips.
    if (!IsPaletteFormat(format)) {
        if (image.format == ImageBuffer::RGBA32) {
            if (HasAlphaBits(format))
                flags |= kTranslucent;
            else
                converted = image.ToRGB();
        } else if (image.format != ImageBuffer::RGB24) {
            converted = image.ToRGB();
        }
    } else if (image.format != ImageBuffer::Index8 && image.format != ImageBuffer::Grey8) {
        converted = image.DitherTo332();
        mips = false;
    }
    // The format index is stored even when the conversion has failed.
    this->format = int16_t(chosen);
    if (converted < 0) return Made::Failed;
    width = int16_t(image.width);
    height = int16_t(image.height);

    // Mip levels by halving down to the minimum size.
    int levels = 1;
    // Halving stops as soon as either axis reaches its minimum: 256 by 128 with minimums 8 and 8
    // gives 256x128, 128x64, 64x32, 32x16 and 16x8, five levels.
    for (int w = image.width, h = image.height; w > rs.minTextureWidth && h > rs.minTextureHeight; w /= 2, h /= 2)
        ++levels;
    // A single level is no mip chain, so mips are dropped.
    if (levels < 2) mips = false;

    // key points into the image only while it has a transparent colour; the surface's own colour
    // key comes back in colourKey.
    const uint8_t* key = image.hasTransparentColour ? image.transparentColour : nullptr;
    DDCOLORKEY colourKey;
    IDirectDrawSurface* system =
        CreateTextureSurface(device->lpDD, image.format, image.width, image.height, image.pixels, image.paletteCount,
                             image.palette, format.desc, DDSCAPS_SYSTEMMEMORY, image.transparentIndex, key,
                             &colourKey, mips ? levels : 1);
    if (!system) {
        flags |= kLoadFailed;
        return Made::Failed;
    }
    // A texture with alpha bits uses its alpha instead of a colour key.
    const bool keyed = image.hasTransparentColour && !(flags & kTranslucent);
    if (keyed) {
        system->SetColorKey(DDCKEY_SRCBLT, &colourKey);
        flags |= kColourKeyed;
        // Below level 5 a keyed texture is also flagged translucent.
        if (!rs.level5) flags |= kTranslucent;
    }

    if (mips) {
        DDSCAPS2 caps;
        caps.dwCaps = DDSCAPS_MIPMAP;
        // The extra reference on the top level lets the loop release whichever level it holds
        // after asking for the next, without dropping the reference held in system.
        IDirectDrawSurface* level = system;
        level->AddRef();
        for (;;) {
            IDirectDrawSurface* next = nullptr;
            const HRESULT hr = level->GetAttachedSurface(&caps, &next);
            level->Release();
            // DDERR_NOTFOUND ends the chain after its last level was filled.
            if (hr == DDERR_NOTFOUND) break;
            if (DxFailed(hr) || !next) {
                // Any other failure turns mips off, so the device surface below is made as a
                // single level.
                mips = false;
                break;
            }
            level = next;
            DDCOLORKEY levelKey;
            // The image itself is halved in place for each level, never below 1 by 1, so after the
            // loop it holds the smallest level.
            if (image.Resize(std::max(1, image.width / 2), std::max(1, image.height / 2), true) < 0 ||
                !FillTextureSurface(level, image.format, image.width, image.height, image.pixels, image.paletteCount,
                                    image.palette, format.desc, key, &levelKey)) {
                level->Release();
                mips = false;
                break;
            }
            if (keyed) level->SetColorKey(DDCKEY_SRCBLT, &levelKey);
        }
    }

    const DWORD devCaps = device->currentDriverRecord.desc.dwDevCaps;
    // The system surface serves as the texture only when all of these hold: not forced to the
    // device, below level 5, the driver can texture from system memory, and it is a software
    // driver.
    const bool viaDevice = how.alwaysDevice || rs.level5 || !(devCaps & D3DDEVCAPS_TEXTURESYSTEMMEMORY) ||
                           device->currentDriverRecord.hardware;
    if (!viaDevice) {
        surface = system;
        // The record takes over the system surface; lastResult keeps the first failing step, and
        // on failure ReleaseSurface frees it.
        rs.lastResult = surface->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<void**>(&texture));
        if (!DxFailed(rs.lastResult)) rs.lastResult = texture->GetHandle(rs.lpD3DDevice, &handle);
        if (DxFailed(rs.lastResult)) {
            ReleaseSurface();
            flags |= kLoadFailed;
            return Made::Failed;
        }
        flags |= kResident;
        return Made::Done;
    }
    return PlaceOnDevice(device, rs, system, how);
}

// The system surface (consumed) is loaded into a device texture of its
// format: the record's own when asked and it fits, else a new one. On a
// hardware driver a texture outside video memory goes to the overflow policy.
D3dRenderTexture::Made D3dRenderTexture::PlaceOnDevice(YD3Device* device, RenderState& rs, IDirectDrawSurface* system,
                                                       Making how) {
    // Each failure frees the system surface and the record's surfaces and keeps hr in the render
    // state.
    auto fail = [&](HRESULT hr) {
        rs.lastResult = hr;
        DxRelease(system);
        ReleaseSurface();
        flags |= kLoadFailed;
        return Made::Failed;
    };
    DDSURFACEDESC2 sd;
    sd.dwSize = sizeof sd;
    if (HRESULT hr = system->GetSurfaceDesc(&sd); DxFailed(hr)) return fail(hr);
    // Reuse keeps the record's device surface and only reloads its contents; a mip chain always
    // gets a new surface.
    const bool reuse = how.reuseSurface && !how.mips && surface && texture && FitsSurface(surface, sd);
    if (!reuse) {
        const Made made = MakeDeviceSurface(device, rs, sd, how);
        // Again means the size limit dropped; the system surface is released and Again goes up to
        // the caller's loop, which rebuilds from the image.
        if (made == Made::Again) DxRelease(system);
        if (made == Made::Failed) return fail(rs.lastResult);
        if (made != Made::Done) return made;
    }
    DDCOLORKEY key;
    // A colour key on the system surface is copied to the device surface; without one, nothing is
    // set.
    if (!DxFailed(system->GetColorKey(DDCKEY_SRCBLT, &key))) surface->SetColorKey(DDCKEY_SRCBLT, &key);
    IDirect3DTexture* source = nullptr;
    HRESULT hr = system->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<void**>(&source));
    // Load copies the system surface's contents into the device texture, after which the system
    // surface is released.
    if (!DxFailed(hr)) hr = texture->Load(source);
    DxRelease(source);
    DxRelease(system);
    if (DxFailed(hr)) return fail(hr);
    flags |= kResident;
    DDSURFACEDESC2 placed;
    placed.dwSize = sizeof placed;
    if (hr = surface->GetSurfaceDesc(&placed); DxFailed(hr)) return fail(hr);
    const DWORD where = placed.ddsCaps.dwCaps;
    // A texture in local or non-local video memory, or any texture on a software driver, is ready
    // once it has a handle.
    if ((where & (DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM)) || !device->currentDriverRecord.hardware) {
        if (hr = texture->GetHandle(rs.lpD3DDevice, &handle); DxFailed(hr)) return fail(hr);
        rs.lastResult = hr;
        return Made::Done;
    }
    // A hardware driver whose texture landed in system memory.
    flags &= ~kResident;
    // The misplaced texture is unloaded and released before the overflow policy is asked.
    texture->Unload();
    DxRelease(texture);
    DxRelease(surface);
    handle = 0;
    // True means the policy made room; Again makes the caller repeat the whole load from a new
    // system surface.
    if (rs.OnTextureMemoryOverflow(this)) return Made::Again;
    // The policy's sweeps may have marked this record for a reload: it stays
    // ready without a surface and is drawn untextured.
    ReleaseSurface();
    flags &= ~kResident;
    return Made::Done;
}

// A new device surface (and its texture) for the record in the format and
// size of the system surface described by sd, in place of the record's
// own; palette formats get an empty palette of their size. A refusal of a
// texture above 1024 lowers the size limit and asks for another try; a
// failure keeps its result in the render state.
D3dRenderTexture::Made D3dRenderTexture::MakeDeviceSurface(YD3Device* device, RenderState& rs,
                                                           const DDSURFACEDESC2& sd, Making how) {
    // The old texture and surface go first, so a failure below leaves the record without either.
    DxRelease(texture);
    DxRelease(surface);
    handle = 0;
    DDSURFACEDESC2 dd;
    dd.dwSize = sizeof dd;
    dd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    // ALLOCONLOAD defers device memory to the Load call, which is why placement is checked only
    // after Load in PlaceOnDevice.
    dd.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_ALLOCONLOAD;
    dd.dwWidth = sd.dwWidth;
    dd.dwHeight = sd.dwHeight;
    dd.ddpfPixelFormat = sd.ddpfPixelFormat;
    if (how.mips) {
        dd.dwFlags |= DDSD_MIPMAPCOUNT;
        dd.dwMipMapCount = sd.dwMipMapCount;
        dd.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    }
    rs.lastResult = device->lpDD->CreateSurface(&dd, &surface, nullptr);
    if (DxFailed(rs.lastResult)) {
        surface = nullptr;
        // Only DDERR_INVALIDPARAMS on a surface wider or taller than 1024 with sizeRetry set
        // lowers the limit: a 2048 by 512 surface with limits 2048 and 512 sets them to 1024 and
        // 512 and asks for another attempt. Anything else fails.
        if (rs.lastResult != DDERR_INVALIDPARAMS || !how.sizeRetry || (sd.dwWidth <= 1024 && sd.dwHeight <= 1024))
            return Made::Failed;
        rs.SetTextureSize(std::min(1024, rs.textureWidth), std::min(1024, rs.textureHeight));
        return Made::Again;
    }
    const DDPIXELFORMAT& pf = sd.ddpfPixelFormat;
    if (pf.dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4)) {
        // The palette starts as 256 zeroed entries; 8-bit formats take all 256, 4-bit ones use the
        // 4-bit palette flag.
        PALETTEENTRY zero[256] = {};
        IDirectDrawPalette* palette = nullptr;
        const DWORD paletteFlags = (pf.dwFlags & DDPF_PALETTEINDEXED8) ? (DDPCAPS_8BIT | DDPCAPS_ALLOW256) : DDPCAPS_4BIT;
        rs.lastResult = device->lpDD->CreatePalette(paletteFlags, zero, &palette, nullptr);
        if (DxFailed(rs.lastResult)) return Made::Failed;
        surface->SetPalette(palette);
        palette->Release();
    }
    // Only the texture interface is taken here; its handle is fetched in PlaceOnDevice once
    // placement is known.
    rs.lastResult = surface->QueryInterface(IID_IDirect3DTexture, reinterpret_cast<void**>(&texture));
    return DxFailed(rs.lastResult) ? Made::Failed : Made::Done;
}

bool D3dRenderTexture::LoadFromSurfaces(YD3Device* device, RenderState& rs, IDirectDrawSurface* source,
                                        IDirectDrawPalette* palette, const DDSURFACEDESC& sourceDesc,
                                        const RECT& sourceRect, int targetWidth, int targetHeight) {
    if (!device || !device->lpDD || !source) return false;
    // The rectangle's size is the default; an explicit target size replaces it, else
    // FitTextureSize adjusts it to the render state's limits.
    int w = sourceRect.right - sourceRect.left, h = sourceRect.bottom - sourceRect.top;
    if (w <= 0 || h <= 0) return false;
    if (targetWidth > 0 && targetHeight > 0) {
        w = targetWidth, h = targetHeight;
    } else {
        rs.FitTextureSize(&w, &h, 128);
    }
    // The recorded format follows the render state's choice alone; the surfaces themselves take
    // the source's pixel format.
    const int chosen = rs.rgbFormat >= 0 ? rs.rgbFormat : rs.palette8Format >= 0 ? rs.palette8Format
                                                                                  : device->currentTextureFormat;
    // A failure leaves the record without a surface.
    auto fail = [this, &rs](HRESULT hr) {
        rs.lastResult = hr;
        ReleaseSurface();
        flags |= kLoadFailed;
        return false;
    };
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        // The record's device surface stays for the new frame.
        flags &= ~(kTranslucent | kGrey);
        // Translucency comes from the source's alpha mask, not from any conversion.
        if (sourceDesc.ddpfPixelFormat.dwRGBAlphaBitMask) flags |= kTranslucent;
        DDSURFACEDESC2 d;
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        d.dwWidth = DWORD(w);
        d.dwHeight = DWORD(h);
        d.ddpfPixelFormat = sourceDesc.ddpfPixelFormat;
        IDirectDrawSurface* system = nullptr;
        if (HRESULT hr = device->lpDD->CreateSurface(&d, &system, nullptr); DxFailed(hr)) return fail(hr);
        if (palette) system->SetPalette(palette);
        // Frames arrive top row first; textures keep the bottom row first.
        DDBLTFX fx;
        fx.dwSize = sizeof fx;
        fx.dwDDFX = DDBLTFX_MIRRORUPDOWN;
        // Blt stretches the source rectangle over the whole new surface while mirroring it.
        if (HRESULT hr = system->Blt(nullptr, source, &sourceRect, DDBLT_DDFX | DDBLT_WAIT, &fx); DxFailed(hr)) {
            system->Release();
            return fail(hr);
        }
        format = int16_t(chosen);
        width = int16_t(w);
        height = int16_t(h);
        flags &= ~kLoadFailed;
        // reuseSurface lets a frame of the same size reload the record's existing texture; without
        // sizeRetry a refused size fails.
        const Made made = PlaceOnDevice(device, rs, system, {.reuseSurface = true});
        if (made != Made::Again) return made == Made::Done;
    }
    flags |= kLoadFailed;
    return false;
}
