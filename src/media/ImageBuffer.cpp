/*
 * Keeps the pixel and palette storage of ImageBuffer. Allocation is sized by format and checked
 * against a shared pixel limit; the rest converts Index8, grey and RGBA pictures to RGB, RGBA or a
 * dithered 3-3-2 palette, flips rows, and resamples to any size or to powers of two. Each
 * conversion builds its result in a scratch ImageBuffer and moves the pixels in through Adopt, so
 * a failed allocation leaves the picture's pixels untouched. The pixel limit is atomic; the dither
 * level counts are a plain global that SetDitherLevels changes for later DitherTo332 calls.
 */
#include "media/ImageBuffer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes per pixel, indexed by format number. ValidFormat limits the index to 1-13 before any
// lookup.
constexpr int kBytesPerPixel[14] = {0, 0, 1, 0, 1, 2, 2, 2, 3, 4, 4, 6, 8, 2};

bool ValidFormat(int fmt) { return fmt >= 1 && fmt <= 13; }

// Colour of a palette index; an index without an entry is black.
const unsigned char* PaletteColour(const ImageBuffer& image, unsigned index) {
    // The entries are 4 bytes long, but callers copy only 3, so alpha is never taken from here.
    static const unsigned char kBlack[4] = {0, 0, 0, 0};
    // Covers pixel values beyond a short palette; for example, index 200 in a 16-entry palette
    // gives black.
    if (int64_t(index) >= image.paletteCount) return kBlack;
    return image.palette + size_t(index) * 4;
}

// Dither levels: counts of red, green, blue (alpha always 2).
int gLevelCounts[3] = {8, 8, 4};

// Spreads count levels evenly over 0-255, rounded. Example with count 8: k=3 gives (3+765)/7 = 109
// and k=7 gives 255. With count 4, k=1 gives 85; with count 2 the levels are 0 and 255.
int Level(int count, int k) { return ((count / 2 - 1) + 255 * k) / (count - 1); }

// 64 Mi pixels, which is 8192 x 8192. It is read and swapped atomically, so any thread may change
// it.
constexpr int64_t kDefaultPixelLimit = int64_t(64) << 20;
std::atomic<int64_t> gPixelLimit{kDefaultPixelLimit};

}  // namespace

int64_t ImageBuffer::PixelLimit() { return gPixelLimit.load(); }

// Returns the previous limit, so a caller can put it back.
int64_t ImageBuffer::SetPixelLimit(int64_t pixels) { return gPixelLimit.exchange(pixels); }

bool ImageBuffer::WithinPixelLimit(int64_t w, int64_t h) {
    // Each side fits 32 bits when it comes from a reader, so the product cannot wrap.
    return w >= 0 && h >= 0 && w <= INT32_MAX && h <= INT32_MAX && w * h <= PixelLimit();
}

int ImageBuffer::BytesPerPixelOf(int fmt) { return ValidFormat(fmt) ? kBytesPerPixel[fmt] : 0; }

// Bitmap1 packs 8 pixels per byte and Index4 packs 2, both rounded up. Example: a width of 10
// takes 2 and 5 bytes. An invalid format gives 0.
size_t ImageBuffer::RowBytesOf(int fmt, size_t w) {
    switch (fmt) {
    case Bitmap1: return (w + 7) / 8;
    case Index4: return (w + 1) / 2;
    default: return ValidFormat(fmt) ? w * size_t(kBytesPerPixel[fmt]) : 0;
    }
}

int ImageBuffer::Init() {
    *this = ImageBuffer();
    return kImageOk;
}

// Integer reduction factors for decoding at a smaller size. Example: 1000 x 600 with a decode size
// of 200 x 200 gives 5 and 3; without decodeEachSide both factors become 3. A factor below 2 stays
// 1. Factors are also 1 when no decode size is set or the picture exceeds the pixel limit.
void ImageBuffer::DecodeFactors(int64_t w, int64_t h, int* factorX, int* factorY) const {
    *factorX = *factorY = 1;
    if (decodeWidth <= 0 || decodeHeight <= 0 || !WithinPixelLimit(w, h)) return;
    int64_t fx = w / decodeWidth, fy = h / decodeHeight;
    if (!decodeEachSide) fx = fy = std::min(fx, fy);
    if (fx >= 2) *factorX = int(fx);
    if (fy >= 2) *factorY = int(fy);
}

// Width, height and format are recorded even for an invalid format, whose bytesPerPixel becomes 0.
int ImageBuffer::SetHeader(int fmt, int w, int h) {
    width = w;
    height = h;
    format = uint8_t(fmt);
    bytesPerPixel = BytesPerPixelOf(fmt);
    return ValidFormat(fmt) ? kImageOk : kImageBadFormat;
}

// For pixels that already exist, as after Adopt: nothing is allocated, only the row and total
// sizes are computed, with negative sides counted as 0. Without pixels the result is
// kImageNoMemory.
int ImageBuffer::SetFormat(int fmt, int w, int h) {
    if (SetHeader(fmt, w, h) != kImageOk) return kImageBadFormat;
    if (fmt == Bitmap1 || fmt == Grey8 || fmt == GreyAlpha16) isGray = 1;
    if (!pixels) return kImageNoMemory;
    size_t row = RowBytesOf(fmt, size_t(std::max(w, 0)));
    rowBytes = int32_t(row);
    totalBytes = int32_t(row * size_t(std::max(h, 0)));
    return kImageOk;
}

int ImageBuffer::Alloc(int fmt, int w, int h) {
    if (SetHeader(fmt, w, h) != kImageOk) return kImageBadFormat;
    if (fmt == Grey8 || fmt == GreyAlpha16) isGray = 1;
    if (w < 0 || h < 0 || !WithinPixelLimit(w, h)) return kImageNoMemory;
    // Sizes come from files: the row and the whole picture must fit the 32-bit
    // members, and both are computed in size_t so that nothing wraps on the way.
    size_t row = RowBytesOf(fmt, size_t(w));
    // Example: with the pixel limit raised to 2^30, an RGBA32 picture of 30000 x 30000 (900
    // million pixels) passes the limit, but its 120000-byte rows times 30000 exceed INT32_MAX, so
    // it fails here.
    if (row > size_t(INT32_MAX) || (h > 0 && row > size_t(INT32_MAX) / size_t(h)))
        return kImageNoMemory;
    rowBytes = int32_t(row);
    totalBytes = int32_t(row * size_t(h));
    // A side of 0 gives no allocation and kImageNoPixels.
    if (totalBytes == 0) return kImageNoPixels;
    pixels = static_cast<unsigned char*>(std::malloc(size_t(totalBytes)));
    // The new block is owned, so FreePixels will free it.
    notOwned = 0;
    return pixels ? kImageOk : kImageNoMemory;
}

void ImageBuffer::FreePixels() {
    // Borrowed pixels (notOwned) are only forgotten, never freed.
    if (!notOwned) std::free(pixels);
    pixels = nullptr;
    notOwned = 0;
}

// The old palette is dropped first, so after a failure the image has none. Entries start zeroed. A
// count of 0 succeeds with no palette, and a negative count gives kImageNoMemory.
int ImageBuffer::AllocPalette(int count) {
    std::free(palette);
    palette = nullptr;
    paletteCount = 0;
    if (count <= 0) return count == 0 ? kImageOk : kImageNoMemory;
    palette = static_cast<unsigned char*>(std::calloc(size_t(count), 4));
    if (!palette) return kImageNoMemory;
    paletteCount = count;
    return kImageOk;
}

int ImageBuffer::SetPaletteEntry(int index, int red, int green, int blue) {
    if (!palette || index < 0 || index >= paletteCount) return kImageBadIndex;
    unsigned char* e = palette + size_t(index) * 4;
    e[0] = uint8_t(red);
    e[1] = uint8_t(green);
    e[2] = uint8_t(blue);
    // The fourth byte is always 0; ToRGBA takes alpha from transparentIndex instead.
    e[3] = 0;
    return kImageOk;
}

// Releases extra, the palette and the pixels, but leaves the header (format and size) as it was.
int ImageBuffer::FreeAll() {
    std::free(extra);
    extra = nullptr;
    std::free(palette);
    palette = nullptr;
    paletteCount = 0;
    FreePixels();
    return kImageOk;
}

// Grey formats count directly. An Index8 picture counts when every palette entry has equal red,
// green and blue. A positive result is cached in isGray.
int ImageBuffer::IsGray() {
    if (isGray || format == Grey8 || format == GreyAlpha16) return 1;
    if (format != Index8 || !palette) return 0;
    for (int i = 0; i < paletteCount; ++i) {
        const unsigned char* e = palette + size_t(i) * 4;
        if (e[0] != e[1] || e[1] != e[2]) return 0;
    }
    isGray = 1;
    return 1;
}

// Takes over scratch's pixels and clears scratch's pointer, so freeing scratch later cannot free
// them. This picture keeps its own palette and gets scratch's format and size.
int ImageBuffer::Adopt(ImageBuffer& scratch) {
    FreePixels();
    pixels = scratch.pixels;
    notOwned = 0;
    scratch.pixels = nullptr;
    return SetFormat(scratch.format, scratch.width, scratch.height);
}

// Grey8 without a palette gets a grey ramp, entry i = (i,i,i), and is then converted as Index8; a
// Grey8 picture with a palette uses that palette. Alpha from RGBA32 or GreyAlpha16 is dropped.
// When the scratch allocation fails, the pixels are unchanged.
int ImageBuffer::ToRGB() {
    if (format == RGB24) return kImageOk;
    if (format == Grey8 && !palette) {
        if (int rc = AllocPalette(256); rc < 0) return rc;
        for (int i = 0; i < 256; ++i) SetPaletteEntry(i, i, i, i);
    }
    const int from = format == Grey8 ? int(Index8) : int(format);
    if (from != Index8 && from != RGBA32 && from != GreyAlpha16) return kImageUnsupported;
    if (from == Index8 && !palette) return kImageNoPalette;
    if (!pixels) return kImageNoPixels;
    ImageBuffer scratch;
    if (int rc = scratch.Alloc(RGB24, width, height); rc < 0) {
        scratch.FreeAll();
        return rc;
    }
    // These formats have rows of exactly width times bytes per pixel, so the pixels are walked as
    // one run.
    const size_t count = size_t(width) * size_t(height);
    const unsigned char* s = pixels;
    unsigned char* d = scratch.pixels;
    for (size_t i = 0; i < count; ++i, d += 3) {
        if (from == Index8) {
            std::memcpy(d, PaletteColour(*this, *s++), 3);
        } else if (from == RGBA32) {
            std::memcpy(d, s, 3);
            s += 4;
        } else {
            d[0] = d[1] = d[2] = s[0];
            s += 2;
        }
    }
    return Adopt(scratch);
}

// Accepts only Index8 and GreyAlpha16; RGB24 and Grey8 give kImageUnsupported. A palette pixel
// equal to transparentIndex gets alpha 0, and every other pixel gets 255.
int ImageBuffer::ToRGBA() {
    if (format == RGBA32) return kImageOk;
    if (format != Index8 && format != GreyAlpha16) return kImageUnsupported;
    if (format == Index8 && !palette) return kImageNoPalette;
    if (!pixels) return kImageNoPixels;
    ImageBuffer scratch;
    if (int rc = scratch.Alloc(RGBA32, width, height); rc < 0) {
        scratch.FreeAll();
        return rc;
    }
    const size_t count = size_t(width) * size_t(height);
    const unsigned char* s = pixels;
    unsigned char* d = scratch.pixels;
    for (size_t i = 0; i < count; ++i, d += 4) {
        if (format == Index8) {
            const unsigned index = *s++;
            std::memcpy(d, PaletteColour(*this, index), 3);
            d[3] = int32_t(index) == transparentIndex ? 0 : 255;
        } else {
            d[0] = d[1] = d[2] = s[0];
            d[3] = s[1];
            s += 2;
        }
    }
    return Adopt(scratch);
}

// Swaps bytes 0 and 2 of every pixel and leaves a fourth byte alone. Pictures without pixels
// succeed unchanged.
int ImageBuffer::SwapRedBlue() {
    if (bytesPerPixel != 3 && bytesPerPixel != 4) return kImageBadFormat;
    if (!pixels) return kImageOk;
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) {
        unsigned char* p = pixels + i * size_t(bytesPerPixel);
        std::swap(p[0], p[2]);
    }
    return kImageOk;
}

// With a different target, the rows are copied in reverse order and this picture stays as it is;
// the target must already have pixels with the same row size and height. Otherwise rows are
// swapped in place through one temporary row. Example: a height of 5 swaps rows 0 and 4 and rows 1
// and 3, and row 2 stays.
int ImageBuffer::FlipVertical(ImageBuffer* target) {
    if (rowBytes == 0) return kImageBadFormat;
    if (!pixels || height <= 0) return kImageOk;
    const size_t row = size_t(rowBytes);
    if (target && target != this) {
        if (!target->pixels || target->rowBytes != rowBytes || target->height != height)
            return kImageBadFormat;
        for (int y = 0; y < height; ++y)
            std::memcpy(target->pixels + size_t(height - 1 - y) * row, pixels + size_t(y) * row,
                        row);
        return kImageOk;
    }
    unsigned char* tmp = static_cast<unsigned char*>(std::malloc(row));
    if (!tmp) return kImageNoMemory;
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = pixels + size_t(top) * row;
        unsigned char* b = pixels + size_t(bottom) * row;
        std::memcpy(tmp, a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp, row);
    }
    std::free(tmp);
    return kImageOk;
}

// Each count is clamped to 2-256 and takes effect from the next DitherTo332.
void SetDitherLevels(int red, int green, int blue) {
    gLevelCounts[0] = std::clamp(red, 2, 256);
    gLevelCounts[1] = std::clamp(green, 2, 256);
    gLevelCounts[2] = std::clamp(blue, 2, 256);
}

// Converts to Index8 with a fixed palette whose index packs red in bits 7-5, green in bits 4-2 and
// blue in bits 1-0. Index8 pictures return unchanged. GreyAlpha16 goes through ToRGBA and other
// formats through ToRGB first. Each channel's quantisation error is spread, part to the next pixel
// in the row and part to the same column of the next row.
int ImageBuffer::DitherTo332() {
    if (format == Index8) return kImageOk;
    if (format == GreyAlpha16) {
        if (int rc = ToRGBA(); rc < 0) return rc;
    } else if (format != RGB24 && format != RGBA32) {
        if (int rc = ToRGB(); rc < 0) return rc;
        if (format != RGB24) return kImageUnsupported;
    }
    if (!pixels) return kImageNoPixels;
    const bool alpha = format == RGBA32;
    ImageBuffer scratch;
    if (int rc = scratch.Alloc(Index8, width, height); rc < 0) {
        scratch.FreeAll();
        return rc;
    }

    // Levels and quantisation errors per channel (red, green, blue, alpha); the
    // level of a value is chosen by its top bits.
    const int counts[4] = {gLevelCounts[0], gLevelCounts[1], gLevelCounts[2], 2};
    const int shifts[4] = {5, 5, 6, 7};
    int levels[4][256];
    int errorHalf[4][256];
    int errorRest[4][256];
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 256; ++k) levels[c][k] = k < counts[c] ? Level(counts[c], k) : 255;
        for (int v = 0; v < 256; ++v) {
            // Example for red at 200: the level index is 200>>5 = 6, that level is 219, and e =
            // -19.
            const int e = v - levels[c][std::min(v >> shifts[c], counts[c] - 1)];
            // e/2 rounds toward zero. With e = -19, the row below gets -9 and the next pixel gets
            // -10; with e = 5 they get 2 and 3.
            errorHalf[c][v] = e / 2;
            errorRest[c][v] = e - e / 2;
        }
    }

    const int channels = alpha ? 4 : 3;
    const size_t w = size_t(width);
    // Error left for each column by the row above, per channel.
    int* below = static_cast<int*>(std::calloc(w * 4, sizeof(int)));
    if (!below) {
        scratch.FreeAll();
        return kImageNoMemory;
    }
    int carry[4] = {0, 0, 0, 0};
    const unsigned char* s = pixels;
    unsigned char* d = scratch.pixels;
    for (int y = 0; y < height; ++y) {
        for (size_t x = 0; x < w; ++x, s += channels) {
            int v[4] = {0, 0, 0, 255};
            for (int c = 0; c < channels; ++c) {
                // The value is the source plus the error carried from the left and the error left
                // by the row above, clamped to 0-255.
                v[c] = std::clamp(s[c] + carry[c] + below[x * 4 + c], 0, 255);
                carry[c] = errorRest[c][v[c]];
                below[x * 4 + c] = errorHalf[c][v[c]];
            }
            // Example: (200, 100, 50) gives 192 | 12 | 0 = 204, which is (6<<5)|(3<<2)|0.
            unsigned char index = uint8_t((v[0] & 0xE0) | ((v[1] >> 3) & 0x1C) | (v[2] >> 6));
            // Pixels less than half opaque all become index 0, which is then marked as the
            // transparent colour below.
            if (alpha && v[3] < 128) index = 0;
            *d++ = index;
        }
    }
    std::free(below);

    if (alpha) {
        hasTransparentColour = 1;
        transparentIndex = 0;
        transparentColour[0] = transparentColour[1] = transparentColour[2] = 0;
    }
    if (int rc = AllocPalette(256); rc < 0) {
        scratch.FreeAll();
        return rc;
    }
    // The palette uses the same level tables as the error measurement. With the default counts 8,
    // 8, 4, entry 204 is (219, 109, 0), the level that red 200 was measured against.
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 4; ++b)
                SetPaletteEntry((r << 5) | (g << 2) | b, levels[0][r], levels[1][g], levels[2][b]);
    return Adopt(scratch);
}

// High nibble first: byte 0xA7 gives pixels 10 and 7. The loop runs from the last pixel backwards,
// so dst may be the same buffer as src. Each write lands at an index above every source byte still
// to be read.
void UnpackNibbles(unsigned char* dst, const unsigned char* src, int width) {
    for (int x = width - 1; x >= 0; --x) {
        const unsigned char byte = src[x / 2];
        dst[x] = (x & 1) ? (byte & 0x0F) : (byte >> 4);
    }
}

void UnpackBits(unsigned char* dst, const unsigned char* src, int width) {
    // Most significant bit first: byte 0x80 gives a 1 and then seven 0s. The backward loop allows
    // unpacking in place, as for nibbles.
    for (int x = width - 1; x >= 0; --x) dst[x] = (src[x / 8] >> (7 - (x & 7))) & 1;
}

namespace {

// Steps 1-3 of the power-of-two rule for one axis: the exponent of the size
// limited to the maximum, raised by one for small pictures between two powers.
int PowerExponent(int size, int maximum, int threshold) {
    // Example with maximum 1024 and threshold 128: 300 gives 2^8 = 256 and 100 gives 128. 80 is
    // raised from 64 to 128, while an exact 64 stays. A size below 1 counts as 1, and the cap of
    // 30 keeps 1 << e within int.
    if (size > maximum) size = maximum;
    if (size < 1) size = 1;
    const double l = std::log2(double(size));
    int e = int(l + 0.5);
    if ((1 << e) < threshold && maximum >= threshold && float(l) > float(e)) ++e;
    return std::min(e, 30);
}

}  // namespace

// Both sides become powers of two, then at least the minimums. square takes the smaller exponent,
// unlike ScaleToPowerOfTwo, which takes the larger side. Returns false when both sides are already
// right, so the caller can skip resizing.
bool ComputeTextureSize(int* width, int* height, int minWidth, int minHeight, int maxWidth,
                        int maxHeight, bool square, int threshold) {
    int ew = PowerExponent(*width, maxWidth, threshold);
    int eh = PowerExponent(*height, maxHeight, threshold);
    if (square && ew != eh) ew = eh = std::min(ew, eh);
    const int w = std::max(1 << ew, minWidth);
    const int h = std::max(1 << eh, minHeight);
    if (w == *width && h == *height) return false;
    *width = w;
    *height = h;
    return true;
}

int ImageBuffer::ResampleNearest(const ImageBuffer& src, ImageBuffer& dst) {
    const int bpp = src.bytesPerPixel;
    if (bpp <= 0 || dst.bytesPerPixel != bpp) return kImageBadFormat;
    if (!src.pixels || !dst.pixels || src.width <= 0 || src.height <= 0) return kImageNoPixels;
    const size_t srcRow = size_t(src.rowBytes);
    const size_t dstRow = size_t(dst.rowBytes);
    // previous starts at -1, so the first output row is always sampled and never copied from the
    // row above.
    int64_t previous = -1;
    for (int i = 0; i < dst.height; ++i) {
        // Computed in 64 bits so that i times the height cannot overflow. Example: a source 3 rows
        // high and an output 6 high give 0,0,1,1,2,2, so rows 1, 3 and 5 are copies of the row
        // before.
        const int64_t sy = int64_t(i) * src.height / dst.height;
        unsigned char* d = dst.pixels + size_t(i) * dstRow;
        if (sy == previous) {
            std::memcpy(d, d - dstRow, dstRow);
            continue;
        }
        previous = sy;
        const unsigned char* s = src.pixels + size_t(sy) * srcRow;
        for (int j = 0; j < dst.width; ++j) {
            const int64_t sx = int64_t(j) * src.width / dst.width;
            std::memcpy(d + size_t(j) * size_t(bpp), s + size_t(sx) * size_t(bpp), size_t(bpp));
        }
    }
    return kImageOk;
}

namespace {

// One output row of a halving: each pixel the mean of two pixels of both rows
// (pairs when `pairs`, else the same pixel twice). B is the bytes per pixel
// when known at compile time (0: given as bytes).
template <int B>
void HalveRow(const unsigned char* r0, const unsigned char* r1, unsigned char* out, int width, bool pairs,
              int bytes = B) {
    // Without pairs, next is 0 and each pixel is added twice. The sum of four bytes fits in
    // unsigned, and >>2 truncates: 1+2+2+2 = 7 gives 1.
    const size_t bpp = B ? size_t(B) : size_t(bytes);
    const size_t next = pairs ? bpp : 0;
    const size_t stride = pairs ? 2 * bpp : bpp;
    for (int j = 0; j < width; ++j, r0 += stride, r1 += stride, out += bpp) {
        for (size_t c = 0; c < bpp; ++c)
            out[c] = uint8_t((unsigned(r0[c]) + r0[c + next] + r1[c] + r1[c + next]) >> 2);
    }
}

}  // namespace

// Three cases. An exact halving uses the integer box. Shrinking along either axis averages the
// source rectangle that covers each output pixel. Enlarging on both axes interpolates between the
// four nearest source pixels.
int ImageBuffer::ResampleFiltered(const ImageBuffer& src, ImageBuffer& dst) {
    const int bpp = src.bytesPerPixel;
    if (bpp <= 0 || dst.bytesPerPixel != bpp) return kImageBadFormat;
    if (!src.pixels || !dst.pixels || src.width <= 0 || src.height <= 0) return kImageNoPixels;
    const float cx = float(src.width) / float(dst.width);
    const float cy = float(src.height) / float(dst.height);
    const size_t srcRow = size_t(src.rowBytes);
    auto at = [&](int y, int x, int c) -> float {
        return float(src.pixels[size_t(y) * srcRow + size_t(x) * size_t(bpp) + size_t(c)]);
    };
    unsigned char* d = dst.pixels;
    // Halving (each side halved, or kept at 1): the box average below in
    // integers, which is what every mip level asks for.
    const int kx = src.width == 2 * dst.width ? 2 : src.width == dst.width && dst.width == 1 ? 1 : 0;
    const int ky = src.height == 2 * dst.height ? 2 : src.height == dst.height && dst.height == 1 ? 1 : 0;
    if (kx && ky) {
        // A side kept at 1 adds its pixel twice: the sum of four, shifted, is exact.
        const size_t down = ky == 2 ? srcRow : 0;
        for (int i = 0; i < dst.height; ++i) {
            const unsigned char* s = src.pixels + size_t(i) * size_t(ky) * srcRow;
            unsigned char* out = dst.pixels + size_t(i) * size_t(dst.rowBytes);
            switch (bpp) {
                case 1: HalveRow<1>(s, s + down, out, dst.width, kx == 2); break;
                case 2: HalveRow<2>(s, s + down, out, dst.width, kx == 2); break;
                case 3: HalveRow<3>(s, s + down, out, dst.width, kx == 2); break;
                case 4: HalveRow<4>(s, s + down, out, dst.width, kx == 2); break;
                default: HalveRow<0>(s, s + down, out, dst.width, kx == 2, bpp); break;
            }
        }
        return kImageOk;
    }
    if (cx >= 1.0f || cy >= 1.0f) {
        for (int i = 0; i < dst.height; ++i) {
            const int y0 = int(cy * float(i));
            // The -0.001 keeps an exact boundary from taking the next pixel. With cx = 2, output 0
            // covers columns 0-1; with cx = 2.5, output 0 covers 0-2 and output 1 covers 2-4.
            const int y1 = std::min(int(cy * float(i + 1) - 0.001f), src.height - 1);
            for (int j = 0; j < dst.width; ++j) {
                const int x0 = int(cx * float(j));
                const int x1 = std::min(int(cx * float(j + 1) - 0.001f), src.width - 1);
                const int64_t area =
                    (y1 < y0 || x1 < x0) ? 0 : int64_t(y1 - y0 + 1) * int64_t(x1 - x0 + 1);
                for (int c = 0; c < bpp; ++c) {
                    uint64_t sum = 0;
                    for (int y = y0; y <= y1; ++y)
                        for (int x = x0; x <= x1; ++x) sum += uint64_t(at(y, x, c));
                    *d++ = area > 0 ? uint8_t(float(sum) * (1.0f / float(area))) : 0;
                }
            }
            // Skips any padding at the end of the output row.
            d += size_t(dst.rowBytes) - size_t(dst.width) * size_t(bpp);
        }
        return kImageOk;
    }
    for (int i = 0; i < dst.height; ++i) {
        const float y = cy * float(i);
        const int y0 = int(y);
        // The second sample is clamped to the last row, so the bottom edge repeats itself.
        const int y1 = std::min(y0 + 1, src.height - 1);
        const float fy = y - float(y0);
        for (int j = 0; j < dst.width; ++j) {
            const float x = cx * float(j);
            const int x0 = int(x);
            const int x1 = std::min(x0 + 1, src.width - 1);
            const float fx = x - float(x0);
            for (int c = 0; c < bpp; ++c) {
                const float v = (1 - fy) * (fx * at(y0, x1, c) + (1 - fx) * at(y0, x0, c)) +
                                fy * (fx * at(y1, x1, c) + (1 - fx) * at(y1, x0, c));
                *d++ = uint8_t(std::clamp(v, 0.0f, 255.0f));
            }
        }
        d += size_t(dst.rowBytes) - size_t(dst.width) * size_t(bpp);
    }
    return kImageOk;
}

// Returns 1 both when the size is already right and after resizing, or a negative error. Index8
// always uses nearest sampling, because averaging palette indices would give unrelated colours.
// The palette survives through Adopt.
int ImageBuffer::Resize(int w, int h, bool filter) {
    if (w == width && h == height) return 1;
    if (!pixels) return kImageNoPixels;
    if (bytesPerPixel <= 0) return kImageBadFormat;
    ImageBuffer scratch;
    if (int rc = scratch.Alloc(format, w, h); rc < 0) {
        scratch.FreeAll();
        return rc;
    }
    const int rc = (filter && format != Index8) ? ResampleFiltered(*this, scratch)
                                                : ResampleNearest(*this, scratch);
    if (rc < 0) {
        scratch.FreeAll();
        return rc;
    }
    Adopt(scratch);
    return 1;
}

int ImageBuffer::ScaleToPowerOfTwo(int minWidth, int minHeight, int maxWidth, int maxHeight,
                                   bool square, bool filter) {
    if (!pixels) return kImageNoPixels;
    // The threshold is fixed at 128. Example with a maximum of 1024: 300 x 100 gives 256 x 128,
    // and square raises it to 256 x 256.
    int w = std::max(1 << PowerExponent(width, maxWidth, 128), minWidth);
    int h = std::max(1 << PowerExponent(height, maxHeight, 128), minHeight);
    if (square) w = h = std::max(w, h);
    if (w == width && h == height) return kImageOk;
    const int rc = Resize(w, h, filter);
    return rc < 0 ? rc : kImageOk;
}
