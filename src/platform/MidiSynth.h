// A General MIDI synthesizer for Standard MIDI Files: FluidSynth with a
// General MIDI sound font of the system. The synthesizer lives in a module of
// its own (tovel_midi), loaded the first time a MIDI sound is rendered, never
// before, and stays loaded for the rest of the run. A missing library or sound font is an ordinary outcome: the caller
// gets no sound and a reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Whether the bytes begin a Standard MIDI File ("MThd" with its 6-byte header
// length).
bool IsMidiData(const uint8_t* bytes, size_t size);

enum class MidiStatus { kOk, kNoSynthesizer, kNoSoundFont, kBadFile };

// Plays the MIDI file through the synthesizer into 16-bit samples at rate Hz,
// channels 1 (the two sides mixed) or 2 (interleaved), with a short tail so
// that the last notes die away. At most maxSeconds are rendered; a longer
// piece is cut there. reason says what went wrong for any other status.
MidiStatus RenderMidiFile(const char* path, int rate, int channels, double maxSeconds, std::vector<int16_t>& out,
                          std::string* reason = nullptr);

// The sound font used: the first General MIDI font of the system's sound-font
// folder that exists; empty when there is none.
std::string FindGeneralMidiSoundFont();

// What the module tovel_midi exports, under the name kMidiModuleEntry: a
// function that returns its table. render plays path with the sound font font;
// rate and channels are already checked, out is empty.
struct MidiModule {
    MidiStatus (*render)(const char* path, const std::string& font, int rate, int channels, double maxSeconds,
                         std::vector<int16_t>& out, std::string* reason);
};
using MidiModuleEntry = const MidiModule* (*)();
constexpr const char* kMidiModuleName = "tovel_midi";
constexpr const char* kMidiModuleEntry = "TovelMidiModule";

}  // namespace platform
