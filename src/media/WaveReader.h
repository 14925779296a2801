// A RIFF WAVE file reader that pulls the format and then the samples out of a
// file in pieces, through plain file reads. The data chunk's size counts the
// bytes not yet read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "media/WaveFile.h"

struct WaveChunk {
    char id[4] = {};
    uint32_t size = 0;
    long dataOffset = 0;  // first byte after the chunk header
};

// The format as read: the 18-byte record plus any extra bytes of a non-PCM format.
struct WaveFormatRecord {
    WaveFormat format;
    std::vector<uint8_t> bytes;
    size_t Size() const { return bytes.size(); }
};

// Each returns false on failure (and then leaves format empty).
bool ReadWaveFormat(FILE* file, WaveChunk& riff, WaveFormatRecord& format);
bool OpenWaveFile(const char* path, FILE*& file, WaveFormatRecord& format, WaveChunk& riff);
bool StartWaveDataRead(FILE* file, WaveChunk& data, const WaveChunk& riff);
// Reads min(n, bytes left in data) bytes; bytesRead what was read.
bool ReadWaveData(FILE* file, uint32_t n, uint8_t* buffer, WaveChunk& data, uint32_t& bytesRead);

class WaveReader {
public:
    WaveReader() = default;
    ~WaveReader() { Close(); }
    WaveReader(const WaveReader&) = delete;
    WaveReader& operator=(const WaveReader&) = delete;

    bool Open(const char* path);
    bool Reset();
    bool Read(uint32_t n, uint8_t* buffer, uint32_t& bytesRead);
    void Close();

    const WaveFormatRecord& Format() const { return format_; }
    uint32_t BytesLeft() const { return data_.size; }

private:
    FILE* file_ = nullptr;
    WaveFormatRecord format_;
    WaveChunk riff_;
    WaveChunk data_;
};
