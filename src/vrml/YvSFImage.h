// A small uncompressed image: width, height, bytes per pixel (1 grey, 2 grey
// and alpha, 3 RGB, 4 RGBA) and width x height x components bytes, row after
// row in file order. Sizes from outside are checked: width and height not
// negative, components 1 to 4 (0 only for an empty image), the byte count
// computed in size_t; the buffer always has the size the three values give.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrml/YvSFields.h"

class YvSFImage : public YvSField {
    YV_SFIELD_COMMON(YvSFImage)
    YvSFImage() = default;
    ~YvSFImage() override;

    int32_t getType() const override { return kYvSFImage; }
    bool readValue(YvTokenReader& reader) override;
    // Sizes only when reading (a changed size gets a zeroed buffer of that size).
    int ioValue(AStream& stream) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    int copyFrom(const YvField& other) override;
    bool equals(const YvSFImage& other) const;

    // Whether width x height x components is an image this field can hold.
    static bool validSize(int32_t width, int32_t height, int32_t components);
    size_t byteCount() const { return size_t(width) * size_t(height) * size_t(components); }

    // Alpha in 0..1 for every pixel; grey and RGB images gain an alpha channel.
    int setAlpha(float alpha);
    // Pixels of the key colour get alpha, all others 255.
    int setAlphaForColor(float red, float green, float blue, float alpha);
    // Uses buffer without copying. A buffer the field owns is freed first; an
    // attached one is not. With owned, the field frees the new buffer later.
    bool attachPixels(int32_t w, int32_t h, int32_t c, unsigned char* buffer, bool owned = false);
    // New size; one packed value per pixel, most significant used byte first.
    bool setPixels(int32_t w, int32_t h, int32_t c, const uint32_t* packed);
    // As setPixels with one float per byte, stored as the float x 255 truncated.
    bool setFloatPixels(int32_t w, int32_t h, int32_t c, const float* values);
    // A zeroed image of the size that receives the first min(count, its size)
    // bytes; false, nothing changed, for a size it cannot hold.
    bool setBytes(int32_t w, int32_t h, int32_t c, int32_t count, const unsigned char* bytes);
    bool setPixelsFromBytes(int32_t w, int32_t h, int32_t c, int32_t stride, const unsigned char* bytes);
    // Nearest-neighbour resampling; a negative target size mirrors.
    bool setScaled(int32_t targetWidth, int32_t targetHeight, int32_t sourceWidth, int32_t sourceHeight,
                   int32_t c, const unsigned char* source, int32_t stride);
    // The first n pixels packed as setPixels takes them (at most four bytes
    // each); false, nothing written, without pixels or output, or when n is out
    // of range.
    bool getPixelsAsInts(int32_t n, int32_t* out) const;

    int16_t width = 0;
    int16_t height = 0;
    int32_t components = 0;
    unsigned char* pixels = nullptr;

private:
    // Frees the buffer when the field owns it; pixels becomes null.
    void releasePixels();
    // A new owned buffer for the size; false (sizes unchanged) when refused.
    bool allocate(int32_t w, int32_t h, int32_t c, bool zero);
    bool addAlphaChannel(const unsigned char* alphaPerPixel, unsigned char alpha);

    bool owned_ = true;
};
