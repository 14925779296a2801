// PNG files through libpng: palette, grey and true-colour images with their
// transparency, expanded to 8 bits per channel, rows stored bottom-up.
#include "media/ImageBuffer.h"
#include "media/ImageReaders.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct PngErrorState {
    jmp_buf jump;
    char message[200];
    const char* path;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp text) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", text ? text : "");
    longjmp(state->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

int ReadPngFile(const char* path, ImageBuffer* image) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        ReportImageProblem(path, "cannot be opened");
        return kImageCannotOpen;
    }
    PngErrorState state;
    state.message[0] = 0;
    state.path = path;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        if (png) png_destroy_read_struct(&png, nullptr, nullptr);
        std::fclose(file);
        ReportImageProblem(path, "the PNG decoder cannot be started");
        return kImageBadFile;
    }
    // Everything the error path releases lives in volatile storage or in *image.
    png_bytep* volatile rows = nullptr;
    unsigned char* volatile line = nullptr;  // one file row, when decoded reduced
    uint64_t* volatile sums = nullptr;       // one reduced row's sums of its blocks
    if (setjmp(state.jump)) {
        std::free(rows);
        std::free(line);
        std::free(sums);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        image->FreeAll();
        ReportImageProblem(path, "PNG decoder error: %s", state.message);
        return kImageBadFile;
    }
    png_init_io(png, file);
    png_read_info(png, info);

    int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        image->isGray = 1;
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_bytep alphas = nullptr;
        int count = 0;
        png_color_16p colour = nullptr;
        png_get_tRNS(png, info, &alphas, &count, &colour);
        if (count > 1 || colourType == PNG_COLOR_TYPE_RGB) {
            png_set_tRNS_to_alpha(png);
        } else if (colourType == PNG_COLOR_TYPE_PALETTE) {
            // One entry: palette index 0 carries the transparency.
            image->hasTransparentColour = 1;
            image->transparentIndex = 0;
        } else if (colourType == PNG_COLOR_TYPE_GRAY && colour) {
            // The grey value as it will be after expansion to 8 bits.
            unsigned grey = colour->gray;
            if (bitDepth < 8) grey = grey * 255u / ((1u << bitDepth) - 1u);
            else if (bitDepth == 16) grey >>= 8;
            image->hasTransparentColour = 1;
            image->transparentIndex = int32_t(grey & 0xFF);
            image->transparentColour[0] = uint8_t(grey);
            image->transparentColour[1] = uint8_t(grey);
            image->transparentColour[2] = uint8_t(grey);
        }
    }
    if (bitDepth == 16) png_set_strip_16(png);
    if (bitDepth < 8) png_set_packing(png);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);

    colourType = png_get_color_type(png, info);
    int fmt = 0;
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: fmt = ImageBuffer::Grey8; break;
    case PNG_COLOR_TYPE_RGB: fmt = ImageBuffer::RGB24; break;
    case PNG_COLOR_TYPE_PALETTE: fmt = ImageBuffer::Index8; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: fmt = ImageBuffer::GreyAlpha16; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: fmt = ImageBuffer::RGBA32; break;
    }
    if (fmt == 0 || png_get_bit_depth(png, info) != 8) {
        std::snprintf(state.message, sizeof state.message, "unsupported layout");
        longjmp(state.jump, 1);
    }
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &palette, &count);
        if (image->AllocPalette(count) < 0) longjmp(state.jump, 1);
        for (int i = 0; i < count; ++i)
            image->SetPaletteEntry(i, palette[i].red, palette[i].green, palette[i].blue);
    }
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    // A picture at least twice the wanted size on both sides is decoded a row
    // at a time into blocks of factor x factor pixels, their average (a
    // palette image: their first index). Interlaced files come whole.
    int factor = 1;
    if (image->decodeWidth > 0 && image->decodeHeight > 0 &&
        png_get_interlace_type(png, info) == PNG_INTERLACE_NONE)
        factor = std::min(width / image->decodeWidth, height / image->decodeHeight);
    // A picture past the pixel limit takes too long reduced or not: it is
    // taken whole, which the storage refuses.
    if (factor < 2 || !ImageBuffer::WithinPixelLimit(width, height)) factor = 1;
    const int outWidth = width / factor, outHeight = height / factor;
    if (int rc = image->Alloc(fmt, outWidth, outHeight); rc < 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        ReportImageProblem(path, "picture of %d x %d pixels cannot be stored", outWidth, outHeight);
        image->FreeAll();
        return rc;
    }
    if (factor >= 2) {
        const int bpp = image->bytesPerPixel;
        const size_t outValues = size_t(outWidth) * size_t(bpp);
        line = static_cast<unsigned char*>(std::malloc(png_get_rowbytes(png, info)));
        sums = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * outValues));
        if (!line || !sums) {
            std::snprintf(state.message, sizeof state.message, "out of memory");
            longjmp(state.jump, 1);
        }
        const bool palette = fmt == ImageBuffer::Index8;
        const uint64_t area = uint64_t(factor) * uint64_t(factor);
        for (int y = 0; y < outHeight; ++y) {
            std::memset(sums, 0, sizeof(uint64_t) * outValues);
            for (int k = 0; k < factor; ++k) {
                png_read_row(png, line, nullptr);
                if (palette && k > 0) continue;
                for (int x = 0; x < outWidth; ++x) {
                    const unsigned char* in = line + size_t(x) * size_t(factor) * size_t(bpp);
                    uint64_t* sum = sums + size_t(x) * size_t(bpp);
                    const int count = palette ? 1 : factor;
                    for (int d = 0; d < count; ++d)
                        for (int c = 0; c < bpp; ++c) sum[c] += in[d * bpp + c];
                }
            }
            // The file's first row lands in the image's last row.
            unsigned char* out = image->pixels + size_t(outHeight - 1 - y) * size_t(image->rowBytes);
            for (size_t i = 0; i < outValues; ++i)
                out[i] = palette ? uint8_t(sums[i]) : uint8_t((sums[i] + area / 2) / area);
        }
        for (int y = outHeight * factor; y < height; ++y) png_read_row(png, line, nullptr);
        png_read_end(png, nullptr);
        std::free(line);
        std::free(sums);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return kImageOk;
    }
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(height)));
    if (!rows) {
        std::snprintf(state.message, sizeof state.message, "out of memory");
        longjmp(state.jump, 1);
    }
    // The file's first row lands in the image's last row.
    for (int y = 0; y < height; ++y)
        rows[y] = image->pixels + size_t(height - 1 - y) * size_t(image->rowBytes);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return kImageOk;
}
