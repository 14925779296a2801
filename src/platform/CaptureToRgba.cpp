// The web view's picture conversion, in the engine and in the web view module
// alike, so that the module links nothing of the engine.
#include <algorithm>

#include "platform/WebView.h"

void ConvertCaptureToRgba(const uint8_t* argb, int width, int height, int stride, int size, uint8_t* out) {
    const int w = std::min(width, size), h = std::min(height, size);
    std::fill(out, out + size_t(size) * size * 4, uint8_t(255));
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = argb + size_t(y) * stride;
        uint8_t* dst = out + size_t(size - 1 - y) * size * 4;
        for (int x = 0; x < w; ++x, src += 4, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 255;
        }
    }
}
