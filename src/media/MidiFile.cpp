/*
 * Renders a MIDI file to 16-bit PCM at the output's mix rate and hands the samples to a static
 * voice.
 */
#include "media/MidiFile.h"

#include <string>
#include <vector>

#include "media/WaveFile.h"
#include "platform/MidiSynth.h"

std::unique_ptr<platform::SoundVoice> LoadMidiVoice(platform::SoundOutput& output, const char* path, bool spatial,
                                                    uint32_t* dataSize, int32_t* status) {
    // A mix rate of 0 or below falls back to 44100 Hz.
    const int rate = output.MixRate() > 0 ? output.MixRate() : 44100;
    const int channels = spatial ? 1 : 2;
    std::vector<int16_t> samples;
    // Any rendering failure gets the WAV reader's not-PCM status.
    if (platform::RenderMidiFile(path, rate, channels, kMidiMaxSeconds, samples) != platform::MidiStatus::kOk) {
        *status = kWaveNotPcm;
        return nullptr;
    }
    const platform::PcmFormat format{channels, rate, 16};
    // For example, 10 s of stereo at 44100 Hz is 882000 samples, or 1764000 bytes.
    const size_t bytes = samples.size() * sizeof(int16_t);
    auto voice = platform::SoundVoice::CreateStatic(output, format, samples.data(), bytes, spatial);
    if (!voice) {
        *status = kWaveNotPcm;
        return nullptr;
    }
    *dataSize = uint32_t(bytes);
    return voice;
}
