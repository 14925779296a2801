// Sound output: one mixing device with its listener, and voices that play PCM
// data from a static buffer or from a stream of queued blocks. Positions and
// directions are right-handed world coordinates, handed on unchanged. Listener
// and voice settings are held back until Commit, so that a frame's changes
// are heard together. Volumes are hundredths of a decibel (0 full, -10000
// silent). Everything here runs on the user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

class SoundOutput {
public:
    // Opens the output mixing at mixRate Hz, 16-bit stereo. Without spatial the
    // listener is not used (voices are never spatialised). Null when no device
    // can be opened.
    static std::unique_ptr<SoundOutput> Open(int mixRate, bool spatial);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    bool Spatial() const { return spatial_; }
    // The rate the device mixes at.
    int MixRate() const;
    // Held back until Commit.
    void SetListenerPosition(float x, float y, float z);
    void SetListenerOrientation(const float front[3], const float up[3]);
    // Applies every held-back listener and voice setting at once.
    void Commit();
    // Loopback output only: mixes frames of 16-bit stereo into out (2 x frames
    // values); false on any other output.
    bool RenderSamples(int16_t* out, int frames);

private:
    SoundOutput() = default;
    void* device_ = nullptr;
    void* context_ = nullptr;
    bool spatial_ = false;
    bool loopback_ = false;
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
    ~SoundVoice();
    SoundVoice(const SoundVoice&) = delete;
    SoundVoice& operator=(const SoundVoice&) = delete;

    bool Spatial() const { return spatial_; }
    const PcmFormat& Format() const { return format_; }
    uint32_t SizeBytes() const { return static_cast<uint32_t>(bytes_); }

    // Plays from the current position (the start after the end was reached).
    void Play(bool loop);
    // Halts and keeps the position.
    void Stop();
    bool IsPlaying() const;
    // Static voices: the byte position in the sound. Stream voices: the bytes
    // played so far, modulo the ring size.
    uint32_t GetPlayCursor() const;
    void SetPlayCursor(uint32_t byteOffset);

    void SetFrequency(int hz);
    int GetFrequency() const { return frequency_; }
    void SetVolume(int hundredthsDb);
    // Spatial voices only; held back until the output's Commit.
    void SetPosition(float x, float y, float z);
    void SetDirection(float x, float y, float z);
    void SetDistances(float minDistance, float maxDistance);
    // Off: the voice plays at the listener, unattenuated and centred.
    void SetSpatialProcessing(bool on);

    // Stream voices: queues n bytes; false when they do not fit the ring or the
    // mixer refuses them. A voice that ran dry while playing restarts.
    bool Write(const void* data, size_t n);
    // Drops every queued block (after Stop).
    void Flush();
    // Bytes queued and not yet played.
    size_t QueuedBytes() const;

private:
    SoundVoice() = default;
    void Reclaim();
    uint32_t source_ = 0;
    uint32_t buffer_ = 0;
    std::vector<uint32_t> freeBlocks_;
    std::vector<std::pair<uint32_t, size_t>> queued_;  // block, bytes, oldest first
    PcmFormat format_;
    size_t bytes_ = 0;  // static: the sound's size; stream: the ring size
    uint64_t playedBytes_ = 0;
    int frequency_ = 0;
    bool spatial_ = false;
    bool stream_ = false;
    bool wantPlay_ = false;
};

}  // namespace platform
