// The sound device on Intel RSX 3D audio. RSX renders the sound ellipsoids
// itself, so this device hands ranges and positions on unchanged. RSX is a
// component of another system: here it is reached through RsxApi, whose
// factory reports "not installed" unless one is set, so the browser goes on to
// the other device in the same call.
#pragma once

#include <cstdint>
#include <memory>

#include "media/YSoundDevice.h"

// The records RSX takes.
struct RsxEnvironment {
    uint32_t size = 20;
    uint32_t flags = 0;  // 2 speed of sound, 4 CPU budget
    uint32_t reserved = 0;
    float speedOfSound = 0;
    int32_t cpuBudget = 0;
};
struct RsxEmitterDescription {
    static constexpr size_t kPathBytes = 268;
    uint32_t size = 280;
    uint32_t flags = 0;  // 9 spatialised, 13 not
    uint32_t reserved = 0;
    char path[kPathBytes] = {};
};
struct RsxModel {
    uint32_t size = 24;
    float minBack = 0, minFront = 0, maxBack = 0, maxFront = 0, intensity = 0;
};
struct RsxMediaInfo {
    uint32_t size = 24;
    int32_t controlState = 0;
    float position = 0, duration = 0;
    int32_t loopsLeft = 0;
    float audibleLevel = 0;
};

class RsxCachedEmitter {
public:
    virtual ~RsxCachedEmitter() = default;
    virtual void SetModel(const RsxModel& model) = 0;
    virtual void SetMute(bool on) = 0;
    virtual void ControlMedia(int code, int loops, float startOffset) = 0;
    virtual bool QueryMediaState(RsxMediaInfo& info) = 0;
    virtual float GetPitch() = 0;
    virtual void SetPitch(float pitch) = 0;
    virtual void SetPosition(const float p[3]) = 0;
    virtual void SetOrientation(const float d[3]) = 0;
    virtual void GetMarks(float& begin, float& end) = 0;
    virtual void SetMarks(float begin, float end) = 0;
};

class RsxApi {
public:
    virtual ~RsxApi() = default;
    virtual void SetEnvironment(const RsxEnvironment& environment) = 0;
    virtual bool CreateDirectListener(WindowHandle window) = 0;
    virtual void ReleaseListener() = 0;
    virtual void SetListenerPosition(const float p[3]) = 0;
    virtual void SetListenerOrientation(const float front[3], const float up[3]) = 0;
    // Null when the file cannot be opened.
    virtual std::unique_ptr<RsxCachedEmitter> CreateCachedEmitter(const RsxEmitterDescription& description) = 0;
};

// Makes the RSX object; null when RSX is not installed (always, unless a
// factory was set).
using RsxFactory = std::unique_ptr<RsxApi> (*)();
void SetRsxFactory(RsxFactory factory);

class YRSXSoundDevice;

class YRSXSoundEmitter : public YSoundEmitter {
public:
    enum Control : int { kPlay = 16, kPause = 32, kResume = 64, kStop = 80 };
    YRSXSoundEmitter();
    ~YRSXSoundEmitter() override;

    void SetCulled(bool culled) override;
    float GetAudibility() override { return 0.1f * priority + mediaInfo.audibleLevel; }
    bool IsValid() override { return emitter != nullptr; }
    void SetPlaying(bool on) override;
    void SetModel(float minBack, float minFront, float maxBack, float maxFront, float intensity) override;
    bool Initialize(YSoundDevice* device, const char* path, bool spatialize) override;
    bool GetStatus(bool& playing, float& positionSeconds, float& durationSeconds, int& loopsLeft,
                   float& audibleLevel) override;
    void Play(bool loop, float offsetSeconds) override;
    void Stop() override;
    void GetPlayWindow(float& begin, float& end) override;
    void SetPlayWindow(float begin, float end) override;
    void GetPitch(float& value) override;
    void SetPitch(float value) override;
    void SetPosition(float x, float y, float z) override;
    void SetDirection(float x, float y, float z) override;
    void Release() override;

    std::unique_ptr<RsxCachedEmitter> emitter;
    RsxMediaInfo mediaInfo;
};

class YRSXSoundDevice : public YSoundDevice {
    RT_DECLARE_TYPE()
public:
    YRSXSoundDevice();
    ~YRSXSoundDevice() override;

    void SetQuality(int level) override;
    bool IsInitialized() override { return listener; }
    bool Initialize(WindowHandle window) override;
    void Term() override;
    YSoundEmitter* NewEmitter(int kind) override { return new YRSXSoundEmitter; }
    int UpdateVoices() override;

    std::unique_ptr<RsxApi> rsx;
    bool listener = false;
    int32_t cpuBudget = 0;

protected:
    void ApplyListener(bool position, bool orientation) override;
};
