// JPEG files through libjpeg, baseline and progressive: grey pictures stay grey,
// colour pictures arrive as RGB, rows stored bottom-up.
#include "media/ImageBuffer.h"
#include "media/ImageReaders.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>

namespace {

struct JpegError {
    jpeg_error_mgr manager;  // first, so the library's pointer is ours
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->output_message)(info);
    (*info->err->format_message)(info, error->message);
    longjmp(error->jump, 1);
}

}  // namespace

int ReadJpegFile(ImageBuffer* image, const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "can't open %s\n", path);
        ReportImageProblem(path, "cannot be opened");
        return kImageCannotOpen;
    }
    jpeg_decompress_struct info;
    JpegError error;
    error.message[0] = 0;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        image->FreeAll();
        ReportImageProblem(path, "JPEG decoder error: %s", error.message);
        return kImageBadFile;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // A picture at least twice the wanted size on both sides is decoded at a
    // half, quarter or eighth of its size, never below the wanted one: the
    // decoder then does a fraction of the work and the picture is never stored
    // whole. One past the pixel limit is refused as before.
    if (image->decodeWidth > 0 && image->decodeHeight > 0) {
        const uint32_t factor = std::min(info.image_width / uint32_t(image->decodeWidth),
                                         info.image_height / uint32_t(image->decodeHeight));
        if (factor >= 2 && ImageBuffer::WithinPixelLimit(info.image_width, info.image_height)) {
            info.scale_num = 1;
            info.scale_denom = factor >= 8 ? 8 : factor >= 4 ? 4 : 2;
        }
    }
    jpeg_start_decompress(&info);

    const int components = info.output_components;
    if (components != 1 && components != 3) {
        // CMYK and other layouts have no RGB conversion in the library.
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        ReportImageProblem(path, "JPEG pictures of %d components are not supported", components);
        return kImageBadFile;
    }
    const int fmt = components == 1 ? int(ImageBuffer::Grey8) : int(ImageBuffer::RGB24);
    const int width = int(info.output_width);
    const int height = int(info.output_height);
    if (int rc = image->Alloc(fmt, width, height); rc < 0) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        ReportImageProblem(path, "picture of %d x %d pixels cannot be stored", width, height);
        image->FreePixels();
        return rc == kImageNoPixels ? kImageBadFile : kImageNoMemory;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image->pixels +
                       size_t(height - 1 - int(info.output_scanline)) * size_t(image->rowBytes);
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return 1;
}
