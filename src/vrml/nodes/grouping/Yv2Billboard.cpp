/*
 * Registers five grouping nodes on Yv2Group, each with a table that places the shared group
 * entries around its own fields. Billboard and HUD start a stored matrix as identity, report it
 * through getMatrix and force a per-instance copy. CullGroup starts its cached box empty and marks
 * it stale on any change. Collision and Selection only declare their fields; Collision alone also
 * leaves the standard-node flag unset.
 */
#include "vrml/nodes/grouping/Yv2Billboard.h"

RT_DEFINE_TYPE(Yv2Billboard, Yv2Group);
RT_DEFINE_TYPE(YvHUD, Yv2Group);
RT_DEFINE_TYPE(Yv2CullGroup, Yv2Group);
RT_DEFINE_TYPE(Yv2Collision, Yv2Group);
RT_DEFINE_TYPE(Yv2Selection, Yv2Group);

namespace {
using namespace yv2GroupDecl;
// The group entries come from yv2GroupDecl, so every table here shares one declaration of each
// group field. Only the node-specific entries are written out.
const YvFieldDecl kBillboardFields[] = {
    kBboxSize,
    kBboxCenter,
    {"axisOfRotation", kYvExposedField, yvFieldOf<&Yv2Billboard::axisOfRotation>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
};
const YvFieldDecl kHUDFields[] = {
    kBboxSize, kBboxCenter, {"align", kYvExposedField, yvFieldOf<&YvHUD::align>}, kChildren, kAddChildren, kRemoveChildren,
};
const YvFieldDecl kCullGroupFields[] = {
    kBboxSize,
    kBboxCenter,
    kChildren,
    {"lod", kYvExposedField, yvFieldOf<&Yv2CullGroup::lod>},
    {"level", kYvExposedField, yvFieldOf<&Yv2CullGroup::level>},
    {"range", kYvExposedField, yvFieldOf<&Yv2CullGroup::range>},
    kAddChildren,
    kRemoveChildren,
};
const YvFieldDecl kCollisionFields[] = {
    kBboxSize,
    kBboxCenter,
    {"collide", kYvExposedField, yvFieldOf<&Yv2Collision::collide>},
    {"proxy", kYvExposedField, yvFieldOf<&Yv2Collision::proxy>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
    {"collideTime", kYvEventOut, yvFieldOf<&Yv2Collision::collideTime>},
};
const YvFieldDecl kSelectionFields[] = {
    kBboxSize,
    kBboxCenter,
    {"collide", kYvExposedField, yvFieldOf<&Yv2Selection::collide>},
    {"select", kYvExposedField, yvFieldOf<&Yv2Selection::select>},
    {"proxy", kYvExposedField, yvFieldOf<&Yv2Selection::proxy>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
};
}  // namespace

YvClassFields Yv2Billboard::fields(kBillboardFields);
YvClassFields YvHUD::fields(kHUDFields);
YvClassFields Yv2CullGroup::fields(kCullGroupFields);
YvClassFields Yv2Collision::fields(kCollisionFields);
YvClassFields Yv2Selection::fields(kSelectionFields);

Yv2Billboard::Yv2Billboard() {
    fields.attach(this);
    lastMatrix.SetIdentity();
}
YvFieldData* Yv2Billboard::getFieldData() { return fields.data(); }

bool Yv2Billboard::needsInstanceCopy(YvPtrDict& visited) {
    // The copy flag is set unconditionally before YvNode's check runs, and the answer returned is
    // still YvNode's.
    setFlag(kInstanceCopy, true);
    return YvNode::needsInstanceCopy(visited);
}

bool Yv2Billboard::getMatrix(Matrix4& matrix) {
    // Hands out whatever matrix was last stored, which is identity until something writes
    // lastMatrix. The result is always true.
    matrix = lastMatrix;
    return true;
}

YvHUD::YvHUD() {
    // align starts as an empty list.
    align.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, false);
    lastMatrix.SetIdentity();
}
YvFieldData* YvHUD::getFieldData() { return fields.data(); }

bool YvHUD::needsInstanceCopy(YvPtrDict& visited) {
    setFlag(kInstanceCopy, true);
    return YvNode::needsInstanceCopy(visited);
}

bool YvHUD::getMatrix(Matrix4& matrix) {
    matrix = lastMatrix;
    return true;
}

Yv2CullGroup::Yv2CullGroup() {
    level.allocValues(0);
    range.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, false);
    // The box starts empty and cachedBoxValid false, so it is stale until computed.
    cachedBox.SetEmpty();
}
YvFieldData* Yv2CullGroup::getFieldData() { return fields.data(); }

// This only marks the box stale and returns 1. Unlike YvAppearance, it does not pass the change on
// to YvNode.
int Yv2CullGroup::OnChanged() {
    cachedBoxValid = false;
    return 1;
}

Yv2Collision::Yv2Collision() { fields.attach(this); }
YvFieldData* Yv2Collision::getFieldData() { return fields.data(); }

Yv2Selection::Yv2Selection() {
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* Yv2Selection::getFieldData() { return fields.data(); }
