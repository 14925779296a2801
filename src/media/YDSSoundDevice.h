// The sound device on the platform's sound output: one voice per emitter
// (spatialised by the mixer for 3D emitters), software distance attenuation
// for the others, the voice limit, and streaming emitters over queued blocks.
// Listener and 3D changes are held back and committed once per frame.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "media/WaveFile.h"
#include "media/YSoundDevice.h"

class YDSSoundDevice;

class YDSSoundEmitter : public YSoundEmitter {
public:
    YDSSoundEmitter() = default;
    ~YDSSoundEmitter() override;

    bool CanStream() override { return true; }
    void SetCulled(bool culled) override;
    float GetAudibility() override { return 0.5f * priority + static_cast<float>(currentVolume); }
    bool IsValid() override { return voice != nullptr; }
    void SetPlaying(bool on) override;
    void SetModel(float minBack, float minFront, float maxBack, float maxFront, float intensity) override;
    bool Initialize(YSoundDevice* device, int samplesPerSecond, int channels, int bitsPerChannel,
                    double lengthSeconds, bool spatialize) override;
    bool Initialize(YSoundDevice* device, const char* path, bool spatialize) override;
    bool GetStatus(bool& playing, float& positionSeconds, float& durationSeconds, int& loopsLeft,
                   float& audibleLevel) override;
    void Play(bool loop, float offsetSeconds) override;
    void Stop() override;
    void GetPitch(float& value) override;
    void SetPitch(float value) override;
    void SetPosition(float x, float y, float z) override;
    void SetDirection(float x, float y, float z) override;
    void Release() override;
    int WriteStream(const void* data, int n) override;
    int WriteSilence(int n) override;
    int GetWriteGap() override { return 0; }
    float GetWriteGapSeconds() override { return static_cast<float>(GetWriteGap() * secondsPerByte); }
    int GetQueuedBytes() override;
    float GetQueuedSeconds() override { return static_cast<float>(GetQueuedBytes() * secondsPerByte); }
    int GetBufferBytes() override { return static_cast<int>(bufferBytes); }
    float GetBufferSeconds() override { return static_cast<float>(bufferBytes * secondsPerByte); }
    int GetBytesPerSecond() override { return static_cast<int>(bytesPerSecondD); }
    void RewindWrite(int n) override;

    // Volume from distance for emitters without a 3D voice.
    void ComputeVolume();
    // The device lets go of the emitter (its list is emptied).
    void Detach() { device = nullptr; }
    void RefreshDistance();

    YDSSoundDevice* device = nullptr;
    std::string fileName;
    std::unique_ptr<platform::SoundVoice> voice;  // the buffer
    std::mutex lock;  // guards voice in the streaming and release paths
    platform::PcmFormat format;
    uint32_t durationMs = 0;
    uint32_t bytesPerSecond = 0;
    uint32_t bufferBytes = 0;
    int32_t has3D = 0;
    float distanceSq = 0;
    float maxDistanceSq = 2500;
    int32_t baseVolume = 0;
    int32_t currentVolume = 0;
    float minDistance = 5;
    float maxDistance = 50;
    float rangeScale = 1.0f / 45;
    int32_t loop = 0;
    uint32_t bufferStatus = 0;
    uint32_t writePosition = 0;
    int32_t nothingWritten = 1;
    double bytesPerSecondD = 0;
    double secondsPerByte = 0;

protected:
    // Common set-up of both Initialize forms; false without a device output.
    bool Begin(YSoundDevice* device, int32_t mode, const char* path);
    // Takes a new voice: format, rates, duration and the list entry.
    void Finish(std::unique_ptr<platform::SoundVoice> newVoice, uint32_t duration);
};

class YDSSoundDevice : public YSoundDevice {
    RT_DECLARE_TYPE()
public:
    YDSSoundDevice();
    ~YDSSoundDevice() override;

    bool IsInitialized() override { return output != nullptr; }
    int Update() override;
    bool Initialize(WindowHandle window) override;
    void Term() override;
    YSoundEmitter* NewEmitter(int kind) override { return new YDSSoundEmitter; }
    void RemoveAllEmitters() override;
    int UpdateVoices() override;

    // The mixer's output (tests render from its loopback form).
    platform::SoundOutput* Output() const { return output.get(); }

    std::unique_ptr<platform::SoundOutput> output;
    int32_t has3DListener = 0;
    // Why the last Initialize failed when the sound module could not be
    // loaded; empty otherwise.
    std::string openError;

protected:
    bool ThrottlesListener() override { return has3DListener != 0; }
    void ApplyListener(bool position, bool orientation) override;
};
