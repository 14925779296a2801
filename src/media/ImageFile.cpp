/*
 * Reads image files by file-type code into an ImageBuffer, puts each reader's rows bottom-up and
 * its channels in red-green-blue order, then converts the picture to the formats the load flags
 * ask for. The result is handed out as the buffer itself, as a GlImageRecord that takes the pixels
 * over, or only as a description. Reader messages go through SayImageMessage, which either appends
 * them to the thread's innermost capture list or says them through the Reporter. Decode limits are
 * set on the image before ReadImageFile, and the texture path clears them afterwards.
 */
#include "media/ImageFile.h"

#include <algorithm>

#include "base/Reporter.h"
#include "media/BmpImage.h"
#include "media/FileTypes.h"
#include "media/ImageBuffer.h"
#include "media/ImageReaders.h"
#include "media/SgiImage.h"
#include "platform/WideString.h"

#include <atomic>
#include <cstdlib>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Atomic, so threads reading records at the same time see a whole value. It starts at 0x2504,
// which keeps grey, RGB, RGBA and grey+alpha images as they are.
std::atomic<uint32_t> gLoadFlags{kImageDefaultLoadFlags};
}

namespace {
// Per thread, so a capture on one thread never collects another thread's messages; null means
// messages are said at once.
thread_local std::vector<ImageMessage>* tCapture = nullptr;

void SayImageMessage(bool error, const char* text) {
    if (tCapture) tCapture->push_back({error, text});
    else if (error) ReportError(theReporter, "%s", text);
    else ReportTrace(theReporter, "%s", text);
}
}  // namespace

// Saves the thread's current capture and installs into; the destructor puts the saved one back, so
// nested captures stack and the innermost collects.
ImageMessageCapture::ImageMessageCapture(std::vector<ImageMessage>* into) : previous_(tCapture) { tCapture = into; }

ImageMessageCapture::~ImageMessageCapture() { tCapture = previous_; }

// Text longer than the 1024-byte buffer is cut off by vsnprintf; the path prefix is added
// afterwards and the line goes out as a trace, not an error.
void ReportImageProblem(const char* path, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char line[1400];
    std::snprintf(line, sizeof line, "Image file '%s': %s", path ? path : "", text);
    SayImageMessage(false, line);
}

// Unlike ReportImageProblem, no path prefix is added and the message goes out as an error.
void ReportImageError(const char* format, ...) {
    char text[1400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SayImageMessage(true, text);
}

// The handle closes the file through ImageFileCloser when it goes out of scope.
ImageFileHandle OpenImageFile(const char* path) {
    ImageFileHandle file(std::fopen(path, "rb"));
    if (!file) ReportImageProblem(path, "cannot be opened");
    return file;
}

// freePixels is false when the pixels have been handed on, as the SGI branch of ReadImageFile
// does.
void FreeGlImageRecord(GlImageRecord* record, bool freePixels) {
    if (!record) return;
    if (freePixels) std::free(record->pixels);
    delete record;
}

uint32_t GetImageLoadFlags() { return gLoadFlags.load(); }

// Returns the value just stored, not the previous one.
uint32_t SetImageLoadFlags(uint32_t flags) {
    gLoadFlags.store(flags);
    return flags;
}

namespace {

// A 16-bit picture (5-5-5, as a 16-bit BMP stores it) has no texture form of
// its own: a texture gets it as RGB, each channel brought to 0-255.
int Pixel16ToRgb(ImageBuffer& image) {
    const size_t width = size_t(image.width), height = size_t(image.height);
    const size_t row = ImageBuffer::RowBytesOf(ImageBuffer::RGB24, width);
    // At least one byte is allocated, so that malloc(0) returning null is not taken for an
    // out-of-memory failure.
    auto* rgb = static_cast<unsigned char*>(std::malloc(std::max<size_t>(row * height, 1)));
    if (!rgb) return kImageNoMemory;
    for (size_t y = 0; y < height; ++y) {
        const unsigned char* s = image.pixels + y * size_t(image.rowBytes);
        unsigned char* d = rgb + y * row;
        for (size_t x = 0; x < width; ++x, s += 2, d += 3) {
            const unsigned v = unsigned(s[0]) | unsigned(s[1]) << 8;
            // Channel c is read from bits 10-14, 5-9 and 0-4 for red, green and blue, then scaled
            // from 0-31 to 0-255. For example 31 gives 255, and 16 gives 16*255/31 = 131.
            for (int c = 0; c < 3; ++c) d[c] = uint8_t(((v >> (10 - 5 * c)) & 31) * 255 / 31);
        }
    }
    // The old pixels are released before the new ones are taken, and SetFormat recomputes rowBytes
    // and totalBytes for RGB24.
    image.FreePixels();
    image.pixels = rgb;
    return image.SetFormat(ImageBuffer::RGB24, int(width), int(height));
}

}  // namespace

int ReadImageFile(int fileType, const char* path, ImageBuffer* image) {
    int rc = kImageUnsupported;
    switch (fileType) {
    case kFileTypeBmp:
        // BMP stores blue-green-red, so 3- and 4-byte pixels get red and blue swapped after a
        // successful read.
        rc = ReadBmpFile(image, path);
        if (rc >= 0 && (image->bytesPerPixel == 3 || image->bytesPerPixel == 4))
            image->SwapRedBlue();
        break;
    case kFileTypeRgb: {
        // The record's pixels are adopted and the record is freed without them. A null record
        // gives -1, the general reader failure.
        GlImageRecord* record = ReadSgiImage(path, image);
        if (!record) return kImageBadIndex;
        image->FreePixels();
        image->pixels = record->pixels;
        rc = image->SetFormat(ImageBuffer::RGB24, record->width, record->height);
        FreeGlImageRecord(record, false);
        break;
    }
    case kFileTypeJpeg: rc = ReadJpegFile(image, path); break;
    // The GIF, Targa and PPM readers deliver the top row first, so each successful read is flipped
    // to bottom-up.
    case kFileTypeGif:
        rc = ReadGifImage(image, path);
        if (rc >= 0) image->FlipVertical();
        break;
    case kFileTypeTarga:
        rc = ReadTargaFile(image, path);
        if (rc >= 0) image->FlipVertical();
        break;
    case kFileTypePpm:
        rc = ReadPpmFile(image, path);
        if (rc >= 0) image->FlipVertical();
        break;
    case kFileTypePng: rc = ReadPngFile(path, image); break;
    // For an unknown code rc keeps its initial -8.
    default: ReportImageProblem(path, "no reader for file type %d", fileType); break;
    }
    return rc;
}

int ReadImageForTexture(int fileType, const char* path, ImageBuffer* image, int minWidth,
                        int minHeight, int maxWidth, int maxHeight, bool square, bool filter,
                        uint32_t loadFlags) {
    image->loadFlags = loadFlags;
    // The texture is no larger than the limit: a reader may decode down to it.
    image->decodeWidth = std::max(maxWidth, 0);
    image->decodeHeight = std::max(maxHeight, 0);
    image->decodeEachSide = 1;
    int rc = ReadImageFile(fileType, path, image);
    // The limits are cleared after the read, so a later read into the same image is not reduced by
    // them.
    image->decodeWidth = image->decodeHeight = image->decodeEachSide = 0;
    if (rc < 0) return rc;
    rc = image->ScaleToPowerOfTwo(minWidth, minHeight, maxWidth, maxHeight, square, filter);
    // A 5-5-5 picture always becomes RGB whatever the flags say, and its result replaces that of
    // the rescale.
    if (image->format == ImageBuffer::Pixel16) return Pixel16ToRgb(*image);
    if ((image->format == ImageBuffer::Index8 && !(loadFlags & kImagePaletteOutput)) ||
        (image->format == ImageBuffer::Grey8 && !(loadFlags & kImageKeepGrey)))
        return image->ToRGB();
    return rc;
}

void ReadImageWithOptions(int fileType, const char* path, ImageBuffer* image, int minWidth,
                          int minHeight, int maxWidth, int maxHeight, uint32_t flags,
                          uint32_t options) {
    // The results of the conversions are not returned; a failure shows only as missing pixels.
    image->loadFlags = flags;
    if (ReadImageFile(fileType, path, image) < 0) return;
    if (options & kImageOptionScale)
        image->ScaleToPowerOfTwo(minWidth, minHeight, maxWidth, maxHeight,
                                 (options & kImageOptionSquare) != 0,
                                 (options & kImageOptionFilter) != 0);
    const bool palette = (flags & kImagePaletteOutput) != 0;
    switch (image->format) {
    case ImageBuffer::Grey8:
        if (flags & kImageKeepGrey) break;
        // Grey is dithered to 3-3-2 under palette output and otherwise expanded to RGB.
        palette ? image->DitherTo332() : image->ToRGB();
        break;
    case ImageBuffer::Index8:
        if (!palette) image->ToRGB();
        break;
    case ImageBuffer::Pixel16:
        Pixel16ToRgb(*image);
        if (palette && !(flags & kImageKeepRgb)) image->DitherTo332();
        break;
    case ImageBuffer::RGB24:
        if (palette && !(flags & kImageKeepRgb)) image->DitherTo332();
        break;
    case ImageBuffer::RGBA32:
        if (!(flags & kImageKeepRgba)) image->ToRGB();
        // The tested bit is that of the format the image has now, so the keep flag of whatever
        // ToRGB left decides whether the picture is dithered.
        if (palette && !(flags & (1u << image->format))) image->DitherTo332();
        break;
    case ImageBuffer::GreyAlpha16:
        if (flags & kImageKeepGreyAlpha) break;
        if (flags & kImageKeepRgba) image->ToRGBA();
        else if (palette) image->DitherTo332();
        else image->ToRGB();
        break;
    default: break;
    }
}

int ReadImageRecord(int fileType, const char* path, GlImageRecord** record,
                    bool* convertedToRgba, bool* grey) {
    *record = nullptr;
    if (convertedToRgba) *convertedToRgba = false;
    if (grey) *grey = false;
    ImageBuffer image;
    const uint32_t flags = GetImageLoadFlags();
    image.loadFlags = flags;
    // decodeEachSide stays 0, so both sides are reduced by the same factor and the proportions are
    // kept.
    image.decodeWidth = image.decodeHeight = kRecordDecodeSide;
    int rc = ReadImageFile(fileType, path, &image);
    if (rc < 0) {
        image.FreeAll();
        return rc;
    }
    // Grey is judged before any conversion, so it describes the picture as read.
    if (grey) *grey = image.IsGray() != 0;
    if (image.format == ImageBuffer::Index8) {
        // A keyed palette image becomes RGBA only when RGBA is kept and palette output is off.
        // Without palette output it otherwise becomes RGB, and with palette output it stays
        // indexed.
        if (image.hasTransparentColour && !(flags & kImagePaletteOutput) &&
            (flags & kImageKeepRgba)) {
            rc = image.ToRGBA();
            if (rc >= 0 && convertedToRgba) *convertedToRgba = true;
        } else if (!(flags & kImagePaletteOutput)) {
            rc = image.ToRGB();
        }
        if (rc < 0) {
            image.FreeAll();
            return rc;
        }
    }
    auto* out = new GlImageRecord;
    out->components = image.bytesPerPixel;
    out->width = image.width;
    out->height = image.height;
    switch (image.format) {
    case ImageBuffer::Grey8: out->glFormat = kGlLuminance; break;
    case ImageBuffer::RGBA32: out->glFormat = kGlRgba; break;
    case ImageBuffer::GreyAlpha16: out->glFormat = kGlLuminanceAlpha; break;
    default: out->glFormat = kGlRgb; break;
    }
    // The pixels are moved into the record and cleared here, so FreeAll releases only the palette
    // and the extra buffer.
    out->pixels = image.pixels;
    image.pixels = nullptr;
    image.FreeAll();
    *record = out;
    // Success is always 1, whatever the reader returned.
    return 1;
}

GlImageRecord* ReadImageAsGlImage(int fileType, const char* path) {
    // BMP and SGI files go straight to their own loaders, so neither the load flags nor the decode
    // limit apply to them.
    if (fileType == kFileTypeRgb) return ReadSgiImage(path);
    if (fileType == kFileTypeBmp) return LoadDibAsRgb(path);
    GlImageRecord* record = nullptr;
    ReadImageRecord(fileType, path, &record, nullptr, nullptr);
    return record;
}

GlImageRecord* ReadImageAsGlImage(int fileType, const char16_t* widePath) {
    // File names are UTF-8 here, so every wide name has a narrow form.
    const std::string path = platform::WideToMultiByte(widePath);
    return ReadImageAsGlImage(fileType, path.c_str());
}

int GetImageInfo(int fileType, const char* path, ImageInfo* info) {
    GlImageRecord* record = nullptr;
    bool converted = false;
    bool grey = false;
    int rc = 0;
    if (fileType == kFileTypeRgb || fileType == kFileTypeBmp) {
        record = fileType == kFileTypeRgb ? ReadSgiImage(path) : LoadDibAsRgb(path);
        // Loaders with no code of their own are judged grey by their channel count alone, and
        // converted stays false.
        if (record) grey = record->components == 1 || record->components == 2;
    } else {
        rc = ReadImageRecord(fileType, path, &record, &converted, &grey);
        if (rc < 0) return rc;
        // ReadImageRecord's success value 1 is turned into 0.
        rc = 0;
    }
    // A null record from the BMP or SGI loader returns 0 with info untouched.
    if (!record) return rc;
    info->converted = converted;
    info->grey = grey;
    info->hasAlpha = record->components == 2 || record->components == 4;
    info->components = uint8_t(record->components);
    info->glFormat = uint16_t(record->glFormat);
    FreeGlImageRecord(record);
    return 0;
}

// Only the path is lower-cased, so "photo.JPG" matches "jpg", but an upper-case extension argument
// never matches. In "archive.tar.gz" only "gz" is compared.
int HasExtension(const char* path, const char* extension) {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot || !extension) return 0;
    std::string text(dot + 1);
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text == extension ? 1 : 0;
}
