/*
 * Implements sound emitters and their device on top of an Rsx engine made by the process-wide
 * factory that SetRsxFactory installs. The device's Initialize makes the engine once, sets its
 * environment and creates the listener. An emitter's Initialize makes a cached emitter from a file
 * path and links itself into the device's list. Each UpdateVoices walks that list, mutes silent
 * emitters, ranks the rest when there are more than maxVoices, and unmutes only the first
 * maxVoices. Emitters keep their position, direction and pitch, so unchanged values make no engine
 * call.
 */
#include "media/YRSXSoundDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

RT_DEFINE_TYPE(YRSXSoundDevice, YSoundDevice);

namespace {
// Atomic so the factory can be set from any thread; the device's Initialize reads it once.
std::atomic<RsxFactory> rsxFactory{nullptr};
// UpdateVoices mutes emitters whose intensity is at or below this.
constexpr float kSilentIntensity = 0.0001f;

// Casts without a check; the emitter's Initialize is what links RSX emitters into the device's
// list.
YRSXSoundEmitter* AsRsx(YSoundEmitter* e) { return static_cast<YRSXSoundEmitter*>(e); }

void Store(float to[3], float x, float y, float z) {
    to[0] = x;
    to[1] = y;
    to[2] = z;
}
bool Same(const float v[3], float x, float y, float z) { return v[0] == x && v[1] == y && v[2] == z; }
}  // namespace

void SetRsxFactory(RsxFactory factory) { rsxFactory = factory; }

// ---------------------------------------------------------------- emitter

YRSXSoundEmitter::YRSXSoundEmitter() {}

YRSXSoundEmitter::~YRSXSoundEmitter() { Release(); }

bool YRSXSoundEmitter::Initialize(YSoundDevice* device, const char* path, bool spatialize) {
    // Releasing first means that initializing again drops the previous engine emitter.
    Release();
    mode = kFile;
    auto* dev = static_cast<YRSXSoundDevice*>(device);
    RsxEmitterDescription description;
    // One flag set for a spatialized sound on a device with quality above 0, the other in every
    // other case.
    description.flags = spatialize && dev->quality > 0 ? 9 : 13;
    // The path must fit the record whole: a cut path would name another file.
    size_t length = path ? std::strlen(path) : 0;
    // The length limit leaves at least one byte of the path record after the path. Failing here
    // leaves the emitter released and not linked.
    if (!dev->rsx || length == 0 || length >= RsxEmitterDescription::kPathBytes) return false;
    std::memcpy(description.path, path, length);
    emitter = dev->rsx->CreateCachedEmitter(description);
    if (!emitter) return false;
    intensity = 1.0f;
    playing = 0;
    // New emitters start muted and not playing, with a default model of 0.5 minimum on both sides,
    // 100 back and 500 front maximum, and intensity 1.
    emitter->SetMute(true);
    RsxModel model;
    model.minBack = model.minFront = 0.5f;
    model.maxBack = 100;
    model.maxFront = 500;
    model.intensity = 1.0f;
    emitter->SetModel(model);
    startTime = SoundNowMs();
    dev->LinkEmitter(this);
    return true;
}

void YRSXSoundEmitter::SetCulled(bool newCulled) {
    if (static_cast<int32_t>(newCulled) == culled) return;
    // Culling only mutes; playback goes on, so un-culling resumes where the sound is.
    if (emitter) emitter->SetMute(newCulled);
    culled = newCulled ? 1 : 0;
}

void YRSXSoundEmitter::SetPlaying(bool on) {
    if (!emitter) return;
    emitter->ControlMedia(on ? kResume : kPause, 0, 0);
    playing = on ? 1 : 0;
    emitter->SetMute(!on);
}

void YRSXSoundEmitter::SetModel(float minBack, float minFront, float maxBack, float maxFront, float newIntensity) {
    // Negative intensities become 0 and are kept even without an engine emitter, so UpdateVoices
    // treats such an emitter as silent.
    intensity = std::max(newIntensity, 0.0f);
    if (!emitter) return;
    RsxModel model;
    model.minBack = minBack;
    model.minFront = minFront;
    model.maxBack = maxBack;
    model.maxFront = maxFront;
    model.intensity = intensity;
    emitter->SetModel(model);
}

bool YRSXSoundEmitter::GetStatus(bool& isPlaying, float& positionSeconds, float& durationSeconds, int& loopsLeft,
                                 float& audibleLevel) {
    isPlaying = false;
    // mediaInfo is refreshed here as well as in UpdateVoices. On failure only isPlaying is
    // written.
    if (!emitter || !emitter->QueryMediaState(mediaInfo)) return false;
    isPlaying = mediaInfo.controlState == kPlay;
    positionSeconds = mediaInfo.position;
    durationSeconds = mediaInfo.duration;
    loopsLeft = mediaInfo.loopsLeft;
    audibleLevel = mediaInfo.audibleLevel;
    return true;
}

void YRSXSoundEmitter::Play(bool loop, float offsetSeconds) {
    if (!emitter) return;
    // Passes 0 when looping and 1 otherwise.
    emitter->ControlMedia(kPlay, loop ? 0 : 1, offsetSeconds);
    playing = 1;
    emitter->SetMute(false);
    startTime = SoundNowMs();
    // Playing clears the cull and unmutes, whatever the earlier state.
    culled = 0;
}

void YRSXSoundEmitter::Stop() {
    if (!emitter) return;
    emitter->ControlMedia(kStop, 0, 0);
    // Stop leaves the mute state as it is.
    playing = 0;
}

void YRSXSoundEmitter::GetPlayWindow(float& begin, float& end) {
    begin = end = 0;
    if (emitter) emitter->GetMarks(begin, end);
}

void YRSXSoundEmitter::SetPlayWindow(float begin, float end) {
    if (emitter) emitter->SetMarks(begin, end);
}

void YRSXSoundEmitter::GetPitch(float& value) { value = emitter ? emitter->GetPitch() : 1.0f; }

void YRSXSoundEmitter::SetPitch(float value) {
    // Example: 8 clamps to 4, and a later 6 also clamps to 4 and is skipped as unchanged. Without
    // an engine emitter the stored pitch stays as it was.
    value = std::clamp(value, 0.25f, 4.0f);
    if (value == pitch || !emitter) return;
    emitter->SetPitch(value);
    pitch = value;
}

void YRSXSoundEmitter::SetPosition(float x, float y, float z) {
    // Values are stored even without an engine emitter, but Initialize does not send stored
    // position or direction.
    if (Same(position, x, y, z)) return;
    Store(position, x, y, z);
    if (emitter) emitter->SetPosition(position);
}

void YRSXSoundEmitter::SetDirection(float x, float y, float z) {
    if (Same(direction, x, y, z)) return;
    Store(direction, x, y, z);
    if (emitter) emitter->SetOrientation(direction);
}

// The emitter stays linked in the device's list; UpdateVoices skips it while it has no engine
// emitter.
void YRSXSoundEmitter::Release() {
    if (!emitter) return;
    if (playing) Stop();
    emitter.reset();
}

// ----------------------------------------------------------------- device

YRSXSoundDevice::YRSXSoundDevice() {
    maxVoices = kDefaultVoiceLimit;
    quality = 2;
    speedOfSound = 0;
}

YRSXSoundDevice::~YRSXSoundDevice() {
    // Emitters are removed before Term releases the listener and the engine.
    RemoveAllEmitters();
    Term();
}

void YRSXSoundDevice::SetQuality(int level) {
    quality = level;
    // Any level is stored, but only 1 to 3 changes cpuBudget (level 1 gives 0, level 3 gives 2)
    // and updates the engine; emitters made later still compare quality with 0.
    if (level < 1 || level > 3) return;
    cpuBudget = level - 1;
    if (!rsx) return;
    RsxEnvironment environment;
    environment.flags = 6;
    environment.speedOfSound = speedOfSound;
    environment.cpuBudget = cpuBudget;
    rsx->SetEnvironment(environment);
}

bool YRSXSoundDevice::Initialize(WindowHandle window) {
    listenerTime = 0;
    // The engine is made only once and kept when the listener fails, so a failed call can be
    // repeated; without a factory, or when it returns null, the result is false.
    if (!rsx) {
        RsxFactory factory = rsxFactory;
        if (factory) rsx = factory();
        if (!rsx) return false;
    }
    RsxEnvironment environment;
    environment.flags = 4;
    environment.speedOfSound = speedOfSound;
    environment.cpuBudget = cpuBudget;
    rsx->SetEnvironment(environment);
    if (!rsx->CreateDirectListener(window)) return false;
    listener = true;
    // The stored listener position and orientation are pushed at once.
    ApplyListener(true, true);
    return true;
}

void YRSXSoundDevice::Term() {
    // Emitters are stopped before the listener and engine go.
    StopAll();
    if (rsx && listener) rsx->ReleaseListener();
    listener = false;
    rsx.reset();
}

void YRSXSoundDevice::ApplyListener(bool position, bool orientation) {
    if (!rsx || !listener) return;
    if (position) rsx->SetListenerPosition(listenerPosition);
    if (orientation) rsx->SetListenerOrientation(listenerFront, listenerUp);
}

// Emitters that are not playing keep their mute state. Example: maxVoices 8 and 10 candidates are
// ordered by RankVoices, the first 8 are unmuted and the last 2 muted; the return is 10, counting
// the muted ones.
int YRSXSoundDevice::UpdateVoices() {
    std::vector<YSoundEmitter*> candidates;
    for (YSoundEmitter* item = emitters; item; item = item->next) {
        YRSXSoundEmitter* e = AsRsx(item);
        if (!e->playing || !e->emitter) continue;
        if (e->intensity <= kSilentIntensity) {
            e->emitter->SetMute(true);
            continue;
        }
        // Fresh media state for RankVoices to order by.
        e->emitter->QueryMediaState(e->mediaInfo);
        candidates.push_back(e);
    }
    candidateCount = static_cast<int32_t>(candidates.size());
    // At or under the limit the list order stands and every candidate is unmuted.
    if (candidateCount > maxVoices) RankVoices(candidates);
    for (size_t i = 0; i < candidates.size(); ++i)
        AsRsx(candidates[i])->emitter->SetMute(static_cast<int32_t>(i) >= maxVoices);
    return candidateCount;
}
