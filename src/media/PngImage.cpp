// PNG files through libpng: palette, grey and true-colour images with their
// transparency, expanded to 8 bits per channel, rows stored bottom-up.
#include "media/ImageBuffer.h"
#include "media/ImageReaders.h"

#include <png.h>

#include <csetjmp>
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
    if (setjmp(state.jump)) {
        std::free(rows);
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
    if (int rc = image->Alloc(fmt, width, height); rc < 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        ReportImageProblem(path, "picture of %d x %d pixels cannot be stored", width, height);
        image->FreeAll();
        return rc;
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
