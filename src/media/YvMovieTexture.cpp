/*
 * Registers MovieTexture's fields and implements its three incoming events. The table extends
 * YvTexture's own; each event-in entry names its handler and the field type it expects. The
 * constructor attaches the table and marks the node standard. The set_startTime and set_stopTime
 * handlers return 1 after copying the time, and 0 for a null value, a value that is not an SFTime,
 * or an active node. set_pause always returns 0.
 */
#include "media/YvMovieTexture.h"

RT_DEFINE_TYPE(YvMovieTexture, YvTexture);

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
    {"duration", kYvEventOut, yvFieldOf<&M::duration>},
    {"isActive", kYvEventOut, yvFieldOf<&M::isActive>},
    {"mediaTime", kYvEventOut, yvFieldOf<&M::mediaTime>},
};
}  // namespace

YvClassFields YvMovieTexture::fields(kMovieTextureFields, &YvTexture::fields);

YvMovieTexture::YvMovieTexture() {
    // url starts with zero values, so a new node names no movie.
    url.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvMovieTexture::getFieldData() { return fields.data(); }

int YvMovieTexture::setStartTime(YvField* value) {
    // The IsA test comes before the static_cast below, so a field of any other type is refused
    // rather than read as an SFTime.
    if (!value || !value->IsA(&YvSFTime::classType) || isActive.getValue()) return 0;
    startTime.setValue(static_cast<YvSFTime*>(value)->getValue());
    return 1;
}

int YvMovieTexture::setStopTime(YvField* value) {
    if (!value || !value->IsA(&YvSFTime::classType) || isActive.getValue()) return 0;
    stopTime.setValue(static_cast<YvSFTime*>(value)->getValue());
    return 1;
}

// The value is never read, and the 0 result is the same one the time handlers give for a refused
// event.
int YvMovieTexture::setPause(YvField*) { return 0; }
