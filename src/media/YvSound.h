// The VRML 2.0 sound nodes: AudioClip, a sound file with its time fields, and
// Sound, which places an AudioClip in space and plays it through an emitter of
// the sound device.
#pragma once

#include <cstdint>
#include <string>

#include "media/YFileRequest.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"

class YSoundEmitter;

class YvAudioClip : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // Request states of this node besides the loader's.
    static constexpr int kAllUrlsFailed = 5;
    static constexpr int kHandedOn = 10;

    YvAudioClip();
    YvFieldData* getFieldData() override;

    // While inactive the value goes to startTime (stopTime); the active cases
    // belong to the time step.
    int setStartTime(YvField* value);
    int setStopTime(YvField* value);

    YvSFString description{""};
    YvSFBool loop{false};
    YvSFFloat pitch{1};
    YvSFTime startTime{0};
    YvSFTime stopTime{0};
    YvMFString url;
    YvSFTime duration{0};
    YvSFBool isActive{false};

    YFileRequest request;
    std::string baseUrl;
    bool registered = false;
    double pendingStart = 0;
    double pendingStartStamp = 0;

    static YvClassFields fields;
};

class YvSound : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum State : int32_t { kWaiting = 0, kOff = 1, kReady = 2, kPlaying = 3 };

    YvSound();
    YvFieldData* getFieldData() override;

    YvSFVec3f direction{0, 0, 1};
    YvSFFloat intensity{1};
    YvSFVec3f location{0, 0, 0};
    YvSFFloat maxBack{10};
    YvSFFloat maxFront{10};
    YvSFFloat minBack{1};
    YvSFFloat minFront{1};
    YvSFFloat priority{0};
    YvSFNode source;
    YvSFBool spatialize{true};

    // The browser's time step and the release of the emitter; no sound device
    // is driven yet, so both do nothing.
    void timeStep(double time) {}
    void releaseEmitter() {}

    YSoundEmitter* emitter = nullptr;  // one reference
    int32_t state = kWaiting;
    int32_t busy = 0;
    bool registered = false;
    int32_t modelDirty = 1;

    static YvClassFields fields;
};
