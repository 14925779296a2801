// The per-frame sound work of a world with 100 Sound nodes and 8 voices on the
// loopback mixer (time steps, listener move, ranking and commit), and the
// mixing of 8 voices. Goals: 2000 frames/s or more; mixing at 20 times real
// time or more.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/BenchGoals.h"
#include "core/Ymodel.h"
#include "media/YDSSoundDevice.h"
#include "nodes/media/YvSound.h"
#include "platform/Sound.h"

namespace {

std::string WriteSine(const std::string& path, int rate, double seconds) {
    int frames = static_cast<int>(rate * seconds);
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) samples[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
    // The RIFF size counts all bytes after its own 8: "WAVE" (4), the fmt chunk (8 + 16) and the
    // data header (8) make 36, plus the samples.
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2), riff = 36 + dataBytes;
    uint32_t fmtSize = 16, byteRate = static_cast<uint32_t>(rate) * 2, r = static_cast<uint32_t>(rate);
    uint16_t pcm = 1, channels = 1, block = 2, bits = 16;
    std::ofstream f(path, std::ios::binary);
    f.write("RIFF", 4).write(reinterpret_cast<char*>(&riff), 4).write("WAVEfmt ", 8);
    f.write(reinterpret_cast<char*>(&fmtSize), 4).write(reinterpret_cast<char*>(&pcm), 2);
    f.write(reinterpret_cast<char*>(&channels), 2).write(reinterpret_cast<char*>(&r), 4);
    f.write(reinterpret_cast<char*>(&byteRate), 4).write(reinterpret_cast<char*>(&block), 2);
    f.write(reinterpret_cast<char*>(&bits), 2).write("data", 4).write(reinterpret_cast<char*>(&dataBytes), 4);
    f.write(reinterpret_cast<char*>(samples.data()), dataBytes);
    return path;
}

// A hundred Sounds looping one shared clip, each Sound with its own AudioClip, competing for 8
// voices, so every frame must rank them.
struct SoundWorld {
    SoundWorld() {
        // Set before GetSoundDevice below fetches the device.
        platform::SetSoundOutputKind(platform::SoundOutputKind::kLoopback);
        path = (std::filesystem::temp_directory_path() / "tovel-sound-bench.wav").string();
        WriteSine(path, 22050, 2);
        browser.maxVoices = 8;
        device = static_cast<YDSSoundDevice*>(browser.GetSoundDevice());
        for (int i = 0; i < 100; ++i) {
            YvRef<YvSound> sound(new YvSound);
            YvRef<YvAudioClip> clip(new YvAudioClip);
            sound->setBrowser(&browser);
            clip->setBrowser(&browser);
            clip->loop.setValue(true);
            clip->url.set1EventValue(0, path.c_str());
            sound->source.setValue(clip.get());
            // A 10 x 10 grid, 3 units apart: sound 23 sits at (9, 0, 6).
            sound->location.setValue(static_cast<float>(i % 10) * 3, 0, static_cast<float>(i / 10) * 3);
            sound->maxFront.setValue(60);
            // The clip is loaded before its Sound starts it.
            clip->loadStep(nullptr);
            sound->start(nullptr, clip.get());
            sounds.push_back(sound);
        }
    }
    ~SoundWorld() {
        // The Sounds are released before the sound restarts, and the file goes last.
        sounds.clear();
        browser.RestartSound();
        std::remove(path.c_str());
    }
    YView browser;
    YDSSoundDevice* device = nullptr;
    std::vector<YvRef<YvSound>> sounds;
    std::string path;
};

// Each iteration is one frame: time moves 16 ms, every Sound steps, the device takes the changes,
// and the listener moves.
void BM_SoundFrame(benchmark::State& state) {
    SoundWorld world;
    if (!world.device) {
        state.SkipWithError("no loopback device");
        return;
    }
    YCamera camera;
    camera.up = Point3(0, 1, 0);
    double t = 1;
    int frame = 0;
    for (auto _ : state) {
        t += 0.016;
        for (auto& sound : world.sounds) sound->timeStep(t);
        world.browser.UpdateSoundDevice();
        // The listener walks x from 0 to 29 and back to 0, facing -z. Its time goes in
        // milliseconds, so t = 1.016 becomes 1016.
        camera.eye = Point3(static_cast<float>(frame % 30), 1, 5);
        camera.target = camera.eye + Point3(0, 0, -1);
        world.browser.MoveSoundListener(camera, uint32_t(t * 1000));
        ++frame;
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundFrame);

// Mixes 1024 frames a call into room for 2 x 1024 samples, without stepping time.
void BM_SoundMix(benchmark::State& state) {
    SoundWorld world;
    if (!world.device) {
        state.SkipWithError("no loopback device");
        return;
    }
    // The device and its voices are brought up to date once, so that the loop mixes voices already
    // chosen.
    world.browser.UpdateSoundDevice();
    world.device->UpdateVoices();
    std::vector<int16_t> buffer(2 * 1024);
    for (auto _ : state) world.device->Output()->RenderSamples(buffer.data(), 1024);
    // Seconds of sound mixed per second.
    state.counters["x real time"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 1024 / world.device->Output()->MixRate(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundMix);
// Registered during static initialisation, beside the BENCHMARK entries.
const bool kGoals = AddBenchGoals({{"BM_SoundFrame", "frames/s", 2000, kAtLeast},
                                   {"BM_SoundMix", "x real time", 20, kAtLeast}});

}  // namespace
