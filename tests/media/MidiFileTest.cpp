// MIDI files as sounds: a small Standard MIDI File written by the test plays
// through the General MIDI synthesizer into a voice of the loopback mixer;
// files that only look like MIDI give no voice.
#include "media/MidiFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/SoundFixtures.h"
#include "media/WaveFile.h"
#include "media/YDSSoundDevice.h"
#include "platform/MidiSynth.h"
#include "support/TempDir.h"

using namespace soundtest;

namespace {

// Format 0, 96 ticks a quarter at the default 120 beats a minute: a piano C
// held for one quarter (0.5 s).
std::string OneNote() {
    const unsigned char bytes[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,  //
        'M', 'T', 'r', 'k', 0, 0, 0, 15,                    //
        0x00, 0xC0, 0x00,                                   // piano
        0x00, 0x90, 60, 100,                                // note on
        0x60, 0x80, 60, 0,                                  // note off a quarter later
        0x00, 0xFF, 0x2F, 0x00,                             // end of track
    };
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

TEST(MidiFile, IsMidiData) {
    struct Case {
        std::string bytes;
        bool midi;
    };
    const Case cases[] = {
        {OneNote(), true},
        {std::string("MThd\0\0\0\6", 8), false},  // too short for a header
        {"RIFF....WAVEfmt ", false},
        {std::string("MThd\1\0\0\6\0\0\0\1\0\x60", 14), false},  // a header length beyond 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::IsMidiData(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.midi)
            << c.bytes.size();
}

TEST(MidiFile, AMidiFileSoundsThroughTheSynthesizer) {
    TempDir dir;
    WriteFile(dir / "note.mid", OneNote());
    // A header and nothing playable behind it.
    WriteFile(dir / "broken.mid", OneNote().substr(0, 14) + "MTrk\xff\xff\xff\xff");
    LoopbackOutput loopback;
    YDSSoundDevice device;
    ASSERT_TRUE(device.Initialize(0));
    struct Case {
        const char* name;
        std::string path;
        bool spatial, plays;
    };
    const Case cases[] = {
        {"stereo", dir / "note.mid", false, true},
        {"mono for a placed sound", dir / "note.mid", true, true},
        {"broken", dir / "broken.mid", false, false},
    };
    for (const Case& c : cases) {
        uint32_t bytes = 0;
        int32_t status = kWaveOk;
        auto voice = c.spatial ? LoadWave3DBuffer(*device.Output(), c.path.c_str(), &bytes, &status)
                               : LoadWaveBuffer(*device.Output(), c.path.c_str(), &bytes, &status);
        ASSERT_EQ(voice != nullptr, c.plays) << c.name;
        if (!c.plays) {
            EXPECT_EQ(status, kWaveNotPcm) << c.name;
            continue;
        }
        EXPECT_EQ(status, kWaveOk) << c.name;
        const platform::PcmFormat& f = voice->Format();
        EXPECT_EQ(f.channels, c.spatial ? 1 : 2) << c.name;
        const double seconds = double(bytes) / f.BytesPerSecond();
        EXPECT_GT(seconds, 0.5) << c.name << ": the note and its tail";
        EXPECT_LT(seconds, 1.5) << c.name;
        if (c.spatial) continue;
        voice->Play(false);
        StereoLevel level = Render(*device.Output(), 4410);
        EXPECT_GT(level.left + level.right, 100.0) << c.name << ": the note is heard";
    }
}
