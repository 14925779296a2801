// MovieTexture: a texture that plays a movie, an animated GIF or a still picture
// over time, started and stopped by its time fields.
#pragma once

#include <cstdint>

#include "media/YFileRequest.h"
#include "media/YvTexture.h"

class GifAnimation;
class MultimediaStream;

class YvMovieTexture : public YvTexture {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // What is loaded.
    enum Mode : int32_t { kNothing = 0, kStill = 1, kGif = 2, kStream = 3 };

    YvMovieTexture();
    YvFieldData* getFieldData() override;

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

    // The browser's time step: true when the picture changed. The stream is
    // not played yet, so nothing changes.
    bool OnTimeChange(double time) { return false; }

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

    static YvClassFields fields;
};
