/*
 * Reads Windows bitmap files in two ways and writes them in one. ReadBmpFile streams an
 * uncompressed file into an ImageBuffer row by row, keeping the file's row order and optionally
 * widening 1- and 4-bit indices to bytes. LoadDibAsRgb loads the whole file into memory and
 * decodes run-length, masked and plain rows into packed RGB. Both use the little-endian readers,
 * the info-header parser and Channel, which rescales masked pixel fields. DibSection owns a
 * zero-filled bottom-up bitmap made by Create; Draw copies between sections of equal depth, and
 * WriteBmp and SaveAs emit it with a full 256-entry colour table.
 */
#include "media/BmpImage.h"

#include "base/Reporter.h"
#include "media/ImageBuffer.h"
#include "media/ImageFile.h"
#include "media/ImageReaders.h"
#include "platform/Questions.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// BMP fields are stored low byte first, so the bytes 0x34 0x12 read as 0x1234; the Put helpers
// write the same order.
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void Put16(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(unsigned char* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Returns the length in bytes and restores the read position, so sizes can be checked mid-read.
// Gives -1 when the position cannot be told or the seek to the end fails.
int64_t FileSize(FILE* file) {
    const long at = std::ftell(file);
    if (at < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    std::fseek(file, at, SEEK_SET);
    return size;
}

void BmpDiagnostic(const char* text) { std::fprintf(stderr, "Error on %s = %d\n", text, 0); }

// Scales a masked channel of a pixel to 0-255.
struct Channel {
    // Mask of this channel within the pixel. shift is the index of its lowest set bit, and bits is
    // the length of the run of set bits starting there.
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // With a zero mask the channel stays 0 bits wide and Get returns 0. For mask 0xF800 the loops
    // give shift 11 and bits 5.
    explicit Channel(uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    // Scales the field by v * 255 / max in 64 bits, so a 32-bit field cannot overflow. A 5-bit
    // field of 31 gives 255; one of 16 gives 131.
    uint8_t Get(uint32_t pixel) const {
        if (!bits) return 0;
        const uint32_t v = (pixel & mask) >> shift;
        const uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        return uint8_t(uint64_t(v) * 255 / max);
    }
};

// Decodes the 40-byte information header at p; at least 40 bytes must be readable there.
DibInfoHeader ParseInfoHeader(const unsigned char* p) {
    DibInfoHeader h;
    h.size = Le32(p);
    h.width = int32_t(Le32(p + 4));
    h.height = int32_t(Le32(p + 8));
    h.planes = Le16(p + 12);
    h.bitCount = Le16(p + 14);
    h.compression = Le32(p + 16);
    h.imageSize = Le32(p + 20);
    h.xPelsPerMeter = int32_t(Le32(p + 24));
    h.yPelsPerMeter = int32_t(Le32(p + 28));
    h.coloursUsed = Le32(p + 32);
    h.coloursImportant = Le32(p + 36);
    return h;
}

}  // namespace

// Returns kImageOk after filling image, or an image error code after reporting the problem. Every
// failure after the palette or pixels were allocated frees the buffer again.
int ReadBmpFile(ImageBuffer* image, const char* path) {
    const ImageFileHandle handle = OpenImageFile(path);
    if (!handle) {
        BmpDiagnostic("dib_read:Fail in file open");
        return kImageCannotOpen;
    }
    FILE* file = handle.get();

    unsigned char fileHeader[14];
    if (std::fread(fileHeader, 1, 14, file) != 14) {
        BmpDiagnostic("dib_read:error reading file header");
        ReportImageProblem(path, "file too short for a bitmap header");
        return kImageBadFile;
    }
    // The first two bytes must equal the signature value tested here; anything else is refused
    // before reading further.
    if (Le16(fileHeader) != 19778) {
        BmpDiagnostic("dib_read:This is not a DIB bitmap file!");
        ReportImageProblem(path, "not a BMP file");
        return kImageBadFile;
    }
    // Offset of the pixel data from the start of the file. It sizes a colour table that has no
    // count, and it is the seek target for the rows.
    const uint32_t bitOffset = Le32(fileHeader + 10);
    unsigned char info[40];
    // Only the size field is read first, so a 12-byte core header is recognised before 36 bytes
    // that may not belong to it are read.
    if (std::fread(info, 1, 4, file) != 4) {
        BmpDiagnostic("dib_read:error reading bitmap info header");
        ReportImageProblem(path, "file ends in the bitmap header");
        return kImageBadFile;
    }
    const uint32_t headerSize = Le32(info);
    if (headerSize == 12) {
        std::printf("BITMAPCOREHEADER\n");
        ReportImageProblem(path, "bitmaps with a core header are not supported");
        return kImageUnsupported;
    }
    // Other sizes below 40 are unknown. Longer headers are accepted, but only their first 40 bytes
    // are parsed.
    if (headerSize < 40) {
        ReportImageProblem(path, "unknown bitmap header size %u", headerSize);
        return kImageUnsupported;
    }
    if (std::fread(info + 4, 1, 36, file) != 36) {
        BmpDiagnostic("dib_read:error reading bitmap info header");
        ReportImageProblem(path, "file ends in the bitmap header");
        return kImageBadFile;
    }
    const DibInfoHeader h = ParseInfoHeader(info);
    // A 16-bit picture may give its channels by bit masks (compression 3), as
    // image tools write 5-6-5 pictures: its pixels are brought to the 5-5-5
    // layout of the other 16-bit files. The masks follow the 40 bytes of the
    // header, inside a longer one.
    const bool bitFields = h.compression == 3 && h.bitCount == 16;
    // Only one plane is accepted, with compression 0 or masked 16-bit pixels; run-length
    // compressed files are refused here.
    if (h.planes != 1 || (h.compression != 0 && !bitFields)) {
        ReportImageProblem(path, "compressed bitmaps (compression %u) are not supported",
                           h.compression);
        return kImageUnsupported;
    }
    // The channels stay zero-width unless masks are read; they are used only when bitFields is
    // set.
    Channel red, green, blue;
    if (bitFields) {
        unsigned char masks[12];
        if (std::fread(masks, 1, 12, file) != 12) {
            ReportImageProblem(path, "file ends in the bitmap header");
            return kImageBadFile;
        }
        red = Channel(Le32(masks));
        green = Channel(Le32(masks + 4));
        blue = Channel(Le32(masks + 8));
    }
    int fmt = 0;
    switch (h.bitCount) {
    case 1: fmt = ImageBuffer::Bitmap1; break;
    case 4: fmt = ImageBuffer::Index4; break;
    case 8: fmt = ImageBuffer::Index8; break;
    case 16: fmt = ImageBuffer::Pixel16; break;
    case 24: fmt = ImageBuffer::RGB24; break;
    case 32: fmt = ImageBuffer::RGBX32; break;
    default:
        ReportImageProblem(path, "bitmaps of %u bits per pixel are not supported", h.bitCount);
        return kImageUnsupported;
    }

    // Colour table. Indices of at most 8 bits never need more than 256 entries; a
    // larger count in the header is only read up to that.
    int64_t colours = h.coloursUsed;
    // Without a count in the header, an indexed picture's table fills the space between the
    // headers and the pixels. With bitOffset 1078 and a 40-byte header, (1078 - 40 - 14) / 4 = 256
    // entries.
    if (colours == 0 && h.bitCount <= 8) {
        const int64_t room = int64_t(bitOffset) - int64_t(headerSize) - 14;
        if (room >= 4) colours = room / 4;
    }
    colours = std::min<int64_t>(colours, 256);
    if (colours > 0) {
        // The table starts right after the header, whatever its length.
        if (std::fseek(file, long(14 + headerSize), SEEK_SET) != 0) return kImageShortFile;
        if (int rc = image->AllocPalette(int(colours)); rc < 0) return rc;
        for (int i = 0; i < colours; ++i) {
            unsigned char e[4];
            if (std::fread(e, 1, 4, file) != 4) {
                ReportImageProblem(path, "file ends in the colour table");
                image->FreeAll();
                return kImageShortFile;
            }
            // File entries are blue, green, red and reserved; the call takes the first three in
            // reverse order.
            image->SetPaletteEntry(i, e[2], e[1], e[0]);
        }
    }

    // Unless the load flags ask to keep them, 1- and 4-bit pictures are stored at one byte per
    // pixel. The buffer is then allocated as Index8, while rows are still read at the file's
    // packed width.
    const bool expandBits = fmt == ImageBuffer::Bitmap1 && !(image->loadFlags & kImageKeepBitmap1);
    const bool expandNibbles =
        fmt == ImageBuffer::Index4 && !(image->loadFlags & kImageKeepIndex4);
    const int allocFormat = (expandBits || expandNibbles) ? int(ImageBuffer::Index8) : fmt;
    // A picture larger than the file can hold is refused before its storage is
    // allocated, so that a small broken file cannot claim gigabytes.
    const size_t needRow = ImageBuffer::RowBytesOf(fmt, size_t(std::max(h.width, 0)));
    // storable needs a positive height, a non-zero file row and a stored size of at most INT32_MAX
    // bytes. Pictures failing it skip the file-size check and go straight to Alloc.
    const bool storable = h.height > 0 && needRow > 0 &&
        uint64_t(ImageBuffer::RowBytesOf(allocFormat, size_t(h.width))) * uint64_t(h.height) <=
            uint64_t(INT32_MAX);
    // A FileSize of -1 is below any offset, so a size that cannot be read counts as a short file.
    // The check divides rather than multiplies, so a huge height cannot overflow it.
    if (storable &&
        (FileSize(file) < int64_t(bitOffset) ||
         uint64_t(FileSize(file) - int64_t(bitOffset)) / needRow < uint64_t(h.height))) {
        ReportImageProblem(path, "file ends in the pixel data");
        image->FreeAll();
        return kImageShortFile;
    }

    if (int rc = image->Alloc(allocFormat, h.width, h.height); rc < 0) {
        ReportImageProblem(path, "bitmap of %d x %d pixels cannot be stored", h.width, h.height);
        image->FreeAll();
        // kImageNoPixels from Alloc is turned into kImageBadFile; other codes pass through
        // unchanged.
        return rc == kImageNoPixels ? kImageBadFile : rc;
    }
    // The stored row can be wider than the file row when indices are widened. Each row is read
    // into the start of its stored row and then expanded in place.
    const size_t storedRow = size_t(image->rowBytes);
    const size_t fileRow = ImageBuffer::RowBytesOf(fmt, size_t(h.width));
    const size_t fileTotal = fileRow * size_t(h.height);
    // Rows in the file are padded to 4 bytes. The gap comes from the image size
    // field; when that field is 0 it comes from the padding itself, so that rows
    // whose size is not a multiple of 4 are not read skewed.
    int64_t gap = h.imageSize != 0 ? (int64_t(h.imageSize) - int64_t(fileTotal)) / h.height
                                   : int64_t((fileRow + 3) / 4 * 4 - fileRow);
    // Worked gap: a 3-pixel 24-bit row is 9 bytes. With image size 0 the gap is 12 - 9 = 3; with
    // image size 24 over 2 rows it is (24 - 18) / 2 = 3. If the seek to the pixels fails, the gap
    // becomes negative and no row skips are attempted.
    if (std::fseek(file, long(bitOffset), SEEK_SET) != 0) gap = -1;
    bool shortRead = false;
    // Rows are stored in file order, so a bottom-up file stays bottom-up in the buffer. The gap is
    // not skipped after the last row, so a file whose final padding is cut off still loads.
    for (int y = 0; y < h.height && !shortRead; ++y) {
        unsigned char* row = image->pixels + size_t(y) * storedRow;
        if (std::fread(row, 1, fileRow, file) != fileRow) shortRead = true;
        if (gap > 0 && y + 1 < h.height && std::fseek(file, long(gap), SEEK_CUR) != 0)
            shortRead = true;
        if (expandBits) UnpackBits(row, row, h.width);
        if (expandNibbles) UnpackNibbles(row, row, h.width);
        // Masked 16-bit pixels are rescaled channel by channel and repacked as 5-5-5 with red at
        // bit 10. A 5-6-5 pixel of 0xFFFF gives 255 per channel, 31 after the shift, and 0x7FFF.
        for (int x = 0; bitFields && x < h.width; ++x) {
            const uint32_t v = Le16(row + x * 2);
            Put16(row + x * 2, uint32_t(red.Get(v) >> 3) << 10 | uint32_t(green.Get(v) >> 3) << 5 | blue.Get(v) >> 3);
        }
    }
    // A short read at any row discards the whole picture.
    if (shortRead) {
        ReportImageProblem(path, "file ends in the pixel data");
        image->FreeAll();
        return kImageShortFile;
    }
    // For widened 1-bit pictures, entries 0 and 1 are set to black and white, replacing the file's
    // first two table entries.
    if (expandBits) {
        image->AllocPalette(2);
        image->SetPaletteEntry(0, 0, 0, 0);
        image->SetPaletteEntry(1, 255, 255, 255);
    }
    return kImageOk;
}

namespace {

// The most pixels a run-length encoded picture may declare per byte of its runs.
constexpr uint64_t kRlePixelsPerByte = 65536;

// Decodes a run-length encoded bitmap (8 or 4 bits) into one index per pixel,
// rows bottom-up. Escapes: 0 0 end of line, 0 1 end of bitmap, 0 2 dx dy move,
// 0 n absolute run of n indices padded to a word.
void DecodeRle(const unsigned char* p, const unsigned char* end, bool four, int width,
               int height, unsigned char* out) {
    int x = 0, y = 0;
    // put advances x even outside the picture but writes only inside it. Runs past a row's end, or
    // moves off the picture, are dropped instead of landing in another row.
    auto put = [&](unsigned value) {
        if (x < width && y < height) out[size_t(y) * size_t(width) + size_t(x)] = uint8_t(value);
        ++x;
    };
    // Each step needs a two-byte pair, and decoding also stops once y passes the last row.
    while (end - p >= 2 && y < height) {
        const unsigned count = p[0];
        const unsigned value = p[1];
        p += 2;
        // Encoded run: count copies of value. For 4-bit data the run alternates the high and low
        // nibble, so count 5 with 0x12 gives 1 2 1 2 1.
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i)
                put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            // A move needs two more bytes; without them, decoding ends.
            if (end - p < 2) break;
            x += p[0];
            y += p[1];
            p += 2;
        } else {
            // Absolute run: value indices take value bytes, or (value + 1) / 2 for nibbles, padded
            // to an even count. So 3 nibbles take 2 bytes, and 3 bytes are padded to 4. A run
            // longer than the remaining data ends decoding, and the pad is clamped so p never
            // passes end.
            const size_t bytes = four ? (value + 1) / 2 : value;
            const size_t padded = (bytes + 1) & ~size_t(1);
            if (size_t(end - p) < bytes) break;
            for (unsigned i = 0; i < value; ++i)
                put(four ? ((i & 1) ? (p[i / 2] & 0x0F) : (p[i / 2] >> 4)) : p[i]);
            p += std::min(padded, size_t(end - p));
        }
    }
}

}  // namespace

// Reads the whole file in 64 KiB chunks. A read error empties the data, so it is reported as a
// failed open, like a missing or empty file.
GlImageRecord* LoadDibAsRgb(const char* path) {
    std::vector<unsigned char> data;
    if (FILE* file = std::fopen(path, "rb")) {
        unsigned char chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.insert(data.end(), chunk, chunk + n);
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (failed) data.clear();
    }
    if (data.empty()) {
        ReportError(theReporter, "Failed to open DIB file %s.\n", path);
        return nullptr;
    }
    const unsigned char* base = data.data();
    const size_t size = data.size();
    // The 14-byte file header is optional. Without it, the data starts at the header, and the
    // pixel offset is computed from the colour table instead.
    const bool hasFileHeader = size >= 14 && base[0] == 'B' && base[1] == 'M';
    const size_t headerAt = hasFileHeader ? 14 : 0;
    auto conversionError = [&]() -> GlImageRecord* {
        ReportError(theReporter, "Image file conversion error.");
        return nullptr;
    };
    if (size < headerAt + 4) return conversionError();
    const uint32_t headerSize = Le32(base + headerAt);

    DibInfoHeader h;
    size_t entryBytes = 4;
    // Core headers hold a 16-bit width and height and three-byte table entries, and always imply
    // the full table for their depth.
    if (headerSize == 12) {
        if (size < headerAt + 12) return conversionError();
        const unsigned char* p = base + headerAt;
        h.width = Le16(p + 4);
        h.height = Le16(p + 6);
        h.planes = Le16(p + 8);
        h.bitCount = Le16(p + 10);
        entryBytes = 3;
    } else if (headerSize >= 40) {
        if (size < headerAt + 40) return conversionError();
        h = ParseInfoHeader(base + headerAt);
    } else {
        ReportError(theReporter, "Unknown DIB file format.");
        return nullptr;
    }
    const int tableColours = h.bitCount == 1 ? 2 : h.bitCount == 4 ? 16 : h.bitCount == 8 ? 256 : 0;
    int64_t colours = headerSize == 12 || h.coloursUsed == 0 ? tableColours : int64_t(h.coloursUsed);
    // Bit-field masks follow a 40-byte header; longer headers hold them inside.
    const bool bitFields = h.compression == 3 && (h.bitCount == 16 || h.bitCount == 32);
    // Masks after a 40-byte header push the table back 12 bytes; with longer headers the table
    // follows the header directly.
    const size_t tableAt = headerAt + headerSize + (bitFields && headerSize == 40 ? 12 : 0);
    // Counts beyond 65536 are refused, which keeps the computed pixel offset small; only the first
    // 256 entries are read.
    if (colours < 0 || colours > 65536) return conversionError();
    const size_t bitsAt = hasFileHeader ? Le32(base + 10) : tableAt + entryBytes * size_t(colours);

    // The colour table, at most 256 usable entries; missing ones are black.
    unsigned char table[256][3] = {};
    for (int64_t i = 0; i < std::min<int64_t>(colours, 256); ++i) {
        const size_t at = tableAt + size_t(i) * entryBytes;
        if (at + 3 > size) break;
        table[i][0] = base[at + 2];
        table[i][1] = base[at + 1];
        table[i][2] = base[at];
    }

    const int64_t width = h.width;
    // A negative height marks top-down rows; the output is bottom-up either way.
    const int64_t height = h.height < 0 ? -int64_t(h.height) : int64_t(h.height);
    const bool topDown = h.height < 0;
    if (width <= 0 || height <= 0 || h.planes != 1) return conversionError();
    // The RGB buffer is width * height * 3 bytes, so that product must fit in INT32_MAX before
    // anything is allocated.
    if (!ImageBuffer::WithinPixelLimit(width, height) ||
        uint64_t(width) * uint64_t(height) * 3 > uint64_t(INT32_MAX)) {
        ReportError(theReporter, "Out of memory.");
        return nullptr;
    }
    const bool uncompressed = h.compression == 0 || bitFields;
    const size_t stride = (size_t(h.bitCount) * size_t(width) + 31) / 32 * 4;
    // stride pads each row to 32 bits: 24 bits by 3 pixels is (72 + 31) / 32 * 4 = 12 bytes.
    // Uncompressed data must hold every row before the output is allocated.
    if (uncompressed && (bitsAt > size || stride == 0 || (size - bitsAt) / stride < size_t(height)))
        return conversionError();
    // Run-length encoded rows are refused alike when the picture is far larger
    // than the runs could stand for: a run of two bytes fills at most 255
    // pixels, and an end of row or a move leaves the rest of a row or up to
    // 255 rows as they are. Encoders stay far below the bound; a file of a
    // hundred bytes declaring tens of millions of pixels would take seconds to
    // expand.
    const size_t runBytes = bitsAt < size ? size - bitsAt : 0;
    // With 100 bytes of runs, at most 6,553,600 pixels may be declared.
    if ((h.compression == 1 || h.compression == 2) &&
        uint64_t(width) * uint64_t(height) > uint64_t(runBytes) * kRlePixelsPerByte)
        return conversionError();
    auto* rgb = static_cast<unsigned char*>(std::malloc(size_t(width * height * 3)));
    if (!rgb) {
        ReportError(theReporter, "Out of memory.");
        return nullptr;
    }
    // bits is clamped to end, so an offset past the data leaves nothing to decode instead of
    // pointing outside the buffer.
    const unsigned char* bits = bitsAt < size ? base + bitsAt : base + size;
    const unsigned char* end = base + size;
    const int bitCount = h.bitCount;
    bool ok = true;
    if (h.compression == 1 || h.compression == 2) {
        const bool four = h.compression == 2;
        // Compression 1 requires 8-bit and compression 2 requires 4-bit indices; top-down
        // run-length pictures are refused.
        if (bitCount != (four ? 4 : 8) || topDown) {
            ok = false;
        } else {
            // Pixels the runs never reach keep index 0 and take table entry 0.
            std::vector<unsigned char> indices(size_t(width * height), 0);
            DecodeRle(bits, end, four, int(width), int(height), indices.data());
            for (size_t i = 0; i < indices.size(); ++i) std::memcpy(rgb + i * 3, table[indices[i]], 3);
        }
    } else if (h.compression == 0 || bitFields) {
        // Without masks, 16-bit pixels are read as 5-5-5 and 32-bit pixels as 8-8-8; masks in the
        // file replace these.
        Channel red(0x7C00), green(0x03E0), blue(0x001F);
        if (bitCount == 32) red = Channel(0xFF0000), green = Channel(0xFF00), blue = Channel(0xFF);
        if (bitFields) {
            // The masks are read right after the first 40 header bytes, for longer headers too,
            // where they lie inside the header.
            const size_t masksAt = headerAt + 40;
            if (masksAt + 12 > size) {
                ok = false;
            } else {
                red = Channel(Le32(base + masksAt));
                green = Channel(Le32(base + masksAt + 4));
                blue = Channel(Le32(base + masksAt + 8));
            }
        }
        const bool knownDepth = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                                bitCount == 24 || bitCount == 32;
        // Repeats the row-count check against the clamped data and also rejects depths the switch
        // cannot decode.
        if (!knownDepth || size_t(end - bits) / stride < size_t(height)) ok = false;
        for (int64_t y = 0; ok && y < height; ++y) {
            // Output row y comes from stored row y for bottom-up files and from the mirrored row
            // for top-down ones, so the record is always bottom-up.
            const unsigned char* row = bits + size_t(topDown ? height - 1 - y : y) * stride;
            unsigned char* out = rgb + size_t(y * width * 3);
            for (int64_t x = 0; x < width; ++x, out += 3) {
                switch (bitCount) {
                // 1-bit pixels are taken most significant bit first: x = 9 reads byte 1 shifted
                // right by 6. 4-bit pixels take the high nibble first.
                case 1: std::memcpy(out, table[(row[x / 8] >> (7 - (x & 7))) & 1], 3); break;
                case 4: std::memcpy(out, table[(x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4)], 3); break;
                case 8: std::memcpy(out, table[row[x]], 3); break;
                case 16: {
                    const uint32_t v = Le16(row + x * 2);
                    out[0] = red.Get(v), out[1] = green.Get(v), out[2] = blue.Get(v);
                    break;
                }
                // 24-bit pixels are stored blue, green, red and are swapped to RGB here.
                case 24: out[0] = row[x * 3 + 2], out[1] = row[x * 3 + 1], out[2] = row[x * 3]; break;
                case 32: {
                    const uint32_t v = Le32(row + x * 4);
                    out[0] = red.Get(v), out[1] = green.Get(v), out[2] = blue.Get(v);
                    break;
                }
                }
            }
        }
    } else {
        ok = false;
    }
    if (!ok) {
        std::free(rgb);
        return conversionError();
    }
    // The record holds the malloc'd pixel buffer along with the size and component count.
    auto* record = new GlImageRecord;
    record->glFormat = kGlRgb;
    record->width = int32_t(width);
    record->height = int32_t(height);
    record->components = 3;
    record->pixels = rgb;
    return record;
}

DibSection::~DibSection() { Release(); }

// Frees the pixels and resets the size and header; the colour table keeps its entries.
void DibSection::Release() {
    std::free(bits_);
    bits_ = nullptr;
    width_ = height_ = 0;
    header_ = DibInfoHeader();
}

// Rows are padded to whole 32-bit words: 8 bits by 5 pixels is (40 + 31) / 32 * 4 = 8 bytes.
int DibSection::RowBytes() const { return (header_.bitCount * width_ + 31) / 32 * 4; }

// Releases first, so a failed Create leaves an empty section rather than the old bitmap. Only bit
// counts a BMP can hold are accepted, and the pixels are zero-filled.
int DibSection::Create(int w, int h, int bitCount) {
    Release();
    const bool knownDepth = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                            bitCount == 24 || bitCount == 32;
    if (w <= 0 || h <= 0 || !knownDepth) return 0;
    const uint64_t stride = (uint64_t(bitCount) * uint64_t(w) + 31) / 32 * 4;
    if (stride * uint64_t(h) > uint64_t(INT32_MAX)) return 0;
    bits_ = static_cast<unsigned char*>(std::calloc(size_t(stride * uint64_t(h)), 1));
    if (!bits_) return 0;
    width_ = w;
    height_ = h;
    header_.width = w;
    header_.height = h;
    header_.planes = 1;
    header_.bitCount = uint16_t(bitCount);
    header_.compression = 0;
    header_.imageSize = uint32_t(stride * uint64_t(h));
    return 1;
}

void DibSection::Draw(DibSection& target, int x, int y) const {
    // Copies whole bytes per pixel. Sections without pixels, of different depths, or under 8 bits
    // per pixel are left untouched.
    if (!bits_ || !target.bits_ || target.header_.bitCount != header_.bitCount) return;
    const int bpp = header_.bitCount;
    if (bpp < 8) return;  // whole bytes only
    const int bytes = bpp / 8;
    // Rows are bottom-up: the top row of the picture is the last one stored.
    for (int row = 0; row < height_; ++row) {
        const int ty = y + row;  // picture row from the top in the target
        if (ty < 0 || ty >= target.height_) continue;
        // Horizontal clipping is the same for every row. With x = -3, a 10-pixel source and a
        // 5-pixel target, source columns 3 to 7 go to target columns 0 to 4; an empty span ends
        // the whole copy.
        const int x0 = std::max(0, -x);
        const int x1 = std::min(width_, target.width_ - x);
        if (x1 <= x0) return;
        const unsigned char* s = bits_ + size_t(height_ - 1 - row) * size_t(RowBytes());
        unsigned char* d = target.bits_ + size_t(target.height_ - 1 - ty) * size_t(target.RowBytes());
        std::memcpy(d + size_t(x + x0) * size_t(bytes), s + size_t(x0) * size_t(bytes),
                    size_t(x1 - x0) * size_t(bytes));
    }
}

// Entries past count keep their old values. A count over 256 is cut to 256, and a count of zero or
// less changes nothing.
void DibSection::SetPalette(const PaletteColour* colours, int count) {
    for (int i = 0; i < std::min(count, 256); ++i) {
        colourTable_[i * 4] = colours[i].blue;
        colourTable_[i * 4 + 1] = colours[i].green;
        colourTable_[i * 4 + 2] = colours[i].red;
        colourTable_[i * 4 + 3] = 0;
    }
}

// The pixel offset 1078 is the 14-byte file header plus the 40-byte info header plus the 1024-byte
// colour table. That table is always written whole, whatever the bit count.
int DibSection::WriteBmp(FILE* file) {
    if (!file) return 0;
    const uint32_t bitsBytes = uint32_t(RowBytes()) * uint32_t(height_);
    unsigned char head[14 + 40];
    head[0] = 'B';
    head[1] = 'M';
    Put32(head + 2, bitsBytes + 1078);
    Put32(head + 6, 0);
    Put32(head + 10, 1078);
    unsigned char* i = head + 14;
    // The header size is written as 40 regardless of header_.size.
    Put32(i, 40);
    Put32(i + 4, uint32_t(header_.width));
    Put32(i + 8, uint32_t(header_.height));
    Put16(i + 12, header_.planes);
    Put16(i + 14, header_.bitCount);
    Put32(i + 16, header_.compression);
    Put32(i + 20, header_.imageSize);
    Put32(i + 24, uint32_t(header_.xPelsPerMeter));
    Put32(i + 28, uint32_t(header_.yPelsPerMeter));
    Put32(i + 32, header_.coloursUsed);
    Put32(i + 36, header_.coloursImportant);
    if (std::fwrite(head, 1, sizeof head, file) != sizeof head) return 0;
    if (std::fwrite(colourTable_, 1, sizeof colourTable_, file) != sizeof colourTable_) return 0;
    if (bitsBytes && std::fwrite(bits_, 1, bitsBytes, file) != bitsBytes) return 0;
    return 1;
}

// A null or empty path asks the save question with a filter for .DIB and .BMP. Cancelling, or
// choosing no name, returns 0 without writing anything.
int DibSection::SaveAs(const char* path) {
    std::string name = path ? path : "";
    if (name.empty()) {
        SaveFileQuestion* question = TheSaveFileQuestion();
        if (!question ||
            !question->Ask("Image files (*.DIB, *.BMP)|*.DIB;*.BMP|All files (*.*)|*.*||", name) ||
            name.empty())
            return 0;
    }
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) {
        ReportWarning(theReporter, "Failed to open bitmap file %s", name.c_str());
        return 0;
    }
    // Both the writes and the close must succeed, since a close error can mean buffered data never
    // reached the file.
    const bool written = WriteBmp(file) == 1;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        // A half-written bitmap is removed rather than left behind as a broken file.
        std::remove(name.c_str());
        ReportWarning(theReporter, "Could not save bitmpa file %s", name.c_str());
        return 0;
    }
    return 1;
}
