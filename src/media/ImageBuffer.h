// The in-memory picture every image reader fills and the renderer turns into a
// texture: a plain record with its storage, palette, conversions and resamplers.
// It has no destructor; whoever holds it last releases it with FreeAll.
//
// Every operation returns an integer result: 0 (or a positive value where stated)
// for success, or one of the negative codes below, shared by all image code.
#pragma once

#include <cstddef>
#include <cstdint>

enum ImageResult : int {
    kImageOk = 0,
    kImageBadIndex = -1,      // palette index out of range, or a reader's general failure
    kImageNoMemory = -2,      // out of memory, or a size that cannot be allocated
    kImageBadFormat = -3,     // no whole bytes per pixel, or not a format 1-13
    kImageBadFile = -5,       // not the expected kind of file, or a decoder error
    kImageCannotOpen = -6,    // the file cannot be opened
    kImageShortFile = -7,     // the file ends early or a read fails
    kImageUnsupported = -8,   // operation or file variant not supported
    kImageNoPalette = -9,     // a palette is needed and there is none
    kImageNoPixels = -10,     // the image has no pixels
};

class ImageBuffer {
public:
    // Pixel formats; bytes per pixel 0 means packed indices.
    enum Format : uint8_t {
        Bitmap1 = 1,      // 1-bit index, leftmost pixel in the most significant bit
        Grey8 = 2,
        Index4 = 3,       // 4-bit index, left pixel in the high nibble
        Index8 = 4,
        Pixel16a = 5,
        Pixel16 = 6,      // 5-5-5 little-endian as a 16-bit BMP stores it
        Pixel16b = 7,
        RGB24 = 8,
        RGBX32 = 9,       // fourth byte ignored
        RGBA32 = 10,
        RGB48 = 11,
        RGBA64 = 12,
        GreyAlpha16 = 13,
    };

    unsigned char* pixels = nullptr;  // rows rowBytes apart; row 0 is the bottom row by convention
    int32_t width = 0;
    int32_t height = 0;
    int32_t notOwned = 0;             // pixels belong to somebody else and are never freed here
    uint8_t format = 0;
    int32_t paletteCount = 0;
    unsigned char* palette = nullptr;  // paletteCount entries: red, green, blue, 0
    unsigned char* extra = nullptr;    // auxiliary buffer released by FreeAll
    int32_t hasTransparentColour = 0;
    uint8_t transparentColour[3] = {0, 0, 0};
    int32_t transparentIndex = 0;      // palette index (or grey value) of the transparent colour
    int32_t backgroundIndex = -1;      // GIF screen background index; -1 when none
    int32_t isGray = 0;
    int32_t bytesPerPixel = 0;
    int32_t rowBytes = 0;
    int32_t totalBytes = 0;
    uint32_t loadFlags = 0;            // load flags in force while a reader fills the image
    // The size the picture is wanted at, at most (0: whole): a reader may
    // decode a picture two or more times as large on both sides at a whole
    // fraction of its size, never below this, averaging the pixels of each
    // block as it decodes, so that a huge picture for a small texture costs
    // neither its full storage nor a resample of it.
    int32_t decodeWidth = 0, decodeHeight = 0;
    // With decodeEachSide each side is reduced by its own whole factor (a
    // texture, which is scaled to powers of two side by side anyway, so that
    // a picture of 1,000,000 x 64 comes down to the limit as well); else both
    // sides by the smaller factor, which keeps the picture's proportions.
    int32_t decodeEachSide = 0;

    // The whole factors a reader may reduce a w x h picture by on each side
    // (1: not reduced), by decodeWidth, decodeHeight and decodeEachSide. A
    // factor below 2 is 1; a picture beyond the pixel limit is not reduced
    // (readers refuse it).
    void DecodeFactors(int64_t w, int64_t h, int* factorX, int* factorY) const;

    // Clears every member (backgroundIndex -1). Returns 0.
    int Init();
    // Records format and size and allocates the pixels (a previous buffer is not
    // released). -3 for a format outside 1-13, -2 when the size is negative, has
    // more pixels than the pixel limit, does not fit 32 bits or the allocation
    // fails, -10 for a zero size.
    int Alloc(int fmt, int w, int h);
    // The same bookkeeping for pixels already in place: -3, -2 without pixels.
    int SetFormat(int fmt, int w, int h);
    void FreePixels();
    int AllocPalette(int count);
    int SetPaletteEntry(int index, int red, int green, int blue);
    // Releases extra, palette and pixels (unless notOwned). Returns 0.
    int FreeAll();
    static int FreeAll(ImageBuffer* image) { return image ? image->FreeAll() : 0; }
    int IsGray();

    // Conversions in place; the palette stays.
    int ToRGB();
    int ToRGBA();
    int SwapRedBlue();
    // Reverses the row order in place, or into target (same size) when given.
    int FlipVertical(ImageBuffer* target = nullptr);
    int DitherTo332();

    // Resamples to power-of-two sizes; 0 when nothing changed or on success.
    int ScaleToPowerOfTwo(int minWidth, int minHeight, int maxWidth, int maxHeight, bool square,
                          bool filter);
    // Resamples to exactly that size; 1 when already right or on success.
    int Resize(int w, int h, bool filter);
    // The resamplers behind both; dst is allocated in the same format.
    static int ResampleNearest(const ImageBuffer& src, ImageBuffer& dst);
    static int ResampleFiltered(const ImageBuffer& src, ImageBuffer& dst);

    // Bytes of one row and per pixel of a format; 0 bytes per pixel for packed and
    // unknown formats, and a row size of 0 for unknown ones.
    static int BytesPerPixelOf(int fmt);
    static size_t RowBytesOf(int fmt, size_t w);

    // The most pixels one picture may have, for every image of the process (64 M
    // pixels unless set): sizes come from files, and a picture beyond it would take
    // gigabytes and minutes to convert or resample. Set returns the previous limit.
    static int64_t PixelLimit();
    static int64_t SetPixelLimit(int64_t pixels);
    // True when a picture of w x h pixels (counted in 64 bits) is within the limit.
    static bool WithinPixelLimit(int64_t w, int64_t h);

private:
    int Adopt(ImageBuffer& scratch);  // takes scratch's pixels, format and size
    // Records format and size and the bytes per pixel: -3 for a format outside 1-13.
    int SetHeader(int fmt, int w, int h);
};

// Expand one packed row of width pixels to one byte per index, from the end so that
// dst and src may be the same buffer.
void UnpackNibbles(unsigned char* dst, const unsigned char* src, int width);
void UnpackBits(unsigned char* dst, const unsigned char* src, int width);

// Power-of-two texture sizes within the limits, rounding up only below threshold;
// true when either size changed (the inputs are then overwritten).
bool ComputeTextureSize(int* width, int* height, int minWidth, int minHeight, int maxWidth,
                        int maxHeight, bool square, int threshold);

// Level counts of red, green and blue for DitherTo332 (initially 8, 8, 4).
void SetDitherLevels(int red, int green, int blue);
