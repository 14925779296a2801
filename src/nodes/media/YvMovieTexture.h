// MovieTexture: a texture that plays a movie, an animated GIF or a still picture
// over time, started and stopped by its time fields.
#pragma once

#include <cstdint>

#include "media/MovieFrameTarget.h"
#include "media/YFileRequest.h"
#include "nodes/media/YvTexture.h"

struct GifAnimation;
class MultimediaStream;
class RenderStateInterface;
class YTraversal;

class YvMovieTexture : public YvTexture {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // What is loaded.
    enum Mode : int32_t { kNothing = 0, kStill = 1, kGif = 2, kStream = 3 };

    YvMovieTexture();
    ~YvMovieTexture() override;
    YvFieldData* getFieldData() override;

    // The load-inlines traversal downloads the current url; the render
    // traversal runs a load step. Both only at movie load level 2 or more.
    int DoLoadInlines(YGeometryTraversal& t) override;
    int Do(YglRenderTraversal& t) override;
    // A new url drops what was loaded and walks the urls again.
    int OnFieldChanged(YvField* field) override;
    // Without urls: defined without picture (1); else one load step.
    int Define(YglRenderTraversal& t) override;
    // Uploads a new frame (GIF, stream) before binding: the draw bits, with
    // 0x10 when the frame was new.
    int Apply(YglRenderTraversal& t) override;

    // One step of the url walk: 1 when a file was read, else 0. A file that
    // cannot be played reports "Missing or bad MovieTexture file" (verbose
    // reporter only) and the next url is tried.
    int LoadStep(YglRenderTraversal& t);
    // The load-inlines walk: downloads without reading.
    int Prefetch(YTraversal& t);
    // Reads the local file path of fileType as a GIF animation, a stream or a
    // still picture and registers the node with its browser; 0 or more on
    // success, negative on failure.
    int LoadMedia(YglRenderTraversal& t, const char* path, const char* fileUrl, int32_t fileType);
    // Drops the device texture, the animation and the stream.
    void ReleaseMedia();

    // While inactive the value goes to startTime (stopTime); the active cases
    // belong to the time step.
    int setStartTime(YvField* value);
    int setStopTime(YvField* value);
    // Accepted and ignored.
    int setPause(YvField* value);

    YvSFBool loop{false};
    YvSFFloat speed{1};
    YvSFTime startTime{0};
    YvSFTime stopTime{0};
    YvMFString url;
    YvSFBool repeatS{true};
    YvSFBool repeatT{true};
    YvSFTime duration{0};
    YvSFBool isActive{false};
    YvSFTime mediaTime{0};

    // The browser's time step: isActive from the time fields, then the frame
    // due at time. True when the picture changed.
    bool OnTimeChange(double time);

    // A GIF animation whose frames take more bytes than this is a bad file.
    static constexpr int64_t kMaxAnimationBytes = int64_t(32) << 20;

    bool registered = false;
    double pendingStartTime = 0;
    double pendingStartStamp = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
    double framesPerSecond = 3;  // a still picture lasts 1/3 s
    double naturalDuration = 0;
    YFileRequest request;
    int32_t mode = kNothing;
    GifAnimation* animation = nullptr;  // owned, GIF mode only
    int32_t uploadedFrame = -1;
    MultimediaStream* stream = nullptr;  // owned, stream mode only
    bool frameChanged = false;
    bool pendingStart = false;      // pendingStartTime holds a value
    bool streamPlaying = false;     // the stream has been read since its last rewind
    double streamBase = 0;          // the time since the start at which the stream's time 0 lies
    double streamTime = 0;          // the stream time last asked for

    static YvClassFields fields;
};

// The frame target of a movie stream over a render state: frames take the
// texture size the render state gives a video of that size; without a render
// state they keep the video's own size.
class RenderStateFrameTarget final : public MovieFrameTarget {
public:
    explicit RenderStateFrameTarget(RenderStateInterface* rs) : rs_(rs) {}
    void FitFrameSize(int* width, int* height, int threshold) override;

private:
    RenderStateInterface* rs_;
};
