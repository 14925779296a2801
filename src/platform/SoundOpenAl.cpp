// Sound output on OpenAL Soft. The context defers every listener and source
// setting (AL_SOFT_deferred_updates) and applies them in Commit. Voices that
// are not spatialised sit at the listener (source-relative, no roll-off).
// Built into the module tovel_sound, which the engine loads on first use
// (Sound.cpp).
#include "platform/Sound.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }

// Maps the four 8- or 16-bit, mono or stereo layouts to OpenAL formats. Anything else, or a
// non-positive rate, gives AL_NONE, which both voice factories reject.
ALenum AlFormat(const PcmFormat& f) {
    if (f.samplesPerSecond <= 0) return AL_NONE;
    if (f.channels == 1 && f.bitsPerSample == 8) return AL_FORMAT_MONO8;
    if (f.channels == 1 && f.bitsPerSample == 16) return AL_FORMAT_MONO16;
    if (f.channels == 2 && f.bitsPerSample == 8) return AL_FORMAT_STEREO8;
    if (f.channels == 2 && f.bitsPerSample == 16) return AL_FORMAT_STEREO16;
    return AL_NONE;
}

// Source-relative at the origin with no roll-off keeps the voice at the listener, with no distance
// attenuation and no panning.
void PlaceAtListener(ALuint source) {
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
}


// Owns the device and context, stored as void* and cast back by Dev and Ctx. Only OpenOutput
// creates it and fills its public fields.
class AlOutput : public SoundOutput {
public:
    ~AlOutput() override;
    bool Spatial() const override { return spatial_; }
    int MixRate() const override;
    void SetListenerPosition(float x, float y, float z) override;
    void SetListenerOrientation(const float front[3], const float up[3]) override;
    void Commit() override;
    bool RenderSamples(int16_t* out, int frames) override;

    void* device_ = nullptr;
    void* context_ = nullptr;
    bool spatial_ = false;
    bool loopback_ = false;

private:
    std::unique_ptr<SoundVoice> NewStaticVoice(const PcmFormat& format, const void* data, size_t bytes,
                                               bool spatial) override;
    std::unique_ptr<SoundVoice> NewStreamVoice(const PcmFormat& format, size_t ringBytes, bool spatial) override;
};

// Each voice has one OpenAL source. A static voice owns buffer_, which holds the whole sound. A
// stream voice moves blocks between queued_ (on the source) and freeBlocks_ (idle, reused by
// Write).
class AlVoice : public SoundVoice {
public:
    ~AlVoice() override;
    bool Spatial() const override { return spatial_; }
    const PcmFormat& Format() const override { return format_; }
    uint32_t SizeBytes() const override { return static_cast<uint32_t>(bytes_); }
    void Play(bool loop) override;
    void Stop() override;
    bool IsPlaying() const override;
    uint32_t GetPlayCursor() const override;
    void SetPlayCursor(uint32_t byteOffset) override;
    void SetFrequency(int hz) override;
    int GetFrequency() const override { return frequency_; }
    void SetVolume(int hundredthsDb) override;
    void SetPosition(float x, float y, float z) override;
    void SetDirection(float x, float y, float z) override;
    void SetDistances(float minDistance, float maxDistance) override;
    void SetSpatialProcessing(bool on) override;
    bool Write(const void* data, size_t n) override;
    void Flush() override;
    size_t QueuedBytes() const override;

    void Reclaim();
    uint32_t source_ = 0;
    uint32_t buffer_ = 0;
    std::vector<uint32_t> freeBlocks_;
    std::vector<std::pair<uint32_t, size_t>> queued_;  // block, bytes, oldest first
    PcmFormat format_;
    size_t bytes_ = 0;  // static: the sound's size; stream: the ring size
    // Total size of the blocks Reclaim has unqueued. Together with the source's offset in the
    // front block, it gives the stream cursor.
    uint64_t playedBytes_ = 0;
    int frequency_ = 0;
    bool spatial_ = false;
    bool stream_ = false;
    // Records that the caller asked a stream to play, so Write can restart a source that stopped
    // after draining its queue.
    bool wantPlay_ = false;
};

// The module's open function. The context is made current for the process, and every later al*
// call in this file acts on it.
std::unique_ptr<SoundOutput> OpenOutput(int mixRate, bool spatial, SoundOutputKind kind) {
    if (kind == SoundOutputKind::kNone) return nullptr;
    bool loopback = kind == SoundOutputKind::kLoopback;
    ALCdevice* device = loopback ? alcLoopbackOpenDeviceSOFT(nullptr) : alcOpenDevice(nullptr);
    if (!device) return nullptr;
    // Slots 2 to 5 are filled only for loopback, which must accept 16-bit stereo at mixRate; the
    // trailing zero ends the list in both cases.
    ALCint attributes[] = {ALC_FREQUENCY, mixRate, 0, 0, 0, 0, 0};
    if (loopback) {
        if (!alcIsRenderFormatSupportedSOFT(device, mixRate, ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
            alcCloseDevice(device);
            return nullptr;
        }
        attributes[2] = ALC_FORMAT_CHANNELS_SOFT;
        attributes[3] = ALC_STEREO_SOFT;
        attributes[4] = ALC_FORMAT_TYPE_SOFT;
        attributes[5] = ALC_SHORT_SOFT;
    }
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    auto output = std::make_unique<AlOutput>();
    output->device_ = device;
    output->context_ = context;
    output->spatial_ = spatial;
    output->loopback_ = loopback;
    // Clamped inverse distance uses each voice's reference and maximum distances from
    // SetDistances, and Doppler is off. alDeferUpdatesSOFT starts holding changes back until
    // Commit.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(0);
    alDeferUpdatesSOFT();
    return output;
}

AlOutput::~AlOutput() {
    // The context is released as current before it is destroyed.
    if (alcGetCurrentContext() == Ctx(context_)) alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(context_));
    alcCloseDevice(Dev(device_));
}

int AlOutput::MixRate() const {
    ALCint rate = 0;
    // Queries the device instead of storing the rate that was asked for.
    alcGetIntegerv(Dev(device_), ALC_FREQUENCY, 1, &rate);
    return rate;
}

void AlOutput::SetListenerPosition(float x, float y, float z) {
    // Without spatial the listener never moves, which matches voices placed at the listener.
    if (spatial_) alListener3f(AL_POSITION, x, y, z);
}

void AlOutput::SetListenerOrientation(const float front[3], const float up[3]) {
    if (!spatial_) return;
    const ALfloat orientation[6] = {front[0], front[1], front[2], up[0], up[1], up[2]};
    alListenerfv(AL_ORIENTATION, orientation);
}

void AlOutput::Commit() {
    // Applies the held-back changes, then starts deferring again for the next frame.
    alProcessUpdatesSOFT();
    alDeferUpdatesSOFT();
}

bool AlOutput::RenderSamples(int16_t* out, int frames) {
    if (!loopback_ || frames <= 0) return false;
    // Writes frames × 2 int16 values, in the 16-bit stereo format set up in OpenOutput.
    alcRenderSamplesSOFT(Dev(device_), out, frames);
    return true;
}

std::unique_ptr<SoundVoice> AlOutput::NewStaticVoice(const PcmFormat& format, const void* data, size_t bytes,
                                                     bool spatial) {
    ALenum alFormat = AlFormat(format);
    if (alFormat == AL_NONE || (spatial && format.channels != 1)) return nullptr;
    // Bytes short of a whole sample frame are dropped: 1001 bytes of 16-bit stereo (block 4) keep
    // 1000. The upper bound keeps the size within ALsizei.
    size_t usable = bytes - bytes % static_cast<size_t>(format.BlockAlign());
    if (usable == 0 || usable > 0x7fffffff) return nullptr;
    auto voice = std::make_unique<AlVoice>();
    // Clears any earlier error, so the single check after the four calls sees only their errors.
    alGetError();
    alGenBuffers(1, &voice->buffer_);
    alBufferData(voice->buffer_, alFormat, data, static_cast<ALsizei>(usable), format.samplesPerSecond);
    alGenSources(1, &voice->source_);
    alSourcei(voice->source_, AL_BUFFER, static_cast<ALint>(voice->buffer_));
    // Returning here destroys the voice, and ~AlVoice deletes whichever of the buffer and source
    // were generated.
    if (alGetError() != AL_NO_ERROR) return nullptr;
    voice->format_ = format;
    voice->bytes_ = usable;
    voice->frequency_ = format.samplesPerSecond;
    // A voice is spatial only when both the request and the output allow it.
    voice->spatial_ = spatial && spatial_;
    if (!voice->spatial_) PlaceAtListener(voice->source_);
    return voice;
}

std::unique_ptr<SoundVoice> AlOutput::NewStreamVoice(const PcmFormat& format, size_t ringBytes, bool spatial) {
    if (AlFormat(format) == AL_NONE || (spatial && format.channels != 1) || ringBytes == 0) return nullptr;
    auto voice = std::make_unique<AlVoice>();
    alGetError();
    alGenSources(1, &voice->source_);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    voice->format_ = format;
    voice->bytes_ = ringBytes;
    voice->frequency_ = format.samplesPerSecond;
    voice->stream_ = true;
    voice->spatial_ = spatial && spatial_;
    if (!voice->spatial_) PlaceAtListener(voice->source_);
    return voice;
}

// Buffers are detached from the source before they are deleted; stream blocks are deleted whether
// they are still queued or free.
AlVoice::~AlVoice() {
    if (source_) {
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
    }
    if (buffer_) alDeleteBuffers(1, &buffer_);
    for (auto& [block, size] : queued_) alDeleteBuffers(1, &block);
    if (!freeBlocks_.empty()) alDeleteBuffers(static_cast<ALsizei>(freeBlocks_.size()), freeBlocks_.data());
}

void AlVoice::Play(bool loop) {
    // A stream with nothing queued only records the request, and Write starts it when data
    // arrives. The loop flag does not apply to streams.
    if (stream_) {
        wantPlay_ = true;
        if (!queued_.empty()) alSourcePlay(source_);
        return;
    }
    alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(source_);
}

void AlVoice::Stop() {
    wantPlay_ = false;
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // Pausing rather than stopping keeps the position, as Stop promises.
    if (state == AL_PLAYING) alSourcePause(source_);
}

bool AlVoice::IsPlaying() const {
    // A stream reports the requested state, so a source that ran dry still counts as playing.
    if (stream_) return wantPlay_;
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

uint32_t AlVoice::GetPlayCursor() const {
    ALint offset = 0;
    alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
    if (!stream_) return static_cast<uint32_t>(std::max(offset, 0));
    // Reclaim first moves finished blocks into playedBytes_, then the offset is read again, since
    // it is now relative to the new front block. With a ring of 8000, 7000 bytes played earlier
    // and an offset of 1500, the result is 8500 % 8000 = 500.
    const_cast<AlVoice*>(this)->Reclaim();
    alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
    return static_cast<uint32_t>((playedBytes_ + static_cast<uint64_t>(std::max(offset, 0))) % bytes_);
}

void AlVoice::SetPlayCursor(uint32_t byteOffset) {
    // The offset is snapped down to a whole sample frame and clamped to the last frame. With block
    // 4 and size 1000, 1003 becomes 1000 and is then clamped to 996.
    if (stream_ || bytes_ == 0) return;
    uint32_t block = static_cast<uint32_t>(format_.BlockAlign());
    uint32_t last = static_cast<uint32_t>(bytes_) - block;
    byteOffset = std::min(byteOffset - byteOffset % block, last);
    alSourcei(source_, AL_BYTE_OFFSET, static_cast<ALint>(byteOffset));
}

void AlVoice::SetFrequency(int hz) {
    frequency_ = hz;
    // Pitch is the ratio to the sound's own rate, so 44100 Hz on a 22050 Hz sound plays at double
    // speed.
    alSourcef(source_, AL_PITCH, static_cast<float>(hz) / static_cast<float>(format_.samplesPerSecond));
}

void AlVoice::SetVolume(int hundredthsDb) {
    // Converts hundredths of a decibel to linear gain as 10^(v/2000): -600 gives about 0.50 and
    // -2000 gives 0.1. Values of -10000 or below are silent, and gains above 1 are capped.
    float gain = hundredthsDb <= -10000 ? 0.0f : static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
    alSourcef(source_, AL_GAIN, std::min(gain, 1.0f));
}

void AlVoice::SetPosition(float x, float y, float z) {
    if (spatial_) alSource3f(source_, AL_POSITION, x, y, z);
}

void AlVoice::SetDirection(float x, float y, float z) {
    if (spatial_) alSource3f(source_, AL_DIRECTION, x, y, z);
}

void AlVoice::SetDistances(float minDistance, float maxDistance) {
    if (!spatial_) return;
    // Negative distances are raised to 0.
    alSourcef(source_, AL_REFERENCE_DISTANCE, std::max(minDistance, 0.0f));
    alSourcef(source_, AL_MAX_DISTANCE, std::max(maxDistance, 0.0f));
}

void AlVoice::SetSpatialProcessing(bool on) {
    if (!spatial_) return;
    // Turning processing off is one-way: spatial_ becomes false, so later position calls and
    // turning it back on do nothing.
    if (!on) {
        PlaceAtListener(source_);
        spatial_ = false;
    }
}

// Moves each block the source has finished from the front of queued_ to freeBlocks_ and adds its
// size to playedBytes_. Blocks finish in queue order, so the front is the one unqueued.
void AlVoice::Reclaim() {
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && !queued_.empty()) {
        ALuint block = queued_.front().first;
        alSourceUnqueueBuffers(source_, 1, &block);
        playedBytes_ += queued_.front().second;
        freeBlocks_.push_back(block);
        queued_.erase(queued_.begin());
    }
}

bool AlVoice::Write(const void* data, size_t n) {
    if (!stream_) return false;
    Reclaim();
    // Only whole sample frames are queued. When n is below one frame, the call returns true with
    // nothing queued.
    n -= n % static_cast<size_t>(format_.BlockAlign());
    if (n == 0) return true;
    // Counts unplayed queued bytes plus the new block: with a ring of 8000 and 6000 queued, 4000
    // is refused and 2000 is accepted.
    if (QueuedBytes() + n > bytes_) return false;
    ALuint block = 0;
    if (!freeBlocks_.empty()) {
        block = freeBlocks_.back();
        freeBlocks_.pop_back();
    } else {
        alGenBuffers(1, &block);
    }
    // Clearing the error first limits the check to this block's upload and queueing; on failure
    // the block goes back to the free list.
    alGetError();
    alBufferData(block, AlFormat(format_), data, static_cast<ALsizei>(n), format_.samplesPerSecond);
    alSourceQueueBuffers(source_, 1, &block);
    if (alGetError() != AL_NO_ERROR) {
        freeBlocks_.push_back(block);
        return false;
    }
    queued_.emplace_back(block, n);
    // Restarts a source that stopped after draining its queue while the caller still wants it
    // playing.
    if (wantPlay_) {
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) alSourcePlay(source_);
    }
    return true;
}

void AlVoice::Flush() {
    if (!stream_) return;
    // Stopping marks every queued block as processed, so Reclaim unqueues them all and adds their
    // sizes to playedBytes_.
    alSourceStop(source_);
    Reclaim();
}

size_t AlVoice::QueuedBytes() const {
    size_t total = 0;
    for (const auto& entry : queued_) total += entry.second;
    ALint offset = 0;
    alGetSourcei(source_, AL_BYTE_OFFSET, &offset);
    // Subtracts the bytes already played in the front block, with the result clamped at zero.
    return total - std::min(total, static_cast<size_t>(std::max(offset, 0)));
}

}  // namespace

}  // namespace platform

// The loader looks this up by kSoundModuleEntry; it returns one static table pointing at
// OpenOutput.
extern "C" __attribute__((visibility("default"))) const platform::SoundModule* TovelSoundModule() {
    static const platform::SoundModule module{platform::OpenOutput};
    return &module;
}
