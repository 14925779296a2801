/*
 * Decodes GIF files, either only the first image into an ImageBuffer (ReadGifImage) or every frame
 * into a GifAnimation drawn on the file's logical screen (GifAnimation::Read). All decoding state
 * sits in one GifDecoder: the open file, the global colour table, the last graphic control values,
 * the bit buffer and the LZW tables. After the header, a loop reads block introducers: '!' goes to
 * GifExtension, ',' to ReadImageDescriptor and then ReadGifImageData, and ';' ends the file.
 * ReadGifImageData asks GifLzwNext for one palette index per pixel; GifLzwNext pulls
 * variable-width codes from GifReadCode, which pulls sub-blocks through GetDataBlock. GifLzwNext
 * must be called with init true before each image's pixels are requested.
 */
#include "media/GifImage.h"

#include "media/ImageBuffer.h"
#include "media/ImageReaders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Codes never grow past 12 bits, so the string table holds at most 4096 entries.
constexpr int kMaxLzwBits = 12;
constexpr int kMaxLzwCodes = 1 << kMaxLzwBits;
// Bounds the pixels one code's string may push while it is unwound; GifLzwNext fails rather than
// overrun it.
constexpr int kStackSize = 8192;

// A short read counts as failure even if some bytes arrived.
bool ReadBytes(GifDecoder& d, void* out, size_t n) {
    return std::fread(out, 1, n, d.file) == n;
}

// GIF stores 16-bit fields little-endian: bytes 0x40 0x01 give 320.
int U16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// One data sub-block into buf: its length (0 ends the data). A failed read counts as
// a full block of 255 bytes (zeroed here) and marks the data exhausted, so that a
// truncated file cannot keep the decoder asking for more.
int GetDataBlock(GifDecoder& d, unsigned char* buf) {
    unsigned char count = 0;
    if (!ReadBytes(d, &count, 1) || (count != 0 && !ReadBytes(d, buf, count))) {
        std::memset(buf, 0, 255);
        d.zeroDataBlock = 1;
        d.done = 1;
        return 255;
    }
    // Records whether the terminator has just been read, so that SkipDataBlocks and the end-code
    // paths do not read past it a second time.
    d.zeroDataBlock = count == 0;
    return count;
}

// Skips sub-blocks up to the terminating empty one (or a failed read).
void SkipDataBlocks(GifDecoder& d) {
    unsigned char buf[256];
    while (!d.zeroDataBlock) {
        unsigned char count = 0;
        if (!ReadBytes(d, &count, 1) || count == 0) break;
        if (!ReadBytes(d, buf, count)) break;
    }
    // Set also after a failed read, so that later skips read nothing.
    d.zeroDataBlock = 1;
}

// Reads the colour table of count entries into table.
bool ReadColourTable(GifDecoder& d, int count, unsigned char (*table)[256]) {
    unsigned char rgb[3];
    for (int i = 0; i < count; ++i) {
        if (!ReadBytes(d, rgb, 3)) return false;
        table[0][i] = rgb[0];
        table[1][i] = rgb[1];
        table[2][i] = rgb[2];
    }
    return true;
}

// File header and logical screen descriptor with the global table. 0 or -5, -7.
int ReadFileStart(GifDecoder& d) {
    unsigned char buf[7];
    if (!ReadBytes(d, buf, 6)) {
        ReportImageProblem(d.path, "file too short for a GIF header");
        return kImageBadFile;
    }
    if (std::memcmp(buf, "GIF", 3) != 0) {
        ReportImageProblem(d.path, "not a GIF file");
        return kImageBadFile;
    }
    if (std::memcmp(buf + 3, "87a", 3) != 0 && std::memcmp(buf + 3, "89a", 3) != 0) {
        ReportImageProblem(d.path, "unknown GIF version %.3s", reinterpret_cast<char*>(buf + 3));
        return kImageBadFile;
    }
    if (!ReadBytes(d, buf, 7)) {
        ReportImageProblem(d.path, "file ends in the screen descriptor");
        return kImageShortFile;
    }
    d.screenWidth = U16(buf);
    d.screenHeight = U16(buf + 2);
    d.hasGlobalTable = (buf[4] & 0x80) != 0;
    // The low three bits n give 2^(n+1) entries: 3 gives 16 and 7 gives 256.
    d.colourCount = 2 << (buf[4] & 7);
    d.background = buf[5];
    d.aspectRatio = buf[6];
    if (d.hasGlobalTable && !ReadColourTable(d, d.colourCount, d.colourTable)) {
        ReportImageProblem(d.path, "file ends in the global colour table");
        return kImageShortFile;
    }
    return kImageOk;
}

// Position and size of one image on the logical screen, with the colour table it uses: its own, or
// a copy of the global one.
struct ImageDescriptor {
    int left = 0, top = 0, width = 0, height = 0;
    bool localTable = false, interlace = false;
    int colourCount = 0;
    unsigned char table[3][256] = {};
};

// Descriptor after ',' and its local colour table. 0 or -7.
int ReadImageDescriptor(GifDecoder& d, ImageDescriptor& desc) {
    unsigned char buf[9];
    if (!ReadBytes(d, buf, 9)) {
        ReportImageProblem(d.path, "file ends in an image descriptor");
        return kImageShortFile;
    }
    desc.left = U16(buf);
    desc.top = U16(buf + 2);
    desc.width = U16(buf + 4);
    desc.height = U16(buf + 6);
    // Packed byte: bit 7 marks a local table, bit 6 interlacing, and the low three bits give the
    // table size as in the screen descriptor.
    desc.localTable = (buf[8] & 0x80) != 0;
    desc.interlace = (buf[8] & 0x40) != 0;
    if (desc.localTable) {
        desc.colourCount = 2 << (buf[8] & 7);
        if (!ReadColourTable(d, desc.colourCount, desc.table)) {
            ReportImageProblem(d.path, "file ends in a local colour table");
            return kImageShortFile;
        }
    } else {
        // Copying the global table lets the pixel reader take one table in either case.
        desc.colourCount = d.colourCount;
        std::memcpy(desc.table, d.colourTable, sizeof desc.table);
    }
    return kImageOk;
}

}  // namespace

// Reads one extension whose label has just been read. Only the graphic control extension (0xF9) is
// decoded. Every other kind is skipped whole. A failed read returns at once, and the result is
// always 0.
int GifExtension(GifDecoder& d, int label) {
    unsigned char buf[256];
    if (label == 0xF9) {
        unsigned char count = 0;
        if (!ReadBytes(d, &count, 1)) return 0;
        d.zeroDataBlock = count == 0;
        if (count != 0) {
            if (!ReadBytes(d, buf, count)) return 0;
            // Packed byte bits 2-4 give the disposal and bit 1 the user-input flag, bytes 1-2 the
            // delay in hundredths of a second, and byte 3 the transparent index, which counts only
            // when bit 0 is set. A block shorter than 4 bytes leaves the earlier control values in
            // force, as does any frame without its own control extension.
            if (count >= 4) {
                d.control.disposal = (buf[0] >> 2) & 7;
                d.control.inputFlag = (buf[0] >> 1) & 1;
                d.control.delayTime = U16(buf + 1);
                d.control.transparent = (buf[0] & 1) ? buf[3] : -1;
            }
        }
    } else {
        // Clearing the flag makes SkipDataBlocks read every sub-block of the unknown extension.
        d.zeroDataBlock = 0;
    }
    SkipDataBlocks(d);
    return 0;
}

// Returns the next codeSize-bit code, taking bits LSB first across sub-block borders, or -1 once
// the data run out. A call with init true resets the buffer and must come before the first code of
// each image.
int GifReadCode(GifDecoder& d, int codeSize, bool init) {
    if (init) {
        d.curBit = 0;
        d.lastBit = 0;
        d.lastByte = 2;
        d.done = 0;
        std::memset(d.buffer, 0, sizeof d.buffer);
        return 0;
    }
    // A refill happens when the code would reach the end of the buffered bits, even when it would
    // fit exactly.
    if (d.curBit + codeSize >= d.lastBit) {
        if (d.done) return -1;
        // The last two bytes stay in front so that a code may straddle blocks.
        d.buffer[0] = d.buffer[d.lastByte - 2];
        d.buffer[1] = d.buffer[d.lastByte - 1];
        const int count = GetDataBlock(d, d.buffer + 2);
        if (count == 0) d.done = 1;
        d.lastByte = 2 + count;
        // Rebases the read position onto the two kept bytes: with lastBit 2056 (255 data bytes)
        // and curBit 2050, curBit becomes 10, which is bit 2 of the old byte 256, now at
        // buffer[1].
        d.curBit = (d.curBit - d.lastBit) + 16;
        d.lastBit = (2 + count) * 8;
        // A terminator or a short block that cannot hold the whole code ends the stream.
        if (d.curBit + codeSize > d.lastBit) return -1;
    }
    int code = 0;
    for (int i = d.curBit, j = 0; j < codeSize; ++i, ++j)
        code |= ((d.buffer[i / 8] >> (i % 8)) & 1) << j;
    d.curBit += codeSize;
    return code;
}

// Returns the next pixel index, -2 after the end code (with the remaining sub-blocks skipped), or
// -1 on bad or exhausted data. Decoded strings come out in reverse on d.stack and are handed out
// one index per call.
int GifLzwNext(GifDecoder& d, bool init) {
    if (init) {
        // Minimum code size 8, for example, gives clear code 256, end code 257, 9-bit codes, and a
        // first free entry at 258; codes widen to 10 bits when entry 512 is reached.
        if (d.setCodeSize < 1 || d.setCodeSize > 8) return -1;
        d.codeSize = d.setCodeSize + 1;
        d.clearCode = 1 << d.setCodeSize;
        d.endCode = d.clearCode + 1;
        d.maxCodeSize = 2 * d.clearCode;
        d.maxCode = d.clearCode + 2;
        GifReadCode(d, 0, true);
        d.fresh = 1;
        for (int i = 0; i < kMaxLzwCodes; ++i) {
            d.prefix[i] = 0;
            // Codes below the clear code stand for themselves; prefix 0 marks no further link.
            d.suffix[i] = i < d.clearCode ? i : 0;
        }
        d.stackTop = 0;
        return 0;
    }
    // The first code after init (clear codes skipped) is a single root index and is returned
    // directly.
    if (d.fresh) {
        d.fresh = 0;
        do {
            d.firstCode = d.oldCode = GifReadCode(d, d.codeSize, false);
        } while (d.firstCode == d.clearCode);
        if (d.firstCode == d.endCode) {
            if (!d.zeroDataBlock) SkipDataBlocks(d);
            return -2;
        }
        return d.firstCode;
    }
    // Indices of a string already unwound are served before any new code is read.
    if (d.stackTop > 0) return d.stack[--d.stackTop];

    int code;
    while ((code = GifReadCode(d, d.codeSize, false)) >= 0) {
        if (code == d.clearCode) {
            for (int i = 0; i < kMaxLzwCodes; ++i) {
                d.prefix[i] = 0;
                d.suffix[i] = i < d.clearCode ? i : 0;
            }
            d.codeSize = d.setCodeSize + 1;
            d.maxCodeSize = 2 * d.clearCode;
            d.maxCode = d.clearCode + 2;
            d.stackTop = 0;
            d.firstCode = d.oldCode = GifReadCode(d, d.codeSize, false);
            if (d.firstCode == d.endCode) {
                if (!d.zeroDataBlock) SkipDataBlocks(d);
                return -2;
            }
            return d.firstCode;
        }
        if (code == d.endCode) {
            if (!d.zeroDataBlock) SkipDataBlocks(d);
            return -2;
        }
        // A code before any string (oldCode from a failed read) has nothing to repeat.
        if (d.oldCode < 0) return -1;
        const int inCode = code;
        // A code not yet in the table must be the previous string plus its own first index, so the
        // previous string is unwound with firstCode put at its end.
        if (code >= d.maxCode) {
            d.stack[d.stackTop++] = d.firstCode;
            code = d.oldCode;
        }
        // Follows the prefix chain back to a root code, pushing each suffix; a code whose prefix
        // is itself would loop for ever and is refused.
        while (code >= d.clearCode) {
            if (d.stackTop >= kStackSize - 1 || d.prefix[code] == code) return -1;
            d.stack[d.stackTop++] = d.suffix[code];
            code = d.prefix[code];
        }
        // The root is the string's first index; it goes on top so that it is returned first.
        d.stack[d.stackTop++] = d.firstCode = d.suffix[code];
        // The new entry is the previous string plus this string's first index; when all 4096 are
        // taken, no entry is added and the width stays at 12 bits.
        if ((code = d.maxCode) < kMaxLzwCodes) {
            d.prefix[code] = d.oldCode;
            d.suffix[code] = d.firstCode;
            ++d.maxCode;
            if (d.maxCode >= d.maxCodeSize && d.maxCodeSize < kMaxLzwCodes) {
                d.maxCodeSize *= 2;
                ++d.codeSize;
            }
        }
        d.oldCode = inCode;
        if (d.stackTop > 0) return d.stack[--d.stackTop];
    }
    // Reached only when GifReadCode fails, so the value is -1.
    return code;
}

// Reads the LZW data of one image into image as 8-bit indices with its palette and transparency,
// or with skip set only consumes the data. Data that end early still give kImageOk, with the rest
// of the picture left at index 0.
int ReadGifImageData(GifDecoder& d, ImageBuffer* image, int width, int height, int colourCount,
                     const unsigned char (*table)[256], bool interlace, bool skip) {
    unsigned char minimum = 0;
    if (!ReadBytes(d, &minimum, 1)) {
        ReportImageProblem(d.path, "file ends before the image data");
        return kImageShortFile;
    }
    // The byte that starts the image data is the LZW minimum code size; GifLzwNext accepts 1 to 8.
    d.setCodeSize = minimum;
    if (GifLzwNext(d, true) < 0) {
        ReportImageProblem(d.path, "bad LZW minimum code size %d", int(minimum));
        return kImageShortFile;
    }
    if (skip) {
        // Drains codes until the end code (-2) or failure (-1), which leaves the file at the next
        // block.
        while (GifLzwNext(d, false) >= 0) {
        }
        return kImageOk;
    }

    if (int rc = image->Alloc(ImageBuffer::Index8, width, height); rc < 0) {
        ReportImageProblem(d.path, "image of %d x %d pixels cannot be stored", width, height);
        return rc;
    }
    // Rows the data do not reach stay at index 0.
    std::memset(image->pixels, 0, size_t(image->totalBytes));
    if (int rc = image->AllocPalette(colourCount); rc < 0) return rc;
    for (int i = 0; i < colourCount && i < 256; ++i)
        image->SetPaletteEntry(i, table[0][i], table[1][i], table[2][i]);
    // The background is the screen descriptor's index, not one of this image's.
    image->backgroundIndex = d.background;
    // The transparent index comes from the latest graphic control extension; the colour is copied
    // only when it lies inside this table.
    if (d.control.transparent >= 0) {
        const int t = d.control.transparent;
        image->hasTransparentColour = 1;
        image->transparentIndex = t;
        if (t < colourCount) {
            image->transparentColour[0] = table[0][t];
            image->transparentColour[1] = table[1][t];
            image->transparentColour[2] = table[2][t];
        }
    }

    // Interlaced rows come in four passes. For height 10 the order is 0, 8, then 4, then 2, 6,
    // then 1, 3, 5, 7, 9.
    static const int kPassStart[4] = {0, 4, 2, 1};
    static const int kPassStep[4] = {8, 8, 4, 2};
    int pass = 0;
    int row = 0;
    int value = 0;
    bool full = false;
    while (!full) {
        unsigned char* out = image->pixels + size_t(row) * size_t(image->rowBytes);
        for (int x = 0; x < width; ++x) {
            value = GifLzwNext(d, false);
            if (value < 0) break;
            out[x] = uint8_t(value);
        }
        if (value < 0) break;
        if (interlace) {
            row += kPassStep[pass];
            while (row >= height && pass < 3) row = kPassStart[++pass];
            full = row >= height;
        } else {
            full = ++row >= height;
        }
    }
    if (value < 0) {
        ReportImageProblem(d.path, "image data end early; the rest of the picture is blank");
    } else {
        // One more code takes the end code and the remaining sub-blocks; data after
        // the last pixel are skipped so that they are not taken for blocks.
        if (GifLzwNext(d, false) >= 0 && !d.zeroDataBlock) SkipDataBlocks(d);
    }
    return kImageOk;
}

// Decodes the first image of a GIF file into image. Later images are read past but not kept. A
// file without a trailer, or without an image, gives kImageShortFile, and on any failure the image
// is freed.
int ReadGifImage(ImageBuffer* image, const char* path) {
    auto d = std::make_unique<GifDecoder>();
    d->path = path;
    const ImageFileHandle handle = OpenImageFile(path);
    if (!handle) return kImageCannotOpen;
    // d->file is borrowed from handle, which stays in scope for the whole read.
    d->file = handle.get();
    // setvbuf must come before any other operation on the stream, so it is placed right after
    // opening.
    std::setvbuf(d->file, nullptr, _IOFBF, 16384);

    int result = ReadFileStart(*d);
    int images = 0;
    bool trailer = false;
    // A byte that is none of the three introducers is passed over and the next one read.
    while (result >= 0 && !trailer) {
        unsigned char c = 0;
        if (!ReadBytes(*d, &c, 1)) break;
        if (c == ';') {
            trailer = true;
        } else if (c == '!') {
            if (!ReadBytes(*d, &c, 1)) break;
            GifExtension(*d, c);
        } else if (c == ',') {
            ImageDescriptor desc;
            result = ReadImageDescriptor(*d, desc);
            if (result < 0) break;
            // Only the first image is decoded (skip is false only while images is 0).
            result = ReadGifImageData(*d, image, desc.width, desc.height, desc.colourCount,
                                      desc.table, desc.interlace, images > 0);
            ++images;
        }
    }
    if (result >= 0 && (!trailer || images == 0)) {
        ReportImageProblem(path, trailer ? "no image before the trailer" : "file ends early");
        result = kImageShortFile;
    }
    if (result < 0) image->FreeAll();
    return result;
}

// Frees any frames and clears the animation's times, sizes, scaling bounds and flags.
void GifAnimation::Init() {
    Clear();
    totalTime = 0;
    width = height = 0;
    stop = scale = square = 0;
    minWidth = minHeight = maxWidth = maxHeight = 0;
    loadFlags = 0;
}

// Each frame is freed and deleted before the lists are emptied.
void GifAnimation::Clear() {
    for (ImageBuffer* frame : frames) {
        if (!frame) continue;
        frame->FreeAll();
        delete frame;
    }
    frames.SetLength(0, true);
    startTimes.SetLength(0, true);
}

namespace {

// The frame's pixels put onto a copy of the canvas at (left, top), clipped; a
// frame on the global table with a transparent colour leaves those pixels out.
void Compose(const ImageBuffer& frame, const ImageBuffer& canvas, unsigned char* out, int left,
             int top, bool keyed) {
    std::memcpy(out, canvas.pixels, size_t(canvas.totalBytes));
    // Clips the frame at the right and bottom edges; when it starts past an edge, w or h is not
    // positive and nothing is copied.
    const int w = std::min(frame.width, canvas.width - left);
    const int h = std::min(frame.height, canvas.height - top);
    for (int y = 0; y < h; ++y) {
        const unsigned char* s = frame.pixels + size_t(y) * size_t(frame.rowBytes);
        unsigned char* d = out + size_t(top + y) * size_t(canvas.rowBytes) + size_t(left);
        if (!keyed) {
            if (w > 0) std::memcpy(d, s, size_t(w));
            continue;
        }
        for (int x = 0; x < w; ++x)
            if (int(s[x]) != frame.transparentIndex) d[x] = s[x];
    }
}

}  // namespace

// Decodes every frame, composing each on a canvas at screen size, flipping it vertically and
// fitting it to the animation's size. Returns 2 when frames were kept, 3 when the stop flag
// interrupts, and a negative code on failure. Frame start times in milliseconds go to startTimes
// and the total length in seconds to totalTime.
int GifAnimation::Read(const char* path) {
    auto d = std::make_unique<GifDecoder>();
    d->path = path;
    d->mode = 1;
    const ImageFileHandle handle = OpenImageFile(path);
    if (!handle) return kImageCannotOpen;
    d->file = handle.get();
    std::setvbuf(d->file, nullptr, _IOFBF, 16384);

    if (int rc = ReadFileStart(*d); rc < 0) return rc;
    // An empty logical screen leaves nothing to compose frames on.
    if (d->screenWidth == 0 || d->screenHeight == 0) {
        ReportImageProblem(path, "logical screen of %d x %d pixels", d->screenWidth,
                           d->screenHeight);
        return kImageBadFile;
    }
    ImageBuffer canvas;
    if (int rc = canvas.Alloc(ImageBuffer::Index8, d->screenWidth, d->screenHeight); rc < 0) {
        ReportImageProblem(path, "logical screen of %d x %d pixels cannot be stored", d->screenWidth,
                           d->screenHeight);
        canvas.FreeAll();
        return rc;
    }
    // The canvas begins filled with the background index from the screen descriptor.
    std::memset(canvas.pixels, d->background, size_t(canvas.totalBytes));

    int frameCount = 0;
    // Every pixel the reader touches counts against the pixel limit, and is
    // counted before it is touched: the screen once, then per frame its own
    // picture, the picture composed at screen size and the copy kept. A file
    // of a few hundred bytes can declare millions of pixels on every frame.
    int64_t pixelsTouched = int64_t(canvas.width) * canvas.height;
    int delay = 0;
    int result = 0;
    bool ended = false;
    while (!ended) {
        // stop is checked before each block, so another thread can end a long load between blocks.
        if (stop) {
            result = 3;
            break;
        }
        unsigned char c = 0;
        if (!ReadBytes(*d, &c, 1)) break;
        if (c == ';') break;
        if (c == '!') {
            if (!ReadBytes(*d, &c, 1)) break;
            GifExtension(*d, c);
            // Control values before the first frame are kept for the global-table transparency
            // below, and a transparent index then becomes the background, refilling the canvas.
            if (frameCount == 0) {
                d->firstControl = d->control;
                if (d->control.transparent >= 0) {
                    d->background = d->control.transparent;
                    std::memset(canvas.pixels, d->background, size_t(canvas.totalBytes));
                }
            }
            continue;
        }
        if (c != ',') continue;

        ++frameCount;
        ImageDescriptor desc;
        if (ReadImageDescriptor(*d, desc) < 0) {
            // A truncated descriptor after a kept frame still counts as success with the frames
            // read.
            result = frames.count > 0 ? 2 : kImageShortFile;
            ended = true;
            break;
        }
        // Every frame is decoded at its own size, composed at screen size and kept at
        // the animation's size (the first at screen size before scaling): an
        // animation that would pass the limit keeps the frames read so far.
        const int64_t screenPixels = int64_t(canvas.width) * canvas.height;
        // A 50 x 50 first frame on a 100 x 100 screen counts 2500 + 10000 + 10000 = 22500 pixels.
        const int64_t framePixels = int64_t(desc.width) * desc.height + screenPixels +
                                    (frames.count == 0 ? screenPixels : int64_t(width) * height);
        if (pixelsTouched + framePixels > ImageBuffer::PixelLimit()) {
            if (frames.count == 0) {
                ReportImageProblem(path, "logical screen of %d x %d pixels is too large to animate",
                                   canvas.width, canvas.height);
                result = kImageNoMemory;
                ended = true;
                break;
            }
            ReportImageProblem(path, "the frames pass the pixel limit; %d frames are kept",
                               frames.count);
            break;
        }
        pixelsTouched += framePixels;
        auto* frame = new ImageBuffer;
        int rc = ReadGifImageData(*d, frame, desc.width, desc.height, desc.colourCount,
                                  desc.table, desc.interlace, false);
        ImageBuffer composed;
        if (rc >= 0) rc = composed.Alloc(ImageBuffer::Index8, canvas.width, canvas.height);
        if (rc < 0) {
            composed.FreeAll();
            frame->FreeAll();
            delete frame;
            result = rc;
            ended = true;
            break;
        }
        const bool keyed = !desc.localTable && frame->hasTransparentColour;
        Compose(*frame, canvas, composed.pixels, desc.left, desc.top, keyed);

        // Prepare the canvas for the next frame.
        if (d->control.disposal == 2) {
            // Disposal 2 restores the frame's rectangle to the background, clipped as in Compose.
            const int w = std::min(desc.width, canvas.width - desc.left);
            const int h = std::min(desc.height, canvas.height - desc.top);
            for (int y = 0; y < h; ++y)
                if (w > 0)
                    std::memset(canvas.pixels + size_t(desc.top + y) * size_t(canvas.rowBytes) +
                                    size_t(desc.left),
                                d->background, size_t(w));
        } else if (frameCount == 1 || (d->control.disposal != 0 && d->control.disposal != 3)) {
            // The first frame always stays on the canvas (unless disposal 2 clears it); later
            // frames with disposal 0 or 3 leave the canvas as it was.
            std::memcpy(canvas.pixels, composed.pixels, size_t(canvas.totalBytes));
        }

        frame->FreePixels();
        // The composed buffer passes to the frame; clearing composed.pixels leaves the buffer with
        // one holder.
        frame->pixels = composed.pixels;
        composed.pixels = nullptr;
        frame->SetFormat(ImageBuffer::Index8, canvas.width, canvas.height);
        // With a global table the first control's transparent index applies to every frame;
        // palette entries take four bytes each, of which the first three are copied.
        if (d->hasGlobalTable) {
            const int t = d->firstControl.transparent;
            frame->hasTransparentColour = t >= 0;
            if (t >= 0) {
                frame->transparentIndex = t;
                if (t < frame->paletteCount)
                    std::memcpy(frame->transparentColour, frame->palette + size_t(t) * 4, 3);
            }
        }
        frame->FlipVertical();
        // The first frame fixes the animation's size, scaled to powers of two when scale is set;
        // every later frame is resized to it.
        if (frames.count == 0) {
            if (scale)
                frame->ScaleToPowerOfTwo(minWidth, minHeight, maxWidth, maxHeight, square != 0,
                                         true);
            width = frame->width;
            height = frame->height;
        } else {
            frame->Resize(width, height, true);
        }
        frame->loadFlags = loadFlags;
        if (frames.Append(frame) < 0) {
            frame->FreeAll();
            delete frame;
            result = kImageNoMemory;
            ended = true;
            break;
        }
        // Start times in milliseconds: delays of 10 and 20 hundredths give starts 0 and 100, and
        // totalTime becomes 0.3 s.
        startTimes.Append(int32_t(totalTime * 1000));
        delay = d->control.delayTime;
        // A zero delay becomes 10 hundredths of a second and is written back to the control
        // values.
        if (delay == 0) delay = d->control.delayTime = 10;
        totalTime += float(delay) / 100.0f;
    }
    canvas.FreeAll();
    // The pixel limit, a trailer or end of file after kept frames all give 2 below.
    if (result == 3 || (ended && result < 0)) return result;
    if (frames.count == 0) {
        ReportImageProblem(path, "no image could be read");
        return kImageShortFile;
    }
    return 2;
}

// Index of the last frame whose start time is at or before seconds; earlier times give 0 and later
// ones the last frame. Starts {0, 100, 300} and 0.15 s give frame 1.
int GifAnimation::FrameAtTime(float seconds) const {
    const int n = startTimes.count;
    if (n == 0) return 0;
    const int64_t t = int64_t(seconds * 1000);
    if (startTimes[0] >= t) return 0;
    if (n == 1 || t >= startTimes[n - 1]) return n - 1;
    int lo = 0, hi = n - 1;  // start(lo) < t < start(hi)... bisect
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (startTimes[mid] <= t) lo = mid;
        else hi = mid;
    }
    return lo;
}

// Each frame keeps at least 8 x 8 pixels.
void GifAnimation::ScaleFrames(int maxW, int maxH, bool squareFrames) {
    for (ImageBuffer* frame : frames) frame->ScaleToPowerOfTwo(8, 8, maxW, maxH, squareFrames, true);
}

// Converts every frame to RGBA when rgba is set, otherwise to RGB.
void GifAnimation::ConvertFrames(bool rgba) {
    for (ImageBuffer* frame : frames) rgba ? frame->ToRGBA() : frame->ToRGB();
}
