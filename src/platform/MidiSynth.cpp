// The engine's side of MIDI: which sound font to use, and the module
// tovel_midi (MidiSynthFluid.cpp), loaded the first time a MIDI sound is
// rendered, which plays the file through FluidSynth.
#include "platform/MidiSynth.h"

#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/DynamicLibrary.h"

namespace platform {

namespace {

void SetReason(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
}

// The module's table, loaded once; null with why set when it cannot be loaded.
const MidiModule* Module(std::string& why) {
    static std::string error;
    static const MidiModule* module = [] {
        auto entry = reinterpret_cast<MidiModuleEntry>(LoadModuleEntry(kMidiModuleName, kMidiModuleEntry, &error));
        return entry ? entry() : nullptr;
    }();
    if (!module) why = error;
    return module;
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
    std::string why;
    const MidiModule* module = Module(why);
    if (!module) {
        // The module links the synthesizer: a missing library keeps the module out.
        SetReason(reason, "no MIDI synthesizer (libfluidsynth) could be loaded: " + why);
        return MidiStatus::kNoSynthesizer;
    }
    const std::string font = FindGeneralMidiSoundFont();
    if (font.empty()) {
        SetReason(reason, "no General MIDI sound font is installed");
        return MidiStatus::kNoSoundFont;
    }
    return module->render(path, font, rate, channels, maxSeconds, out, reason);
}

}  // namespace platform
