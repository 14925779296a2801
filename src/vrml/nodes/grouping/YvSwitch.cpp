/*
 * Declares the field tables of the VRML 1.0 Switch, of Blinker (a Switch with timing fields) and
 * of the VRML 2.0 Switch, and picks the chosen node of the last.
 */
#include "vrml/nodes/grouping/YvSwitch.h"

RT_DEFINE_TYPE(YvSwitch, YvGroup);
RT_DEFINE_TYPE(YvBlinker, YvSwitch);
RT_DEFINE_TYPE(Yv2Switch, YvNode);

namespace {
const YvFieldDecl kSwitchFields[] = {
    {"whichChild", kYvExposedField, yvFieldOf<&YvSwitch::whichChild>},
};
const YvFieldDecl kBlinkerFields[] = {
    {"whichChild", kYvExposedField, yvFieldOf<&YvSwitch::whichChild>},
    {"speed", kYvExposedField, yvFieldOf<&YvBlinker::speed>},
    {"offset", kYvExposedField, yvFieldOf<&YvBlinker::offset>},
    {"on", kYvExposedField, yvFieldOf<&YvBlinker::on>},
    {"upto", kYvExposedField, yvFieldOf<&YvBlinker::upto>},
    {"times", kYvExposedField, yvFieldOf<&YvBlinker::times>},
};
const YvFieldDecl kVrml2SwitchFields[] = {
    {"whichChoice", kYvExposedField, yvFieldOf<&Yv2Switch::whichChoice>},
    {"choice", kYvExposedField, yvFieldOf<&Yv2Switch::choice>},
};
}  // namespace

YvClassFields YvSwitch::fields(kSwitchFields);
YvClassFields YvBlinker::fields(kBlinkerFields);
YvClassFields Yv2Switch::fields(kVrml2SwitchFields);

YvSwitch::YvSwitch() { fields.attach(this); }
YvFieldData* YvSwitch::getFieldData() { return fields.data(); }

// times starts at -1 by a direct write before attach; Blinker turns the standard-node flag off,
// while Yv2Switch turns it on.
YvBlinker::YvBlinker() {
    times.values[0] = -1.0f;
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YvBlinker::getFieldData() { return fields.data(); }

Yv2Switch::Yv2Switch() {
    choice.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* Yv2Switch::getFieldData() { return fields.data(); }

// kAllChoices stands for the whole node, so the switch itself is returned; any other whichChoice
// is used as an index into choice, 0 giving the first.
YvNode* Yv2Switch::effectiveNode(YTraversal*) {
    const int32_t which = whichChoice.getValue();
    if (which == kAllChoices) return this;
    return choice.get1Value(which);
}
