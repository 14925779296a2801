// Movie decoding on FFmpeg: its demuxers, decoders, scaler and sound converter.
// Built into the module tovel_movie, which the engine loads on first use
// (MovieDecoder.cpp).
#include "platform/MovieDecoder.h"

#include <algorithm>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {

// The demuxers of the movie and sound types; anything else a downloaded file
// may pretend to be (playlists, concatenations, network formats) is refused.
constexpr const char* kDemuxers = "avi,mpeg,mpegts,mov,asf,wav,mp3,au";

// Used twice: on the size the stream declares when opening, and on every decoded frame, since a
// frame may come out at a size other than the declared one.
bool FrameSideOk(int w, int h) {
    return w > 0 && h > 0 && w <= MovieDecoder::kMaxFrameSide && h <= MovieDecoder::kMaxFrameSide;
}

// Open must succeed before any other call. The video and sound decoders share one packet and one
// frame buffer. A file with only sound still gets both buffers, allocated when its sound track
// opens.
class FfmpegDecoder : public MovieDecoder {
public:
    // FFmpeg's free functions accept null, so a decoder whose Open stopped partway is released by
    // this same code.
    ~FfmpegDecoder() override {
        sws_freeContext(scaler);
        swr_free(&resampler);
        avcodec_free_context(&audioCodec);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool HasVideo() const override { return codec != nullptr; }
    int Width() const override { return outWidth; }
    int Height() const override { return outHeight; }
    double Duration() const override { return duration; }
    // audioIndex is set only at the very end of a successful OpenAudio.
    bool HasAudio() const override { return audioCodec != nullptr && audioIndex >= 0; }
    bool AudioUnplayable() const override { return audioUnplayable; }
    int AudioRate() const override { return audioCodec ? audioCodec->sample_rate : 0; }
    int AudioChannels() const override { return audioChannels; }
    // The same code that Open reports for OpenStep::kSoundTrack.
    int AudioFailureCode() const override { return AVERROR_DECODER_NOT_FOUND; }

    bool Open(const char* path, const std::function<void(int*, int*)>& fitSize, OpenFailure* failure);
    bool OpenAudio(int index, const AVCodec* audio);
    bool Decode(Output& out) override;
    void Rewind() override;
    void DecodeAudio(Output& out, const AVPacket* packet);

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int videoIndex = -1;
    // Streams without an index start again from their first byte; indexed
    // containers seek to their first frame.
    bool byteRewind = false;
    // Seconds per timestamp tick of the video stream.
    double timeBase = 0;
    // Subtracted from each timestamp so that the first frame's time is near 0.
    int64_t startPts = 0;
    // 1 over the stream's frame rate when it has one: 25 frames a second gives 0.04, and
    // 30000/1001 gives about 0.0334.
    double frameStep = 0.04;  // seconds per frame when a frame carries no time
    // Frames put out since Open or the last Rewind. Multiplied by frameStep for frames without a
    // timestamp.
    int64_t frameNumber = 0;
    int outWidth = 0, outHeight = 0;
    double duration = 0;
    // The sound track: its decoder, the converter to 16-bit interleaved PCM and
    // the samples put out since the start (their count gives the chunk times).
    int audioIndex = -1;
    AVCodecContext* audioCodec = nullptr;
    SwrContext* resampler = nullptr;
    int audioChannels = 0;
    int64_t audioSamples = 0;
    bool audioUnplayable = false;
    // The end of the file was read and the decoders were told so.
    bool drained = false;
};

// Always returns false, so callers can return its result directly.
bool Fail(MovieDecoder::OpenFailure* failure, MovieDecoder::OpenStep step, int code) {
    failure->step = step;
    failure->code = code;
    return false;
}

// Opens the decoder of the sound track and a converter to 16-bit interleaved
// PCM at the track's rate, mono or stereo. False when the track cannot be
// decoded.
bool FfmpegDecoder::OpenAudio(int index, const AVCodec* audio) {
    // A rate outside 1 to 384000 is refused before anything is allocated.
    const AVCodecParameters* par = format->streams[index]->codecpar;
    if (!audio || par->sample_rate <= 0 || par->sample_rate > 384000) return false;
    audioCodec = avcodec_alloc_context3(audio);
    if (!audioCodec || avcodec_parameters_to_context(audioCodec, par) < 0 ||
        avcodec_open2(audioCodec, audio, nullptr) < 0)
        return false;
    // A layout with no channel order, or with no channels, is replaced by the default layout for
    // its count, at least 1. Six unordered channels become the default six-channel layout, and 0
    // channels become mono.
    AVChannelLayout in{};
    if (audioCodec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || audioCodec->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&in, std::max(1, audioCodec->ch_layout.nb_channels));
    else if (av_channel_layout_copy(&in, &audioCodec->ch_layout) < 0)
        return false;
    AVChannelLayout outLayout{};
    // Any input with more than one channel is mixed down to stereo, so 6 channels become 2.
    av_channel_layout_default(&outLayout, in.nb_channels > 1 ? 2 : 1);
    // The rate is the same on both sides, so only the sample format and the channel count change.
    // The converter is allocated here because resampler is still null.
    const int rc = swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, audioCodec->sample_rate, &in,
                                       audioCodec->sample_fmt, audioCodec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&outLayout);
    // On any failure audioCodec and resampler may be left allocated with audioIndex still -1.
    // Open's else branch frees them.
    if (rc < 0 || swr_init(resampler) < 0) return false;
    audioIndex = index;
    // Mirrors the choice of outLayout above, so audioChannels matches the PCM that comes out.
    audioChannels = audioCodec->ch_layout.nb_channels > 1 ? 2 : 1;
    return true;
}

// Runs the steps in order and stops at the first failure. It sets failure and leaves whatever was
// built to the destructor.
bool FfmpegDecoder::Open(const char* path, const std::function<void(int*, int*)>& fitSize, OpenFailure* failure) {
    using Step = MovieDecoder::OpenStep;
    format = avformat_alloc_context();
    if (!format) return Fail(failure, Step::kCreate, AVERROR(ENOMEM));
    AVDictionary* options = nullptr;
    // Only local files are read, and only through the listed demuxers.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kDemuxers, 0);
    // The "file:" prefix keeps a path that contains a colon from being taken as some other
    // protocol.
    const std::string url = std::string("file:") + path;
    int rc = avformat_open_input(&format, url.c_str(), nullptr, &options);
    // On failure avformat_open_input frees the context and sets format to null, so the destructor
    // has nothing to close.
    av_dict_free(&options);
    if (rc < 0) return Fail(failure, Step::kOpen, rc);
    rc = avformat_find_stream_info(format, nullptr);
    if (rc < 0) return Fail(failure, Step::kStreamInfo, rc);
    // These demuxers keep no index, so Rewind seeks them by byte.
    byteRewind = av_match_name(format->iformat->name, "mpeg,mpegts,mp3,wav,au") != 0;
    const AVCodec* videoCodec = nullptr;
    // A negative index means no usable stream was found. Because a decoder is requested, a stream
    // without a decoder also comes back negative.
    videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &videoCodec, 0);
    const AVCodec* soundCodec = nullptr;
    const int soundIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &soundCodec, 0);
    if (videoIndex < 0 && soundIndex < 0) return Fail(failure, Step::kNoStream, videoIndex);
    // The container's duration is in AV_TIME_BASE units (microseconds): 90,000,000 gives 90
    // seconds.
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) duration = double(format->duration) / AV_TIME_BASE;
    if (videoIndex >= 0) {
        AVStream* stream = format->streams[videoIndex];
        const AVCodecParameters* par = stream->codecpar;
        // Checked before any decoder is allocated.
        if (!FrameSideOk(par->width, par->height)) return Fail(failure, Step::kFrameSize, AVERROR_INVALIDDATA);
        codec = avcodec_alloc_context3(videoCodec);
        if (!codec || avcodec_parameters_to_context(codec, par) < 0)
            return Fail(failure, Step::kVideoCodec, AVERROR(ENOMEM));
        codec->thread_count = 2;
        rc = avcodec_open2(codec, videoCodec, nullptr);
        if (rc < 0) return Fail(failure, Step::kVideoCodec, rc);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame) return Fail(failure, Step::kBuffers, AVERROR(ENOMEM));
        timeBase = av_q2d(stream->time_base);
        startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        // The average frame rate is preferred, and the stream's base rate is used when the average
        // is unknown.
        const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0) frameStep = 1 / av_q2d(rate);
        // The stream's duration is in its own time base and is used only when the container gave
        // none.
        if (duration <= 0 && stream->duration != AV_NOPTS_VALUE) duration = double(stream->duration) * timeBase;
        outWidth = par->width;
        outHeight = par->height;
        // fitSize receives the stream's size and may replace it with the size frames are scaled
        // to.
        if (fitSize) fitSize(&outWidth, &outHeight);
    }
    // The sound track is opened whether or not there is video.
    if (soundIndex >= 0 && OpenAudio(soundIndex, soundCodec)) {
        if (!packet) packet = av_packet_alloc();
        if (!frame) frame = av_frame_alloc();
        if (!packet || !frame) return Fail(failure, Step::kBuffers, AVERROR(ENOMEM));
        if (duration <= 0) {
            const AVStream* stream = format->streams[soundIndex];
            if (stream->duration != AV_NOPTS_VALUE) duration = double(stream->duration) * av_q2d(stream->time_base);
        }
    } else if (soundIndex >= 0) {
        // The movie plays on without its sound.
        avcodec_free_context(&audioCodec);
        swr_free(&resampler);
        audioIndex = -1;
        // Set only when a sound stream with a decoder was found but could not be opened.
        audioUnplayable = true;
    }
    // Nothing left to play: the file had no video, and its sound track failed to open.
    if (!codec && audioIndex < 0) return Fail(failure, Step::kSoundTrack, AVERROR_DECODER_NOT_FOUND);
    return true;
}

// Streams without an index seek to byte 0. Video seeks on its own stream back to the keyframe at
// or before startPts. A sound-only file seeks in AV_TIME_BASE units, with stream -1. Flushing the
// decoders and clearing the counters and drained makes times start again from 0.
void FfmpegDecoder::Rewind() {
    if (byteRewind) av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE);
    else if (codec) av_seek_frame(format, videoIndex, startPts, AVSEEK_FLAG_BACKWARD);
    else av_seek_frame(format, -1, format->start_time != AV_NOPTS_VALUE ? format->start_time : 0, AVSEEK_FLAG_BACKWARD);
    if (codec) avcodec_flush_buffers(codec);
    if (audioCodec) {
        avcodec_flush_buffers(audioCodec);
        // Re-initialising the converter drops the samples it held back.
        swr_init(resampler);  // drops the samples it held back
    }
    frameNumber = 0;
    audioSamples = 0;
    drained = false;
}

// A frame the video decoder already holds is taken first. A packet is read only when the decoder
// asks for input (EAGAIN). Without video, every call reads a packet until the end has been
// drained, and the next call returns false.
bool FfmpegDecoder::Decode(Output& out) {
    int rc = codec ? avcodec_receive_frame(codec, frame) : AVERROR(EAGAIN);
    if (!codec && drained) rc = AVERROR_EOF;
    if (rc == 0) {
        const int64_t pts = frame->best_effort_timestamp;
        // With a time base of 1/90000, a timestamp of 3600 and startPts 0 give 0.04 s. Without a
        // timestamp, frame 50 at 0.04 s per frame gives 2.0 s.
        const double time = pts != AV_NOPTS_VALUE ? double(pts - startPts) * timeBase : double(frameNumber) * frameStep;
        ++frameNumber;
        std::vector<uint8_t> rgb;
        // A frame that is empty or too large produces no output, but it still counts as a step and
        // advances frameNumber.
        const bool usable = FrameSideOk(frame->width, frame->height);
        if (usable) {
            // The cached scaler is reused while the input size and format stay the same.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), outWidth,
                                          outHeight, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        }
        if (usable && scaler) {
            const int row = outWidth * 3;
            rgb.resize(size_t(row) * size_t(outHeight));
            // Bottom row first: the rows are written upward.
            uint8_t* planes[4] = {rgb.data() + size_t(row) * size_t(outHeight - 1), nullptr, nullptr, nullptr};
            int strides[4] = {-row, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        }
        av_frame_unref(frame);
        if (!rgb.empty()) out.Frame(std::move(rgb), time);
        return true;
    }
    if (rc != AVERROR(EAGAIN)) return false;  // the end, or a stream that cannot be decoded further
    // The end of the file and a read error are both treated as the end.
    rc = av_read_frame(format, packet);
    if (rc < 0) {
        // Drains what the decoders hold.
        if (codec) avcodec_send_packet(codec, nullptr);
        // Sound is drained only once. The null packet sent to video again after that only repeats
        // its end of stream.
        if (!drained && audioCodec) DecodeAudio(out, nullptr);
        drained = true;
        // Returns true so that later calls can take the frames the video decoder still holds,
        // until it reports the end.
        return true;
    }
    // A packet is read only after the video decoder asked for input, so it has room for this one.
    // Packets of other streams are dropped.
    if (codec && packet->stream_index == videoIndex) avcodec_send_packet(codec, packet);
    else if (audioCodec && packet->stream_index == audioIndex) DecodeAudio(out, packet);
    // The packet is unreferenced here so the same packet can be reused for the next read.
    av_packet_unref(packet);
    return true;
}

// A null input drains the decoder, and then the converter. If sending the drain signal fails, the
// frames the decoder holds are still pulled. Each converted run is handed on with the time of its
// first sample.
void FfmpegDecoder::DecodeAudio(Output& out, const AVPacket* input) {
    if (avcodec_send_packet(audioCodec, input) < 0 && input) return;  // a damaged packet is skipped
    const int rate = audioCodec->sample_rate;
    auto push = [&](const uint8_t** in, int inSamples) {
        // This is an upper bound that includes the samples the converter holds back.
        const int room = swr_get_out_samples(resampler, inSamples);
        if (room <= 0) return;
        // Two bytes per sample per channel: 1024 stereo samples need 4096 bytes.
        std::vector<uint8_t> pcm(size_t(room) * size_t(audioChannels) * 2);
        uint8_t* data = pcm.data();
        const int made = swr_convert(resampler, &data, room, in, inSamples);
        if (made <= 0) return;
        pcm.resize(size_t(made) * size_t(audioChannels) * 2);
        // For example, after 88,200 samples at 44,100 Hz the next run starts at 2.0 s.
        const double time = double(audioSamples) / rate;
        audioSamples += made;
        out.Sound(std::move(pcm), time);
    };
    while (avcodec_receive_frame(audioCodec, frame) == 0) {
        if (frame->nb_samples > 0) push(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        av_frame_unref(frame);
    }
    // Converting no input makes the converter put out the samples it still holds.
    if (!input) push(nullptr, 0);  // the converter's last samples
}

// This is the module's open function. On failure the unique_ptr destroys the partly opened
// decoder.
std::unique_ptr<MovieDecoder> OpenDecoder(const char* path, const std::function<void(int*, int*)>& fitSize,
                                          MovieDecoder::OpenFailure* failure) {
    // What goes wrong reaches the user through the caller's reporter, not
    // FFmpeg's log.
    static std::once_flag quiet;
    // The log level applies to the whole process and is set only once, even when several threads
    // open movies.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    auto decoder = std::make_unique<FfmpegDecoder>();
    if (!decoder->Open(path, fitSize, failure)) return nullptr;
    return decoder;
}

}  // namespace

}  // namespace platform

// The engine's loader looks this function up by kMovieModuleEntry. The table is static, so the
// returned pointer stays valid while the module is loaded.
extern "C" __attribute__((visibility("default"))) const platform::MovieModule* TovelMovieModule() {
    static const platform::MovieModule module{platform::OpenDecoder};
    return &module;
}
