/*
 * Implements four sensors that react to the viewer, the view or a ray rather than to pointer
 * drags. ProximitySensor and VisibilitySensor test a box made from center and size. The proximity
 * sensor compares the viewer's eye, moved into the node's local space, with that box on each
 * render. The visibility sensor asks IsBBoxVisible and joins the browser's active list on
 * entering. MenuSensor only registers itself with the browser from render traversals. RayHitSensor
 * runs its own ray-select traversal over its children whenever ray or enabled changes, and sends
 * the nearest hit.
 */
#include "nodes/interaction/YvAreaSensors.h"

#include <cmath>

#include "base/Box3.h"
#include "vrml/YCamera.h"
#include "nodes/grouping/YViewpointState.h"
#include "nodes/YNodeBrowser.h"
#include "interaction/YRaySelectTraversal.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YvProximitySensor, YvSensor);
RT_DEFINE_TYPE(YvVisibilitySensor, YvSensor);
RT_DEFINE_TYPE(YvMenuSensor, YvSensor);
RT_DEFINE_TYPE(YvRayHitSensor, YvSensor);

namespace {
const YvFieldDecl kProximitySensorFields[] = {
    {"center", kYvExposedField, yvFieldOf<&YvProximitySensor::center>},
    {"enabled", kYvExposedField, yvFieldOf<&YvSensor::enabled>},
    {"size", kYvExposedField, yvFieldOf<&YvProximitySensor::size>},
    {"isActive", kYvEventOut, yvFieldOf<&YvSensor::isActive>},
    {.name = "position", .kind = kYvEventOut, .member = yvFieldOf<&YvProximitySensor::position>, .vrml97Affix = true},
    {.name = "orientation", .kind = kYvEventOut, .member = yvFieldOf<&YvProximitySensor::orientation>, .vrml97Affix = true},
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
    // Example: center 1 0 0 and size 2 2 2 make the box from 0 -1 -1 to 2 1 1.
    const Point3 c(center.x, center.y, center.z);
    const Point3 h(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f);
    box = Box3(c - h, c + h);
    return !box.IsEmpty();
}
}  // namespace

YvClassFields YvProximitySensor::fields(kProximitySensorFields);
YvClassFields YvVisibilitySensor::fields(kVisibilitySensorFields);
YvClassFields YvMenuSensor::fields(kMenuSensorFields);
YvClassFields YvRayHitSensor::fields(kRayHitSensorFields);

// ---------------------------------------------------------------- YvProximitySensor

YvProximitySensor::YvProximitySensor() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}

YvFieldData* YvProximitySensor::getFieldData() { return fields.data(); }

bool YvProximitySensor::getEffectBBox(Box3& box) { return sensorBox(center, size, box); }

int YvProximitySensor::Do(YglRenderTraversal& t) {
    // The step is skipped, returning 0, when the traversal does not evaluate proximity sensors or
    // the sensor is disabled.
    if (!t.proximitySensors || !enabled.getValue()) return 0;
    // The infinite test is cached until center or size changes. Every component must be at least
    // 1e30 for the sensor to count as unbounded, and an unbounded sensor is never outside.
    if (infiniteSize_ == -1) infiniteSize_ = size.x >= 1e30f && size.y >= 1e30f && size.z >= 1e30f ? 1 : 0;
    const bool wasActive = isActive.getValue();
    const YCamera* camera = t.viewerCamera;
    YMatrixStack* m = t.GetModelMatrixElement();
    // The eye is mapped by the inverse model matrix, so it is compared with center and size in the
    // sensor's own coordinates. The viewer camera's eye is preferred over the traversal's eye.
    auto local = [&](const Point3& p) { return m ? TransformPoint(m->GetInverse(), p) : p; };
    const Point3 p = local(camera ? camera->eye : t.eye);
    // The eye is outside when any axis distance exceeds half the size. Example: center 0 0 0, size
    // 10 10 10 and local eye 4 0 6 give |6| > 5, so the eye is outside.
    const bool outside = infiniteSize_ == 0 && (std::fabs(p.x - center.x) > size.x / 2 ||
                                                std::fabs(p.y - center.y) > size.y / 2 ||
                                                std::fabs(p.z - center.z) > size.z / 2);
    if (outside) {
        // Leaving sends isActive FALSE and exitTime only on the step where the sensor was still
        // active.
        if (wasActive) {
            isActive.setValue(false);
            exitTime.setValue(getBrowserTime());
        }
    } else {
        if (!wasActive) isActive.setValue(true);
        // position is sent only when the local eye has moved since the last step. lastPosition_ is
        // updated on every step, inside or outside.
        if (p.x != lastPosition_[0] || p.y != lastPosition_[1] || p.z != lastPosition_[2])
            position.setValue(p.x, p.y, p.z);
        // orientation is worked out only when something is connected to it and a camera exists. It
        // is sent only when the axis or angle differs from the last one sent.
        if (orientation.getConnections() && camera) {
            Point3 axis;
            float angle = 0;
            CameraFrameToOrientation(p, local(camera->target), camera->up, axis, angle);
            if (axis.x != lastOrientation_[0] || axis.y != lastOrientation_[1] || axis.z != lastOrientation_[2] ||
                angle != lastOrientation_[3]) {
                orientation.setValue(axis.x, axis.y, axis.z, angle);
                lastOrientation_[0] = axis.x;
                lastOrientation_[1] = axis.y;
                lastOrientation_[2] = axis.z;
                lastOrientation_[3] = angle;
            }
        }
        // On the entering step, enterTime comes after isActive, position and orientation.
        if (!wasActive) enterTime.setValue(getBrowserTime());
    }
    lastPosition_[0] = p.x;
    lastPosition_[1] = p.y;
    lastPosition_[2] = p.z;
    return 1;
}

int YvProximitySensor::OnFieldChanged(YvField* field) {
    if (field == &center || field == &size) {
        touchBrowser();
        // The cached infinite test is forgotten, and the last position is set to the -1e35
        // sentinel, so the next step inside sends position.
        infiniteSize_ = -1;
        lastPosition_[0] = -1e35f;
        lastPosition_[1] = lastPosition_[2] = 0.0f;
    }
    return YvNode::OnFieldChanged(field);
}

// ---------------------------------------------------------------- YvVisibilitySensor

YvVisibilitySensor::YvVisibilitySensor() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}

YvFieldData* YvVisibilitySensor::getFieldData() { return fields.data(); }

bool YvVisibilitySensor::getEffectBBox(Box3& box) { return sensorBox(center, size, box); }

int YvVisibilitySensor::OnFieldChanged(YvField* field) {
    if (field == &center || field == &size) touchBrowser();
    return YvNode::OnFieldChanged(field);
}

int YvVisibilitySensor::Do(YglRenderTraversal& t) {
    if (!t.visibilitySensors || !enabled.getValue()) return 0;
    // Out of view returns -1 and changes nothing here.
    if (!IsBBoxVisible(t, center, size)) return -1;
    // Only the first visible step after the sensor was inactive sends isActive and enterTime and
    // joins the browser's list. seen is set on every visible step.
    if (!isActive.getValue()) {
        isActive.setValue(true);
        enterTime.setValue(getBrowserTime());
        if (YNodeBrowser* view = NodeBrowserOf(this)) view->AddActiveVisibilitySensor(this);
    }
    seen = true;
    return 1;
}

// ---------------------------------------------------------------- YvMenuSensor

YvMenuSensor::YvMenuSensor() {
    fields.attach(this);
    // The descriptions list starts empty.
    descriptions.setNum(0);
}

YvFieldData* YvMenuSensor::getFieldData() { return fields.data(); }

int YvMenuSensor::Do(YglRenderTraversal& t) {
    // The browser marks the sensor registered once it is listed, which needs
    // scene information; until then every render asks again.
    if (!registered && t.browser) NodeBrowserOf(t.browser)->RegisterMenuSensor(this);
    return 0;
}

// ---------------------------------------------------------------- YvRayHitSensor

YvRayHitSensor::YvRayHitSensor() {
    fields.attach(this);
    // The children list starts empty.
    children.setNum(0);
}

YvFieldData* YvRayHitSensor::getFieldData() { return fields.data(); }

// Traversals only report enabled; picking is started from OnFieldChanged.
int YvRayHitSensor::Do(YTraversal&) { return enabled.getValue() ? 1 : 0; }

int YvRayHitSensor::OnFieldChanged(YvField* field) {
    // Only ray and enabled trigger a pick, and those two return 0 without reaching the base
    // handler.
    if (field != &ray && field != &enabled) return YvNode::OnFieldChanged(field);
    computeHit();
    return 0;
}

void YvRayHitSensor::computeHit() {
    // When disabled, isActive is lowered only if it was set, and no pick runs.
    if (!enabled.getValue()) {
        if (isActive.getValue()) isActive.setValue(false);
        return;
    }
    // A ray needs two points; with fewer, every output stays unchanged.
    if (ray.getNum() < 2) return;
    // hold keeps a reference to this node for the length of the pick.
    YvNodeRef hold(this);
    YRaySelectTraversal t;
    // A browser sets up the traversal. Without one, the traversal gets exactTest 2 and the default
    // VRML elements.
    if (YNodeBrowser* view = NodeBrowserOf(this)) {
        view->SetupRaySelect(t);
    } else {
        t.exactTest = 2;
        t.InitElements();
        t.PushDefaultVrmlElements();
    }
    t.mode = 0;
    t.computeDetails = true;
    t.recordPath = true;
    // The ray is the segment from the first point to the second; any later points are not used.
    t.ray.SetSegment(ray.get1Value(0), ray.get1Value(1));
    {
        // The scope makes this sensor the path root, and each frame records the children field and
        // the child index, so hit paths lead through the sensor.
        YPathScope scope(t, this);
        t.pathFrame->field = &children;
        for (int32_t i = 0; i < children.getNum(); ++i) {
            t.pathFrame->index = i;
            if (YvNode* child = children.get1Value(i)) child->Traverse(&t);
        }
    }
    const YRayHit* hit = t.GetNearestHit();
    // When nothing is hit, no event is sent and isActive stays as it was.
    if (!hit) return;
    // A zero-length normal leaves hitNormal unchanged; hitTexCoord and hitPoint are always sent
    // for a hit.
    if (hit->normal.Length() > 0) hitNormal.setValue(hit->normal.x, hit->normal.y, hit->normal.z);
    hitTexCoord.setValue(hit->texCoord.x, hit->texCoord.y);
    hitPoint.setValue(hit->worldPoint.x, hit->worldPoint.y, hit->worldPoint.z);
    if (!isActive.getValue()) isActive.setValue(true);
    touchTime.setValue(getBrowserTime());
}
