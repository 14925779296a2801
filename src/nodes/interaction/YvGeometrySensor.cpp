/*
 * Registers the pointing-device sensor types, gives each one a field table, and supplies the
 * shared behaviour of the abstract base. An enabled sensor answers 1 to a plain traversal. When
 * the traversal reaches an enabled sensor inside a group, it installs an element that names the
 * sensor and that group. The concrete classes only attach their own tables. TouchSensor wants hit
 * outputs only when one of its hit or isActive outputs is routed, while the drag sensors keep the
 * base answer of true.
 */
#include "nodes/interaction/YvGeometrySensor.h"

#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"

// MouseSensor is registered under TouchSensor, which matches its chained field table below; the
// three drag sensors sit directly under the abstract base.
RT_DEFINE_ABSTRACT_TYPE(YvGeometrySensor, YvSensor);
RT_DEFINE_TYPE(YvTouchSensor, YvGeometrySensor);
RT_DEFINE_TYPE(YvMouseSensor, YvTouchSensor);
RT_DEFINE_TYPE(YvPlaneSensor, YvGeometrySensor);
RT_DEFINE_TYPE(YvCylinderSensor, YvGeometrySensor);
RT_DEFINE_TYPE(YvSphereSensor, YvGeometrySensor);

namespace {
// The base table lists only enabled and isActive; each concrete table below repeats these entries
// and is built without a parent table rather than chaining to this one.
const YvFieldDecl kGeometrySensorFields[] = {
    {"enabled", kYvExposedField, yvFieldOf<&YvSensor::enabled>},
    {"isActive", kYvEventOut, yvFieldOf<&YvSensor::isActive>},
};

const YvFieldDecl kTouchSensorFields[] = {
    {"enabled", kYvExposedField, yvFieldOf<&YvSensor::enabled>},
    {.name = "hitNormal", .kind = kYvEventOut, .member = yvFieldOf<&YvTouchSensor::hitNormal>, .vrml97Affix = true},
    {.name = "hitPoint", .kind = kYvEventOut, .member = yvFieldOf<&YvTouchSensor::hitPoint>, .vrml97Affix = true},
    {.name = "hitTexCoord", .kind = kYvEventOut, .member = yvFieldOf<&YvTouchSensor::hitTexCoord>, .vrml97Affix = true},
    {"isActive", kYvEventOut, yvFieldOf<&YvSensor::isActive>},
    {"isOver", kYvEventOut, yvFieldOf<&YvTouchSensor::isOver>},
    {"touchTime", kYvEventOut, yvFieldOf<&YvTouchSensor::touchTime>},
};

const YvFieldDecl kMouseSensorFields[] = {
    {"event", kYvEventOut, yvFieldOf<&YvMouseSensor::event>},
};

// The table only names and classifies the fields; defaults such as maxPosition (-1, -1) come from
// the member initialisers in the header.
const YvFieldDecl kPlaneSensorFields[] = {
    {"enabled", kYvExposedField, yvFieldOf<&YvSensor::enabled>},
    {"minPosition", kYvExposedField, yvFieldOf<&YvPlaneSensor::minPosition>},
    {"maxPosition", kYvExposedField, yvFieldOf<&YvPlaneSensor::maxPosition>},
    {"offset", kYvExposedField, yvFieldOf<&YvPlaneSensor::offset>},
    {"autoOffset", kYvExposedField, yvFieldOf<&YvPlaneSensor::autoOffset>},
    {"isActive", kYvEventOut, yvFieldOf<&YvSensor::isActive>},
    {.name = "translation", .kind = kYvEventOut, .member = yvFieldOf<&YvPlaneSensor::translation>, .vrml97Affix = true},
    {.name = "trackPoint", .kind = kYvEventOut, .member = yvFieldOf<&YvPlaneSensor::trackPoint>, .vrml97Affix = true},
};

const YvFieldDecl kCylinderSensorFields[] = {
    {"diskAngle", kYvExposedField, yvFieldOf<&YvCylinderSensor::diskAngle>},
    {"enabled", kYvExposedField, yvFieldOf<&YvSensor::enabled>},
    {"maxAngle", kYvExposedField, yvFieldOf<&YvCylinderSensor::maxAngle>},
    {"minAngle", kYvExposedField, yvFieldOf<&YvCylinderSensor::minAngle>},
    {"offset", kYvExposedField, yvFieldOf<&YvCylinderSensor::offset>},
    {"autoOffset", kYvExposedField, yvFieldOf<&YvCylinderSensor::autoOffset>},
    {"isActive", kYvEventOut, yvFieldOf<&YvSensor::isActive>},
    {.name = "rotation", .kind = kYvEventOut, .member = yvFieldOf<&YvCylinderSensor::rotation>, .vrml97Affix = true},
    {.name = "trackPoint", .kind = kYvEventOut, .member = yvFieldOf<&YvCylinderSensor::trackPoint>, .vrml97Affix = true},
};

const YvFieldDecl kSphereSensorFields[] = {
    {"enabled", kYvExposedField, yvFieldOf<&YvSensor::enabled>},
    {"offset", kYvExposedField, yvFieldOf<&YvSphereSensor::offset>},
    {"autoOffset", kYvExposedField, yvFieldOf<&YvSphereSensor::autoOffset>},
    {"isActive", kYvEventOut, yvFieldOf<&YvSensor::isActive>},
    {.name = "rotation", .kind = kYvEventOut, .member = yvFieldOf<&YvSphereSensor::rotation>, .vrml97Affix = true},
    {.name = "trackPoint", .kind = kYvEventOut, .member = yvFieldOf<&YvSphereSensor::trackPoint>, .vrml97Affix = true},
};
}  // namespace

YvClassFields YvGeometrySensor::fields(kGeometrySensorFields);
YvClassFields YvTouchSensor::fields(kTouchSensorFields);
// A MouseSensor's table is the TouchSensor's seven entries, then event.
YvClassFields YvMouseSensor::fields(kMouseSensorFields, &YvTouchSensor::fields);
YvClassFields YvPlaneSensor::fields(kPlaneSensorFields);
YvClassFields YvCylinderSensor::fields(kCylinderSensorFields);
YvClassFields YvSphereSensor::fields(kSphereSensorFields);

// ---------------------------------------------------------------- YvGeometrySensor

// The five pointing-device sensor types count as standard node types.
YvGeometrySensor::YvGeometrySensor() {
    // Derived constructors run after this one and attach their own tables to the same node.
    fields.attach(this);
    setFlag(kStandardNode, true);
}

YvFieldData* YvGeometrySensor::getFieldData() { return fields.data(); }

int YvGeometrySensor::Do(YglRenderTraversal&) { return 0; }

// A disabled sensor answers 0 here, the same test pushSensorElement makes before installing
// anything.
int YvGeometrySensor::Do(YTraversal&) { return enabled.getValue() ? 1 : 0; }

bool YvGeometrySensor::needsHitEvents() { return true; }

int YvGeometrySensor::pushSensorElement(YTraversal& t, YvNode* group) {
    if (!enabled.getValue()) return 0;
    // The element reuses the anchor element's kind, so a sensor and an anchor occupy the same slot
    // of the traversal state.
    YvWWWAnchorElement* e = YvWWWAnchorElement::New();
    e->node = this;
    e->group = group;
    t.ReplaceElement(YvWWWAnchorElement::Kind(), e);
    return 1;
}

// ---------------------------------------------------------------- concrete sensors

YvTouchSensor::YvTouchSensor() { fields.attach(this); }

YvFieldData* YvTouchSensor::getFieldData() { return fields.data(); }

// Routes on isOver, on touchTime or, for the MouseSensor that inherits this, on event do not
// count; a TouchSensor with none of the four routes answers false, unlike the drag sensors.
bool YvTouchSensor::needsHitEvents() {
    return hitNormal.getConnections() || hitPoint.getConnections() || hitTexCoord.getConnections() ||
           isActive.getConnections();
}

YvMouseSensor::YvMouseSensor() { fields.attach(this); }

YvFieldData* YvMouseSensor::getFieldData() { return fields.data(); }

YvPlaneSensor::YvPlaneSensor() { fields.attach(this); }

YvFieldData* YvPlaneSensor::getFieldData() { return fields.data(); }

YvCylinderSensor::YvCylinderSensor() { fields.attach(this); }

YvFieldData* YvCylinderSensor::getFieldData() { return fields.data(); }

YvSphereSensor::YvSphereSensor() { fields.attach(this); }

YvFieldData* YvSphereSensor::getFieldData() { return fields.data(); }
