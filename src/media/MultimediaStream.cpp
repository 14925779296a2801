#include "media/MultimediaStream.h"

#include <cmath>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "base/Reporter.h"
#include "media/YSoundDevice.h"
#include "render/RenderStateInterface.h"

namespace {

// The demuxers of the movie and sound types; anything else a downloaded file
// may pretend to be (playlists, concatenations, network formats) is refused.
// The most sound held while no video frame is queued.
constexpr double kAudioMaxSeconds = 10;

constexpr const char* kDemuxers = "avi,mpeg,mpegts,mov,asf,wav,mp3,au";

// Each failed step is reported with the call it stands for and FFmpeg's code.
void Warn(Reporter* reporter, const char* call, int code) {
    ReportWarning(reporter, "%s  failed with HRESULT(0x%8.8X)\n", call, unsigned(code));
}

constexpr const char* kCreateFailed =
    "CoCreateInstance(CLSID_AMMultiMediaStream, NULL, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream, (void "
    "**)&pAMStream)";
constexpr const char* kInitialiseFailed = "pAMStream->Initialize(STREAMTYPE_READ, 0, NULL)";
constexpr const char* kAddVideoFailed = "pAMStream->AddMediaStream(pDD, &MSPID_PrimaryVideo, 0, NULL)";
constexpr const char* kOpenFailed = "pAMStream->OpenMoniker(pBindCtx,pMoniker, 0)";
constexpr const char* kVideoInterfaceFailed =
    "pPrimaryVidStream->QueryInterface(IID_IDirectDrawMediaStream, (void **)&pDDStream)";
constexpr const char* kSampleFailed = "pDDStream->CreateSample(NULL, NULL, 0, &pSample)";
constexpr const char* kSurfaceFailed = "pSample->GetSurface(&pSurface, &rect)";

bool FrameSideOk(int w, int h) {
    return w > 0 && h > 0 && w <= MultimediaStream::kMaxFrameSide && h <= MultimediaStream::kMaxFrameSide;
}

}  // namespace

struct MultimediaStream::Decoder {
    ~Decoder() {
        sws_freeContext(scaler);
        swr_free(&resampler);
        avcodec_free_context(&audioCodec);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int videoIndex = -1;
    // Streams without an index start again from their first byte; indexed
    // containers seek to their first frame.
    bool byteRewind = false;
    double timeBase = 0;
    int64_t startPts = 0;
    double frameStep = 0.04;  // seconds per frame when a frame carries no time
    int64_t frameNumber = 0;
    int outWidth = 0, outHeight = 0;
    // The sound track: its decoder, the converter to 16-bit interleaved PCM and
    // the samples put out since the start (their count gives the chunk times).
    int audioIndex = -1;
    AVCodecContext* audioCodec = nullptr;
    SwrContext* resampler = nullptr;
    int64_t audioSamples = 0;
    // The end of the file was read and the decoders were told so.
    bool drained = false;
};

namespace {

// Opens the decoder of the sound track and a converter to 16-bit interleaved
// PCM at the track's rate, mono or stereo. False when the track cannot be
// decoded.
bool OpenAudio(MultimediaStream::Decoder& d, int index, const AVCodec* codec) {
    const AVCodecParameters* par = d.format->streams[index]->codecpar;
    if (!codec || par->sample_rate <= 0 || par->sample_rate > 384000) return false;
    d.audioCodec = avcodec_alloc_context3(codec);
    if (!d.audioCodec || avcodec_parameters_to_context(d.audioCodec, par) < 0 ||
        avcodec_open2(d.audioCodec, codec, nullptr) < 0)
        return false;
    AVChannelLayout in{};
    if (d.audioCodec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || d.audioCodec->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&in, std::max(1, d.audioCodec->ch_layout.nb_channels));
    else if (av_channel_layout_copy(&in, &d.audioCodec->ch_layout) < 0)
        return false;
    AVChannelLayout out{};
    av_channel_layout_default(&out, in.nb_channels > 1 ? 2 : 1);
    const int rc = swr_alloc_set_opts2(&d.resampler, &out, AV_SAMPLE_FMT_S16, d.audioCodec->sample_rate, &in,
                                       d.audioCodec->sample_fmt, d.audioCodec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (rc < 0 || swr_init(d.resampler) < 0) return false;
    d.audioIndex = index;
    return true;
}

}  // namespace

MultimediaStream::MultimediaStream() = default;

MultimediaStream::~MultimediaStream() { Release(); }

int MultimediaStream::Open(int32_t, const char* path, RenderStateInterface* rs, Reporter* reporter) {
    Release();
    // What goes wrong reaches the user through the reporter, not FFmpeg's log.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    if (!path || !*path) return -1;
    auto d = std::make_unique<Decoder>();
    d->format = avformat_alloc_context();
    if (!d->format) {
        Warn(reporter, kCreateFailed, AVERROR(ENOMEM));
        return -1;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kDemuxers, 0);
    const std::string url = std::string("file:") + path;
    int rc = avformat_open_input(&d->format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        Warn(reporter, kOpenFailed, rc);
        return -1;
    }
    rc = avformat_find_stream_info(d->format, nullptr);
    if (rc < 0) {
        Warn(reporter, kInitialiseFailed, rc);
        return -1;
    }
    d->byteRewind = av_match_name(d->format->iformat->name, "mpeg,mpegts,mp3,wav,au") != 0;
    const AVCodec* codec = nullptr;
    d->videoIndex = av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    const AVCodec* audioCodec = nullptr;
    const int audioIndex = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, -1, &audioCodec, 0);
    const bool hasAudio = audioIndex >= 0;
    if (d->videoIndex < 0 && !hasAudio) {
        Warn(reporter, kAddVideoFailed, d->videoIndex);
        return -1;
    }
    if (d->format->duration != AV_NOPTS_VALUE && d->format->duration > 0)
        duration_ = double(d->format->duration) / AV_TIME_BASE;
    if (d->videoIndex >= 0) {
        AVStream* stream = d->format->streams[d->videoIndex];
        const AVCodecParameters* par = stream->codecpar;
        if (!FrameSideOk(par->width, par->height)) {
            Warn(reporter, kSurfaceFailed, AVERROR_INVALIDDATA);
            return -1;
        }
        d->codec = avcodec_alloc_context3(codec);
        if (!d->codec || avcodec_parameters_to_context(d->codec, par) < 0) {
            Warn(reporter, kVideoInterfaceFailed, AVERROR(ENOMEM));
            return -1;
        }
        d->codec->thread_count = 2;
        rc = avcodec_open2(d->codec, codec, nullptr);
        if (rc < 0) {
            Warn(reporter, kVideoInterfaceFailed, rc);
            return -1;
        }
        d->packet = av_packet_alloc();
        d->frame = av_frame_alloc();
        if (!d->packet || !d->frame) {
            Warn(reporter, kSampleFailed, AVERROR(ENOMEM));
            return -1;
        }
        d->timeBase = av_q2d(stream->time_base);
        d->startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0) d->frameStep = 1 / av_q2d(rate);
        if (duration_ <= 0 && stream->duration != AV_NOPTS_VALUE) duration_ = double(stream->duration) * d->timeBase;
        width_ = par->width;
        height_ = par->height;
        if (rs) rs->FitTextureSize(&width_, &height_, 256);
        d->outWidth = width_;
        d->outHeight = height_;
        hasVideo_ = true;
    }
    if (hasAudio && OpenAudio(*d, audioIndex, audioCodec)) {
        hasAudio_ = true;
        audioRate_ = d->audioCodec->sample_rate;
        audioChannels_ = d->audioCodec->ch_layout.nb_channels > 1 ? 2 : 1;
        if (!d->packet) d->packet = av_packet_alloc();
        if (!d->frame) d->frame = av_frame_alloc();
        if (!d->packet || !d->frame) {
            Warn(reporter, kSampleFailed, AVERROR(ENOMEM));
            return -1;
        }
        if (duration_ <= 0) {
            const AVStream* stream = d->format->streams[audioIndex];
            if (stream->duration != AV_NOPTS_VALUE) duration_ = double(stream->duration) * av_q2d(stream->time_base);
        }
    } else if (hasAudio) {
        // The movie plays on without its sound.
        ReportError(reporter, "Adding default AUDIO renderer failed with HRESULT(0x%8.8X)\n",
                    unsigned(AVERROR_DECODER_NOT_FOUND));
    }
    if (!hasVideo_ && !hasAudio_) return -1;
    decoder_ = d.release();
    thread_ = std::thread([this] { Run(); });
    return 0;
}

void MultimediaStream::Release() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    delete decoder_;
    decoder_ = nullptr;
    SetAudioEmitter(nullptr);
    queue_.clear();
    audio_.clear();
    audioBytes_ = 0;
    quit_ = ended_ = false;
    hasVideo_ = haveCurrent_ = hasAudio_ = false;
    audioRate_ = audioChannels_ = 0;
    duration_ = 0;
    width_ = height_ = 0;
    current_ = Frame();
    framesTaken_ = 0;
}

void MultimediaStream::Run() {
    Decoder& d = *decoder_;
    int64_t generation = -1;
    bool finished = false;
    auto finish = [&] {
        finished = true;
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation_ == generation) ended_ = true;
    };
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] {
                if (quit_ || generation_ != generation) return true;
                if (finished) return false;
                // Sound is read ahead of the media time by a second; further
                // while the video waits for its next frame (tracks stored far
                // apart), up to kAudioMaxSeconds.
                const double sound = QueuedAudioSeconds();
                if (!hasVideo_) return sound < kAudioAheadSeconds;
                return queue_.size() < kQueueFrames &&
                       (sound < kAudioAheadSeconds || (queue_.empty() && sound < kAudioMaxSeconds));
            });
            if (quit_) return;
            if (generation_ != generation) {
                const bool first = generation < 0;
                generation = generation_;
                lock.unlock();
                if (!first) {
                    if (d.byteRewind) av_seek_frame(d.format, -1, 0, AVSEEK_FLAG_BYTE);
                    else if (d.codec) av_seek_frame(d.format, d.videoIndex, d.startPts, AVSEEK_FLAG_BACKWARD);
                    else av_seek_frame(d.format, -1, d.format->start_time != AV_NOPTS_VALUE ? d.format->start_time : 0,
                                       AVSEEK_FLAG_BACKWARD);
                    if (d.codec) avcodec_flush_buffers(d.codec);
                    if (d.audioCodec) {
                        avcodec_flush_buffers(d.audioCodec);
                        swr_init(d.resampler);  // drops the samples it held back
                    }
                }
                d.frameNumber = 0;
                d.audioSamples = 0;
                d.drained = false;
                finished = false;
                continue;
            }
        }
        int rc = d.codec ? avcodec_receive_frame(d.codec, d.frame) : AVERROR(EAGAIN);
        if (!d.codec && d.drained) rc = AVERROR_EOF;
        if (rc == 0) {
            Frame f;
            f.generation = generation;
            const int64_t pts = d.frame->best_effort_timestamp;
            f.time = pts != AV_NOPTS_VALUE ? double(pts - d.startPts) * d.timeBase : double(d.frameNumber) * d.frameStep;
            ++d.frameNumber;
            const bool usable = FrameSideOk(d.frame->width, d.frame->height);
            if (usable) {
                d.scaler = sws_getCachedContext(d.scaler, d.frame->width, d.frame->height,
                                                AVPixelFormat(d.frame->format), d.outWidth, d.outHeight,
                                                AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
            }
            if (usable && d.scaler) {
                const int row = d.outWidth * 3;
                f.rgb.resize(size_t(row) * size_t(d.outHeight));
                // Bottom row first: the rows are written upward.
                uint8_t* planes[4] = {f.rgb.data() + size_t(row) * size_t(d.outHeight - 1), nullptr, nullptr, nullptr};
                int strides[4] = {-row, 0, 0, 0};
                sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, d.frame->height, planes, strides);
            }
            av_frame_unref(d.frame);
            if (f.rgb.empty()) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            if (generation_ == generation) queue_.push_back(std::move(f));
            continue;
        }
        if (rc != AVERROR(EAGAIN)) {
            finish();  // the end, or a stream that cannot be decoded further
            continue;
        }
        rc = av_read_frame(d.format, d.packet);
        if (rc < 0) {
            // Drains what the decoders hold.
            if (d.codec) avcodec_send_packet(d.codec, nullptr);
            if (!d.drained && d.audioCodec) DecodeAudio(d, nullptr, generation);
            d.drained = true;
            continue;
        }
        if (d.codec && d.packet->stream_index == d.videoIndex) avcodec_send_packet(d.codec, d.packet);
        else if (d.audioCodec && d.packet->stream_index == d.audioIndex) DecodeAudio(d, d.packet, generation);
        av_packet_unref(d.packet);
    }
}

void MultimediaStream::DecodeAudio(Decoder& d, const AVPacket* packet, int64_t generation) {
    if (avcodec_send_packet(d.audioCodec, packet) < 0 && packet) return;  // a damaged packet is skipped
    const int channels = audioChannels_;
    auto push = [&](const uint8_t** in, int inSamples) {
        const int room = swr_get_out_samples(d.resampler, inSamples);
        if (room <= 0) return;
        AudioChunk chunk;
        chunk.pcm.resize(size_t(room) * size_t(channels) * 2);
        uint8_t* out = chunk.pcm.data();
        const int made = swr_convert(d.resampler, &out, room, in, inSamples);
        if (made <= 0) return;
        chunk.pcm.resize(size_t(made) * size_t(channels) * 2);
        chunk.time = double(d.audioSamples) / audioRate_;
        chunk.generation = generation;
        d.audioSamples += made;
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation_ != generation) return;
        audioBytes_ += chunk.pcm.size();
        audio_.push_back(std::move(chunk));
    };
    while (avcodec_receive_frame(d.audioCodec, d.frame) == 0) {
        if (d.frame->nb_samples > 0) push(const_cast<const uint8_t**>(d.frame->extended_data), d.frame->nb_samples);
        av_frame_unref(d.frame);
    }
    if (!packet) push(nullptr, 0);  // the converter's last samples
}

double MultimediaStream::QueuedAudioSeconds() const {
    return audioRate_ > 0 ? double(audioBytes_) / (double(audioRate_) * audioChannels_ * 2) : 0;
}

void MultimediaStream::SetAudioEmitter(YSoundEmitter* emitter) {
    if (emitter) emitter->AddRef();
    StopAudio();
    if (emitter_) {
        emitter_->Release();  // its voice goes now; the device's list may hold the rest a while
        emitter_->Unref();
    }
    emitter_ = emitter;
}

void MultimediaStream::StopAudio() {
    if (emitter_ && emitterPlaying_) emitter_->Stop();
    emitterPlaying_ = false;
}

void MultimediaStream::PumpAudio(double mediaTime) {
    bool wrote = false, taken = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!audio_.empty()) {
            AudioChunk& front = audio_.front();
            if (front.generation == generation_) {
                if (front.time > mediaTime + kAudioLeadSeconds) break;
                if (emitter_) {
                    const int size = int(front.pcm.size());
                    const int capacity = emitter_->GetBufferBytes();
                    // A full ring reads as empty: leave one byte free.
                    if (size < capacity && emitter_->GetQueuedBytes() + size >= capacity) break;
                    if (size < capacity && emitter_->WriteStream(front.pcm.data(), size) == 0) wrote = true;
                }
            }
            audioBytes_ -= front.pcm.size();
            audio_.pop_front();
            taken = true;
        }
    }
    if (taken) wake_.notify_all();
    if (wrote && !emitterPlaying_) {
        emitter_->Play(false, 0);
        emitterPlaying_ = true;
    }
}

bool MultimediaStream::TakeFrame(double mediaTime) {
    if (hasAudio_) PumpAudio(mediaTime);
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!queue_.empty()) {
            Frame& front = queue_.front();
            if (front.generation == generation_ && front.time > mediaTime + 1e-6) break;
            if (front.generation == generation_) {
                current_ = std::move(front);
                haveCurrent_ = changed = true;
                ++framesTaken_;
            }
            queue_.pop_front();
        }
    }
    if (changed) wake_.notify_all();
    return changed;
}

bool MultimediaStream::AtEnd() {
    std::lock_guard<std::mutex> lock(mutex_);
    return (!hasVideo_ && !hasAudio_) || (ended_ && queue_.empty() && audio_.empty());
}

void MultimediaStream::Rewind() {
    StopAudio();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        queue_.clear();
        audio_.clear();
        audioBytes_ = 0;
        ended_ = false;
        framesTaken_ = 0;
    }
    wake_.notify_all();
}
