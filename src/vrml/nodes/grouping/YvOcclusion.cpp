/*
 * Declares the field tables of the two portal groups. Both put enabled and proxy before the
 * children fields and their outputs (isActive, enterTime, exitTime, and for Inclusion also
 * isInside) after them as eventOuts; Inclusion adds the portals list.
 */
#include "vrml/nodes/grouping/YvOcclusion.h"

RT_DEFINE_TYPE(YvOcclusion, Yv2Group);
RT_DEFINE_TYPE(YvInclusion, Yv2Group);

namespace {
using namespace yv2GroupDecl;
const YvFieldDecl kOcclusionFields[] = {
    kBboxSize,
    kBboxCenter,
    {"enabled", kYvExposedField, yvFieldOf<&YvOcclusion::enabled>},
    {"proxy", kYvExposedField, yvFieldOf<&YvOcclusion::proxy>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
    {"isActive", kYvEventOut, yvFieldOf<&YvOcclusion::isActive>},
    {"enterTime", kYvEventOut, yvFieldOf<&YvOcclusion::enterTime>},
    {"exitTime", kYvEventOut, yvFieldOf<&YvOcclusion::exitTime>},
};
const YvFieldDecl kInclusionFields[] = {
    kBboxSize,
    kBboxCenter,
    {"enabled", kYvExposedField, yvFieldOf<&YvInclusion::enabled>},
    {"proxy", kYvExposedField, yvFieldOf<&YvInclusion::proxy>},
    {"portals", kYvExposedField, yvFieldOf<&YvInclusion::portals>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
    {"isActive", kYvEventOut, yvFieldOf<&YvInclusion::isActive>},
    {"isInside", kYvEventOut, yvFieldOf<&YvInclusion::isInside>},
    {"enterTime", kYvEventOut, yvFieldOf<&YvInclusion::enterTime>},
    {"exitTime", kYvEventOut, yvFieldOf<&YvInclusion::exitTime>},
};
}  // namespace

YvClassFields YvOcclusion::fields(kOcclusionFields);
YvClassFields YvInclusion::fields(kInclusionFields);

YvOcclusion::YvOcclusion() { fields.attach(this); }
YvFieldData* YvOcclusion::getFieldData() { return fields.data(); }

// portals is emptied before the fields are attached, so a new Inclusion has no portals.
YvInclusion::YvInclusion() {
    portals.allocValues(0);
    fields.attach(this);
}
YvFieldData* YvInclusion::getFieldData() { return fields.data(); }
