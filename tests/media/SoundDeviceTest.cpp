/*
 * Drives the mixer sound device, its emitters, the RIFF wave reader, the multi-copy sound object
 * and the result-code texts against a loopback output that mixes only when a test calls Render,
 * with a settable clock supplying time. The 3D-library device and the MIDI emitter are driven
 * through fakes. The 3D fakes write into a log reached through a file-level pointer, which a test
 * must set before installing the factory and clear afterwards. The MIDI fake records every wait it
 * is given. Fixture destructors put back the output kind and the listener interval.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/WaveFile.h"
#include "media/WaveReader.h"
#include "media/YDSSoundDevice.h"
#include "media/YMidiSoundEmitter.h"
#include "media/YRSXSoundDevice.h"
#include "media/SoundFixtures.h"
#include "platform/MessageBox.h"
#include "support/TempDir.h"

using namespace soundtest;

namespace {

// A mixer device on the loopback output with the listener at the origin
// looking down -z.
struct LoopbackDevice {
    // Quality is set before Initialize because, as the loopback mix test shows, it decides the mix
    // rate (3 gives 44100, 2 gives 22050) and whether a 3D listener exists (0 gives none). The
    // listener is placed only when Initialize succeeded, and Update commits it before any emitter
    // is loaded.
    explicit LoopbackDevice(int quality = 3) {
        device.SetQuality(quality);
        ok = device.Initialize(0);
        float at[3] = {0, 0, 0}, front[3] = {0, 0, -1}, up[3] = {0, 1, 0};
        if (ok) device.SetListener(at, front, up, SoundNowMs());
        device.Update();
    }
    // The emitter goes into held before Initialize, so it is released with the fixture even when
    // loading fails; the returned raw pointer is usable only while this LoopbackDevice lives.
    YDSSoundEmitter* Load(const std::string& path, bool spatial) {
        auto* e = static_cast<YDSSoundEmitter*>(device.NewEmitter(0));
        held.emplace_back();
        held.back().reset(e);
        e->Initialize(&device, path.c_str(), spatial);
        return e;
    }
    // Members are built in declaration order: the clock is installed and the output kind switched
    // to loopback before the device is constructed, so the device opens the loopback output and
    // reads the test's time.
    ManualClock clock;
    LoopbackOutput output;
    YDSSoundDevice device;
    // Declared after device, so it is destroyed first and every emitter is released while its
    // device still exists.
    std::vector<YSoundEmitterRef> held;
    bool ok = false;
};

}  // namespace

// The interval is set to 150 before the device is built and reads 0 right after, so construction
// resets it; LoopbackOutput puts back the earlier value when the test ends.
TEST(SoundDevice, ConstructingTheMixerDeviceDropsTheListenerInterval) {
    LoopbackOutput output;
    YSoundDevice::SetListenerInterval(150);
    ManualClock clock;
    YDSSoundDevice device;
    EXPECT_EQ(YSoundDevice::GetListenerInterval(), 0u);
    ASSERT_TRUE(device.Initialize(0));
    YSoundDevice::SetListenerInterval(150);
    float p1[3] = {1, 0, 0}, p2[3] = {2, 0, 0}, front[3] = {0, 0, -1}, up[3] = {0, 1, 0};
    device.SetListener(p1, front, up, 1000);
    device.SetListener(p2, front, up, 1100);
    // With a 150 ms interval, an update 100 ms after the last one (1000 to 1100) is dropped and x
    // stays 1; at interval 0 the update at 1200 is taken.
    EXPECT_EQ(device.listenerPosition[0], 1) << "100 ms later is ignored at a 150 ms interval";
    YSoundDevice::SetListenerInterval(0);
    device.SetListener(p2, front, up, 1200);
    EXPECT_EQ(device.listenerPosition[0], 2);
}

// Three emitters on one file compete for two voices; each case gives, per emitter, its priority,
// its model intensity and whether it should end up culled.
TEST(SoundDevice, RanksVoicesByPriorityStartAndLoudness) {
    TempDir dir;
    std::string wav = WriteWav(dir / "a.wav", WavSpec{.seconds = 2});
    struct Case {
        const char* name;
        std::vector<float> priorities;
        std::vector<float> intensities;
        std::vector<bool> culled;
    };
    const Case cases[] = {
        {"priority 0 loses", {0, 1, 1}, {1, 1, 1}, {true, false, false}},
        {"equal 0.7: the two started last", {0.7f, 0.7f, 0.7f}, {1, 1, 1}, {true, false, false}},
        {"intensity 0 always culled", {1, 0, 0}, {0, 1, 1}, {true, false, false}},
    };
    for (const Case& c : cases) {
        LoopbackDevice d;
        ASSERT_TRUE(d.ok);
        d.device.SetMaxVoices(2);
        EXPECT_EQ(d.device.UpdateVoices(), 0) << "nothing playing";
        std::vector<YDSSoundEmitter*> emitters;
        for (size_t i = 0; i < 3; ++i) {
            YDSSoundEmitter* e = d.Load(wav, false);
            e->priority = c.priorities[i];
            e->SetModel(1, 1, 100, 100, c.intensities[i]);
            // Advancing the clock 10 ms before each Play gives every emitter its own start time,
            // which decides between equal priorities.
            d.clock.ms += 10;
            e->Play(false, 0);
            emitters.push_back(e);
        }
        int audible = d.device.UpdateVoices();
        // The count still includes an emitter culled only for the two-voice limit, giving 3, but
        // leaves out one with intensity 0, giving 2.
        EXPECT_EQ(audible, c.intensities[0] == 0 ? 2 : 3) << c.name;
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(emitters[i]->culled != 0, c.culled[i]) << c.name << " " << i;
    }
}

// Volume, pitch, start offset and status of one non-spatial emitter playing a 2 second, 22050 Hz,
// 16-bit mono sine.
TEST(SoundDevice, EmitterVolumePitchAndPlayOffsets) {
    TempDir dir;
    LoopbackDevice d;
    ASSERT_TRUE(d.ok);
    YDSSoundEmitter* e = d.Load(WriteWav(dir / "a.wav", WavSpec{.seconds = 2}), false);
    ASSERT_TRUE(e->IsValid());
    // 22050 frames a second for 2 seconds is 2000 ms.
    EXPECT_EQ(e->durationMs, 2000u);
    e->SetModel(5, 5, 50, 50, 1);
    e->SetPosition(27.5f, 0, 0);
    e->ComputeVolume();
    EXPECT_EQ(e->currentVolume, -1500);
    // Lower intensity lowers the base volume: 0.5 gives -1000 and 0 gives -10000; intensity 1 is
    // set back before the pitch checks.
    e->SetModel(5, 5, 50, 50, 0.5f);
    EXPECT_EQ(e->baseVolume, -1000);
    e->SetModel(5, 5, 50, 50, 0);
    EXPECT_EQ(e->baseVolume, -10000);
    e->SetModel(5, 5, 50, 50, 1);

    struct PitchCase {
        float pitch;
        int hz;
    };
    // Pitch scales the file rate of 22050 Hz: 2.0 gives 44100 and 1.0 gives 22050, while 0.001
    // would give about 22 Hz and comes out as 100.
    for (PitchCase p : {PitchCase{2.0f, 44100}, {0.001f, 100}, {1.0f, 22050}}) {
        e->SetPitch(p.pitch);
        EXPECT_EQ(e->voice->GetFrequency(), p.hz) << p.pitch;
    }

    // Starting 1.5 s in backdates startTime by 1500 ms and puts the cursor 1.5 seconds of bytes
    // in, 66150 for this file's 44100 bytes a second.
    e->Play(false, 1.5f);
    EXPECT_EQ(e->startTime, static_cast<uint32_t>(d.clock.ms - 1500));
    EXPECT_EQ(e->voice->GetPlayCursor(), 1.5 * e->bytesPerSecond);
    e->SetCulled(true);
    bool playing = false;
    float position = 0, duration = 0, level = 0;
    int loops = 0;
    // Culling does not stop the sound: 400 ms after a start 1.5 s in, the position is 1.9 s and it
    // still plays; 200 ms more passes the 2 s end, so playing turns false.
    d.clock.ms += 400;
    ASSERT_TRUE(e->GetStatus(playing, position, duration, loops, level));
    EXPECT_TRUE(playing) << "culled, it still plays for the rest of the sound";
    EXPECT_NEAR(position, 1.9f, 1e-3);
    d.clock.ms += 200;
    e->GetStatus(playing, position, duration, loops, level);
    EXPECT_FALSE(playing);

    // At x = 60 the emitter lies past the distance set by SetModel, so UpdateVoices counts nothing
    // and marks it culled even though Play was called.
    e->SetPosition(60, 0, 0);
    e->SetCulled(false);
    e->Play(false, 0);
    EXPECT_EQ(d.device.UpdateVoices(), 0) << "beyond the maximum distance";
    EXPECT_TRUE(e->culled);
}

// Each case writes a WAV file with one defect and checks whether it loads and what loadStatus
// holds. A declared data size past the file still loads, flagged as truncated; seven header
// defects report not-RIFF, and a non-PCM tag or 24 bits report not-PCM.
TEST(SoundDevice, WaveFilesLoadOrFailWithTheirStatus) {
    TempDir dir;
    struct Case {
        const char* name;
        WavSpec spec;
        bool loads;
        int status;
    };
    const Case cases[] = {
        {"16-bit mono", {}, true, 0},
        {"8-bit stereo", {.channels = 2, .bits = 8}, true, 0},
        {"fmt of 12 bytes", {.fmtSize = 12}, false, kWaveNotRiff},
        {"fmt of 14 bytes for PCM", {.fmtSize = 14}, false, kWaveNotRiff},
        {"not PCM", {.formatTag = 3, .extraBytes = 0}, false, kWaveNotPcm},
        {"24-bit", {.bits = 24}, false, kWaveNotPcm},
        {"no RIFF mark", {.riffMark = false}, false, kWaveNotRiff},
        {"no data chunk", {.dataChunk = false}, false, kWaveNotRiff},
        {"no channels", {.channels = 0}, false, kWaveNotRiff},
        {"block align wrong", {.blockAlignDelta = 1}, false, kWaveNotRiff},
        {"RIFF length past the file", {.dataChunk = false, .riffSizeDelta = 1 << 30}, false, kWaveNotRiff},
        {"data past the end", {.dataSizeDelta = 5000}, true, kWaveTruncated},
    };
    LoopbackDevice d;
    ASSERT_TRUE(d.ok);
    // Every case rewrites the same path; each emitter stays in d.held until the test ends.
    for (const Case& c : cases) {
        std::string path = WriteWav(dir / "case.wav", c.spec);
        YDSSoundEmitter* e = d.Load(path, true);
        EXPECT_EQ(e->IsValid(), c.loads) << c.name;
        EXPECT_EQ(e->loadStatus, c.status) << c.name;
    }
    YDSSoundEmitter* missing = d.Load(dir / "missing.wav", false);
    EXPECT_EQ(missing->loadStatus, kWaveCannotOpen);

    // A stereo file asked for as spatial still loads, but without a 3D voice; a mono file gets
    // one.
    YDSSoundEmitter* stereo = d.Load(WriteWav(dir / "s.wav", WavSpec{.channels = 2}), true);
    EXPECT_TRUE(stereo->IsValid()) << "a stereo file asked for 3D gets a plain voice";
    EXPECT_EQ(stereo->has3D, 0);
    YDSSoundEmitter* mono = d.Load(WriteWav(dir / "m.wav", WavSpec{}), true);
    EXPECT_EQ(mono->has3D, 1);

    // 100 s of 8-bit mono at 44100 Hz is 4,410,000 bytes, and times 1000 that is 4,410,000,000,
    // past the 32-bit limit of 4,294,967,295; the exact 100000 ms checks that the duration
    // survives numbers this large.
    YDSSoundEmitter* longer =
        d.Load(WriteWav(dir / "long.wav", WavSpec{.rate = 44100, .bits = 8, .seconds = 100, .frequency = 0}), false);
    EXPECT_EQ(longer->durationMs, 100000u) << "no 32-bit overflow";
}

// A 0.01 s file has 220 frames of 2 bytes, 440 data bytes: a read of 100 gives 100, a far larger
// read gives the remaining 340, and Reset brings back the full 440.
TEST(SoundDevice, RiffReaderReadsFormatAndDataInPieces) {
    TempDir dir;
    WaveReader reader;
    ASSERT_TRUE(reader.Open(WriteWav(dir / "a.wav", WavSpec{.seconds = 0.01}).c_str()));
    // A plain 16-byte PCM fmt chunk reports a format size of 18.
    EXPECT_EQ(reader.Format().Size(), 18u);
    uint32_t total = reader.BytesLeft();
    std::vector<uint8_t> buffer(100000);
    uint32_t got = 0;
    ASSERT_TRUE(reader.Read(100, buffer.data(), got));
    EXPECT_EQ(got, 100u);
    ASSERT_TRUE(reader.Read(100000, buffer.data(), got));
    EXPECT_EQ(got, total - 100) << "only what is left";
    ASSERT_TRUE(reader.Reset());
    EXPECT_EQ(reader.BytesLeft(), total);

    // A chunk of 16 bytes plus a 2-byte extra size plus 22 extra bytes reports 40; a 12-byte chunk
    // or a missing file makes Open fail.
    ASSERT_TRUE(reader.Open(WriteWav(dir / "b.wav", WavSpec{.formatTag = 2, .extraBytes = 22}).c_str()));
    EXPECT_EQ(reader.Format().Size(), 40u);
    EXPECT_FALSE(reader.Open(WriteWav(dir / "c.wav", WavSpec{.fmtSize = 12}).c_str()));
    EXPECT_FALSE(reader.Open((dir / "none.wav").c_str()));
}

// One spatial emitter is heard through the loopback mix while the listener turns and the source
// moves; each Render of 4410 frames mixes 0.1 s at 44100 Hz and returns the RMS of each channel.
TEST(SoundDevice, LoopbackMixHearsSidesCommitsAndCulls) {
    TempDir dir;
    LoopbackDevice d;
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.device.Output()->MixRate(), 44100);
    YDSSoundEmitter* e = d.Load(WriteWav(dir / "sine.wav", WavSpec{.seconds = 2}), true);
    ASSERT_EQ(e->has3D, 1);
    e->SetModel(1, 1, 100, 100, 1);
    // The listener looks down -z with +y up, so +x lies to its right.
    e->SetPosition(2, 0, 0);
    e->Play(true, 0);
    d.device.Update();
    StereoLevel right = Render(*d.device.Output(), 4410);
    EXPECT_GT(right.right, 2 * right.left) << "a source on the right sounds right";

    float at[3] = {0, 0, 0}, back[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    d.clock.ms += 1000;
    // Turning the listener to face +z takes effect only at the next Update: the render before it
    // still favours the right.
    d.device.SetListener(at, back, up, SoundNowMs());
    StereoLevel before = Render(*d.device.Output(), 4410);
    EXPECT_GT(before.right, before.left) << "nothing changes before the commit";
    d.device.Update();
    StereoLevel turned = Render(*d.device.Output(), 4410);
    EXPECT_GT(turned.left, 2 * turned.right) << "turned round, the sides swap";

    // At x = -2 while facing +z the source is on the right again, but only once Update commits the
    // move.
    e->SetPosition(-2, 0, 0);
    StereoLevel moving = Render(*d.device.Output(), 4410);
    EXPECT_GT(moving.left, moving.right) << "the move waits for the frame's commit";
    d.device.Update();
    StereoLevel moved = Render(*d.device.Output(), 4410);
    EXPECT_GT(moved.right, 2 * moved.left);

    // After culling, the first render still carries the mixer's last block, so only the second is
    // expected to be near silence, under 20 summed RMS.
    e->SetCulled(true);
    d.device.Update();
    Render(*d.device.Output(), 4410);  // the mixer's last block
    StereoLevel culled = Render(*d.device.Output(), 4410);
    EXPECT_LT(culled.left + culled.right, 20.0);

    // Quality 2 halves the mix rate to 22050; quality 0 leaves no 3D listener, so even a mono file
    // asked for as spatial gets a plain voice.
    LoopbackDevice low(2);
    ASSERT_TRUE(low.ok);
    EXPECT_EQ(low.device.Output()->MixRate(), 22050);
    LoopbackDevice flat(0);
    ASSERT_TRUE(flat.ok);
    EXPECT_EQ(flat.device.has3DListener, 0);
    EXPECT_EQ(flat.Load(dir / "sine.wav", true)->has3D, 0) << "quality 0: software attenuation";
}

// At 22050 Hz mono 16-bit the ring holds 44100 bytes. A 4410-byte block queues whole, rendering
// 1102 frames drains part of it, a 50000-byte write is refused with -1, and Stop empties the
// queue.
TEST(SoundDevice, StreamingEmitterQueuesBlocks) {
    LoopbackDevice d;
    ASSERT_TRUE(d.ok);
    YSoundEmitterRef e;
    e.reset(d.device.NewEmitter(0));
    ASSERT_TRUE(e->CanStream());
    ASSERT_TRUE(e->Initialize(&d.device, 22050, 1, 16, 1.0, false));
    EXPECT_EQ(e->GetBufferBytes(), 44100);
    EXPECT_EQ(e->GetQueuedBytes(), 0);
    std::vector<uint8_t> block(4410, 0);
    EXPECT_EQ(e->WriteStream(block.data(), 4410), 0);
    EXPECT_EQ(e->GetQueuedBytes(), 4410);
    e->Play(false, 0);
    Render(*d.device.Output(), 1102);
    EXPECT_LT(e->GetQueuedBytes(), 4410);
    EXPECT_EQ(e->WriteStream(std::vector<uint8_t>(50000).data(), 50000), -1) << "more than the ring holds";
    e->Stop();
    EXPECT_EQ(e->GetQueuedBytes(), 0);
    e->Release();
}

// Three copies of a 0.5 s, 22050 Hz, 16-bit mono file, 22050 data bytes; looping is refused unless
// there is a single copy.
TEST(SoundDevice, SoundObjectTakesItsCopiesInTurn) {
    TempDir dir;
    LoopbackDevice d;
    ASSERT_TRUE(d.ok);
    platform::SoundOutput& out = *d.device.Output();
    std::string sine = WriteWav(dir / "sine.wav", WavSpec{});
    auto object = SoundObject::Create(out, sine.c_str(), 3);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->Copies(), 3);
    EXPECT_EQ(object->DataSize(), 22050u);
    EXPECT_FALSE(object->Play(true)) << "no looping with several copies";

    platform::SoundVoice* played[4];
    // Each pass asks which copy is next and plays it, rendering 441 frames in between so the busy
    // copies advance; with all three busy the fourth play takes the first copy again and rewinds
    // it, so its cursor falls behind the third's.
    for (auto*& voice : played) {
        voice = object->GetFreeBuffer();
        ASSERT_TRUE(object->Play(false));
        Render(out, 441);
    }
    EXPECT_NE(played[0], played[1]);
    EXPECT_NE(played[1], played[2]);
    EXPECT_NE(played[0], played[2]);
    EXPECT_EQ(played[3], played[0]) << "all busy: the next in turn is taken again";
    EXPECT_LT(played[0]->GetPlayCursor(), played[2]->GetPlayCursor()) << "the taken copy was rewound";
    for (platform::SoundVoice* voice : played) EXPECT_TRUE(voice->IsPlaying());

    // Stop halts every copy and puts each cursor back at 0.
    object->Stop();
    for (platform::SoundVoice* voice : played) {
        EXPECT_FALSE(voice->IsPlaying());
        EXPECT_EQ(voice->GetPlayCursor(), 0u);
    }

    // With one copy, GetFreeBuffer keeps returning it and rewinds it to 0, even after it has
    // looped through 441 frames.
    auto single = SoundObject::Create(out, sine.c_str(), 1);
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->Play(true)) << "a single copy may loop";
    Render(out, 441);
    EXPECT_EQ(single->GetFreeBuffer(), single->GetFreeBuffer());
    EXPECT_EQ(single->GetFreeBuffer()->GetPlayCursor(), 0u) << "its only copy is rewound for the next play";

    struct Failure {
        const char* name;
        std::string path;
        int copies;
        int32_t status;
    };
    // Each failure leaves its status through the out-pointer, which starts at -1 so an unwritten
    // status would show; zero copies fails although the file is fine, so its status is kWaveOk.
    const Failure failures[] = {
        {"no copies", sine, 0, kWaveOk},
        {"missing file", dir / "none.wav", 2, kWaveCannotOpen},
        {"not PCM", WriteWav(dir / "f.wav", WavSpec{.formatTag = 3, .extraBytes = 0}), 2, kWaveNotPcm},
        {"not RIFF", WriteWav(dir / "r.wav", WavSpec{.riffMark = false}), 2, kWaveNotRiff},
    };
    for (const Failure& f : failures) {
        int32_t status = -1;
        EXPECT_FALSE(SoundObject::Create(out, f.path.c_str(), f.copies, &status)) << f.name;
        EXPECT_EQ(status, f.status) << f.name;
    }
}

// Each known code's text begins with its name and " (" and ends with ')'. Two texts are checked in
// full and two codes by value. Codes outside the table get one shared unknown-code text, including
// 0, 1, -1, kDsErrorBase itself and kDsErrorBase + 11.
TEST(SoundDevice, ResultCodesHaveTheirTexts) {
    struct Case {
        int32_t code;
        const char* name;
    };
    const Case cases[] = {
        {DSERR_ALLOCATED, "DSERR_ALLOCATED"},
        {DSERR_CONTROLUNAVAIL, "DSERR_CONTROLUNAVAIL"},
        {DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM"},
        {DSERR_INVALIDCALL, "DSERR_INVALIDCALL"},
        {DSERR_GENERIC, "DSERR_GENERIC"},
        {DSERR_PRIOLEVELNEEDED, "DSERR_PRIOLEVELNEEDED"},
        {DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY"},
        {DSERR_BADFORMAT, "DSERR_BADFORMAT"},
        {DSERR_UNSUPPORTED, "DSERR_UNSUPPORTED"},
        {DSERR_NODRIVER, "DSERR_NODRIVER"},
        {DSERR_ALREADYINITIALIZED, "DSERR_ALREADYINITIALIZED"},
        {DSERR_NOAGGREGATION, "DSERR_NOAGGREGATION"},
        {DSERR_BUFFERLOST, "DSERR_BUFFERLOST"},
        {DSERR_OTHERAPPHASPRIO, "DSERR_OTHERAPPHASPRIO"},
        {DSERR_UNINITIALIZED, "DSERR_UNINITIALIZED"},
    };
    for (const Case& c : cases) {
        std::string text = DSErrorText(c.code);
        EXPECT_EQ(text.rfind(std::string(c.name) + " (", 0), 0u) << c.name << ": " << text;
        EXPECT_EQ(text.back(), ')') << c.name;
    }
    EXPECT_STREQ(DSErrorText(DSERR_NODRIVER), "DSERR_NODRIVER (No sound driver is available for use.)");
    EXPECT_STREQ(DSErrorText(DSERR_CONTROLUNAVAIL),
                 "DSERR_CONTROLUNAVAIL (The control (volume, pan, and so forth) requested by the caller is not "
                 "available. )");
    EXPECT_EQ(DSERR_INVALIDPARAM, int32_t(0x80070057u)) << "the system's invalid-argument code";
    EXPECT_EQ(DSERR_BADFORMAT, int32_t(0x88780064u));
    for (int32_t unknown : {0, 1, -1, kDsErrorBase, kDsErrorBase + 11})
        EXPECT_STREQ(DSErrorText(unknown), "Unknown HRESULT (Look into the Documentation)") << unknown;
}

namespace {

// What the 3D fakes were asked: pitches set, environments applied, media controls as (code, loops)
// pairs and listeners created; installed decides whether the factory returns a fake at all.
struct RsxLog {
    std::vector<float> pitches;
    std::vector<RsxEnvironment> environments;
    std::vector<std::pair<int, int>> controls;  // code, loops
    int listeners = 0;
    bool installed = true;
};
// The fakes reach the log only through this pointer, so it must point at a live RsxLog whenever a
// fake method runs.
RsxLog* rsxLog = nullptr;

// Emitter that ignores everything but media controls and pitch, which it appends to the log, and
// reports a pitch of 1 and empty marks.
class FakeRsxEmitter : public RsxCachedEmitter {
public:
    void SetModel(const RsxModel&) override {}
    void SetMute(bool) override {}
    void ControlMedia(int code, int loops, float) override { rsxLog->controls.emplace_back(code, loops); }
    bool QueryMediaState(RsxMediaInfo&) override { return true; }
    float GetPitch() override { return 1; }
    void SetPitch(float p) override { rsxLog->pitches.push_back(p); }
    void SetPosition(const float*) override {}
    void SetOrientation(const float*) override {}
    void GetMarks(float& b, float& e) override { b = e = 0; }
    void SetMarks(float, float) override {}
};

class FakeRsx : public RsxApi {
public:
    void SetEnvironment(const RsxEnvironment& e) override { rsxLog->environments.push_back(e); }
    // The pre-increment counts listener creations, and the result is true after any call because
    // the count is then positive.
    bool CreateDirectListener(WindowHandle) override { return ++rsxLog->listeners > 0; }
    void ReleaseListener() override {}
    void SetListenerPosition(const float*) override {}
    void SetListenerOrientation(const float*, const float*) override {}
    std::unique_ptr<RsxCachedEmitter> CreateCachedEmitter(const RsxEmitterDescription& d) override {
        // An empty path gets a null emitter; any other path gets a fresh fake.
        return d.path[0] ? std::make_unique<FakeRsxEmitter>() : nullptr;
    }
};

// With installed cleared, the factory returns null.
std::unique_ptr<RsxApi> MakeFakeRsx() { return rsxLog->installed ? std::make_unique<FakeRsx>() : nullptr; }

}  // namespace

// Without a factory, Initialize fails. With the fake one, quality 3 and quality 0 both leave
// cpuBudget at 2. Pitch requests of 8 and 0.1 reach the emitter as 4 and 0.25. A single Play logs
// loops 1 and a looping one logs 0.
TEST(SoundDevice, RsxDeviceClampsPitchAndMapsQuality) {
    EXPECT_FALSE(YRSXSoundDevice().Initialize(0)) << "not installed";
    RsxLog log;
    rsxLog = &log;
    SetRsxFactory(&MakeFakeRsx);
    {
        YRSXSoundDevice device;
        ASSERT_TRUE(device.Initialize(0));
        device.SetQuality(3);
        EXPECT_EQ(device.cpuBudget, 2);
        EXPECT_EQ(log.environments.back().flags, 6u);
        device.SetQuality(0);
        EXPECT_EQ(device.cpuBudget, 2);
        YSoundEmitterRef e;
        e.reset(device.NewEmitter(0));
        ASSERT_TRUE(e->Initialize(&device, "/tmp/a.wav", true));
        e->SetPitch(8);
        e->SetPitch(0.1f);
        EXPECT_EQ(log.pitches, (std::vector<float>{4.0f, 0.25f}));
        e->Play(false, 0);
        e->Play(true, 0);
        EXPECT_EQ(log.controls[0], std::make_pair(16, 1));
        EXPECT_EQ(log.controls[1], std::make_pair(16, 0));
        YSoundEmitterRef longPath;
        longPath.reset(device.NewEmitter(0));
        EXPECT_FALSE(longPath->Initialize(&device, std::string(300, 'a').c_str(), true))
            << "a path longer than the record fails";
    }
    SetRsxFactory(nullptr);
    rsxLog = nullptr;
}

namespace {
// MIDI stream whose calls all succeed except Stop, which returns stopResult. WaitDone records each
// timeout in the caller's vector and always reports no done signal. The vector is held by
// reference, so it must outlive the fake.
class FakeMidi : public MidiStreamPlayer {
public:
    explicit FakeMidi(std::vector<uint32_t>& waits) : waits_(waits) {}
    int Restart() override { return 0; }
    int Pause() override { return 0; }
    int Stop() override { return stopResult; }
    int ResetOutput() override { return 0; }
    bool PositionMs(uint32_t& ms) override { return (ms = 0), true; }
    bool WaitDone(uint32_t timeoutMs) override {
        waits_.push_back(timeoutMs);
        return false;
    }
    int UnprepareHeader(int) override { return 0; }
    int Close() override { return 0; }
    std::string ErrorText(int) override { return "error"; }
    int stopResult = 0;

private:
    std::vector<uint32_t>& waits_;
};
}  // namespace

// With no stream, Play starts nothing. Once a fake stream, the opened and prepared flags and two
// tracks are set, Play starts the stream. Stop waits once for kStopWaitMs and, though no done
// signal comes, still drops the stream, the flag and the tracks and goes back to kIdle.
TEST(SoundDevice, MidiStopEndsAfterTheWaitWithoutADoneSignal) {
    ManualClock clock;
    std::vector<uint32_t> waits;
    YMidiSoundEmitter e;
    e.Play(false, 0);
    EXPECT_EQ(e.streamPlaying, 0) << "nothing prepared";
    e.stream = std::make_unique<FakeMidi>(waits);
    e.opened = 1;
    e.headersPrepared = 1;
    e.tracks.resize(2);
    e.Play(false, 0);
    EXPECT_EQ(e.streamPlaying, 1);
    e.Stop();
    EXPECT_EQ(waits, (std::vector<uint32_t>{YMidiSoundEmitter::kStopWaitMs}));
    EXPECT_EQ(e.stream, nullptr);
    EXPECT_EQ(e.opened, 0);
    EXPECT_TRUE(e.tracks.empty());
    EXPECT_EQ(e.state, YMidiSoundEmitter::kIdle);
}

// A Stop that returns 11 shows the stream's error text in an error box under the caption "Midi
// player" and skips the wait. The handler records caption and text, and the earlier handler is put
// back before the checks.
TEST(SoundDevice, MidiErrorsShowTheirTextUnderThePlayersCaption) {
    ManualClock clock;
    std::vector<uint32_t> waits;
    std::vector<std::string> shown;
    auto previous = platform::SetMessageBoxHandler([&](platform::BoxKind kind, const char* text) {
        EXPECT_EQ(kind, platform::BoxKind::Error);
        shown.push_back(std::string(platform::BoxCaption()) + "|" + text);
        return platform::BoxAnswer::Ok;
    });
    YMidiSoundEmitter e;
    auto stream = std::make_unique<FakeMidi>(waits);
    stream->stopResult = 11;
    e.stream = std::move(stream);
    e.opened = 1;
    e.Play(false, 0);
    e.Stop();
    platform::SetMessageBoxHandler(previous);
    EXPECT_EQ(shown, (std::vector<std::string>{"Midi player|error"}));
    EXPECT_TRUE(waits.empty()) << "a failed stop ends the operation";
    e.stream.reset();
}
