/*
 * Registers the VRML 2.0 LOD on YvNode, and LOD and LevelOfDetail on YvGroup. Yv2LOD starts with
 * empty level and range lists, is always copied per instance, and to any traversal stands for its
 * level at chosenIndex. That chosen level is what Yv2Group::updateChildFlags inspects in place of
 * the LOD.
 */
#include "vrml/nodes/grouping/YvLOD.h"

RT_DEFINE_TYPE(Yv2LOD, YvNode);
RT_DEFINE_TYPE(YvLOD, YvGroup);
RT_DEFINE_TYPE(YvLevelOfDetail, YvGroup);

namespace {
const YvFieldDecl kVrml2LODFields[] = {
    {"level", kYvExposedField, yvFieldOf<&Yv2LOD::level>},
    {"center", kYvExposedField, yvFieldOf<&Yv2LOD::center>},
    {"range", kYvExposedField, yvFieldOf<&Yv2LOD::range>},
};
const YvFieldDecl kLODFields[] = {
    {"range", kYvExposedField, yvFieldOf<&YvLOD::range>},
    {"center", kYvExposedField, yvFieldOf<&YvLOD::center>},
};
const YvFieldDecl kLevelOfDetailFields[] = {
    {"screenArea", kYvExposedField, yvFieldOf<&YvLevelOfDetail::screenArea>},
};
}  // namespace

YvClassFields Yv2LOD::fields(kVrml2LODFields);
YvClassFields YvLOD::fields(kLODFields);
YvClassFields YvLevelOfDetail::fields(kLevelOfDetailFields);

Yv2LOD::Yv2LOD() {
    level.allocValues(0);
    range.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* Yv2LOD::getFieldData() { return fields.data(); }

// As with Billboard, the copy flag is set before YvNode makes its own decision.
bool Yv2LOD::needsInstanceCopy(YvPtrDict& visited) {
    setFlag(kInstanceCopy, true);
    return YvNode::needsInstanceCopy(visited);
}

// Returns the entry of level at chosenIndex; the traversal passed in plays no part.
YvNode* Yv2LOD::effectiveNode(YTraversal*) { return level.get1Value(chosenIndex); }

// These two constructors only attach their own fields and change no flags.
YvLOD::YvLOD() { fields.attach(this); }
YvFieldData* YvLOD::getFieldData() { return fields.data(); }

YvLevelOfDetail::YvLevelOfDetail() { fields.attach(this); }
YvFieldData* YvLevelOfDetail::getFieldData() { return fields.data(); }
