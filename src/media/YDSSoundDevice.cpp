/*
 * Drives the platform sound output with one voice per emitter. File emitters load a whole wave
 * buffer, and streaming emitters get a ring buffer that WriteStream fills and the play cursor
 * drains. Emitters without a 3D voice get their volume from distance in software, while 3D
 * emitters pass position and distances to their voice and set the device's commitPending flag.
 * Changes that alter which emitters should be heard set resortPending; Update then runs
 * UpdateVoices, which culls silent or out-of-range emitters and keeps at most maxVoices audible,
 * and otherwise only commits. Each emitter's lock guards its voice on the streaming and release
 * paths.
 */
#include "media/YDSSoundDevice.h"

#include <algorithm>
#include <cmath>
#include <vector>

RT_DEFINE_TYPE(YDSSoundDevice, YSoundDevice);

namespace {
// Intensity at or below this counts as silent: Play and UpdateVoices mark such emitters culled
// instead of starting their voice.
constexpr float kSilentIntensity = 0.0001f;

// NewEmitter on this device creates YDSSoundEmitter objects, and the cast relies on the device's
// list holding only those.
YDSSoundEmitter* AsDS(YSoundEmitter* e) { return static_cast<YDSSoundEmitter*>(e); }
}  // namespace

// ---------------------------------------------------------------- emitter

YDSSoundEmitter::~YDSSoundEmitter() {
    // Held so the voice is not destroyed while a streaming call on another thread is using it.
    std::lock_guard<std::mutex> hold(lock);
    voice.reset();
}

bool YDSSoundEmitter::Begin(YSoundDevice* dev, int32_t newMode, const char* path) {
    // Any earlier voice is dropped first, so an emitter can be initialised again; the result is
    // false when the device has no open output, and the caller then loads nothing.
    Release();
    mode = newMode;
    loadStatus = 0;
    device = static_cast<YDSSoundDevice*>(dev);
    baseVolume = 0;
    intensity = 1.0f;
    fileName = path ? path : "";
    return device && device->output;
}

void YDSSoundEmitter::Finish(std::unique_ptr<platform::SoundVoice> newVoice, uint32_t duration) {
    voice = std::move(newVoice);
    // Format and byte rate are cached here because Play, SetCulled and GetStatus turn times into
    // cursor positions with them.
    format = voice->Format();
    bytesPerSecond = static_cast<uint32_t>(format.BytesPerSecond());
    durationMs = duration;
    has3D = voice->Spatial() ? 1 : 0;
    if (pitch != 1.0f) {
        // A reloaded emitter keeps the rate it was given before.
        float wanted = pitch;
        // Pitch is set back to 1 first because SetPitch returns at once when the value equals the
        // stored pitch, which would leave the new voice at its native rate.
        pitch = 1.0f;
        SetPitch(wanted);
    }
    playing = 0;
    culled = 0;
    startTime = SoundNowMs();
    // Linked only after the voice and its rates are set, so the device never sees a half-built
    // emitter.
    device->LinkEmitter(this);
}

bool YDSSoundEmitter::Initialize(YSoundDevice* dev, const char* path, bool spatialize) {
    if (!Begin(dev, kFile, path)) return false;
    // A 3D voice needs the caller's request, a device with a 3D listener and quality above 0;
    // otherwise the voice is plain and ComputeVolume attenuates it.
    bool use3D = spatialize && device->has3DListener && device->quality > 0;
    uint32_t size = 0;
    auto newVoice = use3D ? LoadWave3DBuffer(*device->output, path, &size, &loadStatus)
                          : LoadWaveBuffer(*device->output, path, &size, &loadStatus);
    if (!newVoice) return false;
    bufferBytes = newVoice->SizeBytes();
    const platform::PcmFormat& f = newVoice->Format();
    // In 64 bits: bytes x 8 overflows 32 bits for long sounds.
    uint64_t bitsPerFrame = static_cast<uint64_t>(f.channels) * static_cast<uint64_t>(f.bitsPerSample);
    // Stays 1 ms when the format has no channels, bits or rate, so the divisions below never see
    // zero.
    uint32_t duration = 1;
    if (bitsPerFrame && f.samplesPerSecond > 0)
        duration = static_cast<uint32_t>(static_cast<uint64_t>(bufferBytes) * 8 / bitsPerFrame * 1000 /
                                         static_cast<uint64_t>(f.samplesPerSecond));
    Finish(std::move(newVoice), duration);
    return true;
}

bool YDSSoundEmitter::Initialize(YSoundDevice* dev, int samplesPerSecond, int channels, int bitsPerChannel,
                                 double lengthSeconds, bool spatialize) {
    if (!Begin(dev, kStream, nullptr)) return false;
    bool use3D = spatialize && device->has3DListener && device->quality > 0;
    std::unique_ptr<platform::SoundVoice> newVoice;
    {
        // The lock covers creating the buffer and resetting the write state, so WriteStream and
        // GetQueuedBytes on another thread never see a new voice with an old write position.
        std::lock_guard<std::mutex> hold(lock);
        newVoice = DSSetupSoundBuffer(*device->output, samplesPerSecond, channels, bitsPerChannel, lengthSeconds,
                                      &bufferBytes, use3D);
        writePosition = 0;
        // With nothingWritten set, GetQueuedBytes reports 0 until the first WriteStream call.
        nothingWritten = 1;
    }
    if (!newVoice) return false;
    bytesPerSecondD = newVoice->Format().BytesPerSecond();
    // A format that reports no rate falls back to 22050 bytes per second so that secondsPerByte
    // stays finite.
    if (bytesPerSecondD == 0) bytesPerSecondD = 22050.0;
    secondsPerByte = 1.0 / bytesPerSecondD;
    Finish(std::move(newVoice), 1000);
    return true;
}

void YDSSoundEmitter::RefreshDistance() {
    if (!device) return;
    float dx = position[0] - device->listenerPosition[0];
    float dy = position[1] - device->listenerPosition[1];
    float dz = position[2] - device->listenerPosition[2];
    distanceSq = dx * dx + dy * dy + dz * dz;
}

void YDSSoundEmitter::ComputeVolume() {
    // Example with minDistance 5, maxDistance 50 (rangeScale 1/45) and baseVolume 0: at d = 27.5,
    // t is 0.5 and far is -3000, giving -1500; beyond 50 the volume is -10000.
    float d = std::sqrt(distanceSq);
    int32_t volume;
    if (d <= minDistance) {
        volume = baseVolume;
    } else if (d > maxDistance) {
        volume = -10000;
    } else {
        float t = (d - minDistance) * rangeScale;
        // Once the base is already below -3000 the far end becomes -10000, so the volume still
        // falls as the distance grows.
        float far = baseVolume < -3000 ? -10000.0f : -3000.0f;
        volume = static_cast<int32_t>((1 - t) * static_cast<float>(baseVolume) + t * far);
    }
    currentVolume = volume;
    if (voice) voice->SetVolume(volume);
}

void YDSSoundEmitter::SetModel(float minBack, float minFront, float maxBack, float maxFront, float newIntensity) {
    // Only the front distances are used; the back ones are accepted and ignored.
    maxDistanceSq = maxFront * maxFront;
    minDistance = minFront;
    maxDistance = maxFront;
    rangeScale = 1.0f / (maxFront - minFront);
    if (newIntensity != intensity) {
        if (newIntensity <= 0)
            baseVolume = -10000;
        else if (newIntensity >= 1)
            baseVolume = 0;
        else
            baseVolume = static_cast<int32_t>((1 - newIntensity) * -2000.0000298);
        intensity = newIntensity;
        currentVolume = baseVolume;
        // A 3D voice takes the base volume as it is and attenuates by the distances given below;
        // the commit waits for the device's next Update.
        if (has3D) {
            if (voice) voice->SetVolume(baseVolume);
            if (playing && device) device->commitPending = 1;
        } else {
            ComputeVolume();
        }
    } else if (!has3D) {
        ComputeVolume();
    }
    if (voice && has3D) {
        voice->SetDistances(minFront, maxFront);
        if (playing && device) device->commitPending = 1;
    }
}

void YDSSoundEmitter::Play(bool newLoop, float offsetSeconds) {
    if (mode == kStream) {
        // A stream always plays its ring buffer in a loop, whatever the caller asks for.
        loop = 0;
        std::lock_guard<std::mutex> hold(lock);
        if (voice) voice->Play(true);
        return;
    }
    if (mode != kFile) return;
    loop = newLoop ? 1 : 0;
    if (!voice) return;
    // The small margin keeps an emitter lying exactly on the maximum distance from being culled by
    // rounding.
    if (intensity > kSilentIntensity && distanceSq <= maxDistanceSq + 0.001f) {
        // Example: an offset of 1.5 s at 44100 bytes per second puts the cursor at byte 66150.
        voice->SetPlayCursor(static_cast<uint32_t>(static_cast<double>(bytesPerSecond) * offsetSeconds));
        voice->Play(loop != 0);
        // Bit 0 of bufferStatus marks a running voice; UpdateVoices and GetStatus refresh it from
        // IsPlaying.
        bufferStatus |= 1;
        if (device) {
            if (has3D) device->commitPending = 1;
            // A newly started emitter asks the device to rank its voices again.
            if (!playing) device->resortPending = 1;
        }
        culled = 0;
    } else {
        // The emitter still counts as playing (set below), so a later UpdateVoices can start it at
        // the right point through SetCulled.
        culled = 1;
    }
    playing = 1;
    // startTime is moved back by the offset, so a start at 1.5 s sets it 1500 ms before now and
    // elapsed-time checks match the cursor.
    startTime = SoundNowMs() - static_cast<uint32_t>(offsetSeconds * 1000);
}

void YDSSoundEmitter::Stop() {
    if (mode == kStream) {
        std::lock_guard<std::mutex> hold(lock);
        if (!voice) return;
        voice->Stop();
        voice->Flush();
        // After the flush the write position is moved to the play cursor, so GetQueuedBytes
        // reports nothing queued.
        writePosition = voice->GetPlayCursor();
        playing = 0;
        return;
    }
    if (!voice) return;
    // Stopping a playing emitter changes the set of candidates, so the device re-ranks.
    if (playing && device) device->resortPending = 1;
    voice->Stop();
    playing = 0;
}

void YDSSoundEmitter::SetCulled(bool newCulled) {
    // Nothing happens without a voice or when the culled state does not change.
    if (!voice || static_cast<int32_t>(newCulled) == culled) return;
    if (newCulled || !playing || (bufferStatus & 1)) {
        voice->Stop();
    } else {
        // Resuming from culled: the time since Play gives the cursor; a looping 2000 ms sound
        // after 2500 ms resumes at 500 ms, byte 22050 at 44100 bytes per second, while a
        // non-looping sound whose time is over is stopped instead.
        uint32_t elapsed = SoundNowMs() - startTime;
        if (loop && durationMs) elapsed %= durationMs;
        if (elapsed < durationMs) {
            voice->SetPlayCursor(static_cast<uint32_t>(static_cast<uint64_t>(elapsed) * bytesPerSecond / 1000));
            voice->Play(loop != 0);
        } else {
            Stop();
        }
    }
    culled = newCulled ? 1 : 0;
}

void YDSSoundEmitter::SetPlaying(bool on) {
    // Unlike Play, this starts or stops the voice alone, without cursor, culling or re-rank
    // bookkeeping.
    if (!voice) return;
    if (on)
        voice->Play(loop != 0);
    else
        voice->Stop();
    playing = on ? 1 : 0;
}

bool YDSSoundEmitter::GetStatus(bool& isPlaying, float& positionSeconds, float& durationSeconds, int& loopsLeft,
                                float& audibleLevel) {
    isPlaying = false;
    if (!voice) return false;
    bufferStatus = voice->IsPlaying() ? 1 : 0;
    isPlaying = (bufferStatus & 1) != 0;
    positionSeconds = bytesPerSecond ? static_cast<float>(voice->GetPlayCursor()) / bytesPerSecond : 0;
    loopsLeft = -1;
    audibleLevel = 1.0f;
    durationSeconds = static_cast<float>(durationMs) / 1000;
    // A culled emitter has no running voice, so the clock decides: looping sounds count as
    // playing, others only until durationMs has passed, with the position taken from the elapsed
    // time.
    if (culled && playing) {
        if (loop) {
            isPlaying = true;
        } else {
            uint32_t elapsed = SoundNowMs() - startTime;
            isPlaying = elapsed < durationMs;
            if (isPlaying) positionSeconds = static_cast<float>(elapsed) / 1000;
        }
    }
    return true;
}

void YDSSoundEmitter::GetPitch(float& value) {
    // The ratio of the voice's current frequency to its format rate, or 1 without a voice or rate.
    value = voice && format.samplesPerSecond
                ? static_cast<float>(voice->GetFrequency()) / static_cast<float>(format.samplesPerSecond)
                : 1.0f;
}

void YDSSoundEmitter::SetPitch(float value) {
    if (value == pitch || !voice) return;
    int hz = format.samplesPerSecond;
    // A pitch of exactly 1 restores the format's own rate without clamping.
    if (value != 1.0f) {
        double wanted = static_cast<double>(value) * format.samplesPerSecond;
        // Example: at 22050 Hz a pitch of 2 gives 44100 Hz, while 0.001 gives 22.05 Hz and is
        // clamped to 100.
        hz = static_cast<int>(std::clamp(wanted, 100.0, 100000.0));
    }
    voice->SetFrequency(hz);
    pitch = value;
    if (has3D && playing && device) device->commitPending = 1;
}

void YDSSoundEmitter::SetPosition(float x, float y, float z) {
    if (x == position[0] && y == position[1] && z == position[2]) {
        // An unchanged position still refreshes the distance, since the listener may have moved.
        RefreshDistance();
        return;
    }
    position[0] = x;
    position[1] = y;
    position[2] = z;
    RefreshDistance();
    if (has3D && voice) {
        voice->SetPosition(x, y, z);
        if (playing && device) device->commitPending = 1;
    }
}

void YDSSoundEmitter::SetDirection(float x, float y, float z) {
    if (x == direction[0] && y == direction[1] && z == direction[2]) return;
    direction[0] = x;
    direction[1] = y;
    direction[2] = z;
    if (has3D && voice) {
        voice->SetDirection(x, y, z);
        if (playing && device) device->commitPending = 1;
    }
}

void YDSSoundEmitter::Release() {
    // Stop is called before the lock is taken because Stop takes the same non-recursive mutex on
    // the streaming path.
    if (playing) Stop();
    has3D = 0;
    std::lock_guard<std::mutex> hold(lock);
    voice.reset();
}

int YDSSoundEmitter::WriteStream(const void* data, int n) {
    std::lock_guard<std::mutex> hold(lock);
    // Cleared before the checks, so even a failed write ends the nothing-written state.
    nothingWritten = 0;
    if (!voice || n < 0 || !bufferBytes) return -1;
    if (!voice->Write(data, static_cast<size_t>(n))) return -1;
    // The sum is taken in 64 bits and wrapped: writing 300 bytes at position 900 of a 1000-byte
    // buffer leaves position 200.
    writePosition = static_cast<uint32_t>((writePosition + static_cast<uint64_t>(n)) % bufferBytes);
    return 0;
}

int YDSSoundEmitter::WriteSilence(int n) {
    if (n <= 0) return 0;
    // The silence is written as n zero bytes through the ordinary stream path.
    std::vector<uint8_t> zeros(static_cast<size_t>(n), 0);
    return WriteStream(zeros.data(), n);
}

int YDSSoundEmitter::GetQueuedBytes() {
    std::lock_guard<std::mutex> hold(lock);
    if (!voice || nothingWritten || !bufferBytes) return 0;
    // Bytes between play cursor and write position, wrapped: write position 200 and cursor 900 in
    // a 1000-byte buffer give (200 + 1000 − 900) % 1000 = 300.
    return static_cast<int>((writePosition + bufferBytes - voice->GetPlayCursor() % bufferBytes) % bufferBytes);
}

void YDSSoundEmitter::RewindWrite(int n) {
    if (!bufferBytes) return;
    // The remainder can be negative, so it is wrapped back: rewinding 300 bytes from position 100
    // in a 1000-byte buffer gives −200, stored as 800.
    int64_t at = (static_cast<int64_t>(writePosition) - n) % bufferBytes;
    writePosition = static_cast<uint32_t>(at < 0 ? at + bufferBytes : at);
}

// ----------------------------------------------------------------- device

YDSSoundDevice::YDSSoundDevice() {
    // Quality 3 makes Initialize open the output at 44100 Hz.
    quality = 3;
    maxVoices = kDefaultVoiceLimit;
    SetListenerInterval(0);
}

YDSSoundDevice::~YDSSoundDevice() {
    RemoveAllEmitters();
    output.reset();
}

bool YDSSoundDevice::Initialize(WindowHandle) {
    listenerTime = 0;
    openError.clear();
    // Quality 2 or less opens at 22050 Hz, otherwise 44100; on failure openError keeps the reason
    // and false is returned.
    output = platform::SoundOutput::Open(quality <= 2 ? 22050 : 44100, quality >= 1, &openError);
    if (!output) return false;
    has3DListener = output->Spatial() ? 1 : 0;
    // A 3D listener gets the current position and orientation as soon as the output opens.
    if (has3DListener) ApplyListener(true, true);
    return true;
}

void YDSSoundDevice::Term() {
    StopAll();
    output.reset();
    has3DListener = 0;
}

void YDSSoundDevice::RemoveAllEmitters() {
    // Each emitter is detached before the base class empties the list, so none keeps a pointer to
    // this device.
    for (YSoundEmitter* e = emitters; e; e = e->next) AsDS(e)->Detach();
    if (background) AsDS(background)->Detach();
    YSoundDevice::RemoveAllEmitters();
}

void YDSSoundDevice::ApplyListener(bool position, bool orientation) {
    if (!has3DListener || !output) return;
    if (position) output->SetListenerPosition(listenerPosition[0], listenerPosition[1], listenerPosition[2]);
    if (orientation) output->SetListenerOrientation(listenerFront, listenerUp);
    // The changes take effect at the next Update, which commits them once per frame.
    commitPending = 1;
}

int YDSSoundDevice::Update() {
    // A pending re-rank, or a device without a 3D listener whose software volumes follow distance,
    // needs the full UpdateVoices, which also commits; otherwise only the held-back 3D changes are
    // committed.
    if (resortPending || !has3DListener) {
        UpdateVoices();
        resortPending = 0;
    } else if (output) {
        output->Commit();
    }
    commitPending = 0;
    return 0;
}

int YDSSoundDevice::UpdateVoices() {
    std::vector<YSoundEmitter*> candidates;
    for (YSoundEmitter* item = emitters; item; item = item->next) {
        YDSSoundEmitter* e = AsDS(item);
        // Only emitters that count as playing and have a voice are ranked.
        if (!e->playing || !e->voice) continue;
        e->bufferStatus = e->voice->IsPlaying() ? 1 : 0;
        e->RefreshDistance();
        // Silent or out-of-range emitters are culled at once and do not compete for voices.
        if (e->intensity <= kSilentIntensity || e->distanceSq > e->maxDistanceSq + 0.001f) {
            e->SetCulled(true);
            continue;
        }
        // Software volume follows the fresh distance; 3D voices attenuate themselves.
        if (!e->has3D) e->ComputeVolume();
        candidates.push_back(e);
    }
    candidateCount = static_cast<int32_t>(candidates.size());
    // RankVoices runs only when there are more candidates than voices.
    if (candidateCount > maxVoices) RankVoices(candidates);
    // Position in the vector decides: the first maxVoices candidates stay audible and the rest are
    // culled, so with maxVoices 8 and 10 candidates, indices 8 and 9 are culled.
    for (size_t i = 0; i < candidates.size(); ++i) candidates[i]->SetCulled(static_cast<int32_t>(i) >= maxVoices);
    if (output) output->Commit();
    commitPending = 0;
    return candidateCount;
}
