/*
 * Declares the Metaverse field table, with the grid fields (start, end, spacing), proxy and
 * urlPrefix between the bounding box and children fields; the constructor empties urlPrefix before
 * attaching the fields.
 */
#include "vrml/nodes/grouping/YvMetaverse.h"

RT_DEFINE_TYPE(YvMetaverse, Yv2Group);

namespace {
using namespace yv2GroupDecl;
const YvFieldDecl kMetaverseFields[] = {
    kBboxSize,
    kBboxCenter,
    {"start", kYvExposedField, yvFieldOf<&YvMetaverse::start>},
    {"end", kYvExposedField, yvFieldOf<&YvMetaverse::end>},
    {"spacing", kYvExposedField, yvFieldOf<&YvMetaverse::spacing>},
    {"proxy", kYvExposedField, yvFieldOf<&YvMetaverse::proxy>},
    {"urlPrefix", kYvExposedField, yvFieldOf<&YvMetaverse::urlPrefix>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
};
}  // namespace

YvClassFields YvMetaverse::fields(kMetaverseFields);

YvMetaverse::YvMetaverse() {
    urlPrefix.allocValues(0);
    fields.attach(this);
}
YvFieldData* YvMetaverse::getFieldData() { return fields.data(); }
