#include "media/SgiImage.h"

#include "base/Reporter.h"
#include "media/ImageBuffer.h"
#include "media/ImageFile.h"
#include "media/ImageReaders.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

uint16_t Swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
uint32_t Swap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

uint64_t FileSize(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(file);
    return size < 0 ? 0 : uint64_t(size);
}

bool ReadAt(FILE* file, uint64_t offset, void* out, size_t n) {
    if (offset > uint64_t(LONG_MAX) || std::fseek(file, long(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, file) == n;
}

}  // namespace

SgiReader::~SgiReader() {
    if (file) std::fclose(file);
}

SgiReader* OpenSgiImage(const char* path) {
    auto reader = std::make_unique<SgiReader>();
    reader->file = std::fopen(path, "rb");
    if (!reader->file) {
        ReportImageError("Failed to open image file %s.\n", path);
        return nullptr;
    }
    unsigned char head[12];
    if (std::fread(head, 1, 12, reader->file) != 12) {
        ReportImageError("Failed to open image file %s.\n", path);
        return nullptr;
    }
    uint16_t values[6];
    for (int i = 0; i < 6; ++i) values[i] = uint16_t(head[i * 2] | (head[i * 2 + 1] << 8));
    reader->swapped = int16_t(values[0]) == -9727;
    if (reader->swapped)
        for (int i = 1; i < 6; ++i) values[i] = Swap16(values[i]);
    SgiReader& r = *reader;
    r.magic = values[0];
    r.storage = values[1];
    r.dimension = values[2];
    r.xsize = values[3];
    r.ysize = values[4];
    r.zsize = values[5];
    if (r.xsize == 0 || r.ysize == 0) {
        ReportImageError("Image file %s has no pixels.\n", path);
        return nullptr;
    }
    // The sizes come from the file: a picture beyond the pixel limit is refused as
    // the allocation would be, before anything is allocated.
    if (!ImageBuffer::WithinPixelLimit(r.xsize, r.ysize)) {
        ReportImageError("Out of memory.");
        return nullptr;
    }
    const uint64_t fileSize = FileSize(r.file);
    // A verbatim file must hold every row of the channels the reader takes.
    const uint64_t verbatimEnd = 512 + uint64_t(r.xsize) * r.ysize * uint64_t(r.ChannelsRead());
    if (!r.Encoded() && fileSize < verbatimEnd) {
        ReportImageError("Failed to open image file %s.\n", path);
        return nullptr;
    }
    for (auto& row : r.rows) row.assign(r.xsize, 0);
    if (r.Encoded()) {
        // Only the entries of channels 0-2 are needed; the length table starts after
        // the start offsets of every channel.
        const int used = std::min(r.Channels(), 3);
        const size_t count = size_t(r.ysize) * size_t(used);
        r.starts.assign(count, 0);
        r.lengths.assign(count, 0);
        const uint64_t lengthsAt = 512 + uint64_t(r.ysize) * uint64_t(r.Channels()) * 4;
        if (!ReadAt(r.file, 512, r.starts.data(), count * 4) ||
            !ReadAt(r.file, lengthsAt, r.lengths.data(), count * 4)) {
            ReportImageError("Failed to open image file %s.\n", path);
            return nullptr;
        }
        for (size_t i = 0; i < count; ++i) {
            uint32_t s = r.starts[i], l = r.lengths[i];
            // The tables were read as host (little-endian) words.
            if (r.swapped) s = Swap32(s), l = Swap32(l);
            // Every row lies inside the file: a row starting beyond it is empty, one
            // running past its end is cut there.
            if (s > fileSize) s = 0, l = 0;
            l = uint32_t(std::min<uint64_t>(l, fileSize - s));
            r.starts[i] = s;
            r.lengths[i] = l;
        }
        // An encoded row never needs more than two bytes per pixel and its end mark.
        r.scratch.assign(size_t(r.xsize) * 2 + 2, 0);
    }
    return reader.release();
}

void ReadSgiRow(SgiReader& r, unsigned char* buffer, int y, int z) {
    const size_t width = r.xsize;
    std::memset(buffer, 0, width);
    if (!r.Encoded()) {
        const uint64_t at = 512 + uint64_t(width) * (uint64_t(y) + uint64_t(r.ysize) * uint64_t(z));
        if (at <= uint64_t(LONG_MAX) && std::fseek(r.file, long(at), SEEK_SET) == 0)
            (void)std::fread(buffer, 1, width, r.file);
        return;
    }
    const size_t entry = size_t(y) + size_t(z) * r.ysize;
    if (entry >= r.starts.size()) return;
    const size_t length = std::min<size_t>(r.lengths[entry], r.scratch.size());
    size_t got = 0;
    if (std::fseek(r.file, long(r.starts[entry]), SEEK_SET) == 0)
        got = std::fread(r.scratch.data(), 1, length, r.file);
    const unsigned char* in = r.scratch.data();
    const unsigned char* inEnd = in + got;
    unsigned char* out = buffer;
    unsigned char* outEnd = buffer + width;
    // The expansion stops at the end of the row buffer and at the end of the data.
    while (in < inEnd) {
        const unsigned c = *in++;
        size_t count = c & 0x7F;
        if (count == 0) break;
        count = std::min(count, size_t(outEnd - out));
        if (c & 0x80) {
            count = std::min(count, size_t(inEnd - in));
            std::memcpy(out, in, count);
            in += count;
        } else {
            if (in >= inEnd) break;
            std::memset(out, *in++, count);
        }
        out += count;
        if (out >= outEnd) break;
    }
}

namespace {

// True when row y of channel z is the same run-length data as row y - 1, which
// the row buffer still holds: files may let rows share their runs.
bool SameAsRowBefore(const SgiReader& r, int y, int z) {
    if (!r.Encoded() || y == 0) return false;
    const size_t entry = size_t(y) + size_t(z) * r.ysize;
    return entry < r.starts.size() && r.starts[entry] == r.starts[entry - 1] &&
           r.lengths[entry] == r.lengths[entry - 1];
}

}  // namespace

bool ReadSgiPixels(SgiReader& r, GlImageRecord& record, int factorX, int factorY) {
    factorX = std::max(factorX, 1);
    factorY = std::max(factorY, 1);
    const size_t width = r.xsize / size_t(factorX);
    const size_t height = r.ysize / size_t(factorY);
    auto* rgb = static_cast<unsigned char*>(std::malloc(width * height * 3));
    if (!rgb) return false;
    const bool reduced = factorX > 1 || factorY > 1;
    // One output row's sums of its blocks, when reduced.
    std::vector<uint64_t> sums(reduced ? width * 3 : 0, 0);
    const uint64_t area = uint64_t(factorX) * uint64_t(factorY);
    // Grey files (one channel, or grey and alpha) give channel 0 to all three.
    const bool grey = r.ChannelsRead() == 1;
    for (size_t y = 0; y < height * size_t(factorY); ++y) {
        for (int z = 0; z < (grey ? 1 : 3); ++z)
            if (!SameAsRowBefore(r, int(y), z)) ReadSgiRow(r, r.rows[z].data(), int(y), z);
        if (!reduced) {
            unsigned char* out = rgb + y * width * 3;
            for (size_t x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) out[x * 3 + size_t(c)] = r.rows[grey ? 0 : c][x];
            continue;
        }
        // Blocks of factorX x factorY pixels, averaged, a row at a time.
        for (int c = 0; c < 3; ++c) {
            const unsigned char* in = r.rows[grey ? 0 : c].data();
            for (size_t x = 0; x < width; ++x) {
                uint64_t sum = 0;
                for (int d = 0; d < factorX; ++d) sum += in[x * size_t(factorX) + size_t(d)];
                sums[x * 3 + size_t(c)] += sum;
            }
        }
        if ((y + 1) % size_t(factorY) != 0) continue;
        unsigned char* out = rgb + (y / size_t(factorY)) * width * 3;
        for (size_t i = 0; i < width * 3; ++i) out[i] = uint8_t((sums[i] + area / 2) / area);
        std::fill(sums.begin(), sums.end(), 0);
    }
    record.glFormat = kGlRgb;
    record.width = int32_t(width);
    record.height = int32_t(height);
    record.components = 3;
    record.pixels = rgb;
    return true;
}

GlImageRecord* ReadSgiImage(const char* path, const ImageBuffer* wanted) {
    std::unique_ptr<SgiReader> reader(OpenSgiImage(path));
    if (!reader) return nullptr;
    int factorX = 1, factorY = 1;
    if (wanted) wanted->DecodeFactors(reader->xsize, reader->ysize, &factorX, &factorY);
    auto* record = new GlImageRecord;
    if (!ReadSgiPixels(*reader, *record, factorX, factorY)) {
        delete record;
        ReportImageError("Out of memory.");
        return nullptr;
    }
    return record;
}
