#include "platform/MidiSynth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <mutex>

#include "platform/DynamicLibrary.h"

namespace platform {

namespace {

// The entry points of the library, found by name when it is first needed.
struct FluidSynth {
    decltype(&new_fluid_settings) newSettings = nullptr;
    decltype(&delete_fluid_settings) deleteSettings = nullptr;
    decltype(&fluid_settings_setnum) setNum = nullptr;
    decltype(&fluid_settings_setint) setInt = nullptr;
    decltype(&fluid_settings_setstr) setStr = nullptr;
    decltype(&new_fluid_synth) newSynth = nullptr;
    decltype(&delete_fluid_synth) deleteSynth = nullptr;
    decltype(&fluid_synth_sfload) loadSoundFont = nullptr;
    decltype(&fluid_synth_write_s16) writeS16 = nullptr;
    decltype(&new_fluid_player) newPlayer = nullptr;
    decltype(&delete_fluid_player) deletePlayer = nullptr;
    decltype(&fluid_player_add) addFile = nullptr;
    decltype(&fluid_player_play) play = nullptr;
    decltype(&fluid_player_get_status) status = nullptr;
    decltype(&fluid_player_get_total_ticks) totalTicks = nullptr;
    decltype(&fluid_player_get_current_tick) currentTick = nullptr;
    decltype(&fluid_set_log_function) setLog = nullptr;
    bool loaded = false;
};

template <class F>
bool Find(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(FindLibrarySymbol(library, name));
    return out != nullptr;
}

// Loaded once, on the first call; the library stays for the whole run.
const FluidSynth* Library() {
    static FluidSynth fluid;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = LoadDynamicLibrary("libfluidsynth.so.3");
        if (!library) return;
        FluidSynth& f = fluid;
        const bool all = Find(library, "new_fluid_settings", f.newSettings) &&
                         Find(library, "delete_fluid_settings", f.deleteSettings) &&
                         Find(library, "fluid_settings_setnum", f.setNum) &&
                         Find(library, "fluid_settings_setint", f.setInt) &&
                         Find(library, "fluid_settings_setstr", f.setStr) &&
                         Find(library, "new_fluid_synth", f.newSynth) &&
                         Find(library, "delete_fluid_synth", f.deleteSynth) &&
                         Find(library, "fluid_synth_sfload", f.loadSoundFont) &&
                         Find(library, "fluid_synth_write_s16", f.writeS16) &&
                         Find(library, "new_fluid_player", f.newPlayer) &&
                         Find(library, "delete_fluid_player", f.deletePlayer) &&
                         Find(library, "fluid_player_add", f.addFile) &&
                         Find(library, "fluid_player_play", f.play) &&
                         Find(library, "fluid_player_get_status", f.status) &&
                         Find(library, "fluid_player_get_total_ticks", f.totalTicks) &&
                         Find(library, "fluid_player_get_current_tick", f.currentTick) &&
                         Find(library, "fluid_set_log_function", f.setLog);
        if (!all) return;
        // The library's own messages would go to the terminal; the caller
        // reports what matters.
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) f.setLog(level, nullptr, nullptr);
        f.loaded = true;
    });
    return fluid.loaded ? &fluid : nullptr;
}

void SetReason(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
}

}  // namespace

bool IsMidiData(const uint8_t* bytes, size_t size) {
    return bytes && size >= 14 && std::memcmp(bytes, "MThd", 4) == 0 && bytes[4] == 0 && bytes[5] == 0 &&
           bytes[6] == 0 && bytes[7] >= 6;
}

std::string FindGeneralMidiSoundFont() {
    static const char* const kFonts[] = {
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
    };
    std::error_code ec;
    for (const char* font : kFonts)
        if (std::filesystem::is_regular_file(font, ec)) return font;
    return {};
}

MidiStatus RenderMidiFile(const char* path, int rate, int channels, double maxSeconds, std::vector<int16_t>& out,
                          std::string* reason) {
    out.clear();
    if (channels != 1 && channels != 2) channels = 2;
    if (rate < 8000 || rate > 192000) rate = 44100;
    const FluidSynth* f = Library();
    if (!f) {
        SetReason(reason, "no MIDI synthesizer (libfluidsynth) is installed");
        return MidiStatus::kNoSynthesizer;
    }
    const std::string font = FindGeneralMidiSoundFont();
    if (font.empty()) {
        SetReason(reason, "no General MIDI sound font is installed");
        return MidiStatus::kNoSoundFont;
    }
    fluid_settings_t* settings = f->newSettings();
    if (!settings) {
        SetReason(reason, "the MIDI synthesizer could not start");
        return MidiStatus::kNoSynthesizer;
    }
    // Rendered here, as fast as the processor allows: the player follows the
    // samples written, and the synthesizer starts no threads.
    f->setNum(settings, "synth.sample-rate", double(rate));
    f->setStr(settings, "player.timing-source", "sample");
    f->setInt(settings, "synth.cpu-cores", 1);
    f->setInt(settings, "synth.lock-memory", 0);
    // The synthesizer's own default is quiet beside sampled sounds.
    f->setNum(settings, "synth.gain", 0.5);
    MidiStatus status = MidiStatus::kOk;
    fluid_synth_t* synth = f->newSynth(settings);
    fluid_player_t* player = nullptr;
    if (!synth) {
        SetReason(reason, "the MIDI synthesizer could not start");
        status = MidiStatus::kNoSynthesizer;
    } else if (f->loadSoundFont(synth, font.c_str(), 1) == FLUID_FAILED) {
        SetReason(reason, "the sound font " + font + " could not be read");
        status = MidiStatus::kNoSoundFont;
    } else if (!(player = f->newPlayer(synth)) || f->addFile(player, path) != FLUID_OK ||
               f->play(player) != FLUID_OK) {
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
            if (f->writeS16(synth, n, block, 0, 2, block, 1, 2) != FLUID_OK) break;
            // The player knows the piece's length once it has read the file;
            // a file it could not read has none.
            const int total = f->totalTicks(player);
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
            if (!ended) ended = f->status(player) != FLUID_PLAYER_PLAYING || f->currentTick(player) >= total;
            else if (peak <= kSilence) break;
            else tail += size_t(n);
        }
        if (status == MidiStatus::kOk && frames == 0) {
            SetReason(reason, "the MIDI file holds no sound");
            status = MidiStatus::kBadFile;
        }
    }
    if (player) f->deletePlayer(player);
    if (synth) f->deleteSynth(synth);
    f->deleteSettings(settings);
    if (status != MidiStatus::kOk) out.clear();
    return status;
}

}  // namespace platform
