/*
 * Turns image data (8-bit indices or grey, RGB24, RGBA32) into DirectDraw texture surfaces, reads
 * surfaces back into ImageBuffers, and loads binary PPM files as textures. CreateTextureSurface
 * creates and locks a surface and hands the locked memory to WritePixels, which packs pixels for
 * whatever format the surface reports; for palette surfaces it also builds the palette entries,
 * which are attached once the surface is unlocked. FillTextureSurface runs the same writer on an
 * existing surface but keeps that surface's palette. Palette colours pass through the shared
 * brightening table, while direct-colour pixels do not. ReadSurfaceImage reverses the packing with
 * the row order flipped, and LoadPpmSurface chains ReadPpmFile into CreateTextureSurface.
 */
#include "render/TextureSurfaces.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "media/ImageBuffer.h"

namespace {

bool IsPalette(const DDPIXELFORMAT& f) { return f.dwFlags & (DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXED4); }
bool IsPalette4(const DDPIXELFORMAT& f) { return f.dwFlags & DDPF_PALETTEINDEXED4; }

// Shift of the lowest set bit of a channel mask, e.g. 0xF800 gives 11; a zero mask gives 0 rather
// than looping forever.
int TrailingZeros(DWORD mask) {
    int shift = 0;
    while (mask && !((mask >> shift) & 1u)) ++shift;
    return shift;
}

// Per channel, the packed bits of every 8-bit value. Up to 8 bits the value is
// divided by 255 / max (integer division, as the formats expect: in 5-6-5
// (8, 4, 8) becomes 0x0821); wider channels scale by value x max / 255.
std::array<DWORD, 256> ChannelTable(DWORD mask) {
    std::array<DWORD, 256> t{};
    // A missing channel (e.g. no alpha mask) gets an all-zero table, so that channel adds no bits
    // to a packed pixel.
    if (!mask) return t;
    const int shift = TrailingZeros(mask);
    const DWORD max = mask >> shift;
    for (DWORD v = 0; v < 256; ++v) {
        // Worked numbers for 5-6-5 red (mask 0xF800): shift 11, max 31, divisor 255 / 31 = 8, so
        // 255 packs as 31 << 11 = 0xF800. A 10-bit channel takes the rounded branch: (255 x 1023 +
        // 127) / 255 = 1023.
        const DWORD scaled = max <= 255 ? v / (255 / max) : DWORD((uint64_t(v) * max + 127) / 255);
        t[v] = (std::min(scaled, max) << shift) & mask;
    }
    return t;
}

// Four per-channel lookup tables built once per pixel format, so packing a pixel costs four table
// reads and ORs instead of per-pixel scaling.
struct Packer {
    std::array<DWORD, 256> r, g, b, a;
    explicit Packer(const DDPIXELFORMAT& f)
        : r(ChannelTable(f.dwRBitMask)),
          g(ChannelTable(f.dwGBitMask)),
          b(ChannelTable(f.dwBBitMask)),
          a(ChannelTable(f.dwRGBAlphaBitMask)) {}
    // c points at R, G, B and, only when alpha is true, an A byte; RGB24 sources therefore never
    // read past their three bytes.
    DWORD operator()(const uint8_t* c, bool alpha) const {
        return r[c[0]] | g[c[1]] | b[c[2]] | (alpha ? a[c[3]] : 0);
    }
};

// The pixel's bytes, placed by the masks (little-endian), for 16, 24 and 32 bits.
inline void Store(uint8_t* p, DWORD bits, DWORD v) {
    switch (bits) {
        case 16:
            p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
            break;
        case 24:
            p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
            break;
        default:
            std::memcpy(p, &v, 4);
    }
}

// Four-bit targets hold two pixels per byte: even x in the low nibble, odd x in the high nibble,
// each write keeping the other nibble. For example x = 3 sets the high nibble of byte 1. Indices
// above 15 lose their high bits.
inline void PutIndex(uint8_t* row, int x, bool four, uint8_t index) {
    if (!four) {
        row[x] = index;
    } else if (x & 1) {
        row[x / 2] = uint8_t((row[x / 2] & 0x0F) | (index & 0x0F) << 4);
    } else {
        row[x / 2] = uint8_t((row[x / 2] & 0xF0) | (index & 0x0F));
    }
}

// A locked surface: pitch is its row stride in bytes, which can exceed the packed row width, and
// pf is the format the surface reports after locking.
struct Target {
    uint8_t* data;
    int32_t pitch;
    DDPIXELFORMAT pf;
    int width, height;
};

// Writes the image into the locked target. With 'entries' the palette of a
// palette target is built there (its used count in *used); without it a
// palette target takes only indices.
bool WritePixels(const Target& t, int imageFormat, int width, int height, const unsigned char* pixels,
                 int paletteCount, const unsigned char* palette, int transparentIndex,
                 const uint8_t* transparentColour, DDCOLORKEY* colourKey, std::array<PALETTEENTRY, 256>* entries) {
    // The image must match the target exactly; there is no scaling or clipping.
    if (!t.data || !pixels || width != t.width || height != t.height || width <= 0 || height <= 0) return false;
    // Source rows are stepped by ImageBuffer's own row size, so padded source rows are handled
    // separately from the target pitch.
    const size_t rowBytes = ImageBuffer::RowBytesOf(imageFormat, size_t(width));
    const uint8_t* bright = TextureBrighteningTable();
    DDCOLORKEY key;
    if (IsPalette(t.pf)) {
        const bool four = IsPalette4(t.pf);
        const int capacity = four ? 16 : 256;
        if (imageFormat == ImageBuffer::Index8 || imageFormat == ImageBuffer::Grey8) {
            for (int y = 0; y < height; ++y) {
                const unsigned char* s = pixels + size_t(y) * rowBytes;
                uint8_t* d = t.data + size_t(y) * t.pitch;
                // Whole-row copy when an 8-bit target has no row padding; otherwise indices go one
                // by one, unchanged, with no remapping to a palette.
                if (!four && t.pitch == width) {
                    std::memcpy(d, s, size_t(width));
                    continue;
                }
                for (int x = 0; x < width; ++x) PutIndex(d, x, four, s[x]);
            }
            if (entries) {
                const int count = std::min(paletteCount, 256);
                for (int i = 0; i < 256; ++i) {
                    PALETTEENTRY& e = (*entries)[size_t(i)];
                    // Without a source palette the entries form a brightened grey ramp, which
                    // makes Grey8 values usable directly as indices.
                    if (!palette || paletteCount <= 0) {
                        e = PALETTEENTRY{bright[i], bright[i], bright[i], 0};
                    } else if (i < count) {
                        // Source palette entries are 4 bytes each, of which only the first three
                        // (R, G, B) are read.
                        e = PALETTEENTRY{bright[palette[4 * i]], bright[palette[4 * i + 1]],
                                         bright[palette[4 * i + 2]], 0};
                    } else {
                        // Entries past the source palette are black with flag 0x80, the same fill
                        // used after RGB quantisation.
                        e = PALETTEENTRY{0, 0, 0, 0x80};
                    }
                }
            }
            // For index sources the colour key is simply the caller's transparent index.
            key.dwColorSpaceLowValue = key.dwColorSpaceHighValue = DWORD(transparentIndex);
        } else if (imageFormat == ImageBuffer::RGB24 || imageFormat == ImageBuffer::RGBA32) {
            if (!entries) return false;  // the palette is kept: its colours cannot change
            const int step = imageFormat == ImageBuffer::RGB24 ? 3 : 4;
            std::unordered_map<uint32_t, int> placed;
            std::array<uint32_t, 256> colours{};
            int used = 0;
            // Maps an RGB colour, packed as 0x00BBGGRR, to a palette slot, giving each colour not
            // seen before the next free slot. Once every slot is used, each further new colour
            // overwrites the last slot and its entry, so pixels already written with that index
            // show the newest colour.
            auto indexOf = [&](const uint8_t* c) {
                const uint32_t colour = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
                if (auto it = placed.find(colour); it != placed.end()) return it->second;
                int index = used < capacity ? used++ : capacity - 1;
                if (index == capacity - 1 && used == capacity) placed.erase(colours[size_t(index)]);
                colours[size_t(index)] = colour;
                placed[colour] = index;
                (*entries)[size_t(index)] = PALETTEENTRY{bright[c[0]], bright[c[1]], bright[c[2]], 0};
                return index;
            };
            for (int y = 0; y < height; ++y) {
                const unsigned char* s = pixels + size_t(y) * rowBytes;
                uint8_t* d = t.data + size_t(y) * t.pitch;
                for (int x = 0; x < width; ++x, s += step) PutIndex(d, x, four, uint8_t(indexOf(s)));
            }
            for (int i = used; i < 256; ++i) (*entries)[size_t(i)] = PALETTEENTRY{0, 0, 0, 0x80};
            // A transparent colour that appears in the image overrides the given index; if it
            // never appears, transparentIndex stays the key.
            int keyIndex = transparentIndex;
            if (transparentColour) {
                const uint32_t c = uint32_t(transparentColour[0]) | uint32_t(transparentColour[1]) << 8 |
                                   uint32_t(transparentColour[2]) << 16;
                if (auto it = placed.find(c); it != placed.end()) keyIndex = it->second;
            }
            key.dwColorSpaceLowValue = key.dwColorSpaceHighValue = DWORD(keyIndex);
        } else {
            return false;
        }
    } else {
        const DWORD bits = t.pf.dwRGBBitCount;
        // Only 16-, 24- and 32-bit direct-colour targets are packed, and only from RGB24 or RGBA32
        // sources.
        if (bits != 16 && bits != 24 && bits != 32) return false;
        if (imageFormat != ImageBuffer::RGB24 && imageFormat != ImageBuffer::RGBA32) return false;
        // RGB24 sources leave the alpha bits zero, so any alpha channel in the target reads as
        // fully zero.
        const bool alpha = imageFormat == ImageBuffer::RGBA32;
        const int step = alpha ? 4 : 3;
        const size_t bytes = bits / 8;
        const Packer pack(t.pf);
        for (int y = 0; y < height; ++y) {
            const unsigned char* s = pixels + size_t(y) * rowBytes;
            uint8_t* d = t.data + size_t(y) * t.pitch;
            if (bits == 32) {
                auto* out = reinterpret_cast<uint32_t*>(d);
                for (int x = 0; x < width; ++x, s += step) {
                    const DWORD v = pack(s, alpha);
                    std::memcpy(out + x, &v, 4);
                }
            } else {
                // 16- and 24-bit pixels are written byte by byte, advancing d by the pixel size
                // within the row.
                for (int x = 0; x < width; ++x, s += step, d += bytes) Store(d, bits, pack(s, alpha));
            }
        }
        // The key is packed with the same tables and without alpha, so it matches written pixels
        // exactly; in 5-6-5, (255, 0, 255) becomes 0xF81F.
        if (transparentColour) {
            const uint8_t c[4] = {transparentColour[0], transparentColour[1], transparentColour[2], 0};
            key.dwColorSpaceLowValue = key.dwColorSpaceHighValue = pack(c, false);
        }
    }
    if (colourKey) *colourKey = key;
    return true;
}

// Carries only the requested pixel format into a DDSURFACEDESC2; the caller sets flags, caps and
// size.
DDSURFACEDESC2 Desc2(const DDSURFACEDESC& format) {
    DDSURFACEDESC2 d;
    d.dwSize = sizeof d;
    d.ddpfPixelFormat = format.ddpfPixelFormat;
    return d;
}

}  // namespace

// Built once on first call and shared. Its lowest output is 2, so palette colours never reach full
// black through it.
const uint8_t* TextureBrighteningTable() {
    // A gamma of 0.88 over 2..255: 0 -> 2, 1 -> 4, 64 -> 77, 128 -> 140, 192 -> 199, 255 -> 255.
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = uint8_t(std::lround(2.0 + 253.0 * std::pow(i / 255.0, 0.88)));
        return t;
    }();
    return table.data();
}

IDirectDrawSurface* CreateTextureSurface(IDirectDraw* dd, int imageFormat, int width, int height,
                                         const unsigned char* pixels, int paletteCount,
                                         const unsigned char* palette, const DDSURFACEDESC& format, DWORD caps,
                                         int transparentIndex, const uint8_t* transparentColour,
                                         DDCOLORKEY* colourKey, int levels) {
    if (!dd || width <= 0 || height <= 0) return nullptr;
    DDSURFACEDESC2 d = Desc2(format);
    d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = caps | DDSCAPS_TEXTURE;
    d.dwWidth = DWORD(width);
    d.dwHeight = DWORD(height);
    // A mip chain is only requested here; the lock below writes the top level only.
    if (levels > 1) {
        d.dwFlags |= DDSD_MIPMAPCOUNT;
        d.dwMipMapCount = DWORD(levels);
        d.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    }
    IDirectDrawSurface* surface = nullptr;
    if (DxFailed(dd->CreateSurface(&d, &surface, nullptr))) return nullptr;
    DDSURFACEDESC2 locked;
    locked.dwSize = sizeof locked;
    void* data = nullptr;
    // The created surface is released on every failure path, so the caller only ever owns a fully
    // written surface.
    if (DxFailed(surface->Lock(nullptr, &locked, DDLOCK_WAIT, &data))) {
        surface->Release();
        return nullptr;
    }
    // The format the surface actually got, not the one requested, decides how pixels and the
    // palette are written.
    const DDPIXELFORMAT& pf = locked.ddpfPixelFormat;
    std::array<PALETTEENTRY, 256> entries{};
    const bool ok = WritePixels(Target{static_cast<uint8_t*>(data), locked.lPitch, pf, width, height}, imageFormat,
                                width, height, pixels, paletteCount, palette, transparentIndex, transparentColour,
                                colourKey, IsPalette(pf) ? &entries : nullptr);
    surface->Unlock(nullptr);
    if (ok && IsPalette(pf)) {
        IDirectDrawPalette* pal = nullptr;
        // The palette's size follows the surface: 16 entries for 4-bit, all 256 (ALLOW256) for
        // 8-bit.
        const DWORD flags = IsPalette4(pf) ? DDPCAPS_4BIT : (DDPCAPS_8BIT | DDPCAPS_ALLOW256);
        if (DxFailed(dd->CreatePalette(flags, entries.data(), &pal, nullptr))) {
            surface->Release();
            return nullptr;
        }
        // The surface keeps its own reference to the palette, so the local one is dropped straight
        // away.
        surface->SetPalette(pal);
        pal->Release();
    }
    if (!ok) {
        surface->Release();
        return nullptr;
    }
    return surface;
}

// Refills an existing surface in place. Sizes come from the surface, so width and height must
// match it. No palette entries are passed, so a palette surface accepts only Index8 or Grey8 data
// and keeps its palette, with index 0 as the key.
bool FillTextureSurface(IDirectDrawSurface* surface, int imageFormat, int width, int height,
                        const unsigned char* pixels, int paletteCount, const unsigned char* palette,
                        const DDSURFACEDESC& format, const uint8_t* transparentColour, DDCOLORKEY* colourKey) {
    if (!surface) return false;
    DDSURFACEDESC2 locked;
    locked.dwSize = sizeof locked;
    void* data = nullptr;
    if (DxFailed(surface->Lock(nullptr, &locked, DDLOCK_WAIT, &data))) return false;
    (void)format;  // the surface's own format decides
    const bool ok = WritePixels(Target{static_cast<uint8_t*>(data), locked.lPitch, locked.ddpfPixelFormat,
                                       int(locked.dwWidth), int(locked.dwHeight)},
                                imageFormat, width, height, pixels, paletteCount, palette, 0, transparentColour,
                                colourKey, nullptr);
    surface->Unlock(nullptr);
    return ok;
}

// Produces Index8 for palette surfaces and RGB24 otherwise. Image row 0 is taken from the bottom
// surface row. A given palette takes precedence over the surface's own; with neither, all entries
// stay black.
bool ReadSurfaceImage(ImageBuffer* image, IDirectDrawSurface* surface, IDirectDrawPalette* palette) {
    if (!image || !surface) return false;
    DDSURFACEDESC2 d;
    d.dwSize = sizeof d;
    void* data = nullptr;
    if (DxFailed(surface->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, &data))) return false;
    const DDPIXELFORMAT& pf = d.ddpfPixelFormat;
    const int w = int(d.dwWidth), h = int(d.dwHeight);
    const bool indexed = IsPalette(pf);
    bool ok = (indexed || pf.dwRGBBitCount == 16 || pf.dwRGBBitCount == 24 || pf.dwRGBBitCount == 32) &&
              image->Alloc(indexed ? ImageBuffer::Index8 : ImageBuffer::RGB24, w, h) >= 0;
    if (ok && indexed) {
        IDirectDrawPalette* own = nullptr;
        if (!palette && !DxFailed(surface->GetPalette(&own))) palette = own;
        std::array<PALETTEENTRY, 256> e{};
        if (palette) palette->GetEntries(0, 0, 256, e.data());
        DxRelease(own);
        ok = image->AllocPalette(256) >= 0;
        for (int i = 0; ok && i < 256; ++i) image->SetPaletteEntry(i, e[size_t(i)].peRed, e[size_t(i)].peGreen, e[size_t(i)].peBlue);
    }
    if (ok) {
        const auto* base = static_cast<const uint8_t*>(data);
        // Rescales a channel to 0..255 with rounding: a 5-bit value of 16 gives (16 x 255 + 15) /
        // 31 = 132, and 31 gives 255.
        auto expand = [](DWORD v, DWORD mask) -> uint8_t {
            if (!mask) return 0;
            const int shift = TrailingZeros(mask);
            const DWORD max = mask >> shift;
            return uint8_t((uint64_t((v & mask) >> shift) * 255 + max / 2) / max);
        };
        const DWORD bytes = pf.dwRGBBitCount / 8;
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = base + size_t(h - 1 - y) * d.lPitch;
            unsigned char* out = image->pixels + size_t(y) * image->rowBytes;
            for (int x = 0; x < w; ++x) {
                if (indexed) {
                    // Nibble order matches PutIndex: even x reads the low nibble, odd x the high
                    // one.
                    out[x] = IsPalette4(pf) ? ((x & 1) ? row[x / 2] >> 4 : row[x / 2] & 0x0F) : row[x];
                    continue;
                }
                DWORD v = 0;
                // Copies the pixel's 2, 3 or 4 bytes into the low bytes of v, matching the
                // little-endian layout Store writes; alpha bits are ignored.
                std::memcpy(&v, row + size_t(x) * bytes, bytes);
                out[3 * x] = expand(v, pf.dwRBitMask);
                out[3 * x + 1] = expand(v, pf.dwGBitMask);
                out[3 * x + 2] = expand(v, pf.dwBBitMask);
            }
        }
    }
    surface->Unlock(nullptr);
    return ok;
}

// Reads binary P6 only, with the magic exactly "P6" plus newline. Comment lines are skipped only
// before the size line, which must hold both dimensions. On any failure the outputs are left at
// zero size and empty.
bool ReadPpmFile(const char* path, int& width, int& height, std::vector<uint8_t>& pixels) {
    width = height = 0;
    pixels.clear();
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    auto fail = [&] {
        std::fclose(f);
        pixels.clear();
        return false;
    };
    char magic[3] = {};
    if (std::fread(magic, 1, 3, f) != 3 || magic[0] != 'P' || magic[1] != '6' || magic[2] != '\n') return fail();
    char line[256];
    do {
        if (!std::fgets(line, sizeof line, f)) return fail();
    } while (line[0] == '#');
    int w = 0, h = 0;
    if (std::sscanf(line, "%d %d", &w, &h) != 2 || w <= 0 || h <= 0) return fail();
    // The maximum-value line is not parsed; samples are taken as one byte each, 3 bytes per pixel.
    if (!std::fgets(line, sizeof line, f)) return fail();  // the maximum value
    // The pixels must be in the file: a size from the header alone allocates nothing.
    const long start = std::ftell(f);
    if (start < 0 || std::fseek(f, 0, SEEK_END) != 0) return fail();
    const long end = std::ftell(f);
    if (end < start || std::fseek(f, start, SEEK_SET) != 0) return fail();
    const uint64_t bytes = uint64_t(w) * uint64_t(h) * 3;
    // Rejects files shorter than width x height x 3 and sizes over ImageBuffer's limit before
    // allocating; trailing bytes are ignored.
    if (bytes > uint64_t(end - start) || !ImageBuffer::WithinPixelLimit(w, h)) return fail();
    pixels.resize(size_t(bytes));
    if (std::fread(pixels.data(), 1, pixels.size(), f) != pixels.size()) return fail();
    std::fclose(f);
    width = w;
    height = h;
    return true;
}

// Creates a single-level texture from a PPM with no transparent colour; key receives the colour
// key but is not kept.
IDirectDrawSurface* LoadPpmSurface(IDirectDraw* dd, const char* path, const DDSURFACEDESC& format, DWORD caps) {
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
    if (!ReadPpmFile(path, w, h, pixels)) return nullptr;
    DDCOLORKEY key;
    return CreateTextureSurface(dd, ImageBuffer::RGB24, w, h, pixels.data(), 0, nullptr, format, caps, 0, nullptr,
                                &key, 1);
}
