/*
 * Declares the field tables of Rotor, Pendulum, Shuttle and TimeTransform, and the keywords of
 * TimeTransform's function field. Rotor and Pendulum register the rotation member they inherit
 * from YvRotation, and Shuttle the translation from YvTranslation, so the animated value keeps its
 * usual field name. Only the constructors run here; they set the starting angles.
 */
#include "vrml/nodes/grouping/YvRotor.h"

RT_DEFINE_TYPE(YvRotor, YvRotation);
RT_DEFINE_TYPE(YvPendulum, YvRotation);
RT_DEFINE_TYPE(YvShuttle, YvTranslation);
RT_DEFINE_TYPE(YvTimeTransform, YvNode);

namespace {
const YvFieldDecl kRotorFields[] = {
    {"rotation", kYvExposedField, yvFieldOf<&YvRotation::rotation>},
    {"speed", kYvExposedField, yvFieldOf<&YvRotor::speed>},
    {"on", kYvExposedField, yvFieldOf<&YvRotor::on>},
    {"offset", kYvExposedField, yvFieldOf<&YvRotor::offset>},
};
const YvFieldDecl kPendulumFields[] = {
    {"rotation", kYvExposedField, yvFieldOf<&YvRotation::rotation>},
    {"rotation0", kYvExposedField, yvFieldOf<&YvPendulum::rotation0>},
    {"rotation1", kYvExposedField, yvFieldOf<&YvPendulum::rotation1>},
    {"speed", kYvExposedField, yvFieldOf<&YvPendulum::speed>},
    {"on", kYvExposedField, yvFieldOf<&YvPendulum::on>},
    {"offset", kYvExposedField, yvFieldOf<&YvPendulum::offset>},
};
const YvFieldDecl kShuttleFields[] = {
    {"translation", kYvExposedField, yvFieldOf<&YvTranslation::translation>},
    {"translation0", kYvExposedField, yvFieldOf<&YvShuttle::translation0>},
    {"translation1", kYvExposedField, yvFieldOf<&YvShuttle::translation1>},
    {"speed", kYvExposedField, yvFieldOf<&YvShuttle::speed>},
    {"on", kYvExposedField, yvFieldOf<&YvShuttle::on>},
};
const YvFieldDecl kTimeTransformFields[] = {
    {"function", kYvExposedField, yvFieldOf<&YvTimeTransform::function>, "Function"},
    {"translation", kYvExposedField, yvFieldOf<&YvTimeTransform::translation>},
    {"scaleFactor", kYvExposedField, yvFieldOf<&YvTimeTransform::scaleFactor>},
};
// One keyword per Function value, TRANSFORM as 0 through EASE_IN_OUT as 10, in enum order.
const YvEnumDecl kFunctionEnums[] = {
    {"Function", "TRANSFORM", YvTimeTransform::kTransform},
    {"Function", "IDENTITY", YvTimeTransform::kIdentity},
    {"Function", "CLAMP", YvTimeTransform::kClamp},
    {"Function", "CYCLE", YvTimeTransform::kCycle},
    {"Function", "WRAP", YvTimeTransform::kWrap},
    {"Function", "MIRROR", YvTimeTransform::kMirror},
    {"Function", "SIN", YvTimeTransform::kSin},
    {"Function", "SQR", YvTimeTransform::kSqr},
    {"Function", "CUB", YvTimeTransform::kCub},
    {"Function", "RND", YvTimeTransform::kRnd},
    {"Function", "EASE_IN_OUT", YvTimeTransform::kEaseInOut},
};
}  // namespace

YvClassFields YvRotor::fields(kRotorFields);
YvClassFields YvPendulum::fields(kPendulumFields);
YvClassFields YvShuttle::fields(kShuttleFields);
YvClassFields YvTimeTransform::fields(kTimeTransformFields, kFunctionEnums);

// Written straight into the value before attach, unlike Pendulum's two ends, so the full-turn
// angle does not count as set.
YvRotor::YvRotor() {
    rotation.angle = kYvFullTurn;  // still the default
    fields.attach(this);
}
YvFieldData* YvRotor::getFieldData() { return fields.data(); }

// rotation gets the same full-turn angle as Rotor's; rotation0 and rotation1 already hold that
// value from their declarations, so setting them after attach changes only how they count.
YvPendulum::YvPendulum() {
    rotation.angle = kYvFullTurn;
    fields.attach(this);
    // Through the setters: both ends count as set and are always written.
    rotation0.setValue(0, 0, 1, kYvFullTurn);
    rotation1.setValue(0, 0, 1, kYvFullTurn);
}
YvFieldData* YvPendulum::getFieldData() { return fields.data(); }

YvShuttle::YvShuttle() { fields.attach(this); }
YvFieldData* YvShuttle::getFieldData() { return fields.data(); }

YvTimeTransform::YvTimeTransform() { fields.attach(this); }
YvFieldData* YvTimeTransform::getFieldData() { return fields.data(); }
