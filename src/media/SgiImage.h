// SGI image files (".rgb"): verbatim or run-length encoded rows, channel by
// channel, big-endian as SGI machines write them (little-endian accepted too).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

class ImageBuffer;
struct GlImageRecord;

// The state of one read: the header values, the file and the row buffers.
struct SgiReader {
    uint16_t magic = 0;
    uint16_t storage = 0;    // high byte 1: run-length encoded
    uint16_t dimension = 0;
    uint16_t xsize = 0;
    uint16_t ysize = 0;
    uint16_t zsize = 0;
    bool swapped = false;    // header and tables were big-endian
    FILE* file = nullptr;
    std::vector<unsigned char> scratch;     // one encoded row
    std::vector<unsigned char> rows[3];     // one decoded row per colour channel
    std::vector<uint32_t> starts;           // encoded rows of channels 0-2
    std::vector<uint32_t> lengths;

    SgiReader() = default;
    SgiReader(const SgiReader&) = delete;
    SgiReader& operator=(const SgiReader&) = delete;
    ~SgiReader();

    bool Encoded() const { return (storage & 0xFF00) == 0x0100; }
    int Channels() const { return zsize < 1 ? 1 : zsize; }
    // Channels the reader takes: the grey one, or red, green and blue.
    int ChannelsRead() const { return Channels() < 3 ? 1 : 3; }
};

// Opens the file and reads the header and tables; null after an error report.
SgiReader* OpenSgiImage(const char* path);
// Reads row y of channel z into buffer (xsize bytes). Bytes the file does not
// hold stay 0.
void ReadSgiRow(SgiReader& reader, unsigned char* buffer, int y, int z);
// Reads every row into the record as packed bottom-up RGB, reduced to blocks of
// factorX x factorY pixels, each their average, when a factor is above 1.
// False when out of memory.
bool ReadSgiPixels(SgiReader& reader, GlImageRecord& record, int factorX = 1, int factorY = 1);
// The whole file as an RGB record (3 components), or null after an error report.
// A grey file (one or two channels) gives its grey channel to red, green and blue.
// With wanted, the picture is decoded reduced as wanted's decode size asks
// (ImageBuffer::DecodeFactors).
GlImageRecord* ReadSgiImage(const char* path, const ImageBuffer* wanted = nullptr);
