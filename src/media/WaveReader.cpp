/*
 * Reads a WAV file through stdio in stages. ReadWaveFormat checks the RIFF/WAVE header, descends
 * to the format chunk and leaves the stream just past it. StartWaveDataRead seeks back to the
 * first chunk and finds the data chunk. ReadWaveData then pulls samples while counting down the
 * chunk size. WaveReader keeps the open FILE and the riff and data chunk records across these
 * calls, so Open must succeed before Read, and Reset rewinds to the first sample.
 */
#include "media/WaveReader.h"

#include <algorithm>
#include <cstring>

namespace {

// dataOffset is the stream position right after the 8 header bytes. A failing ftell gives a
// negative value and therefore false.
bool ReadHeader(FILE* file, WaveChunk& chunk) {
    uint8_t header[8];
    if (std::fread(header, 1, 8, file) != 8) return false;
    std::memcpy(chunk.id, header, 4);
    chunk.size = header[4] | header[5] << 8 | header[6] << 16 | static_cast<uint32_t>(header[7]) << 24;
    chunk.dataOffset = std::ftell(file);
    return chunk.dataOffset >= 0;
}

// Finds the chunk named id from the current position up to end (exclusive).
bool Descend(FILE* file, const char* id, long end, WaveChunk& chunk) {
    for (;;) {
        long at = std::ftell(file);
        // A header that would not fit before end stops the search.
        if (at < 0 || at + 8 > end || !ReadHeader(file, chunk)) return false;
        if (std::memcmp(chunk.id, id, 4) == 0) return true;
        // Odd sizes are padded to even: a body at dataOffset 20 with size 5 makes the next header
        // start at 26.
        long next = chunk.dataOffset + static_cast<long>(chunk.size) + static_cast<long>(chunk.size & 1);
        if (next > end || std::fseek(file, next, SEEK_SET) != 0) return false;
    }
}

// The original position is restored afterwards. The result is -1 when the size cannot be learned.
long FileEnd(FILE* file) {
    long at = std::ftell(file);
    if (at < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(file);
    std::fseek(file, at, SEEK_SET);
    return end;
}

long RiffEnd(FILE* file, const WaveChunk& riff) {
    // If FileEnd fails, min gives -1, and any Descend bounded by it then finds nothing.
    return std::min(FileEnd(file), riff.dataOffset + static_cast<long>(riff.size));
}

}  // namespace

bool ReadWaveFormat(FILE* file, WaveChunk& riff, WaveFormatRecord& format) {
    // format is reset first, so a call that fails before the field reads leaves it empty.
    format = WaveFormatRecord{};
    if (!file || std::fseek(file, 0, SEEK_SET) != 0 || !ReadHeader(file, riff) ||
        std::memcmp(riff.id, "RIFF", 4) != 0)
        return false;
    char form[4];
    WaveChunk fmt;
    if (std::fread(form, 1, 4, file) != 4 || std::memcmp(form, "WAVE", 4) != 0 ||
        !Descend(file, "fmt ", RiffEnd(file, riff), fmt) || fmt.size < 16)
        return false;
    // head holds 18 zeroed bytes while only 16 are read, so a PCM record keeps a zero extra-size
    // field in bytes 16 and 17.
    uint8_t head[18] = {};
    if (std::fread(head, 1, 16, file) != 16) return false;
    WaveFormat& f = format.format;
    f.formatTag = static_cast<uint16_t>(head[0] | head[1] << 8);
    f.channels = static_cast<uint16_t>(head[2] | head[3] << 8);
    f.samplesPerSecond = head[4] | head[5] << 8 | head[6] << 16 | static_cast<uint32_t>(head[7]) << 24;
    f.averageBytesPerSecond = head[8] | head[9] << 8 | head[10] << 16 | static_cast<uint32_t>(head[11]) << 24;
    f.blockAlign = static_cast<uint16_t>(head[12] | head[13] << 8);
    f.bitsPerSample = static_cast<uint16_t>(head[14] | head[15] << 8);
    std::vector<uint8_t> bytes(head, head + 18);
    // A non-PCM chunk must hold the extra-size field and every extra byte it counts. For PCM, any
    // bytes past 16 are skipped by the seek below.
    if (f.formatTag != kWaveFormatPcm) {
        uint8_t extra[2];
        if (fmt.size < 18 || std::fread(extra, 1, 2, file) != 2) return false;
        f.extraSize = static_cast<uint16_t>(extra[0] | extra[1] << 8);
        // For example, an extra size of 32 requires a format chunk of at least 50 bytes.
        if (18u + f.extraSize > fmt.size) return false;
        bytes[16] = extra[0];
        bytes[17] = extra[1];
        bytes.resize(18u + f.extraSize);
        if (f.extraSize && std::fread(bytes.data() + 18, 1, f.extraSize, file) != f.extraSize) return false;
    }
    format.bytes = std::move(bytes);
    // Out of "fmt ": to the chunk after it.
    long next = fmt.dataOffset + static_cast<long>(fmt.size) + static_cast<long>(fmt.size & 1);
    if (std::fseek(file, next, SEEK_SET) != 0) {
        // A failed seek clears the record that was just filled.
        format = WaveFormatRecord{};
        return false;
    }
    return true;
}

// On failure the file is closed and set to null, so the caller owns the file only when the result
// is true.
bool OpenWaveFile(const char* path, FILE*& file, WaveFormatRecord& format, WaveChunk& riff) {
    file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return false;
    if (ReadWaveFormat(file, riff, format)) return true;
    std::fclose(file);
    file = nullptr;
    return false;
}

bool StartWaveDataRead(FILE* file, WaveChunk& data, const WaveChunk& riff) {
    // Seeks to offset 4 of the RIFF body, just past the WAVE form type. The data search therefore
    // starts at the first chunk, whatever was read before.
    if (!file || std::fseek(file, riff.dataOffset + 4, SEEK_SET) != 0) return false;
    long end = RiffEnd(file, riff);
    if (!Descend(file, "data", end, data)) return false;
    // Never promise more bytes than the file holds.
    data.size = static_cast<uint32_t>(std::min<long>(data.size, std::max(0L, FileEnd(file) - data.dataOffset)));
    // For example, a data chunk at offset 44 declaring 10000 bytes in a 5044-byte file is cut to
    // 5000.
    return true;
}

bool ReadWaveData(FILE* file, uint32_t n, uint8_t* buffer, WaveChunk& data, uint32_t& bytesRead) {
    bytesRead = 0;
    if (!file || !buffer) return false;
    // data.size drops by each read, so repeated calls walk through the chunk. Once nothing is
    // left, wanted is 0 and the call returns true with bytesRead 0. Only a short read returns
    // false.
    uint32_t wanted = std::min(n, data.size);
    size_t got = std::fread(buffer, 1, wanted, file);
    bytesRead = static_cast<uint32_t>(got);
    data.size -= bytesRead;
    return got == wanted;
}

bool WaveReader::Open(const char* path) {
    // An earlier file is closed first, so reopening does not leak it.
    Close();
    format_ = WaveFormatRecord{};
    return OpenWaveFile(path, file_, format_, riff_) && StartWaveDataRead(file_, data_, riff_);
}

// Runs the data search again, which restores data_.size to the full chunk and seeks to its first
// byte.
bool WaveReader::Reset() { return StartWaveDataRead(file_, data_, riff_); }

bool WaveReader::Read(uint32_t n, uint8_t* buffer, uint32_t& bytesRead) {
    return ReadWaveData(file_, n, buffer, data_, bytesRead);
}

void WaveReader::Close() {
    if (file_) std::fclose(file_);
    // Setting file_ to null makes a second Close, including the one in the destructor, do nothing.
    file_ = nullptr;
}
