// The VRML 2.0 sound nodes: AudioClip, a sound file with its time fields, and
// Sound, which places an AudioClip in space and plays it through an emitter of
// the sound device.
#pragma once

#include <cstdint>
#include <string>

#include "media/YFileRequest.h"
#include "media/YSoundDevice.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"

class YTraversal;
class YvSound;

class YvAudioClip : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // Request states of this node besides the loader's.
    static constexpr int kAllUrlsFailed = 5;
    static constexpr int kHandedOn = 10;

    YvAudioClip();
    YvFieldData* getFieldData() override;
    int DoLoadInlines(YGeometryTraversal& t) override;
    // Registers the clip and loads it; 1 once the file is loaded.
    int Do(YglRenderTraversal& t) override;
    int OnFieldChanged(YvField* field) override;

    // A value received while active waits for the time step (set_stopTime at
    // the same browser time applies it).
    int setStartTime(YvField* value);
    int setStopTime(YvField* value);

    // One step of loading the url list; 1 once loaded.
    int loadStep(YTraversal* traversal);
    // Whether the clip plays at time t; sends isActive when that changes.
    bool isActiveAt(double t);
    // The Sound found the clip's play finished: the play of this startTime is
    // over, also while the clock has not yet reached its computed end.
    void playFinished();
    // The load failed with an emitter's load status: 103 and 104 delete the
    // downloaded copy, 100 and above fail the request.
    void onLoadError(int32_t status);
    // Every parent Sound releases its emitter (and asks for a redraw).
    void releaseParentEmitters();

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
    // The startTime whose play finished, when one did.
    bool finished = false;
    double finishedStart = 0;

    static YvClassFields fields;
};

class YvSound : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum State : int32_t { kWaiting = 0, kOff = 1, kReady = 2, kPlaying = 3 };

    YvSound();
    ~YvSound() override;
    YvFieldData* getFieldData() override;
    // The render step: registers, loads the clip, starts, positions and queries
    // the emitter.
    int Do(YglRenderTraversal& t) override;
    // Other traversals reach the source.
    int Do(YTraversal& t) override;
    bool getEffectBBox(Box3& box) override;
    int OnFieldChanged(YvField* field) override;
    int OnChildChanged(YvNode* child) override;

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

    // The browser's time step: true while the Sound plays.
    bool timeStep(double time);
    // Stops and lets go of the emitter; state 0.
    void releaseEmitter();
    // Makes and loads the emitter from clip's file; true when ready.
    bool start(YTraversal* traversal, YvAudioClip* clip);
    // Position, direction, pitch, priority and (when dirty) the ranges.
    void updateEmitter(YTraversal* traversal, YvAudioClip* clip);

    YSoundEmitterRef emitter;
    int32_t state = kWaiting;
    int32_t busy = 0;
    bool registered = false;
    int32_t modelDirty = 1;

    static YvClassFields fields;

private:
    YvAudioClip* sourceClip();
    // The states shared by the render step (traversal set) and the time step.
    int runStates(YTraversal* traversal, YvAudioClip* clip, double time);
};
