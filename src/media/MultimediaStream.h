// MultimediaStream: the decoder of one movie texture's video or sound file.
// A decoder thread of its own reads the file (platform/MovieDecoder), has every
// video frame scaled to the texture size and fills a small queue; the user-interface thread
// takes the frames that are due without waiting. Only local files are read,
// through the "file" protocol and the demuxers of the movie and sound types,
// and video frames larger than kMaxFrameSide on a side are refused. The sound
// track is decoded by the same thread to 16-bit PCM (mono or stereo at the
// track's rate) and handed, paced by the media time, to a streaming sound
// emitter that the owner attaches.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/MovieFrameTarget.h"
#include "platform/MovieDecoder.h"

class Reporter;
class YSoundEmitter;

class MultimediaStream {
public:
    static constexpr int kMaxFrameSide = platform::MovieDecoder::kMaxFrameSide;
    // Frames decoded ahead of the one shown.
    static constexpr size_t kQueueFrames = 4;
    // Seconds of sound decoded ahead of the media time, and written ahead of
    // it to the emitter.
    static constexpr double kAudioAheadSeconds = 1.0;
    static constexpr double kAudioLeadSeconds = 0.25;

    // One frame: RGB rows, bottom row first, and its time in the stream.
    struct Frame {
        std::vector<uint8_t> rgb;
        double time = 0;
        int64_t generation = 0;
    };

    MultimediaStream();
    ~MultimediaStream();
    MultimediaStream(const MultimediaStream&) = delete;
    MultimediaStream& operator=(const MultimediaStream&) = delete;

    // Opens the local file path of fileType (the movie and sound codes of
    // FileTypes.h): frames are scaled to the target's texture size for the
    // video's size (threshold 256; no target: the video's own size). 0 on
    // success; -1 when the file cannot be opened or has no stream to play,
    // with a warning to reporter.
    int Open(int32_t fileType, const char* path, MovieFrameTarget* target, Reporter* reporter);
    // Stops and joins the decoder and closes the file.
    void Release();

    bool HasVideo() const { return hasVideo_; }
    bool HasAudio() const { return hasAudio_; }
    // The PCM the sound track is decoded to: 1 or 2 channels, 16 bits.
    int AudioRate() const { return audioRate_; }
    int AudioChannels() const { return audioChannels_; }
    // The streaming emitter (made for AudioRate and AudioChannels) that plays
    // the sound track; one reference is held until Release or the next call.
    // Null: the sound is decoded and dropped.
    void SetAudioEmitter(YSoundEmitter* emitter);
    double Duration() const { return duration_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // While looping, the decoder goes on from the start whenever it reaches
    // the end, and each pass's frames and sound carry times one pass later
    // than the one before (a pass lasts Duration, or as long as its content
    // runs when that is longer): the sound of the next pass follows the last
    // sample of this one, with no stop in between. Media times then run on
    // across passes.
    void SetLooping(bool looping);
    // The newest frame whose time is at most mediaTime becomes the current
    // frame; earlier ones are dropped. Never waits. True when the current
    // frame changed. The sound up to mediaTime + kAudioLeadSeconds goes to the
    // emitter as far as its buffer holds it, and the emitter plays.
    bool TakeFrame(double mediaTime);
    // Before any frame was current: the first frame decoded becomes the
    // current one, whatever its time. True when it did; false once a frame is
    // current (a rewound stream keeps the frame it stopped at) or while the
    // decoder has none ready yet.
    bool TakeFirstFrame();
    // True when the decoder reached the end and every frame was taken.
    bool AtEnd();
    // Starts again from the beginning: queued frames and sound go, the emitter
    // stops, the decoder seeks to 0.
    void Rewind();
    // The current frame's pixels (Width() x Height() RGB, bottom row first);
    // empty before the first frame.
    const std::vector<uint8_t>& Current() const { return current_.rgb; }
    double CurrentTime() const { return current_.time; }
    // Frames taken since the stream opened or rewound.
    int64_t FramesTaken() const { return framesTaken_; }

private:
    // A run of PCM and the media time of its first sample.
    struct AudioChunk {
        std::vector<uint8_t> pcm;
        double time = 0;
        int64_t generation = 0;
    };
    class Sink;
    void Run();
    void PumpAudio(double mediaTime);
    void StopAudio();
    double QueuedAudioSeconds() const;

    std::unique_ptr<platform::MovieDecoder> decoder_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Frame> queue_;
    std::deque<AudioChunk> audio_;
    size_t audioBytes_ = 0;  // in audio_
    bool quit_ = false;
    bool ended_ = false;
    bool looping_ = false;
    int64_t generation_ = 0;
    bool hasVideo_ = false;
    bool hasAudio_ = false;
    int audioRate_ = 0, audioChannels_ = 0;
    YSoundEmitter* emitter_ = nullptr;  // one reference
    bool emitterPlaying_ = false;
    double duration_ = 0;
    int width_ = 0, height_ = 0;
    Frame current_;
    bool haveCurrent_ = false;
    int64_t framesTaken_ = 0;
};
