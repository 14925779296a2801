/*
 * Builds the field tables of AudioClip and Sound, constructs both nodes with their tables
 * attached, and handles AudioClip's set_startTime and set_stopTime events. Each constructor
 * attaches its class's field list to the new node and marks it a standard node. The two event
 * handlers check that the incoming field is an SFTime and refuse the event while the clip is
 * active.
 */
#include "media/YvSound.h"

RT_DEFINE_TYPE(YvAudioClip, YvNode);
RT_DEFINE_TYPE(YvSound, YvNode);

namespace {
using A = YvAudioClip;
// set_startTime and set_stopTime are method events: the incoming value is passed to the named
// handler after a check against SFTime, rather than being written straight into a field. The
// exposed startTime and stopTime fields are listed separately, so they can still be set directly.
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
    {"duration", kYvEventOut, yvFieldOf<&A::duration>},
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

YvAudioClip::YvAudioClip() {
    // url starts with zero values, so a clip read without a url field has an empty list.
    url.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvAudioClip::getFieldData() { return fields.data(); }

int YvAudioClip::setStartTime(YvField* value) {
    // A null value, a value that is not an SFTime, or any event while isActive is true returns 0
    // and leaves startTime as it was. For example, set_startTime 5 during playback changes nothing
    // here.
    if (!value || !value->IsA(&YvSFTime::classType) || isActive.getValue()) return 0;
    startTime.setValue(static_cast<YvSFTime*>(value)->getValue());
    return 1;
}

int YvAudioClip::setStopTime(YvField* value) {
    // Same rule as setStartTime, applied to stopTime.
    if (!value || !value->IsA(&YvSFTime::classType) || isActive.getValue()) return 0;
    stopTime.setValue(static_cast<YvSFTime*>(value)->getValue());
    return 1;
}

YvSound::YvSound() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvSound::getFieldData() { return fields.data(); }
