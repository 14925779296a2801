/*
 * Shows a movie, animated GIF or still picture as a texture. The url goes through a file request
 * state machine advanced by DoLoadInlines, Do and Define. Once the file is loaded, LoadMedia picks
 * the GIF animation, the multimedia stream or a still texture by file type. OnTimeChange derives
 * isActive from startTime, stopTime, loop and the natural duration, picks the frame to show and
 * sets frameChanged; Apply then uploads that frame. A set_startTime arriving while the movie is
 * active is held back until a matching set_stopTime.
 */
#include "nodes/media/YvMovieTexture.h"

#include <cmath>

#include "base/Reporter.h"
#include "nodes/YNodeBrowser.h"
#include "media/FileTypes.h"
#include "media/GifImage.h"
#include "media/ImageBuffer.h"
#include "media/ImageFile.h"
#include "media/MultimediaStream.h"
#include "media/YSoundDevice.h"
#include "render/RenderState.h"
#include "render/RenderTexture.h"
#include "render/YLoadInlinesTraversal.h"
#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YvMovieTexture, YvTexture);

// Without a render state the size is left as given.
void RenderStateFrameTarget::FitFrameSize(int* width, int* height, int threshold) {
    if (rs_) rs_->FitTextureSize(width, height, threshold);
}

namespace {
using M = YvMovieTexture;
const YvFieldDecl kMovieTextureFields[] = {
    {"loop", kYvExposedField, yvFieldOf<&M::loop>},
    {"speed", kYvExposedField, yvFieldOf<&M::speed>},
    {.name = "set_startTime",
     .kind = kYvMethodEventIn,
     .handler = static_cast<YvEventHandler>(&M::setStartTime),
     .handlerType = &YvSFTime::classType,
     .handlerTypeId = kYvSFTime},
    {.name = "set_stopTime",
     .kind = kYvMethodEventIn,
     .handler = static_cast<YvEventHandler>(&M::setStopTime),
     .handlerType = &YvSFTime::classType,
     .handlerTypeId = kYvSFTime},
    {.name = "set_pause",
     .kind = kYvMethodEventIn,
     .handler = static_cast<YvEventHandler>(&M::setPause),
     .handlerType = &YvSFBool::classType,
     .handlerTypeId = kYvSFBool},
    {"startTime", kYvExposedField, yvFieldOf<&M::startTime>},
    {"stopTime", kYvExposedField, yvFieldOf<&M::stopTime>},
    {"url", kYvExposedField, yvFieldOf<&M::url>},
    {"repeatS", kYvExposedField, yvFieldOf<&M::repeatS>},
    {"repeatT", kYvExposedField, yvFieldOf<&M::repeatT>},
    {.name = "duration", .kind = kYvEventOut, .member = yvFieldOf<&M::duration>, .vrml97Affix = true},
    {"isActive", kYvEventOut, yvFieldOf<&M::isActive>},
    {"mediaTime", kYvEventOut, yvFieldOf<&M::mediaTime>},
};
}  // namespace

// The table chains to YvTexture's fields.
YvClassFields YvMovieTexture::fields(kMovieTextureFields, &YvTexture::fields);

YvMovieTexture::YvMovieTexture() {
    // url starts with no values, so Define marks the texture defined at once and LoadStep reports
    // a missing URL.
    url.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvMovieTexture::getFieldData() { return fields.data(); }

YvMovieTexture::~YvMovieTexture() {
    // Media is released before the file request.
    ReleaseMedia();
    request.ReleaseFile();
}

// ---------------------------------------------------------------- time

int YvMovieTexture::setStartTime(YvField* value) {
    if (!value || !value->IsA(&YvSFTime::classType)) return 0;
    const double v = static_cast<YvSFTime*>(value)->getValue();
    // While active, startTime does not change; the value waits as a pending start, stamped with
    // the browser time.
    if (isActive.getValue()) {
        // Kept until a set_stopTime of the same value in the same time step.
        pendingStartTime = v;
        pendingStartStamp = getBrowserTime();
        pendingStart = true;
        return 1;
    }
    startTime.setValue(v);
    return 1;
}

int YvMovieTexture::setStopTime(YvField* value) {
    if (!value || !value->IsA(&YvSFTime::classType)) return 0;
    const double v = static_cast<YvSFTime*>(value)->getValue();
    if (!isActive.getValue()) {
        stopTime.setValue(v);
        return 1;
    }
    // A set_stopTime of the same value in the same time step applies the pending start first. At
    // time 10, set_startTime 10 then set_stopTime 10 gives startTime 10, stopTime 10 and an
    // inactive movie.
    if (pendingStart && pendingStartStamp == getBrowserTime() && pendingStartTime == v)
        startTime.setValue(pendingStartTime);
    pendingStart = false;
    // A stop time earlier than the start is ignored, and the movie stays active.
    if (v < startTime.getValue()) return 1;
    stopTime.setValue(v);
    isActive.setValue(false);
    return 1;
}

// Pausing is not handled; every value is refused with 0.
int YvMovieTexture::setPause(YvField*) { return 0; }

bool YvMovieTexture::OnTimeChange(double t) {
    const double start = startTime.getValue(), stop = stopTime.getValue();
    const bool active = isActive.getValue();
    bool activeNow = false;
    // Before the start the movie is inactive. After a stop later than the start (with a 1e-7
    // margin) it is also inactive. Otherwise it is active while looping or within the duration:
    // start 5, duration 2, no loop, t 7.5 is inactive.
    if (t < start) activeNow = false;
    else if (stop > start && t > stop + 1e-7) activeNow = false;
    else activeNow = loop.getValue() || t - start <= naturalDuration;
    if (activeNow != active) isActive.setValue(activeNow);

    switch (mode) {
    case kGif: {
        if (!animation) return false;
        // The animation position wraps at the duration: speed 1, 7 s after the start and a
        // duration of 3 give 1 s. A zero duration always gives 0.
        const double position =
            naturalDuration > 0 ? std::fmod(double(speed.getValue()) * (t - start), naturalDuration) : 0;
        const int frame = animation->FrameAtTime(float(position));
        // An unchanged frame reports no change, so no redraw is asked for.
        if (frame == frameIndex) return false;
        frameIndex = frame;
        frameChanged = true;
        // mediaTime follows the frame's start time (milliseconds, turned into seconds) only while
        // active.
        if (activeNow && frame < animation->startTimes.count)
            mediaTime.setValue(animation->startTimes[frame] / 1000.0);
        return isDefined();
    }
    case kStream: {
        if (!stream) return false;
        if (!activeNow) {
            // Stopping rewinds the stream, so the next play begins at its start.
            if (streamPlaying) stream->Rewind();
            streamPlaying = false;
            // An inactive movie shows its first frame until it first plays,
            // and afterwards the frame it stopped at.
            if (!stream->HasVideo() || !stream->TakeFirstFrame()) return false;
            frameChanged = true;
            touchBrowser();
            return true;
        }
        streamPlaying = true;
        // A looping stream runs on from its end into its start by itself, so
        // that its sound goes on without a break: it takes the time since the
        // start, and mediaTime is the time within the current pass.
        const bool looping = loop.getValue() && naturalDuration > 0;
        stream->SetLooping(looping);
        // Negative elapsed time, as with a negative speed, is clamped to 0.
        const double elapsed = std::max(0.0, double(speed.getValue()) * (t - start));
        // Elapsed 7 s with a duration of 3 s gives a mediaTime of 1 s while looping.
        const double position = looping ? std::fmod(elapsed, naturalDuration) : elapsed;
        mediaTime.setValue(position);
        if (!stream->TakeFrame(elapsed)) return false;
        frameChanged = true;
        touchBrowser();
        return true;
    }
    default:
        // A still picture always shows frame 0; only a change back to 0 is reported.
        if (frameIndex == 0) return false;
        frameIndex = 0;
        return isDefined();
    }
}

// ---------------------------------------------------------------- loading

int YvMovieTexture::OnFieldChanged(YvField* field) {
    if (field == &url) {
        // A new url invalidates everything: the defined flag, the media, the request, which is
        // restarted, and the picture.
        textureFlags &= uint8_t(~kDefined);
        ReleaseMedia();
        request.ReleaseFile();
        request.Restart();
        touchBrowser();
    }
    return YvNode::OnFieldChanged(field);
}

int YvMovieTexture::Define(YglRenderTraversal& t) {
    // An empty url counts as defined with nothing to show.
    if (url.getNum() == 0) {
        textureFlags |= kDefined;
        return 1;
    }
    // A still picture dropped after a device loss is read again; animation
    // and stream frames are uploaded again by Apply.
    if (request.state == YFileRequest::kRead && mode == kStill && !texture) request.Restart();
    return LoadStep(t);
}

int YvMovieTexture::DoLoadInlines(YGeometryTraversal& base) {
    auto& t = static_cast<YLoadInlinesTraversal&>(base);
    if (t.takeBaseUrl) request.TakeContextUrl(&t);
    // Prefetching and loading from Do both happen only when loadMovies is at least 2.
    if (request.state != YFileRequest::kRead && t.loadMovies >= 2) Prefetch(t);
    return 0;
}

int YvMovieTexture::Do(YglRenderTraversal& t) {
    if (request.state != YFileRequest::kRead && t.loadMovies >= 2) LoadStep(t);
    return request.state == YFileRequest::kRead ? 1 : 0;
}

int YvMovieTexture::LoadStep(YglRenderTraversal& t) {
    YNodeBrowser* browser = NodeBrowserOf(t.browser);
    // Polling refreshes the state from a file still in progress before dispatching on it.
    if (request.file) request.state = request.Poll();
    for (;;) {
        switch (request.state) {
        case YFileRequest::kNotStarted: {
            if (url.getNum() == 0) {
                request.state = YFileRequest::kMissingUrl;
                return 0;
            }
            // When the first start leaves the request not started, its file is released and one
            // more start is tried with the last argument false; failing both returns 0.
            int state = StartTextureUrl(request, url, t, "MovieTexture", true);
            if (state == YFileRequest::kNotStarted) {
                request.ReleaseFile();
                state = StartTextureUrl(request, url, t, "MovieTexture", false);
                if (state == YFileRequest::kNotStarted) return 0;
            }
            request.state = state;
            // The loop dispatches again on the new state, so a file available at once is loaded in
            // the same call.
            continue;
        }
        case YFileRequest::kLoaded: {
            const std::string resolved = request.GetUrl();
            const std::string local = request.GetLocalFile();
            const int result = LoadMedia(t, local.c_str(), resolved.c_str(), request.GetFileType());
            // The file is released whether LoadMedia succeeded or not.
            request.ReleaseFile();
            if (result < 0) {
                Reporter* reporter = browser ? browser->GetReporter() : nullptr;
                // Load errors are reported only when the reporter is verbose; the failure count is
                // raised either way.
                if (reporter && reporter->verbose)
                    ReportError(reporter, "Missing or bad MovieTexture file \"%s\" (%d)", resolved.c_str(), result);
                request.state = YFileRequest::kFailed;
                if (browser) browser->CountLoadFailed();
                return 0;
            }
            request.state = YFileRequest::kRead;
            CountMediaLoad(browser, false);
            return 1;
        }
        case YFileRequest::kRead:
            return 1;
        default:
            // A true result loops again on the state the helper left; false ends this step with 0.
            if (TextureUrlFailedOrPending(request, url.getNum(), t)) continue;
            return 0;
        }
    }
}

int YvMovieTexture::Prefetch(YTraversal& t) { return WalkTextureUrls(request, url, t, "MovieTexture", true); }

namespace {

bool IsStreamType(int32_t type) {
    return type == kFileTypeAvi || type == kFileTypeMpeg || type == kFileTypeQuickTime || type == kFileTypeWav ||
           type == kFileTypeAudio || type == kFileTypeMpegAudio;
}

// Gives the stream's sound track a streaming emitter of device, not
// spatialised: the movie's sound plays at the listener.
void AttachSound(YSoundDevice* device, MultimediaStream& stream) {
    // Nothing is attached without a device or a sound track.
    if (!device || !stream.HasAudio()) return;
    YSoundEmitterRef emitter;
    emitter.reset(device->NewEmitter(0));
    // The emitter goes to the stream only when it initialises, at the stream's rate and channel
    // count with 16 bits.
    if (emitter->Initialize(device, stream.AudioRate(), stream.AudioChannels(), 16, 1.0, false))
        stream.SetAudioEmitter(emitter.get());
}

// Seconds to whole milliseconds, as the stream reports its length.
double WholeMilliseconds(double seconds) { return std::floor(seconds * 1000) * 0.001; }

}  // namespace

void YvMovieTexture::ReleaseMedia() {
    // Clearing the defined flag makes the next Define load again, and mode returns to nothing.
    textureFlags &= uint8_t(~kDefined);
    releaseTexture();
    delete animation;
    animation = nullptr;
    delete stream;
    stream = nullptr;
    streamPlaying = false;
    mode = kNothing;
}

int YvMovieTexture::LoadMedia(YglRenderTraversal& t, const char* path, const char* fileUrl, int32_t fileType) {
    YNodeBrowser* browser = NodeBrowserOf(t.browser);
    // These defaults hold unless the file type below changes them; a still picture's duration is
    // computed from them.
    framesPerSecond = 3;
    frameCount = 1;
    uploadedFrame = -1;
    ReleaseMedia();
    int result = 0;
    if (fileType == kFileTypeGif) {
        auto* gif = new GifAnimation();
        gif->Init();
        if (RenderState* rs = RenderStateOf(t)) {
            gif->minWidth = rs->minTextureWidth;
            gif->minHeight = rs->minTextureHeight;
            gif->maxWidth = rs->textureWidth;
            gif->maxHeight = rs->textureHeight;
            gif->square = rs->squareOnly ? 1 : 0;
        }
        gif->scale = 1;
        gif->loadFlags = GetImageLoadFlags();
        result = gif->Read(path);
        int64_t bytes = 0;
        // The frames' byte counts are summed; an animation above kMaxAnimationBytes is refused as
        // a bad file.
        for (int i = 0; result >= 0 && i < gif->frames.count; ++i) bytes += gif->frames[i]->totalBytes;
        if (result >= 0 && bytes > kMaxAnimationBytes) result = kImageBadFile;
        if (result < 0) {
            delete gif;
            frameIndex = 0;
        } else {
            animation = gif;
            mode = kGif;
            frameCount = gif->frames.count;
            naturalDuration = gif->totalTime;
            duration.setValue(naturalDuration);
            // Only the first frame decides whether the texture is colour-keyed.
            if (gif->frames.count > 0 && gif->frames[0]->hasTransparentColour) textureFlags |= kColourKeyed;
        }
    } else if (IsStreamType(fileType)) {
        auto* opened = new MultimediaStream();
        Reporter* reporter = browser ? browser->GetReporter() : nullptr;
        RenderStateFrameTarget target(RenderStateOf(t));
        // A nonzero result from Open is a failure; the stream is deleted and the load returns -1.
        if (opened->Open(fileType, path, &target, reporter) != 0) {
            delete opened;
            frameIndex = 0;
            uploadedFrame = -1;
            result = -1;
        } else {
            stream = opened;
            mode = kStream;
            if (browser) AttachSound(browser->GetSoundDevice(), *opened);
            naturalDuration = WholeMilliseconds(opened->Duration());
            duration.setValue(naturalDuration);
            // Evaluating the world time at once sets isActive and the first frame without waiting
            // for the next time change.
            if (browser) OnTimeChange(*browser->WorldTime());
        }
    } else {
        frameIndex = 0;
        textureFlags &= uint8_t(~kDefined);
        releaseTexture();
        // Without a render state the still picture counts as failed.
        const bool ok = RenderStateOf(t) && RenderStateOf(t)->LoadTexture(texture, path, fileUrl, fileType, false);
        takeRecordFlags();
        mode = kStill;
        naturalDuration = frameCount / framesPerSecond;
        duration.setValue(naturalDuration);
        result = ok ? 1 : -1;
    }
    // The node registers with the browser once, on its first load with a browser.
    if (!registered && browser) {
        browser->RegisterMovieTexture(this);
        registered = true;
    }
    return result;
}

// ---------------------------------------------------------------- drawing

int YvMovieTexture::Apply(YglRenderTraversal& t) {
    int fresh = 0;
    const bool ready = texture && texture->IsReady();
    // A GIF frame is uploaded when it changed or when the texture is missing or not ready, and
    // only while the index is within the frame list.
    if (mode == kGif && animation && frameIndex < animation->frames.count && (frameChanged || !ready)) {
        CreateFromImage(t, animation->frames[frameIndex], 0);
        frameChanged = false;
        uploadedFrame = frameIndex;
        fresh = 0x10;
    } else if (mode == kStream && stream && stream->HasVideo() && (frameChanged || !ready) &&
               !stream->Current().empty()) {
        ImageBuffer frame;
        frame.Init();
        // The stream's current frame is wrapped without a copy; notOwned keeps the buffer from
        // being treated as the ImageBuffer's own.
        frame.pixels = const_cast<uint8_t*>(stream->Current().data());
        frame.notOwned = 1;
        frame.SetFormat(ImageBuffer::RGB24, stream->Width(), stream->Height());
        CreateFromImage(t, &frame, 0);
        frameChanged = false;
        fresh = 0x10;
    }
    const int result = ApplyTexture(t, repeatS.getValue(), repeatT.getValue(), (textureFlags & kHasAlpha) != 0);
    // A positive result gets 0x10 added when a frame was uploaded in this call: 1 becomes 0x11.
    return result > 0 ? result | fresh : result;
}
