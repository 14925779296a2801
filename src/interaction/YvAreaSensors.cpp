/*
 * Defines the field tables and the per-node behaviour of four sensor node types. Each class builds
 * one static YvClassFields from its table, its constructor attaches the instance to it, and
 * getFieldData hands back that shared data. Proximity and visibility sensors derive their effect
 * box from center and size through one helper. The proximity sensor also clears cached state
 * whenever center or size changes. The ray-hit sensor's Do answers any traversal by whether it is
 * enabled.
 */
#include "interaction/YvAreaSensors.h"

#include "base/Box3.h"

RT_DEFINE_TYPE(YvProximitySensor, YvSensor);
RT_DEFINE_TYPE(YvVisibilitySensor, YvSensor);
RT_DEFINE_TYPE(YvMenuSensor, YvSensor);
RT_DEFINE_TYPE(YvRayHitSensor, YvSensor);

namespace {
// Each entry gives the field name as the scene file spells it, its kind, and the member it maps
// to; enabled and isActive resolve to members of the YvSensor base.
const YvFieldDecl kProximitySensorFields[] = {
    {"center", kYvExposedField, yvFieldOf<&YvProximitySensor::center>},
    {"enabled", kYvExposedField, yvFieldOf<&YvSensor::enabled>},
    {"size", kYvExposedField, yvFieldOf<&YvProximitySensor::size>},
    {"isActive", kYvEventOut, yvFieldOf<&YvSensor::isActive>},
    {"position", kYvEventOut, yvFieldOf<&YvProximitySensor::position>},
    {"orientation", kYvEventOut, yvFieldOf<&YvProximitySensor::orientation>},
    {"enterTime", kYvEventOut, yvFieldOf<&YvProximitySensor::enterTime>},
    {"exitTime", kYvEventOut, yvFieldOf<&YvProximitySensor::exitTime>},
};

const YvFieldDecl kVisibilitySensorFields[] = {
    {"enabled", kYvExposedField, yvFieldOf<&YvSensor::enabled>},
    {"center", kYvExposedField, yvFieldOf<&YvVisibilitySensor::center>},
    {"size", kYvExposedField, yvFieldOf<&YvVisibilitySensor::size>},
    {"isActive", kYvEventOut, yvFieldOf<&YvSensor::isActive>},
    {"enterTime", kYvEventOut, yvFieldOf<&YvVisibilitySensor::enterTime>},
    {"exitTime", kYvEventOut, yvFieldOf<&YvVisibilitySensor::exitTime>},
};

const YvFieldDecl kMenuSensorFields[] = {
    {"enabled", kYvExposedField, yvFieldOf<&YvSensor::enabled>},
    {"title", kYvExposedField, yvFieldOf<&YvMenuSensor::title>},
    {"choices", kYvExposedField, yvFieldOf<&YvMenuSensor::choices>},
    {"descriptions", kYvExposedField, yvFieldOf<&YvMenuSensor::descriptions>},
    {"position", kYvExposedField, yvFieldOf<&YvMenuSensor::position>},
    {"isActive", kYvEventOut, yvFieldOf<&YvSensor::isActive>},
    {"choice", kYvEventOut, yvFieldOf<&YvMenuSensor::choice>},
};

const YvFieldDecl kRayHitSensorFields[] = {
    {"enabled", kYvExposedField, yvFieldOf<&YvSensor::enabled>},
    {"ray", kYvExposedField, yvFieldOf<&YvRayHitSensor::ray>},
    {"children", kYvExposedField, yvFieldOf<&YvRayHitSensor::children>},
    {"hitNormal", kYvEventOut, yvFieldOf<&YvRayHitSensor::hitNormal>},
    {"hitPoint", kYvEventOut, yvFieldOf<&YvRayHitSensor::hitPoint>},
    {"hitTexCoord", kYvEventOut, yvFieldOf<&YvRayHitSensor::hitTexCoord>},
    {"isActive", kYvEventOut, yvFieldOf<&YvSensor::isActive>},
    {"touchTime", kYvEventOut, yvFieldOf<&YvRayHitSensor::touchTime>},
};

// The box center +- size/2 of a sensor; false when it is empty.
bool sensorBox(const YvSFVec3f& center, const YvSFVec3f& size, Box3& box) {
    // The box is written to the caller even when empty, so callers must check the result before
    // using it. Example: center (1, 0, 0) and size (2, 4, 6) give h = (1, 2, 3) and the box (0,
    // -2, -3) to (2, 2, 3).
    const Point3 c(center.x, center.y, center.z);
    const Point3 h(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f);
    box = Box3(c - h, c + h);
    return !box.IsEmpty();
}
}  // namespace

// One field object per class, built from its table and shared by every instance of that class.
YvClassFields YvProximitySensor::fields(kProximitySensorFields);
YvClassFields YvVisibilitySensor::fields(kVisibilitySensorFields);
YvClassFields YvMenuSensor::fields(kMenuSensorFields);
YvClassFields YvRayHitSensor::fields(kRayHitSensorFields);

// ---------------------------------------------------------------- YvProximitySensor

YvProximitySensor::YvProximitySensor() {
    fields.attach(this);
    // Only the proximity and visibility sensors set kStandardNode; the menu and ray-hit
    // constructors leave it unset.
    setFlag(kStandardNode, true);
}

YvFieldData* YvProximitySensor::getFieldData() { return fields.data(); }

bool YvProximitySensor::getEffectBBox(Box3& box) { return sensorBox(center, size, box); }

int YvProximitySensor::OnFieldChanged(YvField* field) {
    if (field == &center || field == &size) {
        // A moved or resized box voids the cached values: infiniteSize_ returns to -1 and
        // lastPosition_ to (-1e35, 0, 0).
        infiniteSize_ = -1;
        lastPosition_[0] = -1e35f;
        lastPosition_[1] = lastPosition_[2] = 0.0f;
    }
    // The base class's handling runs for every field, including center and size.
    return YvNode::OnFieldChanged(field);
}

// ---------------------------------------------------------------- YvVisibilitySensor

YvVisibilitySensor::YvVisibilitySensor() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}

YvFieldData* YvVisibilitySensor::getFieldData() { return fields.data(); }

bool YvVisibilitySensor::getEffectBBox(Box3& box) { return sensorBox(center, size, box); }

// ---------------------------------------------------------------- YvMenuSensor

YvMenuSensor::YvMenuSensor() {
    fields.attach(this);
    // The descriptions list starts with no entries.
    descriptions.setNum(0);
}

YvFieldData* YvMenuSensor::getFieldData() { return fields.data(); }

// ---------------------------------------------------------------- YvRayHitSensor

YvRayHitSensor::YvRayHitSensor() {
    fields.attach(this);
    // The children list starts with no entries.
    children.setNum(0);
}

YvFieldData* YvRayHitSensor::getFieldData() { return fields.data(); }

// The traversal is not inspected: 1 when enabled, 0 when disabled.
int YvRayHitSensor::Do(YTraversal&) { return enabled.getValue() ? 1 : 0; }
