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

// Several voices over one PCM WAV sound, for a sound that may overlap itself.
// The first voice is loaded from the file; the others are made from the kept
// data (from the file again when that fails). The mixer's buffers are never
// lost, so nothing has to be restored before a voice plays again.
class SoundObject {
public:
    // Null when copies is below 1 or the first voice cannot be loaded;
    // *status (when given) gets the load status.
    static std::unique_ptr<SoundObject> Create(platform::SoundOutput& output, const char* path, int copies,
                                               int32_t* status = nullptr);
    // The next voice to play: the current one when it is silent, else the
    // next in turn (stopped and rewound when that one plays too).
    platform::SoundVoice* GetFreeBuffer();
    // Plays the next free voice; looping is refused when there are several.
    bool Play(bool loop);
    // Stops every voice and rewinds it to the start.
    void Stop();

    int Copies() const { return static_cast<int>(voices_.size()); }
    const uint8_t* Data() const { return file_.data; }
    uint32_t DataSize() const { return file_.dataSize; }

private:
    SoundObject() = default;
    WaveFile file_;
    std::vector<std::unique_ptr<platform::SoundVoice>> voices_;
    size_t current_ = 0;
};

// DirectSound result codes, for diagnostics of the sound layer.
constexpr int32_t kDsErrorBase = int32_t(0x88780000u);
constexpr int32_t DSERR_ALLOCATED = kDsErrorBase + 10;
constexpr int32_t DSERR_CONTROLUNAVAIL = kDsErrorBase + 30;
constexpr int32_t DSERR_INVALIDPARAM = int32_t(0x80070057u);
constexpr int32_t DSERR_INVALIDCALL = kDsErrorBase + 50;
constexpr int32_t DSERR_GENERIC = int32_t(0x80004005u);
constexpr int32_t DSERR_PRIOLEVELNEEDED = kDsErrorBase + 70;
constexpr int32_t DSERR_OUTOFMEMORY = int32_t(0x8007000Eu);
constexpr int32_t DSERR_BADFORMAT = kDsErrorBase + 100;
constexpr int32_t DSERR_UNSUPPORTED = int32_t(0x80004001u);
constexpr int32_t DSERR_NODRIVER = kDsErrorBase + 120;
constexpr int32_t DSERR_ALREADYINITIALIZED = kDsErrorBase + 130;
constexpr int32_t DSERR_NOAGGREGATION = int32_t(0x80040110u);
constexpr int32_t DSERR_BUFFERLOST = kDsErrorBase + 150;
constexpr int32_t DSERR_OTHERAPPHASPRIO = kDsErrorBase + 160;
constexpr int32_t DSERR_UNINITIALIZED = kDsErrorBase + 170;

// The text of a result code; "Unknown HRESULT (Look into the Documentation)"
// for a code not listed above.
const char* DSErrorText(int32_t result);
