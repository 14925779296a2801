/*
 * Loads AudioClip files and plays them through Sound nodes. An AudioClip walks its url list with a
 * YFileRequest in loadStep, which is driven by the load-inlines walk and the render walk, and
 * isActiveAt tells from its time fields whether it plays at a given time. On the render walk a
 * Sound lets its clip load, then start builds an emitter from the clip's local file, and runStates
 * moves between kReady and kPlaying on each render step or browser time step. The clip reaches its
 * parent Sounds through releaseParentEmitters, which drops their emitters so that the next render
 * step starts them again. The busy counter keeps OnChildChanged from running a time step while the
 * Sound is already evaluating its clip.
 */
#include "nodes/media/YvSound.h"

#include <cmath>

#include "base/Reporter.h"
#include "media/WaveFile.h"
#include "nodes/YNodeBrowser.h"
#include "render/YLoadInlinesTraversal.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YvAudioClip, YvNode);
RT_DEFINE_TYPE(YvSound, YvNode);

namespace {
using A = YvAudioClip;
// set_startTime and set_stopTime go to handler methods instead of straight into the fields, so
// that a start time received while the clip plays can be held back by setStartTime.
const YvFieldDecl kAudioClipFields[] = {
    {.name = "set_startTime",
     .kind = kYvMethodEventIn,
     .handler = static_cast<YvEventHandler>(&A::setStartTime),
     .handlerType = &YvSFTime::classType,
     .handlerTypeId = kYvSFTime},
    {.name = "set_stopTime",
     .kind = kYvMethodEventIn,
     .handler = static_cast<YvEventHandler>(&A::setStopTime),
     .handlerType = &YvSFTime::classType,
     .handlerTypeId = kYvSFTime},
    {"description", kYvExposedField, yvFieldOf<&A::description>},
    {"loop", kYvExposedField, yvFieldOf<&A::loop>},
    {"pitch", kYvExposedField, yvFieldOf<&A::pitch>},
    {"startTime", kYvExposedField, yvFieldOf<&A::startTime>},
    {"stopTime", kYvExposedField, yvFieldOf<&A::stopTime>},
    {"url", kYvExposedField, yvFieldOf<&A::url>},
    {.name = "duration", .kind = kYvEventOut, .member = yvFieldOf<&A::duration>, .vrml97Affix = true},
    {"isActive", kYvEventOut, yvFieldOf<&A::isActive>},
};
using S = YvSound;
const YvFieldDecl kSoundFields[] = {
    {"direction", kYvExposedField, yvFieldOf<&S::direction>},
    {"intensity", kYvExposedField, yvFieldOf<&S::intensity>},
    {"location", kYvExposedField, yvFieldOf<&S::location>},
    {"maxBack", kYvExposedField, yvFieldOf<&S::maxBack>},
    {"maxFront", kYvExposedField, yvFieldOf<&S::maxFront>},
    {"minBack", kYvExposedField, yvFieldOf<&S::minBack>},
    {"minFront", kYvExposedField, yvFieldOf<&S::minFront>},
    {"priority", kYvExposedField, yvFieldOf<&S::priority>},
    {"source", kYvExposedField, yvFieldOf<&S::source>},
    {"spatialize", kYvExposedField, yvFieldOf<&S::spatialize>},
};
}  // namespace

YvClassFields YvAudioClip::fields(kAudioClipFields);
YvClassFields YvSound::fields(kSoundFields);

// The url list starts empty, so until urls are given loadStep ends in kMissingUrl and parent
// Sounds let go of their emitters.
YvAudioClip::YvAudioClip() {
    url.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvAudioClip::getFieldData() { return fields.data(); }

// ------------------------------------------------------------------ AudioClip

namespace {
// Raises a counter for the length of a scope.
struct Busy {
    explicit Busy(int32_t& c) : count(c) { ++count; }
    // The destructor undoes the raise on every way out of the scope, including the early returns
    // inside runStates.
    ~Busy() { --count; }
    int32_t& count;
};
}  // namespace

int YvAudioClip::DoLoadInlines(YGeometryTraversal& base) {
    // The cast assumes that only the load-inlines walk calls this slot.
    auto& t = static_cast<YLoadInlinesTraversal&>(base);
    if (t.takeBaseUrl) baseUrl = request.TakeContextUrl(&t);
    // A load step runs only when the walk's loadSounds is at least 2 and the file has not yet been
    // handed on.
    if (request.state != kHandedOn && t.loadSounds >= 2) loadStep(&t);
    return 0;
}

int YvAudioClip::Do(YglRenderTraversal& t) {
    // Registration is asked for while registered is false and the walk has a browser.
    if (!registered && t.browser) NodeBrowserOf(t.browser)->RegisterAudioClip(this);
    if (request.state != kHandedOn && t.loadSounds >= 2) loadStep(&t);
    // 1 only once the loaded file has been handed on to the Sounds.
    return request.state == kHandedOn ? 1 : 0;
}

void YvAudioClip::releaseParentEmitters() {
    for (int i = 0; i < getNumParents(); ++i) {
        YvNode* parent = getParent(i);
        // Null parents and parents that are not Sounds are skipped; each Sound found also asks for
        // a redraw so that it starts again.
        if (!parent || !parent->IsA(&YvSound::classType)) continue;
        static_cast<YvSound*>(parent)->releaseEmitter();
        parent->touchBrowser();
    }
}

int YvAudioClip::loadStep(YTraversal* traversal) {
    // The traversal's browser is preferred; the time step passes no traversal, and then the node's
    // own browser is used.
    YNodeBrowser* browser = NodeBrowserOf(traversal && traversal->browser ? traversal->browser : getBrowser());
    // A request in flight is polled first, so the switch below sees its newest state.
    if (request.file) request.state = request.Poll();
    // States that change go round the loop again, so one call can pass from kNotStarted through a
    // finished start to kHandedOn.
    for (;;) {
        switch (request.state) {
        case YFileRequest::kNotStarted: {
            if (url.getNum() == 0) {
                request.ReleaseFile();
                request.state = YFileRequest::kMissingUrl;
                // Without urls the Sounds drop their emitters, which stops any play of an earlier
                // url.
                releaseParentEmitters();
                return 0;
            }
            // Without a sound device the request also ends in kMissingUrl, but the parent emitters
            // are left alone.
            if (!browser || !browser->GetSoundDevice()) {
                request.ReleaseFile();
                request.state = YFileRequest::kMissingUrl;
                return 0;
            }
            const std::string& context = request.TakeContextUrl(traversal);
            int64_t time = 0;
            const char* world = traversal ? traversal->GetWorldUrl(&time) : nullptr;
            int state = request.Start(context, url.getString(request.urlIndex), world ? world : "", "AudioClip",
                                      traversal ? traversal->requestFlags : 0, browser->RequestWindow(),
                                      request.urlIndex, time, browser->GetReporter(), browser->WorldRequest());
            // A start result outside 1..kHandedOn leaves request.state as it was, so the next step
            // tries to start again.
            if (state < 1 || state > kHandedOn) return 0;
            request.state = state;
            continue;
        }
        case YFileRequest::kEmptyName:
        case YFileRequest::kFailed:
            // NextUrl moves to the following url and the loop starts it; once none are left the
            // parent Sounds drop their emitters.
            if (request.NextUrl(url.getNum())) continue;
            releaseParentEmitters();
            return 0;
        case YFileRequest::kPending:
        case YFileRequest::kParsing:
            // An outstanding load is counted in the walk's pendingLoads.
            if (traversal) ++traversal->pendingLoads;
            return 0;
        case YFileRequest::kLoaded:
            if (browser) {
                browser->CountSoundLoad();
            }
            // kHandedOn makes this branch run once per load, so the load is counted once; the
            // released emitters are remade from the new file.
            request.state = kHandedOn;
            releaseParentEmitters();
            return 1;
        case kHandedOn:
            return 1;
        default:
            return 0;
        }
    }
}

bool YvAudioClip::isActiveAt(double t) {
    double start = startTime.getValue(), stop = stopTime.getValue(), length = duration.getValue();
    // The emitter may finish a little before the end computed from the
    // clock; that play is over all the same and does not start again.
    const bool over = finished && finishedStart == start;
    bool active;
    // Worked case: start 10, stop 20, no loop, duration 4 gives end = min(20, 14) = 14, so t = 12
    // is active and t = 15 is not.
    if (t < start) {
        active = false;
    } else if (stop > start) {
        double end = stop;
        if (!loop.getValue() && start + length < end) end = start + length;
        active = t < end && !over;
    } else if (loop.getValue()) {
        active = true;
    } else {
        // Without a stop time a play already under way stays active until playFinished clears
        // isActive, even when the clock has passed start + length.
        active = isActive.getValue() || (t <= start + length && !over);
    }
    // isActive is set only when it changes, so no event is sent on frames where it stays the same.
    if (active != isActive.getValue()) isActive.setValue(active);
    return active;
}

void YvAudioClip::playFinished() {
    // A later startTime differs from finishedStart, which ends the effect of this flag in
    // isActiveAt.
    finished = true;
    finishedStart = startTime.getValue();
    if (isActive.getValue()) isActive.setValue(false);
}

int YvAudioClip::setStartTime(YvField* value) {
    if (!value || !value->IsA(&YvSFTime::classType)) return 0;
    double v = static_cast<YvSFTime*>(value)->getValue();
    // While active the value is parked with the browser time of its arrival instead of restarting
    // the play.
    if (isActive.getValue()) {
        pendingStart = v;
        pendingStartStamp = getBrowserTime();
        return 1;
    }
    // A clip whose request has not started yet lets its Sounds drop their emitters before the new
    // start time is taken.
    if (request.state == YFileRequest::kNotStarted) releaseParentEmitters();
    startTime.setValue(v);
    return 1;
}

int YvAudioClip::setStopTime(YvField* value) {
    if (!value || !value->IsA(&YvSFTime::classType)) return 0;
    double v = static_cast<YvSFTime*>(value)->getValue();
    if (!isActive.getValue()) {
        stopTime.setValue(v);
        return 1;
    }
    // A stop equal to a start parked at this same browser time applies that start first.
    if (getBrowserTime() == pendingStartStamp && pendingStart == v) startTime.setValue(v);
    // While active only a stop later than startTime is taken; with start 10, a stop of 5 is
    // ignored and a stop of 15 ends the play.
    if (v > startTime.getValue()) {
        stopTime.setValue(v);
        if (isActive.getValue()) isActive.setValue(false);
    }
    return 1;
}

void YvAudioClip::onLoadError(int32_t status) {
    // Deleting the downloaded copy makes a later load fetch the file again instead of reading the
    // same broken copy.
    if (status == kWaveTruncated || status == kWaveNotRiff) request.DeleteLocalFile();
    // A failed request lets loadStep move on to the next url.
    if (status >= 100) {
        request.ReleaseFile();
        request.state = YFileRequest::kFailed;
    }
}

int YvAudioClip::OnFieldChanged(YvField* field) {
    // A pitch change goes straight to the emitter of each parent Sound and returns without asking
    // for a redraw or calling the base.
    if (field == &pitch) {
        for (int i = 0; i < getNumParents(); ++i) {
            YvNode* parent = getParent(i);
            if (parent && parent->IsA(&YvSound::classType))
                if (auto& e = static_cast<YvSound*>(parent)->emitter) e->SetPitch(pitch.getValue());
        }
        return 0;
    }
    if (field == &url) {
        // A new url list reloads from its first url and forgets the finished play, so the clip can
        // play again.
        request.Restart();
        finished = false;
        if (url.getNum() == 0) releaseParentEmitters();
    }
    touchBrowser();
    return YvNode::OnFieldChanged(field);
}

// ---------------------------------------------------------------------- Sound

YvSound::YvSound() {
    // Attaching the field list binds the declared fields to this node.
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvSound::getFieldData() { return fields.data(); }

// The emitter is stopped and released when the Sound goes away.
YvSound::~YvSound() { releaseEmitter(); }

YvAudioClip* YvSound::sourceClip() {
    YvNode* node = source.getValue();
    // A source that is not an AudioClip after effectiveNode gives null, and the Sound counts as
    // off.
    if (node) node = node->effectiveNode();
    return node && node->IsA(&YvAudioClip::classType) ? static_cast<YvAudioClip*>(node) : nullptr;
}

void YvSound::releaseEmitter() {
    // Safe to call without an emitter; the state still goes back to kWaiting, so the next render
    // step starts again.
    if (emitter) {
        if (emitter->playing) emitter->Stop();
        emitter->Release();
        emitter.reset();
    }
    state = kWaiting;
}

int YvSound::Do(YTraversal& t) {
    YvNode* node = source.getValue();
    return node ? node->Traverse(&t) : 0;
}

// A cube of half side maxFront around location in the node's own space; location (0, 0, 0) with
// maxFront 10 gives corners -10 and 10.
bool YvSound::getEffectBBox(Box3& box) {
    const YvSFVec3f& c = location;
    float r = maxFront.getValue();
    box = Box3(Point3(c.x - r, c.y - r, c.z - r), Point3(c.x + r, c.y + r, c.z + r));
    return !box.IsEmpty();
}

int YvSound::OnFieldChanged(YvField* field) {
    touchBrowser();
    if (field == &source || field == &spatialize) {
        // Source and spatialize are fixed when the emitter is made, so it is dropped and made
        // again on the next render step.
        releaseEmitter();
    } else if (field == &maxBack || field == &maxFront || field == &minBack || field == &minFront ||
               field == &intensity) {
        // Range and intensity changes are sent once, by the next updateEmitter.
        modelDirty = 1;
    }
    return YvNode::OnFieldChanged(field);
}

int YvSound::OnChildChanged(YvNode* child) {
    // When busy is raised the change comes from this Sound's own evaluation of the clip, and a
    // further time step would re-enter it.
    if (busy == 0 && sourceClip()) {
        Busy hold(busy);
        timeStep(getBrowserTime());
    }
    return YvNode::OnChildChanged(child);
}

void YvSound::updateEmitter(YTraversal* traversal, YvAudioClip* clip) {
    Matrix4 m;
    // Without a geometry walk or a model matrix element (as in the time step) the identity matrix
    // is used.
    if (traversal && traversal->IsA(&YGeometryTraversal::classType))
        if (YMatrixStack* element = static_cast<YGeometryTraversal*>(traversal)->GetModelMatrixElement())
            m = element->matrix;
    float s = m.GetScaleFactor();
    Point3 p = TransformPoint(m, Point3(location.x, location.y, location.z));
    Point3 dir = TransformVector(m, Point3(direction.x, direction.y, direction.z));
    float length = dir.Length();
    // The direction is normalised unless it has zero length.
    if (length != 0) dir = dir * (1 / length);
    emitter->SetPosition(p.x, p.y, p.z);
    emitter->SetDirection(dir.x, dir.y, dir.z);
    emitter->SetPitch(clip->pitch.getValue());
    emitter->priority = priority.getValue();
    if (modelDirty) {
        // The ranges are scaled by the matrix's scale factor: scale 2 turns minFront 1 and
        // maxFront 10 into 2 and 20.
        emitter->SetModel(minBack.getValue() * s, minFront.getValue() * s, maxBack.getValue() * s,
                          maxFront.getValue() * s, intensity.getValue());
        modelDirty = 0;
    }
}

bool YvSound::start(YTraversal* traversal, YvAudioClip* clip) {
    YNodeBrowser* browser = NodeBrowserOf(traversal && traversal->browser ? traversal->browser : getBrowser());
    YSoundDevice* device = browser ? browser->GetSoundDevice() : nullptr;
    if (!device) {
        state = kOff;
        return false;
    }
    // An existing emitter is released and used again; otherwise the device makes a new one.
    if (emitter)
        emitter->Release();
    else
        emitter.reset(device->NewEmitter(0));
    std::string file = clip->request.GetLocalFile();
    // On failure the state stays as it was, and the caller turns the Sound off.
    if (!emitter->Initialize(device, file.c_str(), spatialize.getValue())) {
        ReportError(browser->GetReporter(), "Cant't load AudioClip %s \n", file.c_str());
        clip->onLoadError(emitter->loadStatus);
        return false;
    }
    // A status of 100 or more is passed to the clip even when the emitter initialised.
    if (emitter->loadStatus >= 100) clip->onLoadError(emitter->loadStatus);
    modelDirty = 1;
    ++emitter->markCount;
    updateEmitter(traversal, clip);
    bool playing = false;
    float position = 0, length = 0, level = 0;
    int loops = 0;
    // The clip's duration takes the length the emitter reports.
    if (emitter->GetStatus(playing, position, length, loops, level)) clip->duration.setValue(length);
    state = kReady;
    device->commitPending = 1;
    device->Update();
    // A time step at the world time can move the Sound straight to kPlaying; it can also drop the
    // emitter, and then the result is false.
    timeStep(*browser->WorldTime());
    return state >= kReady;
}

int YvSound::runStates(YTraversal* traversal, YvAudioClip* clip, double t) {
    // A traversal marks the render step: only then is the emitter's markCount raised and its
    // position updated.
    bool render = traversal != nullptr;
    for (;;) {
        switch (state) {
        case kWaiting:
        default:
            return 0;
        case kOff:
            return 0;
        case kReady: {
            // An emitter that is gone or no longer valid is released; the Sound waits in kWaiting
            // for the next render step to start it.
            if (!emitter || !emitter->IsValid()) {
                releaseEmitter();
                if (render) continue;
                return 0;
            }
            if (render) ++emitter->markCount;
            bool active;
            {
                Busy hold(busy);
                active = clip->isActiveAt(t);
            }
            if (!active) {
                emitter->Stop();
                return 0;
            }
            double start = clip->startTime.getValue(), stop = clip->stopTime.getValue();
            // The play window is stop - start when the stop is later, else 0.
            emitter->SetPlayWindow(0, stop > start ? static_cast<float>(stop - start) : 0);
            state = kPlaying;
            if (render) updateEmitter(traversal, clip);
            double length = clip->duration.getValue();
            // The play starts where the clip would be by now: start 10, t 23 and duration 4 give
            // fmod(13, 4) = 1 second.
            double offset = length > 0 ? std::fmod(t - start, length) : 0;
            emitter->Play(clip->loop.getValue(), static_cast<float>(offset));
            return 0;
        }
        case kPlaying: {
            if (!emitter || !emitter->IsValid()) {
                releaseEmitter();
                if (render) continue;
                return 0;
            }
            if (render) ++emitter->markCount;
            // isActive cleared by setStopTime or playFinished stops the emitter, and the loop
            // looks at the clip again in kReady.
            if (!clip->isActive.getValue()) {
                emitter->Stop();
                state = kReady;
                continue;
            }
            Busy hold(busy);
            if (clip->isActiveAt(t)) {
                bool playing = false;
                float position = 0, length = 0, level = 0;
                int loops = 0;
                // An emitter that reports it stopped marks the play finished, so the same
                // startTime does not start it again.
                if (emitter->GetStatus(playing, position, length, loops, level) && !playing) {
                    state = kReady;
                    clip->playFinished();
                }
                if (render) updateEmitter(traversal, clip);
            } else {
                emitter->Stop();
                state = kReady;
            }
            // 1 while the Sound was in kPlaying on entry.
            return 1;
        }
        }
    }
}

int YvSound::Do(YglRenderTraversal& t) {
    if (!registered && t.browser) NodeBrowserOf(t.browser)->RegisterSound(this);
    YvNode* node = source.getValue();
    if (node) node = node->effectiveNode();
    if (!node) {
        state = kOff;
        return 0;
    }
    YvAudioClip* clip = node->IsA(&YvAudioClip::classType) ? static_cast<YvAudioClip*>(node) : nullptr;
    // The clip's own render step loads it; loaded means its file was handed on.
    bool loaded = clip && clip->Do(t) == 1;
    double now = t.browser ? *t.browser->WorldTime() : getBrowserTime();
    if (state == kWaiting || state == 4) {
        if (!clip) {
            state = kOff;
            return 0;
        }
        if (!loaded) return 0;
        bool started;
        {
            // start runs a time step, and busy keeps the resulting clip changes from starting
            // another through OnChildChanged.
            Busy hold(busy);
            started = start(&t, clip);
        }
        if (!started) {
            state = kOff;
            return 0;
        }
        return 1;
    }
    // A source that is not an AudioClip leaves the state unchanged and returns 0.
    if (!clip) return 0;
    return runStates(&t, clip, now);
}

bool YvSound::timeStep(double t) {
    YvAudioClip* clip = sourceClip();
    // No source or a source that is not an AudioClip turns the Sound off.
    if (!source.getValue() || !clip) {
        state = kOff;
        return false;
    }
    if (state == kWaiting) {
        // Only a render step can make the emitter, so a waiting Sound asks for a redraw instead of
        // playing.
        touchBrowser();
        return false;
    }
    runStates(nullptr, clip, t);
    return state == kPlaying;
}
