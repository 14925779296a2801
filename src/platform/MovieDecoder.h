// Decoding one local movie or sound file: video frames scaled to a chosen size
// as RGB rows, bottom row first, and the sound track as 16-bit interleaved PCM
// (mono or stereo at the track's rate). Only the "file" protocol and the
// demuxers of the movie and sound types are used, and video frames larger than
// kMaxFrameSide on a side are refused. A decoder is used by one thread at a time.
//
// The decoder lives in a module of its own (tovel_movie, on FFmpeg), loaded
// when a movie is first opened, so that a process without movies never loads
// the codec libraries.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class MovieDecoder {
public:
    static constexpr int kMaxFrameSide = 4096;

    // The step of opening that failed, with the decoder's error code.
    // kSoundTrack: the file's only stream is a sound track that does not decode.
    enum class OpenStep {
        kNone, kCreate, kOpen, kStreamInfo, kNoStream, kFrameSize, kVideoCodec, kBuffers, kSoundTrack, kModule
    };
    struct OpenFailure {
        OpenStep step = OpenStep::kNone;
        int code = 0;
        std::string text;  // kModule: why the module could not be loaded
    };

    // What the decoder hands on: a frame and its time in the stream, or a run
    // of PCM and the time of its first sample.
    struct Output {
        virtual ~Output() = default;
        virtual void Frame(std::vector<uint8_t>&& rgb, double time) = 0;
        virtual void Sound(std::vector<uint8_t>&& pcm, double time) = 0;
    };

    // Opens path. fitSize turns the video's size into the size frames are
    // scaled to. Null on failure, with failure set.
    static std::unique_ptr<MovieDecoder> Open(const char* path, const std::function<void(int*, int*)>& fitSize,
                                              OpenFailure* failure);
    virtual ~MovieDecoder() = default;

    virtual bool HasVideo() const = 0;
    // The size frames are scaled to.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Seconds; 0 when the file does not say.
    virtual double Duration() const = 0;
    // A sound track that decodes; AudioUnplayable: one is there but does not.
    virtual bool HasAudio() const = 0;
    virtual bool AudioUnplayable() const = 0;
    virtual int AudioRate() const = 0;
    virtual int AudioChannels() const = 0;
    // The code to report for a sound track that does not decode.
    virtual int AudioFailureCode() const = 0;

    // One step: a frame decoded, or a packet read and its sound handed on, or
    // the decoders drained at the end of the file. False at the end, or when
    // the stream cannot be decoded further.
    virtual bool Decode(Output& out) = 0;
    // Back to the start: the next frame and sound are the first ones again.
    virtual void Rewind() = 0;

protected:
    MovieDecoder() = default;
};

// What the module tovel_movie exports, under the name kMovieModuleEntry: a
// function that returns its table.
struct MovieModule {
    std::unique_ptr<MovieDecoder> (*open)(const char* path, const std::function<void(int*, int*)>& fitSize,
                                          MovieDecoder::OpenFailure* failure);
};
using MovieModuleEntry = const MovieModule* (*)();
constexpr const char* kMovieModuleName = "tovel_movie";
constexpr const char* kMovieModuleEntry = "TovelMovieModule";

}  // namespace platform
