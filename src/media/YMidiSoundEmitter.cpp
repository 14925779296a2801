/*
 * Drives a MidiStreamPlayer behind a sound emitter. Play restarts the stream and backdates
 * startTime by the offset, so a later un-cull can resume at the elapsed position. Stop halts the
 * stream and, once it is stopped, closes the player and frees headers and tracks. Failed records
 * every player code and shows each nonzero one in a message box.
 */
#include "media/YMidiSoundEmitter.h"

#include "platform/MessageBox.h"

YMidiSoundEmitter::~YMidiSoundEmitter() { Release(); }

bool YMidiSoundEmitter::Failed(int code) {
    lastError = code;
    if (code == 0) return false;
    // Without a player only the number can be shown.
    std::string text = stream ? stream->ErrorText(code) : std::to_string(code);
    platform::ShowMessageBox(platform::BoxKind::Error, text.c_str(), "Midi player");
    return true;
}

void YMidiSoundEmitter::SetCulled(bool newCulled) {
    if (static_cast<int32_t>(newCulled) == culled) return;
    // Culling, a stopped emitter, or a stream still playing all lead to Stop.
    if (newCulled || !playing || streamPlaying) {
        Stop();
    } else {
        // Example: durationMs 3000 and 7500 ms elapsed while looping wrap to 1500 and resume at
        // 1.5 s; without looping, 7500 >= 3000 stops. A zero duration always stops.
        uint32_t elapsed = SoundNowMs() - startTime;
        if (loop && durationMs) elapsed %= durationMs;
        if (elapsed < durationMs)
            Play(loop != 0, static_cast<float>(elapsed) / 1000);
        else
            Stop();
    }
    culled = newCulled ? 1 : 0;
}

void YMidiSoundEmitter::SetPlaying(bool on) {
    if (!stream) return;
    if (on) {
        stream->Restart();
        playing = 1;
        paused = 0;
    } else {
        stream->Pause();
        playing = 0;
        paused = 1;
    }
}

bool YMidiSoundEmitter::GetStatus(bool& isPlaying, float& positionSeconds, float&, int&, float&) {
    isPlaying = streamPlaying != 0;
    uint32_t ms = 0;
    if (stream && stream->PositionMs(ms)) positionSeconds = static_cast<float>(ms) / 1000;
    return true;
}

void YMidiSoundEmitter::Play(bool newLoop, float offsetSeconds) {
    loop = newLoop ? 1 : 0;
    if (!opened || !stream) {
        streamPlaying = 0;
        return;
    }
    state = kIdle;
    stream->Restart();
    culled = 0;
    streamPlaying = 1;
    playing = 1;
    // Backdating keeps SoundNowMs() - startTime equal to the position: an offset of 1.5 s puts
    // startTime 1500 ms earlier.
    startTime = SoundNowMs() - static_cast<uint32_t>(offsetSeconds * 1000);
}

void YMidiSoundEmitter::Stop() {
    if (opened || streamPlaying || state != kStopped) {
        streamPlaying = paused = playing = 0;
        if (state != kStopped && state != kCompleted) state = kStopping;
        // A failed stop or reset leaves the stream open, and the message box has already been
        // shown.
        if (stream && (Failed(stream->Stop()) || Failed(stream->ResetOutput()))) return;
    }
    if (!stream || !stream->WaitDone(kStopWaitMs)) state = kStopped;
    if (state != kStopped) return;
    state = kIdle;
    // Teardown runs only for a stream that was opened.
    if (!opened) return;
    file = -1;
    tracks.clear();
    if (headersPrepared) {
        // Both header buffers are unprepared before they are cleared and the player is closed.
        for (int i = 0; i < 2; ++i) Failed(stream->UnprepareHeader(i));
        headersPrepared = 0;
    }
    headers[0].clear();
    headers[1].clear();
    if (stream) Failed(stream->Close());
    stream.reset();
    opened = 0;
}

void YMidiSoundEmitter::SetPosition(float x, float y, float z) {
    if (x == position[0] && y == position[1] && z == position[2]) return;
    position[0] = x;
    position[1] = y;
    position[2] = z;
    RefreshDistance();
}

void YMidiSoundEmitter::SetDirection(float x, float y, float z) {
    direction[0] = x;
    direction[1] = y;
    direction[2] = z;
}

void YMidiSoundEmitter::Release() {
    // A stream still held after Stop is unprepared and closed here without message boxes before
    // the base class releases.
    Stop();
    if (stream) {
        if (headersPrepared)
            for (int i = 0; i < 2; ++i) stream->UnprepareHeader(i);
        headersPrepared = 0;
        stream->Close();
        stream.reset();
    }
    YDSSoundEmitter::Release();
}
