/*
 * Implements the part of a sound device shared by every back end: throttled listener updates, the
 * background sound, and a singly linked list of emitters that holds one reference to each.
 * SetListener compares the new listener with the stored one and passes only the changed parts to
 * ApplyListener. Emitters join the list through LinkEmitter. StopAll and StopUnmarked stop
 * playback with Release but keep emitters listed, while RemoveAllEmitters also unlinks them and
 * drops the references. ClearMarks zeroes markCount, so a later StopUnmarked releases every
 * emitter that was not marked again. RankVoices sets the order in which candidates get voices.
 */
#include "media/YSoundDevice.h"

#include <algorithm>
#include <atomic>

#include "platform/Clock.h"

RT_DEFINE_ABSTRACT_TYPE(YSoundDevice, RtRoot);

namespace {
// One interval shared by every device, read on each SetListener call; atomic because it is static
// and process-wide.
std::atomic<uint32_t> listenerInterval{150};

// Exact float comparison: any change, however small, counts as a move or a turn.
bool Differs(const float a[3], const float b[3]) { return a[0] != b[0] || a[1] != b[1] || a[2] != b[2]; }

void Copy(float to[3], const float from[3]) { std::copy(from, from + 3, to); }
}  // namespace

// Truncated to 32 bits; the unsigned subtraction in SetListener still measures the interval
// correctly across a wrap.
uint32_t SoundNowMs() { return static_cast<uint32_t>(TheClock().NowMilliseconds()); }

uint32_t YSoundDevice::GetListenerInterval() { return listenerInterval; }
void YSoundDevice::SetListenerInterval(uint32_t ms) { listenerInterval = ms; }

void YSoundDevice::SetListener(const float position[3], const float front[3], const float up[3], uint32_t time) {
    // Unsigned difference: with listenerTime 4294967200 and a wrapped time of 50, time -
    // listenerTime is 146, so a 150 ms interval still throttles. A throttled call leaves the
    // stored listener and listenerTime as they were.
    if (ThrottlesListener() && time - listenerTime < listenerInterval) return;
    // The time is stored even when nothing changed, so the next interval counts from this accepted
    // call.
    listenerTime = time;
    bool moved = Differs(position, listenerPosition);
    bool turned = Differs(front, listenerFront) || Differs(up, listenerUp);
    if (moved) Copy(listenerPosition, position);
    if (turned) {
        Copy(listenerFront, front);
        Copy(listenerUp, up);
    }
    // An unchanged listener makes no platform call.
    if (moved || turned) ApplyListener(moved, turned);
}

bool YSoundDevice::SetBackgroundSound(const char* path) {
    // The old background is released and its reference dropped even when the new path is empty, so
    // an empty path just stops it.
    if (background) {
        background->Release();
        background->Unref();
        background = nullptr;
    }
    if (!path || !*path) return false;
    YSoundEmitter* emitter = NewEmitter(0);
    // The reference is taken before Initialize, so a failed emitter stays stored as background
    // until the next call or RemoveAllEmitters drops it.
    emitter->AddRef();
    background = emitter;
    if (!emitter->Initialize(this, path, false)) return false;
    emitter->Play(false, 0);
    return emitter->playing != 0;
}

void YSoundDevice::LinkEmitter(YSoundEmitter* emitter) {
    // A released emitter that is initialised again is listed already.
    for (YSoundEmitter* e = emitters; e; e = e->next)
        if (e == emitter) return;
    // Head insertion: the most recently linked emitter comes first in Emitters().
    emitter->AddRef();
    emitter->next = emitters;
    emitters = emitter;
}

void YSoundDevice::RemoveAllEmitters() {
    while (YSoundEmitter* e = emitters) {
        // Release runs before Unref may delete the emitter, and next is read before Unref for the
        // same reason.
        e->Release();
        emitters = e->next;
        e->next = nullptr;
        e->Unref();
    }
    if (background) {
        background->Release();
        background->Unref();
        background = nullptr;
    }
    candidateCount = 0;
}

void YSoundDevice::StopAll() {
    // Emitters stay linked and referenced; only their playback stops.
    for (YSoundEmitter* e = emitters; e; e = e->next) e->Release();
    if (background) background->Release();
    candidateCount = 0;
}

void YSoundDevice::StopUnmarked() {
    for (YSoundEmitter* e = emitters; e; e = e->next)
        if (e->markCount == 0) e->Release();
    if (background && background->markCount == 0) background->Release();
}

void YSoundDevice::ClearMarks() {
    for (YSoundEmitter* e = emitters; e; e = e->next) e->markCount = 0;
}

void YSoundDevice::RankVoices(std::vector<YSoundEmitter*>& candidates) {
    std::vector<std::pair<YSoundEmitter*, float>> keyed;
    keyed.reserve(candidates.size());
    // Audibility is computed once per candidate instead of on every comparison.
    for (YSoundEmitter* e : candidates) keyed.emplace_back(e, e->GetAudibility());
    // Higher priority first. Among equal priorities above 0.5 the later startTime wins; otherwise
    // the more audible one wins. Example: two priority-1 emitters started at 1000 and 2000 rank
    // 2000 first whatever their audibility, while two at priority 0.3 rank by audibility.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first->priority != b.first->priority) return a.first->priority > b.first->priority;
        if (a.first->priority > 0.5f && a.first->startTime != b.first->startTime)
            return a.first->startTime > b.first->startTime;
        return a.second > b.second;
    });
    for (size_t i = 0; i < keyed.size(); ++i) candidates[i] = keyed[i].first;
}
