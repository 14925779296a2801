/*
 * Registers the Polygon node type and its seven exposed fields. Each new node gets an empty
 * texture coordinate list, its fields attached, and the standard-node flag cleared.
 */
#include "vrml/nodes/geometry/YvPolygon.h"

RT_DEFINE_TYPE(YvPolygon, YvNodeShell);

namespace {
const YvFieldDecl kPolygonFields[] = {
    {"color", kYvExposedField, yvFieldOf<&YvPolygon::color>},
    {"coord", kYvExposedField, yvFieldOf<&YvPolygon::coord>},
    {"normal", kYvExposedField, yvFieldOf<&YvPolygon::normal>},
    {"texCoord", kYvExposedField, yvFieldOf<&YvPolygon::texCoord>},
    {"ccw", kYvExposedField, yvFieldOf<&YvPolygon::ccw>},
    {"coordIndex", kYvExposedField, yvFieldOf<&YvPolygon::coordIndex>},
    {"solid", kYvExposedField, yvFieldOf<&YvPolygon::solid>},
};
}  // namespace

// The class table also receives YvNodeShell::fields, which none of the data-node tables in Shape
// take.
YvClassFields YvPolygon::fields(kPolygonFields, &YvNodeShell::fields);

YvPolygon::YvPolygon() {
    texCoord.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YvPolygon::getFieldData() { return fields.data(); }
