// The sound back end of one browser object (YSoundDevice) and one playable
// sound made by it (YSoundEmitter). The sound nodes and the frame talk only to
// these two classes; YDSSoundDevice and YRSXSoundDevice implement them.
//
// A device keeps a voice limit: UpdateVoices ranks the playing emitters and
// silences ("culls") those beyond it. Everything runs on the user-interface
// thread; reference counts change atomically.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/RtRoot.h"
#include "platform/MessageQueue.h"

class YSoundDevice;

// The clock of the sound code in milliseconds (the process clock, which tests
// replace).
uint32_t SoundNowMs();

class YSoundEmitter {
public:
    enum Mode : int32_t { kUnset = 0, kFile = 1, kStream = 2 };

    YSoundEmitter() = default;
    YSoundEmitter(const YSoundEmitter&) = delete;
    YSoundEmitter& operator=(const YSoundEmitter&) = delete;

    virtual bool CanStream() { return false; }
    virtual void SetCulled(bool culled) = 0;
    virtual float GetAudibility() = 0;
    virtual ~YSoundEmitter() = default;
    virtual bool IsValid() = 0;
    virtual void SetPlaying(bool on) = 0;
    virtual void SetModel(float minBack, float minFront, float maxBack, float maxFront, float intensity) = 0;
    virtual bool Initialize(YSoundDevice* device, int samplesPerSecond, int channels, int bitsPerChannel,
                            double lengthSeconds, bool spatialize) {
        return false;
    }
    virtual bool Initialize(YSoundDevice* device, const char* path, bool spatialize) = 0;
    virtual bool GetStatus(bool& playing, float& positionSeconds, float& durationSeconds, int& loopsLeft,
                           float& audibleLevel) = 0;
    virtual void Play(bool loop, float offsetSeconds) = 0;
    virtual void Stop() = 0;
    virtual void GetPlayWindow(float& begin, float& end) { begin = end = 0; }
    virtual void SetPlayWindow(float begin, float end) {}
    virtual void GetPitch(float& value) { value = pitch; }
    virtual void SetPitch(float value) = 0;
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual void SetDirection(float x, float y, float z) = 0;
    virtual void Release() {}
    virtual int WriteStream(const void* data, int n) { return 0; }
    virtual int WriteSilence(int n) { return 0; }
    virtual int GetWriteGap() { return 0; }
    virtual float GetWriteGapSeconds() { return 0; }
    virtual int GetQueuedBytes() { return 0; }
    virtual float GetQueuedSeconds() { return 0; }
    virtual int GetBufferBytes() { return 0; }
    virtual float GetBufferSeconds() { return 0; }
    virtual int GetBytesPerSecond() { return 0; }
    virtual void RewindWrite(int n) {}

    void AddRef() { refCount.fetch_add(1); }
    // Drops one reference; deletes the emitter at 0 or below.
    void Unref() {
        if (refCount.fetch_sub(1) <= 1) delete this;
    }

    int32_t mode = kUnset;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    float pitch = 1.0f;
    std::atomic<int32_t> refCount{0};
    int32_t loadStatus = 0;
    int32_t playing = 1;
    uint32_t startTime = 0;
    int32_t culled = 0;
    float priority = 1.0f;
    float intensity = 1.0f;
    int32_t markCount = 0;
    YSoundEmitter* next = nullptr;  // the device's list
};

// One held reference to an emitter.
class YSoundEmitterRef {
public:
    YSoundEmitterRef() = default;
    ~YSoundEmitterRef() { reset(); }
    YSoundEmitterRef(const YSoundEmitterRef&) = delete;
    YSoundEmitterRef& operator=(const YSoundEmitterRef&) = delete;
    YSoundEmitterRef(YSoundEmitterRef&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    void reset(YSoundEmitter* e = nullptr) {
        if (e) e->AddRef();
        if (p_) p_->Unref();
        p_ = e;
    }
    YSoundEmitter* get() const { return p_; }
    YSoundEmitter* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    YSoundEmitter* p_ = nullptr;
};

class YSoundDevice : public RtRoot {
    RT_DECLARE_TYPE()
public:
    static constexpr int kDefaultVoiceLimit = 8;
    // The process-wide listener update interval in milliseconds (150 until a
    // DirectSound device is made, which sets 0).
    static uint32_t GetListenerInterval();
    static void SetListenerInterval(uint32_t ms);

    YSoundDevice() = default;
    ~YSoundDevice() override = default;

    virtual void SetQuality(int level) { quality = level; }
    virtual void SetMaxVoices(int n) { maxVoices = n; }
    virtual bool IsInitialized() = 0;
    // The per-frame commit after the time step.
    virtual int Update() {
        commitPending = 0;
        return 0;
    }
    virtual bool Initialize(WindowHandle window) = 0;
    virtual void Reset() {
        RemoveAllEmitters();
        Term();
    }
    virtual void Term() {}
    virtual void SetListener(const float position[3], const float front[3], const float up[3], uint32_t time);
    // Stops the previous background sound; a non-empty path plays once, not
    // spatialised; true when it plays.
    virtual bool SetBackgroundSound(const char* path);
    virtual YSoundEmitter* NewEmitter(int kind) = 0;
    virtual void RemoveAllEmitters();
    virtual void StopAll();
    virtual void StopUnmarked();
    virtual void ClearMarks();
    virtual int UpdateVoices() = 0;

    // Links an initialised emitter at the head of the list with the list's reference.
    void LinkEmitter(YSoundEmitter* emitter);
    // Sorts candidates into the order in which they get voices.
    static void RankVoices(std::vector<YSoundEmitter*>& candidates);
    YSoundEmitter* Emitters() const { return emitters; }
    YSoundEmitter* Background() const { return background; }

    int32_t commitPending = 0;
    int32_t resortPending = 0;
    float listenerPosition[3] = {0, 0, 2};
    float listenerFront[3] = {0, 0, -1};
    float listenerUp[3] = {0, 1, 0};
    uint32_t listenerTime = 0;
    int32_t maxVoices = kDefaultVoiceLimit;
    int32_t quality = 0;
    float speedOfSound = 0;
    int32_t candidateCount = 0;

protected:
    // Whether SetListener is throttled by the interval.
    virtual bool ThrottlesListener() { return true; }
    // Sends the changed parts of the stored listener to the platform.
    virtual void ApplyListener(bool position, bool orientation) = 0;

    YSoundEmitter* emitters = nullptr;
    YSoundEmitter* background = nullptr;  // one reference
};
