/*
 * Declares the Morph field table and the keywords of its type field. Every field is exposed; only
 * type is tied to a keyword group, MorphType, whose entries give one keyword for each value of
 * YvMorph::MorphType, NONE through DNOISE. The constructor attaches the table and sets nothing
 * else, so every field keeps the default given in the class.
 */
#include "vrml/nodes/grouping/YvMorph.h"

RT_DEFINE_TYPE(YvMorph, YvGroup);

namespace {
// These names are the ones read and written in files, the underscored wave_ and swirl_ ones
// included; each entry points at the member of the same name.
const YvFieldDecl kMorphFields[] = {
    {"type", kYvExposedField, yvFieldOf<&YvMorph::type>, "MorphType"},
    {"local", kYvExposedField, yvFieldOf<&YvMorph::local>},
    {"transform", kYvExposedField, yvFieldOf<&YvMorph::transform>},
    {"rotation", kYvExposedField, yvFieldOf<&YvMorph::rotation>},
    {"hermite", kYvExposedField, yvFieldOf<&YvMorph::hermite>},
    {"intersect", kYvExposedField, yvFieldOf<&YvMorph::intersect>},
    {"speed", kYvExposedField, yvFieldOf<&YvMorph::speed>},
    {"on", kYvExposedField, yvFieldOf<&YvMorph::on>},
    {"cycle", kYvExposedField, yvFieldOf<&YvMorph::cycle>},
    {"t0", kYvExposedField, yvFieldOf<&YvMorph::t0>},
    {"t1", kYvExposedField, yvFieldOf<&YvMorph::t1>},
    {"rscale", kYvExposedField, yvFieldOf<&YvMorph::rscale>},
    {"nscale1", kYvExposedField, yvFieldOf<&YvMorph::nscale1>},
    {"nscale2", kYvExposedField, yvFieldOf<&YvMorph::nscale2>},
    {"wave_nwaves", kYvExposedField, yvFieldOf<&YvMorph::wave_nwaves>},
    {"wave_offset", kYvExposedField, yvFieldOf<&YvMorph::wave_offset>},
    {"wave_radius", kYvExposedField, yvFieldOf<&YvMorph::wave_radius>},
    {"swirl_nwaves", kYvExposedField, yvFieldOf<&YvMorph::swirl_nwaves>},
    {"amplitude1", kYvExposedField, yvFieldOf<&YvMorph::amplitude1>},
    {"amplitude2", kYvExposedField, yvFieldOf<&YvMorph::amplitude2>},
    {"phaseShift1", kYvExposedField, yvFieldOf<&YvMorph::phaseShift1>},
    {"phaseShift2", kYvExposedField, yvFieldOf<&YvMorph::phaseShift2>},
    {"phaseScale1", kYvExposedField, yvFieldOf<&YvMorph::phaseScale1>},
    {"phaseScale2", kYvExposedField, yvFieldOf<&YvMorph::phaseScale2>},
};
// Keywords follow the enum's order, so NONE stands for 0 and DNOISE for 14.
const YvEnumDecl kMorphEnums[] = {
    {"MorphType", "NONE", YvMorph::kNone},       {"MorphType", "MELT", YvMorph::kMelt},
    {"MorphType", "SPHERE", YvMorph::kSphere},   {"MorphType", "CYLINDER", YvMorph::kCylinder},
    {"MorphType", "CONE", YvMorph::kCone},       {"MorphType", "BOX", YvMorph::kBox},
    {"MorphType", "HANTEL", YvMorph::kHantel},   {"MorphType", "WAVE", YvMorph::kWave},
    {"MorphType", "WAVING", YvMorph::kWaving},   {"MorphType", "SWIRL", YvMorph::kSwirl},
    {"MorphType", "PINCH", YvMorph::kPinch},     {"MorphType", "TAPER", YvMorph::kTaper},
    {"MorphType", "TWIST", YvMorph::kTwist},     {"MorphType", "BEND", YvMorph::kBend},
    {"MorphType", "DNOISE", YvMorph::kDNoise},
};
}  // namespace

YvClassFields YvMorph::fields(kMorphFields, kMorphEnums);

YvMorph::YvMorph() { fields.attach(this); }
YvFieldData* YvMorph::getFieldData() { return fields.data(); }
