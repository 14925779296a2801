// MIDI files as sounds: a Standard MIDI File is played through the General
// MIDI synthesizer into a voice that sound nodes and the background sound use
// like the voice of a WAV file.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Sound.h"

// The longest piece rendered; a longer one is cut there.
constexpr double kMidiMaxSeconds = 600;

// A voice holding the MIDI file rendered at the output's rate: mono when
// spatial (so that it can be placed in the world), else stereo. Null with
// status 100 when there is no synthesizer or sound font, or the file does not
// play; *dataSize gets the bytes of sound.
std::unique_ptr<platform::SoundVoice> LoadMidiVoice(platform::SoundOutput& output, const char* path, bool spatial,
                                                    uint32_t* dataSize, int32_t* status);
