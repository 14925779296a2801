/*
 * Registers the Extrusion field table with YvNodeShell's set as its second argument. The
 * constructor gives the multi-valued fields their defaults before it attaches the set to each new
 * node.
 */
#include "vrml/nodes/geometry/YvExtrusion.h"

#include "vrml/nodes/geometry/YvFieldDefaults.h"

RT_DEFINE_TYPE(YvExtrusion, YvNodeShell);

namespace {
using E = YvExtrusion;
const YvFieldDecl kExtrusionFields[] = {
    {"beginCap", kYvExposedField, yvFieldOf<&E::beginCap>},
    {"ccw", kYvExposedField, yvFieldOf<&E::ccw>},
    {"convex", kYvExposedField, yvFieldOf<&E::convex>},
    {"creaseAngle", kYvExposedField, yvFieldOf<&E::creaseAngle>},
    {"crossSection", kYvExposedField, yvFieldOf<&E::crossSection>},
    {"endCap", kYvExposedField, yvFieldOf<&E::endCap>},
    {"orientation", kYvExposedField, yvFieldOf<&E::orientation>},
    {"scale", kYvExposedField, yvFieldOf<&E::scale>},
    {"spine", kYvExposedField, yvFieldOf<&E::spine>},
    {"solid", kYvExposedField, yvFieldOf<&E::solid>},
};
}  // namespace

YvClassFields YvExtrusion::fields(kExtrusionFields, &YvNodeShell::fields);

YvExtrusion::YvExtrusion() {
    // The four corners of a 2 x 2 square, with the first corner repeated at the end so the outline
    // closes: five points.
    yvInitValues(crossSection, {YvVec2{1, 1}, YvVec2{1, -1}, YvVec2{-1, -1}, YvVec2{-1, 1}, YvVec2{1, 1}});
    yvInitValues(scale, {YvVec2{1, 1}});
    // A spine one unit long, running straight up the y axis from the origin. The scale field above
    // holds a single (1, 1).
    yvInitValues(spine, {Point3(0, 0, 0), Point3(0, 1, 0)});
    fields.attach(this);
}
YvFieldData* YvExtrusion::getFieldData() { return fields.data(); }
