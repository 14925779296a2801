/*
 * Gives the VRML 2.0 IndexedFaceSet, IndexedLineSet and PointSet their run-time types and field
 * tables. Each class has one static YvClassFields, shared by every instance. It is built from a
 * list that binds each field name and kind to a member, and it takes YvNodeShell's table as its
 * base. Each constructor attaches the new node to that table, and getFieldData returns the table's
 * data.
 */
#include "vrml/nodes/geometry/Yv2IndexedFaceSet.h"

RT_DEFINE_TYPE(Yv2IndexedFaceSet, YvNodeShell);
RT_DEFINE_TYPE(Yv2IndexedLineSet, YvNodeShell);
RT_DEFINE_TYPE(Yv2PointSet, YvNodeShell);

namespace {
using F = Yv2IndexedFaceSet;
// The four node-valued fields come first and the rest follow in alphabetical order; every entry is
// exposed, and yvFieldOf<&F::member> ties each name to that member.
const YvFieldDecl kFaceSetFields[] = {
    {"color", kYvExposedField, yvFieldOf<&F::color>},
    {"coord", kYvExposedField, yvFieldOf<&F::coord>},
    {"normal", kYvExposedField, yvFieldOf<&F::normal>},
    {"texCoord", kYvExposedField, yvFieldOf<&F::texCoord>},
    {"ccw", kYvExposedField, yvFieldOf<&F::ccw>},
    {"colorIndex", kYvExposedField, yvFieldOf<&F::colorIndex>},
    {"colorPerVertex", kYvExposedField, yvFieldOf<&F::colorPerVertex>},
    {"convex", kYvExposedField, yvFieldOf<&F::convex>},
    {"coordIndex", kYvExposedField, yvFieldOf<&F::coordIndex>},
    {"creaseAngle", kYvExposedField, yvFieldOf<&F::creaseAngle>},
    {"normalIndex", kYvExposedField, yvFieldOf<&F::normalIndex>},
    {"normalPerVertex", kYvExposedField, yvFieldOf<&F::normalPerVertex>},
    {"solid", kYvExposedField, yvFieldOf<&F::solid>},
    {"texCoordIndex", kYvExposedField, yvFieldOf<&F::texCoordIndex>},
};
using L = Yv2IndexedLineSet;
const YvFieldDecl kLineSetFields[] = {
    {"color", kYvExposedField, yvFieldOf<&L::color>},
    {"coord", kYvExposedField, yvFieldOf<&L::coord>},
    {"colorIndex", kYvExposedField, yvFieldOf<&L::colorIndex>},
    {"colorPerVertex", kYvExposedField, yvFieldOf<&L::colorPerVertex>},
    {"coordIndex", kYvExposedField, yvFieldOf<&L::coordIndex>},
};
const YvFieldDecl kPointSetFields[] = {
    {"color", kYvExposedField, yvFieldOf<&Yv2PointSet::color>},
    {"coord", kYvExposedField, yvFieldOf<&Yv2PointSet::coord>},
};
}  // namespace

// Each table pairs its declaration list with YvNodeShell's table, matching the classes' base type.
YvClassFields Yv2IndexedFaceSet::fields(kFaceSetFields, &YvNodeShell::fields);
YvClassFields Yv2IndexedLineSet::fields(kLineSetFields, &YvNodeShell::fields);
YvClassFields Yv2PointSet::fields(kPointSetFields, &YvNodeShell::fields);

// The constructor body runs after the members are built, so the table is attached to finished
// fields.
Yv2IndexedFaceSet::Yv2IndexedFaceSet() { fields.attach(this); }
YvFieldData* Yv2IndexedFaceSet::getFieldData() { return fields.data(); }

Yv2IndexedLineSet::Yv2IndexedLineSet() { fields.attach(this); }
YvFieldData* Yv2IndexedLineSet::getFieldData() { return fields.data(); }

Yv2PointSet::Yv2PointSet() { fields.attach(this); }
YvFieldData* Yv2PointSet::getFieldData() { return fields.data(); }
