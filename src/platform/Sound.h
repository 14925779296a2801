// Sound output: one mixing device with its listener, and voices that play PCM
// data from a static buffer or from a stream of queued blocks. Positions and
// directions are right-handed world coordinates, handed on unchanged. Listener
// and voice settings are held back until Commit, so that a frame's changes
// are heard together. Volumes are hundredths of a decibel (0 full, -10000
// silent). Everything here runs on the user-interface thread.
//
// The mixer lives in a module of its own (tovel_sound, on OpenAL Soft), loaded
// when an output is first opened, so that a process without sound never loads
// the sound library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct PcmFormat {
    int channels = 0;
    int samplesPerSecond = 0;
    int bitsPerSample = 0;
    int BlockAlign() const { return channels * bitsPerSample / 8; }
    int BytesPerSecond() const { return BlockAlign() * samplesPerSecond; }
};

// Which device Open uses: the system's default output, a loopback device that
// mixes only when asked (RenderSamples; tests and benchmarks), or none (Open
// fails). Process-wide; the default output unless changed.
enum class SoundOutputKind { kDefault, kLoopback, kNone };
void SetSoundOutputKind(SoundOutputKind kind);
SoundOutputKind GetSoundOutputKind();

class SoundVoice;

class SoundOutput {
public:
    // Opens the output mixing at mixRate Hz, 16-bit stereo. Without spatial the
    // listener is not used (voices are never spatialised). Null when no device
    // can be opened, or when the module cannot be loaded (error, when given,
    // then says why).
    static std::unique_ptr<SoundOutput> Open(int mixRate, bool spatial, std::string* error = nullptr);
    virtual ~SoundOutput() = default;
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    virtual bool Spatial() const = 0;
    // The rate the device mixes at.
    virtual int MixRate() const = 0;
    // Held back until Commit.
    virtual void SetListenerPosition(float x, float y, float z) = 0;
    virtual void SetListenerOrientation(const float front[3], const float up[3]) = 0;
    // Applies every held-back listener and voice setting at once.
    virtual void Commit() = 0;
    // Loopback output only: mixes frames of 16-bit stereo into out (2 x frames
    // values); false on any other output.
    virtual bool RenderSamples(int16_t* out, int frames) = 0;

protected:
    SoundOutput() = default;

private:
    friend class SoundVoice;
    virtual std::unique_ptr<SoundVoice> NewStaticVoice(const PcmFormat& format, const void* data, size_t bytes,
                                                       bool spatial) = 0;
    virtual std::unique_ptr<SoundVoice> NewStreamVoice(const PcmFormat& format, size_t ringBytes, bool spatial) = 0;
};

class SoundVoice {
public:
    // A voice over a copy of data. spatial asks for distance attenuation and
    // panning from position; only mono sounds can have it (null otherwise, as
    // for a format the mixer does not take: 8- or 16-bit, 1 or 2 channels).
    static std::unique_ptr<SoundVoice> CreateStatic(SoundOutput& output, const PcmFormat& format,
                                                    const void* data, size_t bytes, bool spatial);
    // A voice fed by Write, holding at most ringBytes not yet played.
    static std::unique_ptr<SoundVoice> CreateStream(SoundOutput& output, const PcmFormat& format,
                                                    size_t ringBytes, bool spatial);
    virtual ~SoundVoice() = default;
    SoundVoice(const SoundVoice&) = delete;
    SoundVoice& operator=(const SoundVoice&) = delete;

    virtual bool Spatial() const = 0;
    virtual const PcmFormat& Format() const = 0;
    virtual uint32_t SizeBytes() const = 0;

    // Plays from the current position (the start after the end was reached).
    virtual void Play(bool loop) = 0;
    // Halts and keeps the position.
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // Static voices: the byte position in the sound. Stream voices: the bytes
    // played so far, modulo the ring size.
    virtual uint32_t GetPlayCursor() const = 0;
    virtual void SetPlayCursor(uint32_t byteOffset) = 0;

    virtual void SetFrequency(int hz) = 0;
    virtual int GetFrequency() const = 0;
    virtual void SetVolume(int hundredthsDb) = 0;
    // Spatial voices only; held back until the output's Commit.
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual void SetDirection(float x, float y, float z) = 0;
    virtual void SetDistances(float minDistance, float maxDistance) = 0;
    // Off: the voice plays at the listener, unattenuated and centred.
    virtual void SetSpatialProcessing(bool on) = 0;

    // Stream voices: queues n bytes; false when they do not fit the ring or the
    // mixer refuses them. A voice that ran dry while playing restarts.
    virtual bool Write(const void* data, size_t n) = 0;
    // Drops every queued block (after Stop).
    virtual void Flush() = 0;
    // Bytes queued and not yet played.
    virtual size_t QueuedBytes() const = 0;

protected:
    SoundVoice() = default;
};

// What the module tovel_sound exports, under the name kSoundModuleEntry: a
// function that returns its table.
struct SoundModule {
    std::unique_ptr<SoundOutput> (*open)(int mixRate, bool spatial, SoundOutputKind kind);
};
using SoundModuleEntry = const SoundModule* (*)();
constexpr const char* kSoundModuleName = "tovel_sound";
constexpr const char* kSoundModuleEntry = "TovelSoundModule";

}  // namespace platform
