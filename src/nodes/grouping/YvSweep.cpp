/*
 * Sets up Sweep's field table, chained to the node-shell base's fields so the inherited ones are
 * read and written too, and gives its fields their starting values. Building the shell always
 * leaves none, so the node draws nothing.
 */
#include "nodes/grouping/YvSweep.h"

#include "nodes/geometry/YvFieldDefaults.h"

RT_DEFINE_TYPE(YvSweep, YvNodeShell);

namespace {
const YvFieldDecl kSweepFields[] = {
    {"geometry", kYvExposedField, yvFieldOf<&YvSweep::geometry>},
    {"extrusion", kYvExposedField, yvFieldOf<&YvSweep::extrusion>},
    {"parts", kYvExposedField, yvFieldOf<&YvSweep::parts>, "Part"},
    {"bevel", kYvExposedField, yvFieldOf<&YvSweep::bevel>},
    {"invertScale", kYvExposedField, yvFieldOf<&YvSweep::invertScale>},
};
const YvEnumDecl kSweepEnums[] = {
    {"Part", "SIDES", YvSweep::kSides},   {"Part", "TOP", YvSweep::kTop}, {"Part", "BOTTOM", YvSweep::kBottom},
    {"Part", "INVERT", YvSweep::kInvert}, {"Part", "ALL", YvSweep::kAll},
};
}  // namespace

YvClassFields YvSweep::fields(kSweepFields, kSweepEnums, &YvNodeShell::fields);

YvSweep::YvSweep() {
    // One unit step along z; nothing reads it.
    yvInitValues(extrusion, {Point3(0.0f, 0.0f, 1.0f)});
    yvInitValues(bevel, {0.0f});
    // All is 7, the OR of SIDES, TOP and BOTTOM; INVERT (8) stays clear.
    parts.value = kAll;
    fields.attach(this);
}
YvFieldData* YvSweep::getFieldData() { return fields.data(); }

int YvSweep::BuildShell(YTraversal&) {
    // Clearing the shell on every build keeps the node without one, even if one had been set
    // before.
    setShell(nullptr);
    return 0;
}
