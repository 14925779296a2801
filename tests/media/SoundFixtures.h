// Helpers of the sound tests: WAV files written on the spot, a settable clock
// and a loopback sound output that mixes only when asked.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "media/YSoundDevice.h"
#include "platform/Clock.h"
#include "platform/Sound.h"

namespace soundtest {

// How a test WAV file is put together; the defaults give a sound PCM file.
struct WavSpec {
    int channels = 1;
    int rate = 22050;
    int bits = 16;
    double seconds = 0.5;
    double frequency = 440;  // a sine; 0 for a constant
    int formatTag = 1;
    int fmtSize = 16;        // bytes of the "fmt " chunk
    int extraBytes = -1;     // non-PCM: the extra size written after the 16 bytes
    bool riffMark = true;
    bool dataChunk = true;
    int64_t dataSizeDelta = 0;  // added to the data chunk's declared size
    int64_t riffSizeDelta = 0;  // added to the RIFF length
    int blockAlignDelta = 0;
};

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}

inline std::vector<uint8_t> MakeWav(const WavSpec& s) {
    std::vector<uint8_t> samples;
    int frames = static_cast<int>(s.rate * s.seconds);
    for (int i = 0; i < frames; ++i) {
        double v = s.frequency > 0 ? 0.5 * std::sin(2 * M_PI * s.frequency * i / s.rate) : 0.5;
        for (int c = 0; c < s.channels; ++c) {
            if (s.bits == 8)
                samples.push_back(static_cast<uint8_t>(128 + v * 127));
            else
                Put16(samples, static_cast<uint16_t>(static_cast<int16_t>(v * 32767)));
        }
    }
    std::vector<uint8_t> b;
    b.insert(b.end(), {'R', s.riffMark ? uint8_t('I') : uint8_t('X'), 'F', 'F'});
    Put32(b, 0);
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), {'f', 'm', 't', ' '});
    std::vector<uint8_t> fmt;
    int block = s.channels * s.bits / 8 + s.blockAlignDelta;
    Put16(fmt, s.formatTag);
    Put16(fmt, s.channels);
    Put32(fmt, s.rate);
    Put32(fmt, s.rate * block);
    Put16(fmt, block);
    Put16(fmt, s.bits);
    if (s.extraBytes >= 0) {
        Put16(fmt, s.extraBytes);
        for (int i = 0; i < s.extraBytes; ++i) fmt.push_back(static_cast<uint8_t>(i));
    }
    fmt.resize(std::max<size_t>(fmt.size(), s.fmtSize));
    fmt.resize(s.extraBytes >= 0 ? fmt.size() : s.fmtSize);
    Put32(b, static_cast<uint32_t>(fmt.size()));
    b.insert(b.end(), fmt.begin(), fmt.end());
    if (fmt.size() & 1) b.push_back(0);
    if (s.dataChunk) {
        b.insert(b.end(), {'d', 'a', 't', 'a'});
        Put32(b, static_cast<uint32_t>(static_cast<int64_t>(samples.size()) + s.dataSizeDelta));
        b.insert(b.end(), samples.begin(), samples.end());
    }
    uint32_t riff = static_cast<uint32_t>(static_cast<int64_t>(b.size()) - 8 + s.riffSizeDelta);
    std::memcpy(&b[4], &riff, 4);
    return b;
}

inline std::string WriteWav(const std::string& path, const WavSpec& s) {
    auto bytes = MakeWav(s);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A clock whose milliseconds the test sets; installed for its lifetime.
class ManualClock : public Clock {
public:
    ManualClock() { SetClock(this); }
    ~ManualClock() override { SetClock(nullptr); }
    int64_t NowMilliseconds() const override { return ms; }
    double NowWallSeconds() const override { return static_cast<double>(ms) / 1000; }
    int64_t ms = 1000000;
};

// Routes sound output to the loopback device and restores the listener
// interval and the output kind afterwards.
class LoopbackOutput {
public:
    explicit LoopbackOutput(platform::SoundOutputKind kind = platform::SoundOutputKind::kLoopback)
        : previousKind_(platform::GetSoundOutputKind()), previousInterval_(YSoundDevice::GetListenerInterval()) {
        platform::SetSoundOutputKind(kind);
    }
    ~LoopbackOutput() {
        platform::SetSoundOutputKind(previousKind_);
        YSoundDevice::SetListenerInterval(previousInterval_);
    }

private:
    platform::SoundOutputKind previousKind_;
    uint32_t previousInterval_;
};

// RMS of each channel of frames mixed by output.
struct StereoLevel {
    double left = 0, right = 0;
};
inline StereoLevel Render(platform::SoundOutput& output, int frames) {
    std::vector<int16_t> buffer(static_cast<size_t>(frames) * 2);
    output.RenderSamples(buffer.data(), frames);
    StereoLevel level;
    for (int i = 0; i < frames; ++i) {
        level.left += double(buffer[2 * i]) * buffer[2 * i];
        level.right += double(buffer[2 * i + 1]) * buffer[2 * i + 1];
    }
    level.left = std::sqrt(level.left / frames);
    level.right = std::sqrt(level.right / frames);
    return level;
}

}  // namespace soundtest
