// RIFF WAVE utilities of the sound device: parsing WAV bytes, reading a WAV
// file, and making static and streaming voices from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Sound.h"

// Load status codes written into an emitter's loadStatus.
enum WaveStatus : int32_t {
    kWaveOk = 0,
    kWaveNotPcm = 100,      // not PCM, or a sample size the mixer does not take
    kWaveCannotOpen = 102,  // the file cannot be opened or read
    kWaveTruncated = 103,   // the data chunk runs past the end of the file (sound cut)
    kWaveNotRiff = 104,     // not a well-formed RIFF WAVE file
};

// The format record of a WAV file (the 18 bytes of WAVEFORMATEX).
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t averageBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
    platform::PcmFormat Pcm() const {
        return {channels, static_cast<int>(samplesPerSecond), bitsPerSample};
    }
};

constexpr uint16_t kWaveFormatPcm = 1;

// Walks the chunks of WAV bytes (never past size or the RIFF length): true
// once the format and the data chunk were found; data and dataSize give the
// chunk as declared (it may run past size). Status 104 for anything that is
// not a well-formed RIFF WAVE: no "RIFF"/"WAVE" marks, a format chunk shorter
// than its kind needs (16 bytes for PCM), no channels, bits or rate, or a PCM
// block align that does not match channels and bits.
bool ParseWaveData(const uint8_t* bytes, size_t size, WaveFormat* format, const uint8_t** data,
                   uint32_t* dataSize, int32_t* status);

// A WAV file read into memory and parsed. Status 102 when the file cannot be
// read; a data chunk longer than the file is cut to the bytes present with
// status 103 (and the result true).
struct WaveFile {
    std::vector<uint8_t> bytes;
    WaveFormat format;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
};
bool MapWaveFile(const char* path, WaveFile& file, int32_t* status);

// A voice holding the sound of a PCM WAV file (status 100 for other formats,
// and the statuses of MapWaveFile). The 3D form asks for a spatialised voice
// and falls back once to a plain one (a stereo file cannot be spatialised).
std::unique_ptr<platform::SoundVoice> LoadWaveBuffer(platform::SoundOutput& output, const char* path,
                                                     uint32_t* dataSize, int32_t* status);
std::unique_ptr<platform::SoundVoice> LoadWave3DBuffer(platform::SoundOutput& output, const char* path,
                                                       uint32_t* dataSize, int32_t* status);

// A streaming voice of the given PCM format holding seconds of sound;
// bufferBytes its size (average bytes per second x seconds, rounded).
std::unique_ptr<platform::SoundVoice> DSSetupSoundBuffer(platform::SoundOutput& output, int samplesPerSecond,
                                                         int channels, int bitsPerChannel, double seconds,
                                                         uint32_t* bufferBytes, bool spatial);
