/*
 * Registers the field tables of ElevationGrid and ImageElevationGrid and sets up their instances.
 * Each constructor attaches its class's static field set to the new node, and getFieldData returns
 * that same set. Both sets take YvNodeShell's set as their second argument, so the image grid does
 * not build on the plain grid's table.
 */
#include "vrml/nodes/geometry/YvElevationGrid.h"

RT_DEFINE_TYPE(YvElevationGrid, YvNodeShell);
RT_DEFINE_TYPE(YvImageElevationGrid, YvElevationGrid);

namespace {
using G = YvElevationGrid;
// Every entry is an exposed field, binding the name a file uses to the member that holds its
// value.
const YvFieldDecl kElevationGridFields[] = {
    {"xDimension", kYvExposedField, yvFieldOf<&G::xDimension>},
    {"xSpacing", kYvExposedField, yvFieldOf<&G::xSpacing>},
    {"zDimension", kYvExposedField, yvFieldOf<&G::zDimension>},
    {"zSpacing", kYvExposedField, yvFieldOf<&G::zSpacing>},
    {"height", kYvExposedField, yvFieldOf<&G::height>},
    {"color", kYvExposedField, yvFieldOf<&G::color>},
    {"colorPerVertex", kYvExposedField, yvFieldOf<&G::colorPerVertex>},
    {"normal", kYvExposedField, yvFieldOf<&G::normal>},
    {"normalPerVertex", kYvExposedField, yvFieldOf<&G::normalPerVertex>},
    {"texCoord", kYvExposedField, yvFieldOf<&G::texCoord>},
    {"ccw", kYvExposedField, yvFieldOf<&G::ccw>},
    {"solid", kYvExposedField, yvFieldOf<&G::solid>},
    {"creaseAngle", kYvExposedField, yvFieldOf<&G::creaseAngle>},
};
// Its own table, in its own order (height after creaseAngle).
using I = YvImageElevationGrid;
const YvFieldDecl kImageElevationGridFields[] = {
    {"xDimension", kYvExposedField, yvFieldOf<&I::xDimension>},
    {"xSpacing", kYvExposedField, yvFieldOf<&I::xSpacing>},
    {"zDimension", kYvExposedField, yvFieldOf<&I::zDimension>},
    {"zSpacing", kYvExposedField, yvFieldOf<&I::zSpacing>},
    {"color", kYvExposedField, yvFieldOf<&I::color>},
    {"colorPerVertex", kYvExposedField, yvFieldOf<&I::colorPerVertex>},
    {"normal", kYvExposedField, yvFieldOf<&I::normal>},
    {"normalPerVertex", kYvExposedField, yvFieldOf<&I::normalPerVertex>},
    {"texCoord", kYvExposedField, yvFieldOf<&I::texCoord>},
    {"ccw", kYvExposedField, yvFieldOf<&I::ccw>},
    {"solid", kYvExposedField, yvFieldOf<&I::solid>},
    {"creaseAngle", kYvExposedField, yvFieldOf<&I::creaseAngle>},
    {"height", kYvExposedField, yvFieldOf<&I::height>},
    {"heightScale", kYvExposedField, yvFieldOf<&I::heightScale>},
    {"heightImage", kYvExposedField, yvFieldOf<&I::heightImage>},
    {"colorImage", kYvExposedField, yvFieldOf<&I::colorImage>},
    {"colorPerHeight", kYvExposedField, yvFieldOf<&I::colorPerHeight>},
};
}  // namespace

YvClassFields YvElevationGrid::fields(kElevationGridFields, &YvNodeShell::fields);
// The second argument is YvNodeShell::fields, not YvElevationGrid::fields, so the image grid's
// table has to list every grid field itself.
YvClassFields YvImageElevationGrid::fields(kImageElevationGridFields, &YvNodeShell::fields);

YvElevationGrid::YvElevationGrid() { fields.attach(this); }
YvFieldData* YvElevationGrid::getFieldData() { return fields.data(); }
// Leaves colors untouched and returns 0, so a caller gets no vertex colours from a plain grid.
int YvElevationGrid::getVertexColors(YTraversal&, PointArray&) { return 0; }

YvImageElevationGrid::YvImageElevationGrid() {
    // The spacings of this class default to 0.
    xSpacing.value = 0;
    // These assignments replace the 1 from the header's member initialisers. They run after the
    // YvElevationGrid constructor, which has already attached the plain grid's field set.
    zSpacing.value = 0;
    // The base constructor attached YvElevationGrid::fields first; this call attaches the image
    // grid's own set as well.
    fields.attach(this);
    // Clears the flag that YvNodeShell's constructor set to true; a plain ElevationGrid leaves it
    // set.
    setFlag(kStandardNode, false);
}
YvFieldData* YvImageElevationGrid::getFieldData() { return fields.data(); }
