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

// The scans of a progressive (or multi-scan) file are decoded one after the
// other over the whole picture: a few kilobytes of scans may ask for hundreds
// of passes. The work a file may ask for is that of kScanPasses passes over a
// picture at the pixel limit, counted in 8 x 8 blocks as each scan starts;
// the usual progressions take 6 (grey) to 14 (colour, full chroma) such passes.
constexpr int64_t kScanPasses = 16;

struct ScanBudget {
    jpeg_progress_mgr manager;  // first, so the library's pointer is ours
    JpegError* error = nullptr;
    int64_t blocksLeft = 0;
    int lastScan = 0;
};

void OnJpegProgress(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    auto* budget = reinterpret_cast<ScanBudget*>(info->progress);
    if (info->input_scan_number == budget->lastScan) return;
    budget->lastScan = info->input_scan_number;
    for (int i = 0; i < info->comps_in_scan; ++i)
        budget->blocksLeft -=
            int64_t(info->cur_comp_info[i]->width_in_blocks) * int64_t(info->cur_comp_info[i]->height_in_blocks);
    if (budget->blocksLeft >= 0) return;
    std::snprintf(budget->error->message, sizeof budget->error->message,
                  "picture of %u x %u pixels has too many scans to decode (%d)", info->image_width,
                  info->image_height, info->input_scan_number);
    longjmp(budget->error->jump, 1);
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
    // The declared size is checked before anything is decoded: a progressive
    // file decodes every scan into storage of the whole picture first.
    if (!ImageBuffer::WithinPixelLimit(info.image_width, info.image_height)) {
        ReportImageProblem(path, "picture of %u x %u pixels cannot be stored", info.image_width,
                           info.image_height);
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return kImageNoMemory;
    }
    ScanBudget budget;
    budget.manager.progress_monitor = OnJpegProgress;
    budget.error = &error;
    budget.blocksLeft = kScanPasses * (ImageBuffer::PixelLimit() / 64);
    info.progress = &budget.manager;
    // A picture at least twice the wanted size on both sides is decoded at a
    // half, quarter or eighth of its size, never below the wanted one: the
    // decoder then does a fraction of the work and the picture is never stored
    // whole.
    if (image->decodeWidth > 0 && image->decodeHeight > 0) {
        const uint32_t factor = std::min(info.image_width / uint32_t(image->decodeWidth),
                                         info.image_height / uint32_t(image->decodeHeight));
        if (factor >= 2) {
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
