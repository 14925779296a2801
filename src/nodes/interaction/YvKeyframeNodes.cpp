/*
 * Registers the keyframe node types and their field tables, including the SplineUse names for
 * AnimationStyle's splineUse field. It also defines the construction of ReferenceMark, the only
 * type here built on Separator rather than YvNode. Each table maps a field name to its member, and
 * every field declared here is exposed.
 */
#include "nodes/interaction/YvKeyframeNodes.h"

RT_DEFINE_TYPE(YvAnimationFrames, YvNode);
RT_DEFINE_TYPE(YvAnimationStyle, YvNode);
RT_DEFINE_TYPE(YvPositionKey, YvNode);
RT_DEFINE_TYPE(YvRotationKey, YvNode);
RT_DEFINE_TYPE(YvHideKey, YvNode);
RT_DEFINE_TYPE(YvScaleKey, YvNode);
RT_DEFINE_TYPE(YvColorKey, YvNode);
RT_DEFINE_TYPE(YvAimTarget, YvNode);
RT_DEFINE_TYPE(YvReferenceMark, YvSeparator);

namespace {
const YvFieldDecl kAnimationFramesFields[] = {
    {"length", kYvExposedField, yvFieldOf<&YvAnimationFrames::length>},
    {"segmentStart", kYvExposedField, yvFieldOf<&YvAnimationFrames::segmentStart>},
    {"segmentEnd", kYvExposedField, yvFieldOf<&YvAnimationFrames::segmentEnd>},
    {"current", kYvExposedField, yvFieldOf<&YvAnimationFrames::current>},
    {"rate", kYvExposedField, yvFieldOf<&YvAnimationFrames::rate>},
};

// The fourth entry of splineUse names the enumeration whose values are listed in
// kAnimationStyleEnums below.
const YvFieldDecl kAnimationStyleFields[] = {
    {"loop", kYvExposedField, yvFieldOf<&YvAnimationStyle::loop>},
    {"splineUse", kYvExposedField, yvFieldOf<&YvAnimationStyle::splineUse>, "SplineUse"},
    {"tension", kYvExposedField, yvFieldOf<&YvAnimationStyle::tension>},
    {"continuity", kYvExposedField, yvFieldOf<&YvAnimationStyle::continuity>},
    {"bias", kYvExposedField, yvFieldOf<&YvAnimationStyle::bias>},
    {"easeTo", kYvExposedField, yvFieldOf<&YvAnimationStyle::easeTo>},
    {"easeFrom", kYvExposedField, yvFieldOf<&YvAnimationStyle::easeFrom>},
    {"pivotOffset", kYvExposedField, yvFieldOf<&YvAnimationStyle::pivotOffset>},
};
// Each entry pairs the enumeration name with a value name and its constant, mapping NONE through
// ALL onto kNone through kAll.
const YvEnumDecl kAnimationStyleEnums[] = {
    {"SplineUse", "NONE", YvAnimationStyle::kNone},
    {"SplineUse", "CONTINUITY", YvAnimationStyle::kContinuity},
    {"SplineUse", "BIAS", YvAnimationStyle::kBias},
    {"SplineUse", "EASETO", YvAnimationStyle::kEaseTo},
    {"SplineUse", "EASEFROM", YvAnimationStyle::kEaseFrom},
    {"SplineUse", "TENSION", YvAnimationStyle::kTension},
    {"SplineUse", "ALL", YvAnimationStyle::kAll},
};

const YvFieldDecl kPositionKeyFields[] = {
    {"frame", kYvExposedField, yvFieldOf<&YvPositionKey::frame>},
    {"translation", kYvExposedField, yvFieldOf<&YvPositionKey::translation>},
};
const YvFieldDecl kRotationKeyFields[] = {
    {"frame", kYvExposedField, yvFieldOf<&YvRotationKey::frame>},
    {"rotation", kYvExposedField, yvFieldOf<&YvRotationKey::rotation>},
};
const YvFieldDecl kHideKeyFields[] = {
    {"frame", kYvExposedField, yvFieldOf<&YvHideKey::frame>},
};
const YvFieldDecl kScaleKeyFields[] = {
    {"frame", kYvExposedField, yvFieldOf<&YvScaleKey::frame>},
    {"scale", kYvExposedField, yvFieldOf<&YvScaleKey::scale>},
};
const YvFieldDecl kColorKeyFields[] = {
    {"frame", kYvExposedField, yvFieldOf<&YvColorKey::frame>},
    {"color", kYvExposedField, yvFieldOf<&YvColorKey::color>},
};
const YvFieldDecl kAimTargetFields[] = {
    {"aimer", kYvExposedField, yvFieldOf<&YvAimTarget::aimer>},
};
const YvFieldDecl kReferenceMarkFields[] = {
    {"description", kYvExposedField, yvFieldOf<&YvReferenceMark::description>},
};

}  // namespace

YvClassFields YvAnimationFrames::fields(kAnimationFramesFields);
// Only this table is built with an enumeration table as well.
YvClassFields YvAnimationStyle::fields(kAnimationStyleFields, kAnimationStyleEnums);
YvClassFields YvPositionKey::fields(kPositionKeyFields);
YvClassFields YvRotationKey::fields(kRotationKeyFields);
YvClassFields YvHideKey::fields(kHideKeyFields);
YvClassFields YvScaleKey::fields(kScaleKeyFields);
YvClassFields YvColorKey::fields(kColorKeyFields);
YvClassFields YvAimTarget::fields(kAimTargetFields);
YvClassFields YvReferenceMark::fields(kReferenceMarkFields);

YvReferenceMark::YvReferenceMark() {
    // The Separator constructor has finished before these lines run, so the flag cleared below is
    // the value that stays.
    fields.attach(this);
    // Keyframe types are no standard node types (the Separator base sets the flag).
    setFlag(kStandardNode, false);
}

// Overrides the Separator's answer with this class's own table.
YvFieldData* YvReferenceMark::getFieldData() { return fields.data(); }
