/*
 * Tests how an AudioClip's isActive follows its startTime, stopTime, duration and loop fields, and
 * how a new startTime waits while the clip plays. Also checks that a browser with sound disabled
 * fetches nothing. A Sound loads a WAV written by the fixtures, places its emitter under the
 * traversal's transform, and plays it. ManualClock and Render advance the clock and push samples
 * through the loopback output until the emitter finishes. Further tests cover a clip that ends
 * early turning inactive once, and the browser creating its sound device once and reporting a
 * failure once.
 */
#include <gtest/gtest.h>

#include <string>

#include "media/SoundFixtures.h"
#include "media/YDSSoundDevice.h"
#include "media/YRSXSoundDevice.h"
#include "nodes/media/YvSound.h"
#include "render/YLoadInlinesTraversal.h"
#include "support/CapturingReporter.h"
#include "support/EventCounter.h"
#include "core/Ymodel.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"
#include "vrml/YvNodeRef.h"

using namespace soundtest;

TEST(YvSound, ClipActivityFollowsItsTimeFields) {
    struct Case {
        const char* name;
        double start, stop, duration;
        bool loop;
        double t;
        bool active;
    };
    // Start is inclusive and stop exclusive. A stop of 0 means no stop, so a looping clip runs on.
    // With stop 12, a duration of 1 ends the clip at 11, before the stop.
    const Case cases[] = {
        {"before start", 10, 0, 3, false, 9.9, false},
        {"at start", 10, 0, 3, false, 10, true},
        {"looping runs on", 10, 0, 3, true, 1000, true},
        {"stop 12, inside", 10, 12, 3, false, 11.9, true},
        {"stop 12, at stop", 10, 12, 3, false, 12, false},
        {"duration 1 ends first", 10, 12, 1, false, 11, false},
        {"duration 1, inside", 10, 12, 1, false, 10.5, true},
    };
    for (const Case& c : cases) {
        YvRef<YvAudioClip> clip(new YvAudioClip);
        clip->startTime.setValue(c.start);
        clip->stopTime.setValue(c.stop);
        clip->duration.setValue(c.duration);
        clip->loop.setValue(c.loop);
        EXPECT_EQ(clip->isActiveAt(c.t), c.active) << c.name;
        // isActiveAt also writes the isActive field.
        EXPECT_EQ(clip->isActive.getValue(), c.active) << c.name;
    }
    YvRef<YvAudioClip> clip(new YvAudioClip);
    clip->startTime.setValue(10);
    clip->duration.setValue(3);
    ASSERT_TRUE(clip->isActiveAt(10));
    // Without a stop time, duration alone does not end the clip. At 20, past 10 + 3, it is still
    // active.
    EXPECT_TRUE(clip->isActiveAt(20)) << "active until the Sound finds the emitter finished";
}

TEST(YvSound, StartTimeWhilePlayingWaitsAndStopAtTheSameTimeApplies) {
    YView browser;
    YvRef<YvAudioClip> clip(new YvAudioClip);
    clip->setBrowser(&browser);
    // Browser time 15 falls inside a clip that has been active since 10.
    browser.time = 15;
    clip->startTime.setValue(10);
    clip->isActive.setValue(true);
    YvSFTime value;
    value.setValue(20);
    // A new startTime of 20 while the clip is active is held back rather than applied.
    clip->setStartTime(&value);
    EXPECT_EQ(clip->startTime.getValue(), 10) << "deferred while active";
    // Setting stopTime applies the held start. The stop of 20 is not above the new start, so it
    // becomes 0 and the clip stays active.
    clip->setStopTime(&value);
    EXPECT_EQ(clip->startTime.getValue(), 20);
    EXPECT_EQ(clip->stopTime.getValue(), 0) << "20 is not above the new start";
    EXPECT_TRUE(clip->isActive.getValue());
}

TEST(YvSound, NoDeviceMeansNoDownload) {
    TestHttpServer server;
    server.Add("/a.wav", {.body = "RIFF"});
    YView browser;
    // Sound is disabled, so loadStep returns 0, the state is kMissingUrl and the server never sees
    // a request.
    browser.soundEnabled = 0;
    YvRef<YvAudioClip> clip(new YvAudioClip);
    clip->url.set1EventValue(0, server.Url("/a.wav").c_str());
    YLoadInlinesTraversal t;
    t.browser = &browser;
    t.loadSounds = 2;
    EXPECT_EQ(clip->loadStep(&t), 0);
    EXPECT_EQ(clip->request.state, YFileRequest::kMissingUrl);
    EXPECT_EQ(server.Hits("/a.wav"), 0);
}

TEST(YvSound, SoundLoadsPlacesAndPlaysItsClip) {
    TempDir dir;
    ManualClock clock;
    LoopbackOutput output;
    testsupport::CapturingReporter reporter;
    YView browser;
    browser.time = 100;
    YvRef<YvSound> sound(new YvSound);
    YvRef<YvAudioClip> clip(new YvAudioClip);
    sound->setBrowser(&browser);
    clip->setBrowser(&browser);
    clip->url.set1EventValue(0, WriteWav(dir / "a.wav", WavSpec{.seconds = 2}).c_str());
    clip->startTime.setValue(100);
    sound->source.setValue(clip.get());
    sound->location.setValue(2, 0, 0);

    YLoadInlinesTraversal t;
    t.InitElements();
    t.browser = &browser;
    t.loadSounds = 2;
    // The location is scaled and then translated: x = 2 x 2 + 1 = 5.
    Matrix4 m = ScaleMatrix(Point3(2, 2, 2));
    m *= TranslationMatrix(Point3(1, 0, 0));
    t.PushTransform(m);
    // loadStep returns 1 once the file is read. start then takes the clip's duration, 2 seconds,
    // from the WAV.
    ASSERT_EQ(clip->loadStep(&t), 1);
    ASSERT_TRUE(sound->start(&t, clip.get()));
    EXPECT_EQ(clip->duration.getValue(), 2);
    EXPECT_EQ(sound->state, YvSound::kPlaying);
    auto* e = static_cast<YDSSoundEmitter*>(sound->emitter.get());
    EXPECT_EQ(e->position[0], 5) << "location under scale 2 and translation 1";
    // The range distances are multiplied by the scale of 2, giving 2 and 20.
    EXPECT_EQ(e->minDistance, 2) << "ranges scale with the transform";
    EXPECT_EQ(e->maxDistance, 20);
    // At 101 the emitter still plays.
    EXPECT_TRUE(sound->timeStep(101));
    clock.ms += 2500;
    // Advances the clock by 2.5 s and renders 44100 x 5 / 2 = 110250 frames, enough to drain the 2
    // second emitter.
    Render(*static_cast<YDSSoundDevice*>(browser.soundDevice.get())->Output(), 44100 * 5 / 2);
    EXPECT_FALSE(sound->timeStep(102.5)) << "the emitter finished";
    EXPECT_FALSE(clip->isActive.getValue());

    // Releasing the emitter puts the Sound back in kWaiting.
    sound->releaseEmitter();
    EXPECT_FALSE(sound->emitter);
    EXPECT_EQ(sound->state, YvSound::kWaiting);

    // Restart lets the same clip load again, this time from a WAV whose fmt chunk size is 12.
    clip->request.Restart();
    clip->url.set1EventValue(0, WriteWav(dir / "bad.wav", WavSpec{.fmtSize = 12}).c_str());
    ASSERT_EQ(clip->loadStep(&t), 1);
    EXPECT_FALSE(sound->start(&t, clip.get()));
    ASSERT_EQ(reporter.errors.size(), 1u);
    // The message must match byte for byte, including its spelling and the trailing space and
    // newline.
    EXPECT_EQ(reporter.errors[0], "Cant't load AudioClip " + (dir / "bad.wav") + " \n");
    EXPECT_EQ(clip->request.state, YFileRequest::kFailed);
}

// The emitter of a clip that does not loop finishes a few milliseconds before
// startTime + duration by the browser's clock: the clip turns inactive then,
// once, and stays so until it is started again.
TEST(YvSound, AClipThatFinishedEarlyDoesNotPlayAgain) {
    struct Case {
        const char* name;
        double stop;
    } const cases[] = {{"without a stop time", 0}, {"with a stop time after its end", 110}};
    for (const Case& c : cases) {
        TempDir dir;
        ManualClock clock;
        LoopbackOutput output;
        YView browser;
        browser.time = 100;
        YvRef<YvSound> sound(new YvSound);
        YvRef<YvAudioClip> clip(new YvAudioClip);
        sound->setBrowser(&browser);
        clip->setBrowser(&browser);
        clip->url.set1EventValue(0, WriteWav(dir / "a.wav", WavSpec{.seconds = 2}).c_str());
        clip->startTime.setValue(100);
        clip->stopTime.setValue(c.stop);
        sound->source.setValue(clip.get());
        YLoadInlinesTraversal t;
        t.InitElements();
        t.browser = &browser;
        t.loadSounds = 2;
        ASSERT_EQ(clip->loadStep(&t), 1) << c.name;
        ASSERT_TRUE(sound->start(&t, clip.get())) << c.name;
        ASSERT_TRUE(clip->isActive.getValue()) << c.name;
        // Counts isActive changes from here on, after the start.
        const testsupport::EventCounter* changes = testsupport::Count(clip->isActive);
        clock.ms += 2500;
        Render(*static_cast<YDSSoundDevice*>(browser.soundDevice.get())->Output(), 44100 * 5 / 2);
        // Times just before and at 102: at every one of them the clip must already be inactive and
        // the Sound must not be playing.
        for (double at : {101.99, 101.995, 101.999, 102.0}) {
            sound->timeStep(at);
            EXPECT_FALSE(clip->isActive.getValue()) << c.name << " at " << at;
            EXPECT_EQ(sound->state, YvSound::kReady) << c.name << " at " << at << ": not playing";
        }
        // The four steps together must send exactly one FALSE.
        EXPECT_EQ(changes->count, 1) << c.name << ": one isActive FALSE";
        // A later start with the stop cleared must play again at 200.
        clip->startTime.setValue(200);
        clip->stopTime.setValue(0);
        sound->timeStep(200);
        EXPECT_TRUE(clip->isActive.getValue()) << c.name << ": started again";
    }
}

TEST(YvSound, BrowserMakesTheDeviceOnceAndReportsFailureOnce) {
    testsupport::CapturingReporter reporter;
    // With a verbose reporter, a device failure is reported.
    reporter.verbose = 1;
    {
        LoopbackOutput none(platform::SoundOutputKind::kNone);
        YView browser;
        browser.useRsx = 1;
        // Asking twice must still produce only the single error below.
        EXPECT_EQ(browser.GetSoundDevice(), nullptr);
        EXPECT_EQ(browser.GetSoundDevice(), nullptr);
        EXPECT_EQ(browser.soundAvailable, 0);
        EXPECT_EQ(reporter.errors, (std::vector<std::string>{"Initialization of Sound device failed"}));
    }
    LoopbackOutput output;
    YView browser;
    browser.useRsx = 1;
    YSoundDevice* device = browser.GetSoundDevice();
    // With RSX asked for but not available, the same call falls back to the mixer device, and
    // rsxInUse stays 0.
    ASSERT_NE(device, nullptr) << "RSX is not installed: the mixer device in the same call";
    EXPECT_TRUE(device->IsA(&YDSSoundDevice::classType));
    EXPECT_EQ(browser.rsxInUse, 0);
    // The device is created once and the same one is returned afterwards.
    EXPECT_EQ(browser.GetSoundDevice(), device);
    browser.EnableSound(false);
    // Disabling sound makes GetSoundDevice return null.
    EXPECT_EQ(browser.GetSoundDevice(), nullptr);
}
