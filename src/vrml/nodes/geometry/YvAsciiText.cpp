/*
 * Defines the VRML 1.0 AsciiText type and its field table. The table takes YvNodeShell's table as
 * its base, plus two enum groups: Justification for the justification field and Part for the parts
 * bit mask. The constructor sets the list defaults and parts before it attaches the node.
 */
#include "vrml/nodes/geometry/YvAsciiText.h"

#include "vrml/nodes/geometry/YvFieldDefaults.h"

RT_DEFINE_TYPE(YvAsciiText, YvNodeShell);

namespace {
using A = YvAsciiText;
const YvFieldDecl kAsciiTextFields[] = {
    {"string", kYvExposedField, yvFieldOf<&A::string>},
    {"spacing", kYvExposedField, yvFieldOf<&A::spacing>},
    {"justification", kYvExposedField, yvFieldOf<&A::justification>, "Justification"},
    {"width", kYvExposedField, yvFieldOf<&A::width>},
    {"extrusion", kYvExposedField, yvFieldOf<&A::extrusion>},
    {"parts", kYvExposedField, yvFieldOf<&A::parts>, "Part"},
    {"bevel", kYvExposedField, yvFieldOf<&A::bevel>},
    {"invertScale", kYvExposedField, yvFieldOf<&A::invertScale>},
};
// Group names match the fourth member of the field entries above; values come from YvAsciiText's
// enums.
const YvEnumDecl kAsciiTextEnums[] = {
    {"Justification", "LEFT", A::kLeft},
    {"Justification", "CENTER", A::kCenter},
    {"Justification", "RIGHT", A::kRight},
    {"Part", "SIDES", A::kSides},
    {"Part", "TOP", A::kTop},
    {"Part", "BOTTOM", A::kBottom},
    {"Part", "INVERT", A::kInvert},
    {"Part", "ALL", A::kAll},
};
}  // namespace

YvClassFields YvAsciiText::fields(kAsciiTextFields, kAsciiTextEnums, &YvNodeShell::fields);

YvAsciiText::YvAsciiText() {
    // string, width and bevel each start with one entry: an empty string and two zeros.
    yvInitStrings(string, {""});
    yvInitValues(width, {0.0f});
    yvInitValues(bevel, {0.0f});
    parts.value = kAll;
    fields.attach(this);
}
YvFieldData* YvAsciiText::getFieldData() { return fields.data(); }
