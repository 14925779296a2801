// An emitter that plays a MIDI stream through the system's MIDI stream player.
// Nothing in the browser makes one yet: no loader fills its tracks; the player
// behind it is an interface that another system provides.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/YDSSoundDevice.h"

// The MIDI stream player: operations return 0 or an error code.
class MidiStreamPlayer {
public:
    virtual ~MidiStreamPlayer() = default;
    virtual int Restart() = 0;
    virtual int Pause() = 0;
    virtual int Stop() = 0;
    virtual int ResetOutput() = 0;
    // The stream position; false when it cannot be given in milliseconds.
    virtual bool PositionMs(uint32_t& ms) = 0;
    // Waits for the completion signal; false after timeoutMs without it.
    virtual bool WaitDone(uint32_t timeoutMs) = 0;
    virtual int UnprepareHeader(int index) = 0;
    virtual int Close() = 0;
    virtual std::string ErrorText(int code) = 0;
};

class YMidiSoundEmitter : public YDSSoundEmitter {
public:
    enum StopState : int32_t { kIdle = 0, kStopping = 100, kStopped = 200, kCompleted = 300 };
    static constexpr uint32_t kStopWaitMs = 2000;

    ~YMidiSoundEmitter() override;

    bool IsValid() override { return stream != nullptr; }
    void SetCulled(bool culled) override;
    void SetPlaying(bool on) override;
    bool GetStatus(bool& playing, float& positionSeconds, float& durationSeconds, int& loopsLeft,
                   float& audibleLevel) override;
    void Play(bool loop, float offsetSeconds) override;
    void Stop() override;
    void GetPlayWindow(float& begin, float& end) override { begin = end = 0; }
    void SetPlayWindow(float, float) override {}
    void GetPitch(float& value) override { value = pitch; }
    void SetPitch(float value) override { pitch = value; }
    void SetPosition(float x, float y, float z) override;
    void SetDirection(float x, float y, float z) override;
    void Release() override;

    std::unique_ptr<MidiStreamPlayer> stream;
    int32_t opened = 0;
    int32_t streamPlaying = 0;
    int32_t paused = 0;
    int32_t headersPrepared = 0;
    int32_t timeBase = 1000;
    int32_t state = kIdle;
    int32_t lastError = 0;
    std::vector<uint8_t> headers[2];
    int file = -1;
    std::vector<std::vector<uint8_t>> tracks;

private:
    // Shows the player's text for a failed call; true when code is a failure.
    bool Failed(int code);
};
