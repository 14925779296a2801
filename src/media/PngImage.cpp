// PNG files through libpng: palette, grey and true-colour images with their
// transparency, expanded to 8 bits per channel, rows stored bottom-up.
#include "media/ImageBuffer.h"
#include "media/ImageReaders.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <climits>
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

// A picture decoded reduced: blocks of factorX x factorY file pixels, each the
// average of its pixels (a palette image: the index of its first pixel).
// Pixels beyond the last whole block of a row or column are left out.
struct Reduction {
    int factorX = 1, factorY = 1;
    int outWidth = 0, outHeight = 0;
    int bpp = 1;
    bool palette = false;

    // Adds count pixels of file row y, pixel i at column x0 + i * dx, to the
    // sums of their output row.
    template <typename Sum>
    void AddRow(const unsigned char* in, int count, int x0, int dx, int y, Sum* sums) const {
        const bool firstRow = y % factorY == 0;
        if (palette && !firstRow) return;
        int block = x0 / factorX, within = x0 % factorX;
        for (int i = 0; i < count && block < outWidth; ++i) {
            const unsigned char* p = in + size_t(i) * size_t(bpp);
            if (!palette) {
                Sum* sum = sums + size_t(block) * size_t(bpp);
                for (int c = 0; c < bpp; ++c) sum[c] += p[c];
            } else if (within == 0) {
                sums[block] = p[0];
            }
            for (within += dx; within >= factorX; within -= factorX) ++block;
        }
    }
    // Stores one output row's averages.
    template <typename Sum>
    void Store(const Sum* sums, unsigned char* out) const {
        const uint64_t area = uint64_t(factorX) * uint64_t(factorY);
        const size_t values = size_t(outWidth) * size_t(bpp);
        for (size_t i = 0; i < values; ++i)
            out[i] = palette ? uint8_t(sums[i]) : uint8_t((uint64_t(sums[i]) + area / 2) / area);
    }
    // The output row of file row y, rows bottom-up; null past the last block.
    unsigned char* OutRow(const ImageBuffer& image, int y) const {
        const int row = y / factorY;
        if (row >= outHeight) return nullptr;
        return image.pixels + size_t(outHeight - 1 - row) * size_t(image.rowBytes);
    }
};

// An interlaced picture reduced: its seven passes come one after the other,
// each a sub-picture of every 8th, 4th or 2nd pixel, so the sums of the whole
// reduced picture are kept until the last pass. Sum is wide enough for a
// block's sum.
template <typename Sum>
void ReadInterlacedReduced(png_structp png, const Reduction& r, int width, int height, unsigned char* line,
                           Sum* sums, ImageBuffer* image) {
    const size_t rowValues = size_t(r.outWidth) * size_t(r.bpp);
    for (int pass = 0; pass < 7; ++pass) {
        const int columns = int(PNG_PASS_COLS(png_uint_32(width), pass));
        const int rows = int(PNG_PASS_ROWS(png_uint_32(height), pass));
        if (columns == 0 || rows == 0) continue;  // the library skips empty passes
        for (int i = 0; i < rows; ++i) {
            png_read_row(png, line, nullptr);
            const int y = int(PNG_ROW_FROM_PASS_ROW(png_uint_32(i), pass));
            if (y / r.factorY >= r.outHeight) continue;
            r.AddRow(line, columns, int(PNG_PASS_START_COL(pass)), int(PNG_PASS_COL_OFFSET(pass)), y,
                     sums + size_t(y / r.factorY) * rowValues);
        }
    }
    for (int row = 0; row < r.outHeight; ++row)
        r.Store(sums + size_t(row) * rowValues, r.OutRow(*image, row * r.factorY));
}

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
    void* volatile sums = nullptr;           // sums of the reduced blocks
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
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    // A picture at least twice the wanted size on a side is decoded a row at
    // a time into averaged blocks (see Reduction); an interlaced one pass by
    // pass. A picture past the pixel limit is refused before any decoding.
    if (!ImageBuffer::WithinPixelLimit(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        ReportImageProblem(path, "picture of %d x %d pixels cannot be stored", width, height);
        image->FreeAll();
        return kImageNoMemory;
    }
    Reduction r;
    image->DecodeFactors(width, height, &r.factorX, &r.factorY);
    const bool reduced = r.factorX > 1 || r.factorY > 1;
    if (interlaced && !reduced) png_set_interlace_handling(png);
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
    r.outWidth = width / r.factorX;
    r.outHeight = height / r.factorY;
    if (int rc = image->Alloc(fmt, r.outWidth, r.outHeight); rc < 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        ReportImageProblem(path, "picture of %d x %d pixels cannot be stored", r.outWidth, r.outHeight);
        image->FreeAll();
        return rc;
    }
    if (reduced) {
        r.bpp = image->bytesPerPixel;
        r.palette = fmt == ImageBuffer::Index8;
        const size_t rowValues = size_t(r.outWidth) * size_t(r.bpp);
        line = static_cast<unsigned char*>(std::malloc(png_get_rowbytes(png, info)));
        // A non-interlaced picture needs one output row's sums at a time, an
        // interlaced one the whole picture's: narrow ones where a block's sum
        // fits them, so that they take no more than the picture would.
        const bool narrow = interlaced && uint64_t(r.factorX) * uint64_t(r.factorY) * 255u <= UINT32_MAX;
        const size_t sumRows = interlaced ? size_t(r.outHeight) : 1;
        sums = std::calloc(rowValues * sumRows, narrow ? sizeof(uint32_t) : sizeof(uint64_t));
        if (!line || !sums) {
            std::snprintf(state.message, sizeof state.message, "out of memory");
            longjmp(state.jump, 1);
        }
        if (narrow) {
            ReadInterlacedReduced(png, r, width, height, line, static_cast<uint32_t*>(sums), image);
        } else if (interlaced) {
            ReadInterlacedReduced(png, r, width, height, line, static_cast<uint64_t*>(sums), image);
        } else {
            auto* rowSums = static_cast<uint64_t*>(sums);
            for (int y = 0; y < height; ++y) {
                png_read_row(png, line, nullptr);
                unsigned char* out = r.OutRow(*image, y);
                if (!out) continue;  // rows past the last whole block
                r.AddRow(line, width, 0, 1, y, rowSums);
                if ((y + 1) % r.factorY == 0) {
                    r.Store(rowSums, out);
                    std::memset(rowSums, 0, rowValues * sizeof(uint64_t));
                }
            }
        }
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
