// The engine's side of sound output: the module tovel_sound (SoundOpenAl.cpp)
// is loaded when an output is first opened and every output comes from it.
#include "platform/Sound.h"

#include <atomic>

#include "platform/DynamicLibrary.h"

namespace platform {

namespace {

// Read once per Open, so a change affects only outputs opened afterwards.
std::atomic<SoundOutputKind> outputKind{SoundOutputKind::kDefault};

}  // namespace

void SetSoundOutputKind(SoundOutputKind kind) { outputKind = kind; }
SoundOutputKind GetSoundOutputKind() { return outputKind; }

// kNone returns before the statics below, so the module is loaded on the first Open of any other
// kind. A failed load is never retried; each later Open repeats the stored error.
std::unique_ptr<SoundOutput> SoundOutput::Open(int mixRate, bool spatial, std::string* error) {
    const SoundOutputKind kind = outputKind;
    if (kind == SoundOutputKind::kNone) return nullptr;
    static std::string loadError;
    static const SoundModule* module = [] {
        auto entry = reinterpret_cast<SoundModuleEntry>(LoadModuleEntry(kSoundModuleName, kSoundModuleEntry, &loadError));
        return entry ? entry() : nullptr;
    }();
    if (!module) {
        if (error) *error = loadError + " Sounds are not played.";
        return nullptr;
    }
    return module->open(mixRate, spatial, kind);
}

// Both factories only forward to the output's private virtuals, which SoundVoice can reach as a
// friend of SoundOutput.
std::unique_ptr<SoundVoice> SoundVoice::CreateStatic(SoundOutput& output, const PcmFormat& format, const void* data,
                                                     size_t bytes, bool spatial) {
    return output.NewStaticVoice(format, data, bytes, spatial);
}

std::unique_ptr<SoundVoice> SoundVoice::CreateStream(SoundOutput& output, const PcmFormat& format, size_t ringBytes,
                                                     bool spatial) {
    return output.NewStreamVoice(format, ringBytes, spatial);
}

}  // namespace platform
