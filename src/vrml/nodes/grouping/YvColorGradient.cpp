/*
 * Registers the ColorGradient node and its six exposed fields. The axis field is tied to the Axis
 * enumeration, whose named values are passed to the class table together with the fields. The
 * constructor only attaches the fields.
 */
#include "vrml/nodes/grouping/YvColorGradient.h"

RT_DEFINE_TYPE(YvColorGradient, YvNode);

namespace {
const YvFieldDecl kColorGradientFields[] = {
    {"colors", kYvExposedField, yvFieldOf<&YvColorGradient::colors>},
    {"keys", kYvExposedField, yvFieldOf<&YvColorGradient::keys>},
    {"axis", kYvExposedField, yvFieldOf<&YvColorGradient::axis>, "Axis"},
    {"transform", kYvExposedField, yvFieldOf<&YvColorGradient::transform>},
    {"cycle", kYvExposedField, yvFieldOf<&YvColorGradient::cycle>},
    {"scaleFactor", kYvExposedField, yvFieldOf<&YvColorGradient::scaleFactor>},
};
// Each row maps one name within the Axis enum to a YvColorGradient constant, six in all.
const YvEnumDecl kAxisEnums[] = {
    {"Axis", "X", YvColorGradient::kX},           {"Axis", "Y", YvColorGradient::kY},
    {"Axis", "Z", YvColorGradient::kZ},           {"Axis", "RADIAL2", YvColorGradient::kRadial2},
    {"Axis", "RADIAL", YvColorGradient::kRadial}, {"Axis", "SINXY", YvColorGradient::kSinXY},
};
}  // namespace

YvClassFields YvColorGradient::fields(kColorGradientFields, kAxisEnums);

YvColorGradient::YvColorGradient() { fields.attach(this); }
YvFieldData* YvColorGradient::getFieldData() { return fields.data(); }
