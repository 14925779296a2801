// MIDI rendering on FluidSynth. Built into the module tovel_midi, which the
// engine loads the first time a MIDI sound is rendered (MidiSynth.cpp).
#include "platform/MidiSynth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <mutex>

namespace platform {

namespace {

void SetReason(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
}

// The library's own messages would go to the terminal; the caller reports
// what matters.
void SilenceLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

MidiStatus FluidRender(const char* path, const std::string& font, int rate, int channels, double maxSeconds,
                       std::vector<int16_t>& out, std::string* reason) {
    SilenceLibrary();
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) {
        SetReason(reason, "the MIDI synthesizer could not start");
        return MidiStatus::kNoSynthesizer;
    }
    // Rendered here, as fast as the processor allows: the player follows the
    // samples written, and the synthesizer starts no threads.
    fluid_settings_setnum(settings, "synth.sample-rate", double(rate));
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    // The synthesizer's own default is quiet beside sampled sounds.
    fluid_settings_setnum(settings, "synth.gain", 0.5);
    MidiStatus status = MidiStatus::kOk;
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_player_t* player = nullptr;
    if (!synth) {
        SetReason(reason, "the MIDI synthesizer could not start");
        status = MidiStatus::kNoSynthesizer;
    } else if (fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
        SetReason(reason, "the sound font " + font + " could not be read");
        status = MidiStatus::kNoSoundFont;
    } else if (!(player = new_fluid_player(synth)) || fluid_player_add(player, path) != FLUID_OK ||
               fluid_player_play(player) != FLUID_OK) {
        SetReason(reason, "not a MIDI file the synthesizer can play");
        status = MidiStatus::kBadFile;
    } else {
        constexpr int kBlock = 1024;
        constexpr int kSilence = 16;  // the synthesizer's dither stays below this
        const size_t limit = size_t(std::max(0.0, maxSeconds) * rate);
        const size_t longestTail = size_t(rate) * 2;
        int16_t block[kBlock * 2];
        size_t frames = 0, tail = 0;
        bool ended = false;
        while (frames < limit && tail < longestTail) {
            const int n = int(std::min<size_t>(kBlock, limit - frames));
            if (fluid_synth_write_s16(synth, n, block, 0, 2, block, 1, 2) != FLUID_OK) break;
            // The player knows the piece's length once it has read the file;
            // a file it could not read has none.
            const int total = fluid_player_get_total_ticks(player);
            if (frames == 0 && total <= 0) {
                SetReason(reason, "not a MIDI file the synthesizer can play");
                status = MidiStatus::kBadFile;
                break;
            }
            int peak = 0;
            for (int i = 0; i < n; ++i) {
                const int16_t l = block[2 * i], r = block[2 * i + 1];
                peak = std::max({peak, std::abs(int(l)), std::abs(int(r))});
                if (channels == 2) {
                    out.push_back(l);
                    out.push_back(r);
                } else {
                    out.push_back(int16_t((int32_t(l) + int32_t(r)) / 2));
                }
            }
            frames += size_t(n);
            // After the last event the notes die away until the output is
            // silent, or two seconds at most.
            if (!ended) ended = fluid_player_get_status(player) != FLUID_PLAYER_PLAYING || fluid_player_get_current_tick(player) >= total;
            else if (peak <= kSilence) break;
            else tail += size_t(n);
        }
        if (status == MidiStatus::kOk && frames == 0) {
            SetReason(reason, "the MIDI file holds no sound");
            status = MidiStatus::kBadFile;
        }
    }
    if (player) delete_fluid_player(player);
    if (synth) delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    if (status != MidiStatus::kOk) out.clear();
    return status;
}

}  // namespace

}  // namespace platform

extern "C" __attribute__((visibility("default"))) const platform::MidiModule* TovelMidiModule() {
    static const platform::MidiModule module{platform::FluidRender};
    return &module;
}
