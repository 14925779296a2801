/*
 * Declares the DirectedSound and PointSound nodes: one exposed-field table for each, with matching
 * constructors. Each constructor sets name to a list of one empty string and then attaches the
 * instance to its table. The nodes only hold the values they read and write them back out.
 */
#include "nodes/media/YvDirectedSound.h"

#include "nodes/geometry/YvFieldDefaults.h"

RT_DEFINE_TYPE(YvDirectedSound, YvNode);
RT_DEFINE_TYPE(YvPointSound, YvNode);

namespace {
using D = YvDirectedSound;
// Table order sets the order of the fields for this node; every entry is an exposed field.
const YvFieldDecl kDirectedSoundFields[] = {
    {"name", kYvExposedField, yvFieldOf<&D::name>},
    {"description", kYvExposedField, yvFieldOf<&D::description>},
    {"intensity", kYvExposedField, yvFieldOf<&D::intensity>},
    {"location", kYvExposedField, yvFieldOf<&D::location>},
    {"direction", kYvExposedField, yvFieldOf<&D::direction>},
    {"minFrontRange", kYvExposedField, yvFieldOf<&D::minFrontRange>},
    {"maxFrontRange", kYvExposedField, yvFieldOf<&D::maxFrontRange>},
    {"minBackRange", kYvExposedField, yvFieldOf<&D::minBackRange>},
    {"maxBackRange", kYvExposedField, yvFieldOf<&D::maxBackRange>},
    {"loop", kYvExposedField, yvFieldOf<&D::loop>},
    {"start", kYvExposedField, yvFieldOf<&D::start>},
    {"pause", kYvExposedField, yvFieldOf<&D::pause>},
};
using P = YvPointSound;
// PointSound has one range pair instead of front and back pairs, and no direction.
const YvFieldDecl kPointSoundFields[] = {
    {"name", kYvExposedField, yvFieldOf<&P::name>},
    {"description", kYvExposedField, yvFieldOf<&P::description>},
    {"intensity", kYvExposedField, yvFieldOf<&P::intensity>},
    {"location", kYvExposedField, yvFieldOf<&P::location>},
    {"minRange", kYvExposedField, yvFieldOf<&P::minRange>},
    {"maxRange", kYvExposedField, yvFieldOf<&P::maxRange>},
    {"loop", kYvExposedField, yvFieldOf<&P::loop>},
    {"start", kYvExposedField, yvFieldOf<&P::start>},
    {"pause", kYvExposedField, yvFieldOf<&P::pause>},
};
}  // namespace

YvClassFields YvDirectedSound::fields(kDirectedSoundFields);
YvClassFields YvPointSound::fields(kPointSoundFields);

YvDirectedSound::YvDirectedSound() {
    // name is set before attaching, so it starts as a list of one empty string rather than an
    // empty list.
    yvInitStrings(name, {""});
    fields.attach(this);
}
YvFieldData* YvDirectedSound::getFieldData() { return fields.data(); }

YvPointSound::YvPointSound() {
    yvInitStrings(name, {""});
    fields.attach(this);
}
YvFieldData* YvPointSound::getFieldData() { return fields.data(); }
