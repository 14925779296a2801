// Writes small movies for tests and benches with FFmpeg's encoders: every
// frame one colour (or a colour per frame number), in an AVI container, with
// a sine tone as 16-bit PCM sound track when asked. The encoders live in the
// module tovel_test_movies (MovieWriter.cpp), loaded on the first movie
// written, so that a test program loads FFmpeg only when a test needs it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/DynamicLibrary.h"

namespace movietest {

// The colour (0xRRGGBB) of frame i.
using FrameColour = std::function<uint32_t(int frame)>;

// A mono sound track: a sine of hz at amplitude (of 32767) sampled at rate.
struct SineTrack {
    double hz = 440;
    int rate = 22050;
    int amplitude = 10000;
};

using WriteMovieFunction = bool (*)(const std::string& path, int width, int height, int fps, int frames,
                                    const FrameColour& colour, const char* codecName, const SineTrack* sine);

// frames frames of width x height at fps frames per second. codec "rawvideo"
// keeps the colours exact; "mpeg4" makes small files of long movies. True on
// success.
inline bool WriteMovie(const std::string& path, int width, int height, int fps, int frames,
                       const FrameColour& colour, const char* codecName = "rawvideo",
                       const SineTrack* sine = nullptr) {
    static const auto write =
        reinterpret_cast<WriteMovieFunction>(platform::LoadModuleEntry("tovel_test_movies", "TovelWriteMovie"));
    return write && write(path, width, height, fps, frames, colour, codecName, sine);
}

}  // namespace movietest
