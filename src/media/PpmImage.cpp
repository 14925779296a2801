// Binary PPM files ("P6"): a size line after optional comments, a maximum value
// line, then red, green, blue bytes row by row from the top.
#include "media/ImageBuffer.h"
#include "media/ImageReaders.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace {

// A decimal int after optional white space; false when there is none or it does
// not fit.
bool ParseInt(const char*& p, int& value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = int(v);
    p = end;
    return true;
}

}  // namespace

int ReadPpmFile(ImageBuffer* image, const char* path) {
    const ImageFileHandle handle = OpenImageFile(path);
    if (!handle) return kImageCannotOpen;
    FILE* file = handle.get();

    char line[257];
    if (!std::fgets(line, sizeof line, file) || std::strcmp(line, "P6\n") != 0) {
        ReportImageProblem(path, "not a binary PPM (P6) file");
        return kImageBadFile;
    }
    do {
        if (!std::fgets(line, sizeof line, file)) {
            ReportImageProblem(path, "file ends before the picture size");
            return kImageBadFile;
        }
    } while (line[0] == '#');
    int width = 0, height = 0;
    const char* p = line;
    if (!ParseInt(p, width) || !ParseInt(p, height) || width <= 0 || height <= 0) {
        ReportImageProblem(path, "bad picture size");
        return kImageBadFile;
    }
    (void)std::fgets(line, sizeof line, file);  // the maximum value

    // A picture larger than the rest of the file is short before anything is allocated.
    const long at = std::ftell(file);
    long end = -1;
    if (at >= 0 && std::fseek(file, 0, SEEK_END) == 0) end = std::ftell(file);
    const bool storable = uint64_t(width) * uint64_t(height) * 3 <= uint64_t(INT32_MAX);
    if (at < 0 || end < 0 || std::fseek(file, at, SEEK_SET) != 0 ||
        (storable && uint64_t(end - at) / 3 / uint64_t(width) < uint64_t(height))) {
        ReportImageProblem(path, "file ends in the pixel data");
        return kImageShortFile;
    }
    if (int rc = image->Alloc(ImageBuffer::RGB24, width, height); rc < 0) {
        ReportImageProblem(path, "picture of %d x %d pixels cannot be stored", width, height);
        image->FreePixels();
        return rc;
    }
    if (std::fread(image->pixels, 1, size_t(image->totalBytes), file) != size_t(image->totalBytes)) {
        ReportImageProblem(path, "file ends in the pixel data");
        image->FreePixels();
        return kImageShortFile;
    }
    return 1;
}
