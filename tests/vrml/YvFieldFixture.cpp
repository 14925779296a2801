/*
 * Declares the fixture node's field table and enumeration values and gives both to one
 * YvClassFields, which each constructor attaches to and getFieldData reads from. The declaration
 * order fixes the indices the tests use, starting with number at 0 and translation at 1. The last
 * entry is the method eventIn set_pulse, which has no member and calls onPulse with an SFTime
 * value. OnFieldChanged writes to gEventLog before the base handling, so the event tests can check
 * notification order.
 */
#include "vrml/YvFieldFixture.h"

std::vector<std::string> gEventLog;

namespace {

const YvFieldDecl kFields[] = {
    {.name = "number", .kind = kYvExposedField, .member = yvFieldOf<&YvFieldFixtureNode::number>},
    {.name = "translation", .kind = kYvExposedField, .member = yvFieldOf<&YvFieldFixtureNode::translation>},
    {.name = "color", .kind = kYvExposedField, .member = yvFieldOf<&YvFieldFixtureNode::color>},
    {.name = "on", .kind = kYvField, .member = yvFieldOf<&YvFieldFixtureNode::on>},
    {.name = "style", .kind = kYvField, .member = yvFieldOf<&YvFieldFixtureNode::style>, .enumType = "Style"},
    {.name = "parts", .kind = kYvField, .member = yvFieldOf<&YvFieldFixtureNode::parts>, .enumType = "Parts"},
    {.name = "child", .kind = kYvExposedField, .member = yvFieldOf<&YvFieldFixtureNode::child>},
    {.name = "point", .kind = kYvField, .member = yvFieldOf<&YvFieldFixtureNode::point>},
    {.name = "keyValue", .kind = kYvField, .member = yvFieldOf<&YvFieldFixtureNode::keyValue>},
    {.name = "fraction", .kind = kYvEventIn, .member = yvFieldOf<&YvFieldFixtureNode::fraction>},
    {.name = "done", .kind = kYvEventOut, .member = yvFieldOf<&YvFieldFixtureNode::done>},
    {.name = "set_pulse",
     .kind = kYvMethodEventIn,
     .handler = static_cast<YvEventHandler>(&YvFieldFixtureNode::onPulse),
     .handlerType = &YvSFTime::classType,
     .handlerTypeId = kYvSFTime},
};

// Parts values are single bits, with ALL as 7, the three together; the blanks in " SOLID " are
// trimmed by the table.
const YvEnumDecl kEnums[] = {
    {"Style", " SOLID ", 0}, {"Style", "DASHED", 1},  {"Parts", "SIDES", 1},
    {"Parts", "TOP", 2},     {"Parts", "BOTTOM", 4},  {"Parts", "ALL", 7},
};

YvClassFields gFields(kFields, kEnums);

}  // namespace

RT_DEFINE_TYPE(YvFieldFixtureNode, YvNode);

YvFieldFixtureNode::YvFieldFixtureNode() { gFields.attach(this); }

YvFieldData* YvFieldFixtureNode::getFieldData() { return gFields.data(); }

// Counts and logs "<label>.changed" before the base class's own handling, so each field change
// leaves exactly one log entry for this node.
int YvFieldFixtureNode::OnFieldChanged(YvField* field) {
    ++changes;
    gEventLog.push_back(label + ".changed");
    return YvNode::OnFieldChanged(field);
}

// Handler for set_pulse: it only counts calls and returns 1.
int YvFieldFixtureNode::onPulse(YvField*) {
    ++pulses;
    return 1;
}
