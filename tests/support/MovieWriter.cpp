// The movie writer of tests/support/MovieWriter.h on FFmpeg's encoders, built
// as the module tovel_test_movies.
#include "support/MovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>

// Writes an AVI of frames solid-coloured by colour(i), encoded by the named codec, with an
// optional mono sine track. Any failing step turns ok false and skips the steps after it, yet the
// cleanup at the end always runs, and the result is ok.
extern "C" __attribute__((visibility("default"))) bool TovelWriteMovie(const std::string& path, int width, int height,
                                                                      int fps, int frames,
                                                                      const movietest::FrameColour& colour,
                                                                      const char* codecName,
                                                                      const movietest::SineTrack* sine) {
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "avi", path.c_str()) < 0) return false;
    // An unknown codec name leaves stream and ctx null, so ok starts false.
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName);
    AVStream* stream = codec ? avformat_new_stream(out, nullptr) : nullptr;
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    bool ok = stream && ctx;
    // rawvideo gets BGR24 pixels; every other codec gets YUV420P.
    const bool raw = std::string(codecName) == "rawvideo";
    if (ok) {
        ctx->width = width;
        ctx->height = height;
        ctx->time_base = AVRational{1, fps};
        ctx->framerate = AVRational{fps, 1};
        ctx->pix_fmt = raw ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_YUV420P;
        ctx->gop_size = 12;
        if (out->oformat->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(ctx, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, ctx) >= 0;
    }
    // The sound track: the samples of each video frame's time follow it.
    AVStream* audio = nullptr;
    // The sound stream is created after the video stream, so it takes the next stream index.
    if (ok && sine) {
        audio = avformat_new_stream(out, nullptr);
        ok = audio != nullptr;
    }
    // Stored PCM needs no encoder: 16-bit little-endian mono, a 2-byte block per sample, and a bit
    // rate of rate times 16.
    if (ok && sine) {
        AVCodecParameters* par = audio->codecpar;
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = AV_CODEC_ID_PCM_S16LE;
        par->sample_rate = sine->rate;
        par->format = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&par->ch_layout, 1);
        par->bits_per_coded_sample = 16;
        par->block_align = 2;
        par->bit_rate = int64_t(sine->rate) * 16;
        audio->time_base = AVRational{1, sine->rate};
    }
    int64_t samplesWritten = 0;
    // Writes the samples up to the end of frame frameNumber, where end = (frameNumber + 1) * rate
    // / fps. With rate 8000 and fps 3, frame 0 ends at 2666 and frame 1 at 5333, so counts of 2666
    // and 2667 keep the total exact despite the integer division.
    auto writeSound = [&](int frameNumber) {
        if (!audio) return true;
        const int64_t end = int64_t(frameNumber + 1) * sine->rate / fps;
        const int64_t count = end - samplesWritten;
        if (count <= 0) return true;
        AVPacket* pcm = av_packet_alloc();
        bool written = pcm && av_new_packet(pcm, int(count * 2)) >= 0;
        for (int64_t k = 0; written && k < count; ++k) {
            const double t = double(samplesWritten + k) / sine->rate;
            // Each sample is rounded and split into bytes, low byte first.
            const auto v = int16_t(std::lround(sine->amplitude * std::sin(2 * M_PI * sine->hz * t)));
            pcm->data[2 * k] = uint8_t(uint16_t(v) & 0xFF);
            pcm->data[2 * k + 1] = uint8_t(uint16_t(v) >> 8);
        }
        if (written) {
            // The sample count is rescaled to audio->time_base as it now stands, since writing the
            // header may have changed it.
            pcm->pts = pcm->dts = av_rescale_q(samplesWritten, AVRational{1, sine->rate}, audio->time_base);
            pcm->duration = count;
            pcm->stream_index = audio->index;
            written = av_interleaved_write_frame(out, pcm) >= 0;
        }
        // Advanced even when the packet failed, as that failure already ends the frame loop.
        samplesWritten = end;
        av_packet_free(&pcm);
        return written;
    };
    if (ok) {
        stream->time_base = ctx->time_base;
        ok = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    }
    AVFrame* rgb = av_frame_alloc();
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // Built before ok is checked; with ctx null it targets RGB24. Input and output are the same
    // size, so it only converts the pixel format.
    SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, ctx ? ctx->pix_fmt : AV_PIX_FMT_RGB24,
                                        SWS_POINT, nullptr, nullptr, nullptr);
    if (ok) {
        rgb->format = AV_PIX_FMT_RGB24;
        frame->format = ctx->pix_fmt;
        rgb->width = frame->width = width;
        rgb->height = frame->height = height;
        ok = scaler && av_frame_get_buffer(rgb, 0) >= 0 && av_frame_get_buffer(frame, 0) >= 0;
    }
    // Sends one frame, or null to flush, then writes each packet the encoder has ready, moving
    // timestamps from 1/fps to the stream's time base.
    auto drain = [&](AVFrame* in) {
        if (avcodec_send_frame(ctx, in) < 0) return false;
        while (avcodec_receive_packet(ctx, packet) == 0) {
            av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(out, packet) < 0) return false;
        }
        return true;
    };
    for (int i = 0; ok && i < frames; ++i) {
        // The colour is 0xRRGGBB: bits 16 to 23 are red, 8 to 15 green and 0 to 7 blue, stored in
        // RGB24 order.
        const uint32_t c = colour(i);
        // Both frames are made writable before filling, as the encoder may still hold the previous
        // ones.
        ok = av_frame_make_writable(rgb) >= 0 && av_frame_make_writable(frame) >= 0;
        for (int y = 0; ok && y < height; ++y) {
            uint8_t* row = rgb->data[0] + size_t(y) * size_t(rgb->linesize[0]);
            for (int x = 0; x < width; ++x) {
                row[x * 3] = uint8_t(c >> 16);
                row[x * 3 + 1] = uint8_t(c >> 8);
                row[x * 3 + 2] = uint8_t(c);
            }
        }
        if (!ok) break;
        sws_scale(scaler, rgb->data, rgb->linesize, 0, height, frame->data, frame->linesize);
        frame->pts = i;
        // Video for frame i goes out before its sound.
        ok = drain(frame) && writeSound(i);
    }
    // Flushes the packets the encoder still holds before the trailer.
    if (ok) ok = drain(nullptr) && av_write_trailer(out) >= 0;
    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    av_frame_free(&rgb);
    avcodec_free_context(&ctx);
    if (out && out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}
