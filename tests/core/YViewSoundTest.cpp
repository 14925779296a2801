// The browser's sound hook-ups on the loopback output: sound files opened as
// worlds, the listener in the frame, the commit after the time step, the sound
// device and emitters released with the world, and the Sound settings.
#include <gtest/gtest.h>

#include "core/BrowserFixture.h"
#include "media/SoundFixtures.h"
#include "media/YDSSoundDevice.h"
#include "nodes/media/YvSound.h"

using namespace browsertest;
using namespace soundtest;

namespace {

// A started browser on the loopback output showing the red box world.
struct BoxWorld {
    // ok turns false when Start fails, and the && then skips the read; the box file is written
    // either way, so a failed start shows only through ok and b.error.
    BoxWorld() {
        ok = b.Start() == 0;
        WriteFile(b.files / "box.wrl", kRedBox);
        ok = ok && b.view->ReadFile((b.files / "box.wrl").c_str()) == 0;
    }
    // Declared before b, so the loopback output is built before the browser and, since members are
    // destroyed in reverse order, outlives it.
    LoopbackOutput output;
    Browser b;
    bool ok = false;
};

}  // namespace

TEST(YViewSound, ASoundFileOpenedAsAWorldPlaysAndTheWorldStays) {
    BoxWorld w;
    ASSERT_TRUE(w.ok) << w.b.error;
    Browser& b = w.b;
    YvScene* world = b.view->scene.get();

    // The wav goes through the same ReadFile as a world; the scene pointer taken above must stay
    // the same, and the device's background source must be heard above 1000 on both channels.
    const std::string wav = WriteWav(b.files / "tone.wav", WavSpec{.seconds = 1});
    EXPECT_EQ(b.view->ReadFile(wav.c_str()), 0);
    EXPECT_EQ(b.view->scene.get(), world);
    auto* device = static_cast<YDSSoundDevice*>(b.view->soundDevice.get());
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->Background(), nullptr);
    const StereoLevel level = Render(*device->Output(), 4410);
    EXPECT_GT(level.left, 1000) << "heard";
    EXPECT_GT(level.right, 1000);

    // A wav written with fmtSize 12 is refused with -1, and the refusal also leaves the current
    // world in place.
    const std::string broken = WriteWav(b.files / "broken.wav", WavSpec{.fmtSize = 12});
    EXPECT_EQ(b.view->ReadFile(broken.c_str()), -1);
    EXPECT_EQ(b.view->scene.get(), world);
}

TEST(YViewSound, TheListenerFollowsTheCameraOnlyWhenTheViewChanges) {
    BoxWorld w;
    ASSERT_TRUE(w.ok) << w.b.error;
    Browser& b = w.b;
    YSoundDevice* device = b.view->GetSoundDevice();
    ASSERT_NE(device, nullptr);

    // The first frame of the world sets the listener from the camera: z position 5, looking down
    // -z, with +y up.
    b.view->Redraw();
    EXPECT_FLOAT_EQ(device->listenerPosition[2], 5) << "the first frame of a world";
    EXPECT_FLOAT_EQ(device->listenerFront[2], -1);
    EXPECT_FLOAT_EQ(device->listenerUp[1], 1);

    // With sceneReset cleared the next frame is not the first of a world, and 99 is put in by hand
    // so that any write by that frame would change it.
    b.view->sceneReset = 0;
    device->listenerPosition[2] = 99;
    b.view->Redraw();
    EXPECT_FLOAT_EQ(device->listenerPosition[2], 99) << "an unchanged view leaves the listener";

    // Moving the eye and calling Changed marks the view as changed, so this frame copies the new
    // eye z of 7 to the listener.
    b.view->camera->eye.z = 7;
    b.view->camera->target.z = 0;
    b.view->camera->Changed();
    b.view->Redraw();
    EXPECT_FLOAT_EQ(device->listenerPosition[2], 7);
}

TEST(YViewSound, TheTimeStepCommitsTheDevice) {
    BoxWorld w;
    ASSERT_TRUE(w.ok) << w.b.error;
    Browser& b = w.b;
    YSoundDevice* device = b.view->GetSoundDevice();
    ASSERT_NE(device, nullptr);
    device->commitPending = 1;
    b.view->UpdateTime();
    EXPECT_EQ(device->commitPending, 0);
}

TEST(YViewSound, ANewWorldReleasesItsSoundsAndTheDevice) {
    LoopbackOutput output;
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteWav(b.files / "a.wav", WavSpec{.seconds = 2});
    WriteFile(b.files / "sound.wrl",
              std::string(kRedBox) + "DEF S Sound { source AudioClip { url \"a.wav\" loop TRUE } }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "sound.wrl").c_str()), 0);
    // The YvRef keeps the Sound alive after its world is replaced, so its emitter can still be
    // checked.
    YvRef<YvSound> sound(static_cast<YvSound*>(b.view->scene->findNode(YvAtom("S"))));
    ASSERT_TRUE(sound);
    // The clip loads over frames, so up to ten redraws are tried until the Sound gets an emitter.
    for (int frame = 0; frame < 10 && !sound->emitter; ++frame) b.view->Redraw();
    ASSERT_TRUE(sound->emitter) << "the clip loads and the Sound plays";
    ASSERT_NE(b.view->soundDevice.get(), nullptr);

    WriteFile(b.files / "box.wrl", kRedBox);
    ASSERT_EQ(b.view->ReadFile((b.files / "box.wrl").c_str()), 0);
    // Reading another world takes the emitter from the old Sound and empties soundDevice.
    EXPECT_FALSE(sound->emitter);
    EXPECT_EQ(b.view->soundDevice.get(), nullptr) << "made again on the next need";
}

TEST(YViewSound, SoundSettingsKeepTheirValueAtMinusOne) {
    struct Case {
        const char* name;
        int enable, voices, rsx, quality;  // -2: not written
        uint8_t soundEnabled;
        int32_t maxVoices;
        uint8_t useRsx;
        int32_t soundQuality;
    } cases[] = {
        {"none written", -2, -2, -2, -2, 1, 8, 0, 3},
        {"all -1", -1, -1, -1, -1, 1, 8, 0, 3},
        {"all given", 0, 2, 1, 1, 0, 2, 1, 1},
    };
    // Each case writes some of the four Sound keys, -2 leaving a key out: with no key or with -1
    // the defaults 1, 8, 0 and 3 stay, and only other written values replace them.
    for (const Case& c : cases) {
        // A fresh temp dir and ini file per case, so no key from an earlier case is read again.
        TempDir dir;
        Settings settings(dir / "tovel.ini");
        const std::pair<const char*, int> keys[] = {
            {"enableSound", c.enable}, {"NumSounds", c.voices}, {"UseRsx", c.rsx}, {"quality", c.quality}};
        for (const auto& [key, value] : keys)
            if (value != -2) settings.SetInt("Sound", key, value);
        YvRef<YView> view(new YView());
        view->ReadSoundSettings(settings);
        EXPECT_EQ(view->soundEnabled, c.soundEnabled) << c.name;
        EXPECT_EQ(view->maxVoices, c.maxVoices) << c.name;
        EXPECT_EQ(view->useRsx, c.useRsx) << c.name;
        EXPECT_EQ(view->soundQuality, c.soundQuality) << c.name;
    }
    LoopbackOutput output;
    Browser b;
    // Written before Start and spelled numSounds, unlike NumSounds above; the start-up is still
    // expected to pass the 3 on to the device's maxVoices.
    b.settings.settings.SetInt("Sound", "numSounds", 3);
    ASSERT_EQ(b.Start(), 0) << b.error;
    YSoundDevice* device = b.view->GetSoundDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->maxVoices, 3) << "the start-up reads the section Sound";
}
