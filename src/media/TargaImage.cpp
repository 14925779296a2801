// Truevision Targa files: colour-mapped, true-colour and grey, raw or run-length
// encoded, any origin and row interleave. The picture is delivered with its top
// row first: as RGBA when the file has 32-bit true-colour pixels (their fourth
// byte is the alpha), else as RGB.
#include "media/ImageBuffer.h"
#include "media/ImageReaders.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct TargaReader {
    FILE* file = nullptr;
    const char* path = "";
    bool failed = false;  // the file ended or a read failed

    // One byte; after the first failure the rest of the file reads as 0, without
    // touching the file again, so that a short file cannot stall the reader.
    unsigned Byte() {
        if (failed) return 0;
        const int c = std::fgetc(file);
        if (c != EOF) return unsigned(c);
        failed = true;
        std::fprintf(stderr, "EOF / read error: %s\n", path);
        return 0;
    }
    unsigned Word() {
        const unsigned lo = Byte();
        return lo | (Byte() << 8);
    }
};

unsigned Expand5(unsigned v) { return (v << 3) | (v >> 2); }

// Decodes one pixel (or colour map entry) of the given size. In a mapped image the
// value is a map index and the entry comes from map.
void ReadPixel(TargaReader& r, int size, bool mapped, const unsigned char (*map)[3],
               unsigned char* out) {
    switch (size) {
    case 8: {
        const unsigned v = r.Byte();
        if (mapped) std::memcpy(out, map[v], 3);
        else out[0] = out[1] = out[2] = uint8_t(v);
        break;
    }
    case 15:
    case 16: {
        const unsigned lo = r.Byte();
        const unsigned hi = r.Byte();
        if (mapped) {
            const unsigned index = lo | (hi << 8);
            if (index < 256) std::memcpy(out, map[index], 3);
            else out[0] = out[1] = out[2] = 0;
        } else {
            // 5 bits per channel, brought to the 0-255 range.
            out[0] = uint8_t(Expand5((hi >> 2) & 31));
            out[1] = uint8_t(Expand5(((hi & 3) << 3) | (lo >> 5)));
            out[2] = uint8_t(Expand5(lo & 31));
        }
        break;
    }
    case 24:
    case 32: {
        const unsigned b = r.Byte(), g = r.Byte(), red = r.Byte();
        const unsigned alpha = size == 32 ? r.Byte() : 255;
        out[0] = uint8_t(red);
        out[1] = uint8_t(g);
        out[2] = uint8_t(b);
        // Only a true-colour pixel keeps its alpha; a colour map entry is RGB.
        if (size == 32 && !mapped) out[3] = uint8_t(alpha);
        break;
    }
    }
}

// Bytes ReadPixel takes for one pixel of the size.
unsigned PixelBytes(int size) {
    switch (size) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

// Bytes from the current position to the end of the file; 0 when unknown.
uint64_t RestOfFile(FILE* file) {
    const long at = std::ftell(file);
    if (at < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(file);
    if (end < at || std::fseek(file, at, SEEK_SET) != 0) return 0;
    return uint64_t(end - at);
}

bool KnownPixelSize(int size) {
    return size == 8 || size == 15 || size == 16 || size == 24 || size == 32;
}

}  // namespace

int ReadTargaFile(ImageBuffer* image, const char* path) {
    TargaReader r;
    r.path = path;
    const ImageFileHandle handle = OpenImageFile(path);
    if (!handle) return -1;
    r.file = handle.get();

    const unsigned idLength = r.Byte();
    const unsigned mapType = r.Byte();
    const unsigned imageType = r.Byte();
    const unsigned mapFirst = r.Word();
    const unsigned mapLength = r.Word();
    const unsigned mapEntrySize = r.Byte();
    r.Word();  // x origin
    r.Word();  // y origin
    const int width = int(r.Word());
    const int height = int(r.Word());
    const int pixelSize = int(r.Byte());
    const unsigned descriptor = r.Byte();
    const bool originTop = (descriptor & 0x20) != 0;
    const unsigned interleave = (descriptor >> 6) & 3;
    for (unsigned i = 0; i < idLength; ++i) r.Byte();
    if (r.failed) {
        ReportImageProblem(path, "file too short for a Targa header");
        return -1;
    }

    const bool mapped = imageType == 1 || imageType == 9;
    if (mapped) {
        if (mapType != 1) {
            std::fprintf(stderr, "mapped image (type %d) with color map type != 1", int(imageType));
            ReportImageProblem(path, "mapped image (type %d) without a colour map", int(imageType));
            return -1;
        }
        if (!KnownPixelSize(int(mapEntrySize))) {
            std::fprintf(stderr, "unknown colormap pixel size - %d\n", int(mapEntrySize));
            ReportImageProblem(path, "unknown colour map entry size %d", int(mapEntrySize));
            return -1;
        }
    } else if (imageType == 2 || imageType == 3 || imageType == 10 || imageType == 11) {
        if (!KnownPixelSize(pixelSize)) {
            std::fprintf(stderr, "unknown pixel size - %d", pixelSize);
            ReportImageProblem(path, "unknown pixel size %d", pixelSize);
            return -1;
        }
    } else {
        std::fprintf(stderr, "unknown Targa image type %d", int(imageType));
        ReportImageProblem(path, "unknown Targa image type %d", int(imageType));
        return -1;
    }

    unsigned char map[256][3] = {};
    if (mapType == 1) {
        if (mapped && mapFirst + mapLength >= 255) {
            std::fprintf(stderr, "too many colors - %d\n", int(mapFirst + mapLength + 1));
            ReportImageProblem(path, "too many colours (%d)", int(mapFirst + mapLength + 1));
            return -1;
        }
        if (mapped && image->AllocPalette(256) < 0) return -1;
        if (mapped) {
            for (unsigned i = mapFirst; i < mapFirst + mapLength; ++i) {
                // A 32-bit entry is decoded with its fourth byte, which the map drops.
                unsigned char entry[4];
                ReadPixel(r, int(mapEntrySize), false, nullptr, entry);
                std::memcpy(map[i], entry, 3);
                image->SetPaletteEntry(int(i), map[i][0], map[i][1], map[i][2]);
            }
        } else {
            // A true-colour image may carry a colour map it does not use: it is skipped.
            const unsigned skip = mapLength * ((mapEntrySize + 7) / 8);
            for (unsigned i = 0; i < skip && !r.failed; ++i) r.Byte();
        }
        if (r.failed) {
            ReportImageProblem(path, "file ends in the colour map");
            image->FreeAll();
            return -1;
        }
    }

    // A picture larger than the rest of the file is refused before anything is
    // allocated. An encoded picture needs at least a packet byte and one pixel for
    // every 128 pixels.
    const bool encoded = imageType >= 9;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    const uint64_t pixelBytes = PixelBytes(pixelSize);
    const uint64_t needed = encoded ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    if (RestOfFile(r.file) < needed) {
        ReportImageProblem(path, "file ends in the pixel data");
        image->FreeAll();
        return -1;
    }
    const bool withAlpha = !mapped && pixelSize == 32;
    const int channels = withAlpha ? 4 : 3;
    if (int rc = image->Alloc(withAlpha ? ImageBuffer::RGBA32 : ImageBuffer::RGB24, width, height); rc < 0) {
        ReportImageProblem(path, "picture of %d x %d pixels cannot be stored", width, height);
        image->FreeAll();
        return -1;
    }
    std::memset(image->pixels, 0, size_t(image->totalBytes));

    const int step = interleave == 1 ? 2 : interleave == 2 ? 4 : 1;
    unsigned runLeft = 0;
    bool repeating = false;
    unsigned char runPixel[4] = {0, 0, 0, 255};
    int pass = 0;
    int row = 0;  // picture row counted from the first row the file holds
    for (int fileRow = 0; fileRow < height && !r.failed; ++fileRow) {
        const int target = originTop ? row : height - 1 - row;
        unsigned char* out = image->pixels + size_t(target) * size_t(image->rowBytes);
        for (int x = 0; x < width; ++x, out += channels) {
            if (!encoded) {
                ReadPixel(r, pixelSize, mapped, map, out);
                continue;
            }
            if (runLeft > 0) {
                --runLeft;
                if (repeating) std::memcpy(out, runPixel, size_t(channels));
                else ReadPixel(r, pixelSize, mapped, map, out);
                continue;
            }
            const unsigned packet = r.Byte();
            runLeft = packet & 0x7F;
            repeating = (packet & 0x80) != 0;
            ReadPixel(r, pixelSize, mapped, map, out);
            std::memcpy(runPixel, out, size_t(channels));
        }
        row += step;
        if (row >= height) row = ++pass;
    }
    if (r.failed)
        ReportImageProblem(path, "file ends early; the rest of the picture is black");
    // A file that declares no alpha bits and leaves every fourth byte at 0 does
    // not use it: the picture is opaque rather than invisible.
    if (withAlpha && (descriptor & 0x0F) == 0) {
        bool anyAlpha = false;
        for (int y = 0; y < height && !anyAlpha; ++y) {
            const unsigned char* p = image->pixels + size_t(y) * size_t(image->rowBytes);
            for (int x = 0; x < width; ++x)
                if (p[size_t(x) * 4 + 3]) {
                    anyAlpha = true;
                    break;
                }
        }
        if (!anyAlpha)
            for (int y = 0; y < height; ++y) {
                unsigned char* p = image->pixels + size_t(y) * size_t(image->rowBytes);
                for (int x = 0; x < width; ++x) p[size_t(x) * 4 + 3] = 255;
            }
    }
    return 0;
}
