/*
 * An SFImage field holding width, height, a component count and a row-major byte buffer of width ×
 * height × components bytes. In text, each pixel is one integer with its first component in the
 * most significant byte. allocate and releasePixels manage the buffer, and owned_ decides whether
 * releasePixels frees it. Each setter sizes the buffer through allocate or builds a replacement,
 * then calls valueChanged. The alpha methods either overwrite the last channel in place or rebuild
 * the image with one more channel.
 */
#include "vrml/YvSFImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/AStream.h"
#include "base/TextForms.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvString.h"
#include "vrml/YvTokenReader.h"

RT_DEFINE_TYPE(YvSFImage, YvSField);

namespace {

// For example, RGB bytes 0x12, 0x34, 0x56 pack to 0x123456. At most four bytes are taken.
uint32_t packPixel(const unsigned char* p, int32_t c) {
    uint32_t v = 0;
    for (int32_t k = 0; k < c && k < 4; ++k) v = (v << 8) | p[k];
    return v;
}

// Each component takes one byte from the low end, so with c = 3, 0xFF0000 gives FF, 00, 00. Bits
// above the c bytes are dropped.
void unpackPixel(uint32_t v, unsigned char* p, int32_t c) {
    for (int32_t k = c - 1; k >= 0; --k, v >>= 8) p[k] = static_cast<unsigned char>(v & 0xFF);
}

// The value is scaled and truncated, so 0.5 becomes 127.5 and then 127. Negative values and NaN
// both fail b > 0 and give 0.
unsigned char toByte(float v) {
    float b = v * 255.0f;
    if (!(b > 0.0f)) return 0;
    if (b >= 255.0f) return 255;
    return static_cast<unsigned char>(b);
}

}  // namespace

YvSFImage::~YvSFImage() { releasePixels(); }

bool YvSFImage::validSize(int32_t w, int32_t h, int32_t c) {
    // Each dimension must fit the int16 fields. An empty image may have 0 to 4 components, but any
    // other image needs 1 to 4, so 0×0×0 passes and 2×2×0 fails.
    if (w < 0 || h < 0 || w > INT16_MAX || h > INT16_MAX) return false;
    if (w == 0 || h == 0) return c >= 0 && c <= 4;
    return c >= 1 && c <= 4;
}

void YvSFImage::releasePixels() {
    // A borrowed buffer is dropped without being freed, and owned_ goes back to true for the next
    // buffer, which this code allocates.
    if (owned_) std::free(pixels);
    pixels = nullptr;
    owned_ = true;
}

bool YvSFImage::allocate(int32_t w, int32_t h, int32_t c, bool zero) {
    if (!validSize(w, h, c)) return false;
    // The product is computed in size_t, where its largest value of 32767 × 32767 × 4 fits.
    size_t bytes = size_t(w) * size_t(h) * size_t(c);
    unsigned char* buffer = nullptr;
    // An image with no bytes keeps pixels null.
    if (bytes > 0) {
        buffer = static_cast<unsigned char*>(zero ? std::calloc(bytes, 1) : std::malloc(bytes));
        if (!buffer) return false;
    }
    // The old buffer is released only after the new one is obtained, so a failed allocation leaves
    // the image as it was.
    releasePixels();
    pixels = buffer;
    width = int16_t(w), height = int16_t(h), components = c;
    return true;
}

bool YvSFImage::readValue(YvTokenReader& reader) {
    int16_t w, h;
    int32_t c;
    // The text form is width, height and components, followed by width × height packed integers.
    if (!reader.readInt16(w) || !reader.readInt16(h) || !reader.readInt32(c)) return false;
    if (!validSize(w, h, c)) {
        reader.reportError(YvNodeMsg::kSyntaxError, "Bad image size %d x %d with %d components", w, h, c);
        return false;
    }
    // Zeroing means that when a pixel fails to read, the pixels read so far stay and the rest are
    // 0.
    if (!allocate(w, h, c, true)) return false;
    size_t count = size_t(w) * size_t(h);
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        if (!reader.readUInt32(v)) return false;
        unpackPixel(v, pixels + i * size_t(c), c);
    }
    // The field stops being default only after a complete read.
    setDefault(false);
    return true;
}

int YvSFImage::ioValue(AStream& stream) {
    if (stream.IsReading()) {
        int16_t w = width, h = height;
        int32_t c = components;
        stream.IoShort(w);
        stream.IoShort(h);
        stream.IoInt(c);
        // The pixel data is not in the stream. A changed size gets a zeroed
        // buffer of that size, so that the buffer always matches the size.
        if ((w != width || h != height || c != components) && validSize(w, h, c)) allocate(w, h, c, true);
        return 1;
    }
    int16_t w = width, h = height;
    int32_t c = components;
    stream.IoShort(w);
    stream.IoShort(h);
    stream.IoInt(c);
    // With no buffer, only the three sizes are written.
    if (!pixels) return 1;
    char text[16];
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // %#x writes non-zero values with a 0x prefix and zero as 0, one token per pixel, and
            // each row ends with NewLine.
            std::snprintf(text, sizeof text, "%#x", packPixel(pixels + (size_t(y) * width + x) * components, components));
            stream.WriteToken(text);
        }
        stream.NewLine();
    }
    return 1;
}

int YvSFImage::get(YvString& text) const {
    char buffer[48];
    // The same numbers go on one line. For example, a 2×1 RGB image gives "2 1 3 " followed by a
    // space and then " 0x…" for each pixel.
    std::snprintf(buffer, sizeof buffer, "%d %d %d ", width, height, components);
    YvString all(buffer);
    if (pixels) {
        for (int32_t y = 0; y < height; ++y) {
            all += ' ';
            for (int32_t x = 0; x < width; ++x) {
                std::snprintf(buffer, sizeof buffer, " %#x",
                              packPixel(pixels + (size_t(y) * width + x) * components, components));
                all += buffer;
            }
        }
    }
    text = all;
    return 1;
}

int YvSFImage::set(const char* text) {
    // The image is emptied first, so a parse that fails before the sizes leaves an empty image.
    // valueChanged runs whether or not the parse succeeds.
    releasePixels();
    width = height = 0;
    components = 0;
    YvTokenReader reader;
    reader.setBuffer(text ? text : "", false);
    reader.setVrml2(true);
    reader.setVersion(2.0f);
    bool result = readValue(reader);
    valueChanged();
    return result ? 1 : 0;
}

int YvSFImage::copyFrom(const YvField& other) {
    const auto& o = static_cast<const YvSFImage&>(other);
    if (&o != this) {
        // No zeroing is needed, because the memcpy below overwrites every byte.
        if (!allocate(o.width, o.height, o.components, false)) return 0;
        if (o.pixels && pixels) std::memcpy(pixels, o.pixels, byteCount());
    }
    valueChanged();
    return 1;
}

bool YvSFImage::equals(const YvSFImage& other) const {
    if (width != other.width || height != other.height || components != other.components) return false;
    // Without both buffers, the images are equal only when both are null or the image has no
    // bytes.
    if (!pixels || !other.pixels) return pixels == other.pixels || byteCount() == 0;
    return std::memcmp(pixels, other.pixels, byteCount()) == 0;
}

// Grey and RGB images take one more channel in a new buffer; the alpha of pixel
// i is alphaPerPixel[i] when given, else alpha.
bool YvSFImage::addAlphaChannel(const unsigned char* alphaPerPixel, unsigned char alpha) {
    // alphaPerPixel must hold width × height bytes. For example, a 2×2 RGB image becomes 16 RGBA
    // bytes.
    size_t count = size_t(width) * size_t(height);
    int32_t c = components + 1;
    auto* buffer = static_cast<unsigned char*>(std::malloc(count * size_t(c)));
    if (!buffer) return false;
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(buffer + i * size_t(c), pixels + i * size_t(components), size_t(components));
        buffer[i * size_t(c) + size_t(components)] = alphaPerPixel ? alphaPerPixel[i] : alpha;
    }
    int16_t w = width, h = height;
    releasePixels();
    pixels = buffer;
    width = w, height = h, components = c;
    return true;
}

int YvSFImage::setAlpha(float alpha) {
    if (!pixels || components < 1 || components > 4) return 0;
    unsigned char a = toByte(alpha);
    // Components 2 and 4 already end in alpha, which is set in place. Components 1 and 3 gain a
    // new channel.
    if (components == 2 || components == 4) {
        size_t count = size_t(width) * size_t(height);
        for (size_t i = 0; i < count; ++i) pixels[i * size_t(components) + size_t(components) - 1] = a;
    } else if (!addAlphaChannel(nullptr, a)) {
        return 0;
    }
    valueChanged();
    return 1;
}

int YvSFImage::setAlphaForColor(float red, float green, float blue, float alpha) {
    if (!pixels || components < 1 || components > 4) return 0;
    // Colours are compared as bytes after toByte. A grey image compares only its single value with
    // red.
    unsigned char key[3] = {toByte(red), toByte(green), toByte(blue)};
    unsigned char a = toByte(alpha);
    size_t count = size_t(width) * size_t(height);
    bool grey = components <= 2;
    auto matches = [&](const unsigned char* p) {
        return grey ? p[0] == key[0] : p[0] == key[0] && p[1] == key[1] && p[2] == key[2];
    };
    if (components == 2 || components == 4) {
        for (size_t i = 0; i < count; ++i) {
            unsigned char* p = pixels + i * size_t(components);
            // A pixel that does not match becomes opaque 255, replacing any earlier alpha.
            p[components - 1] = matches(p) ? a : 255;
        }
    } else {
        // At least one byte is requested, so malloc is never called with zero.
        auto* alphas = static_cast<unsigned char*>(std::malloc(count ? count : 1));
        if (!alphas) return 0;
        for (size_t i = 0; i < count; ++i) alphas[i] = matches(pixels + i * size_t(components)) ? a : 255;
        // The 0 is not used, because the per-pixel alphas are given.
        bool ok = addAlphaChannel(alphas, 0);
        std::free(alphas);
        if (!ok) return 0;
    }
    valueChanged();
    return 1;
}

bool YvSFImage::attachPixels(int32_t w, int32_t h, int32_t c, unsigned char* buffer, bool owned) {
    if (!validSize(w, h, c)) return false;
    releasePixels();
    pixels = buffer;
    // With owned false, releasePixels later drops this buffer without freeing it.
    owned_ = owned;
    width = int16_t(w), height = int16_t(h), components = c;
    valueChanged();
    // The size is stored even when buffer is null, and the result is then false.
    return buffer != nullptr;
}

bool YvSFImage::setPixels(int32_t w, int32_t h, int32_t c, const uint32_t* packed) {
    if (!allocate(w, h, c, true)) return false;
    if (packed)
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i) unpackPixel(packed[i], pixels + i * size_t(c), c);
    valueChanged();
    return true;
}

bool YvSFImage::setFloatPixels(int32_t w, int32_t h, int32_t c, const float* values) {
    if (!allocate(w, h, c, true)) return false;
    if (values)
        for (size_t i = 0; i < byteCount(); ++i) pixels[i] = static_cast<unsigned char>(int(values[i] * 255.0f));
    valueChanged();
    return true;
}

bool YvSFImage::setBytes(int32_t w, int32_t h, int32_t c, int32_t count, const unsigned char* bytes) {
    if (!allocate(w, h, c, true)) return false;
    // At most the image size is copied, and a shorter count leaves the remaining bytes zero.
    if (bytes && count > 0 && pixels) std::memcpy(pixels, bytes, std::min(size_t(count), byteCount()));
    valueChanged();
    return true;
}

bool YvSFImage::setPixelsFromBytes(int32_t w, int32_t h, int32_t c, int32_t stride, const unsigned char* bytes) {
    if (!allocate(w, h, c, true)) return false;
    size_t row = size_t(w) * size_t(c);
    if (bytes) {
        // A stride of 0, or one equal to the row size, means the rows are contiguous and one copy
        // does.
        if (stride == 0 || size_t(stride) == row) {
            std::memcpy(pixels, bytes, byteCount());
        } else {
            for (int32_t y = 0; y < h; ++y) std::memcpy(pixels + size_t(y) * row, bytes + size_t(y) * size_t(stride), row);
        }
    }
    valueChanged();
    return true;
}

bool YvSFImage::setScaled(int32_t targetWidth, int32_t targetHeight, int32_t sourceWidth, int32_t sourceHeight,
                          int32_t c, const unsigned char* source, int32_t stride) {
    // A negative target dimension mirrors the image along that axis.
    int32_t tw = targetWidth < 0 ? -targetWidth : targetWidth;
    int32_t th = targetHeight < 0 ? -targetHeight : targetHeight;
    if (tw == 0 || th == 0 || sourceWidth <= 0 || sourceHeight <= 0 || c <= 0 || !source) return 0;
    if (!validSize(tw, th, c)) return false;
    size_t bytes = size_t(tw) * size_t(th) * size_t(c) + 1;
    auto* buffer = static_cast<unsigned char*>(std::malloc(bytes));
    if (!buffer) return false;
    size_t sourceStride = stride ? size_t(stride) : size_t(sourceWidth) * size_t(c);
    size_t row = size_t(tw) * size_t(c);
    int32_t previous = -1;
    for (int32_t i = 0; i < th; ++i) {
        // This is nearest-neighbour sampling. For example, 4 source rows scaled to 8 target rows
        // map target rows 0 and 1 to source row 0, rows 2 and 3 to source row 1, and so on.
        int32_t sy = int32_t(int64_t(i) * sourceHeight / th);
        if (targetHeight < 0) sy = sourceHeight - 1 - sy;
        unsigned char* out = buffer + size_t(i) * row;
        // Consecutive target rows taken from the same source row copy the previous output row
        // instead of sampling again.
        if (sy == previous) {
            std::memcpy(out, out - row, row);
            continue;
        }
        previous = sy;
        const unsigned char* in = source + size_t(sy) * sourceStride;
        for (int32_t j = 0; j < tw; ++j) {
            int32_t sx = int32_t(int64_t(j) * sourceWidth / tw);
            if (targetWidth < 0) sx = sourceWidth - 1 - sx;
            std::memcpy(out + size_t(j) * size_t(c), in + size_t(sx) * size_t(c), size_t(c));
        }
    }
    // The old buffer goes after the copy: it may be the source.
    releasePixels();
    pixels = buffer;
    width = int16_t(tw), height = int16_t(th), components = c;
    valueChanged();
    return true;
}

bool YvSFImage::getPixelsAsInts(int32_t n, int32_t* out) const {
    // At most width × height pixels are read, each packed as in the text form.
    if (!pixels || !out || n < 0 || size_t(n) > size_t(width) * size_t(height)) return false;
    for (int32_t i = 0; i < n; ++i) out[i] = int32_t(packPixel(pixels + size_t(i) * size_t(components), components));
    return true;
}
