/*
 * Drives a VRML pointing-device sensor through one drag. SetSensor picks the kind from the node's
 * type, and SetupSensorPath finds the group that holds the sensor on the picked path, together
 * with that group's local-to-world matrix. The press reads `hit` and `pathMatrix`, records the
 * start state and sets isActive. Each move maps the pointer into the sensor's local frame and
 * updates the touch, plane, sphere or cylinder outputs. The release clears isActive, applies
 * autoOffset and answers 3, so the holder drops the handler. Pointer positions are in normalised
 * device coordinates throughout.
 */
#include "core/YSensorHandler.h"

#include <algorithm>
#include <cmath>

#include "vrml/YCamera.h"
#include "core/Ymodel.h"
#include "nodes/interaction/YvGeometrySensor.h"
#include "nodes/grouping/Yv2Group.h"

RT_DEFINE_TYPE(YSensorHandler, YPathHandler);

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

// Uses the third-person camera while that mode is active, otherwise the display camera; a null
// view gives null.
YCamera* DrawnCamera(YView* view) {
    if (!view) return nullptr;
    if (view->thirdPersonActive && view->thirdPersonCamera) return view->thirdPersonCamera.get();
    return view->displayCamera.get();
}

// A zero vector comes back unchanged instead of being divided by zero.
Point3 UnitOrZero(const Point3& v) {
    const float l = v.Length();
    return l > 0 ? v * (1.0f / l) : v;
}

// Sets a Boolean output to value and sends it, unless it holds it already.
void SetIfNot(YvSFBool& field, bool value) {
    if (field.getValue() != value) field.setValue(value);
}

void SetRotation(YvSFRotation& field, const Quaternion& q) {
    const Float4 r = QuaternionToAxisAngle(q);
    field.setValue(r[0], r[1], r[2], r[3]);
}

Quaternion RotationOf(const YvSFRotation& field) {
    Float4 r;
    r.Set(field.x, field.y, field.z, field.angle);
    return AxisAngleToQuaternion(r);
}

// An axis of about zero length gives the identity quaternion instead of normalising a null axis.
Quaternion AxisAngle(const Point3& axis, double a) {
    Quaternion q{0, 0, 0, 1};
    if (axis.Length() >= 1e-12f) q.SetAxisAngle(axis, a);
    return q;
}

}  // namespace

// Converts the hit into the sensor group's frame. The normal goes from the hit geometry to world
// space through hitMatrix, then to the group through the inverse, and is renormalised. Texture
// coordinates are sent before hitPoint for kPress and after it for kHover; any other order sends
// none.
void SendTouchHitOutputs(YvTouchSensor& sensor, const YRayHit& hit, TouchHitOrder order) {
    MatrixPair pair;
    hit.FindSensorGroup(&sensor, pair);
    // The pointer's own hover outputs skip an unrouted normal; a press and its
    // drag send it whenever the hit has one.
    const bool wantNormal = order == TouchHitOrder::kPress || sensor.hitNormal.getConnections();
    if (wantNormal && hit.normal.Length() > 0) {
        const Point3 n = UnitOrZero(TransformVector(pair.inverse, TransformVector(hit.hitMatrix, hit.normal)));
        sensor.hitNormal.setValue(n.x, n.y, n.z);
    }
    const Point3 p = TransformPoint(pair.inverse, hit.worldPoint);
    if (order == TouchHitOrder::kPress) sensor.hitTexCoord.setValue(hit.texCoord.x, hit.texCoord.y);
    sensor.hitPoint.setValue(p.x, p.y, p.z);
    if (order == TouchHitOrder::kHover) sensor.hitTexCoord.setValue(hit.texCoord.x, hit.texCoord.y);
}

// The formula assumes a unit direction, which LocalRay supplies. It takes the nearer root, or the
// farther one when the nearer is behind or within 9e-6, so a ray starting inside the sphere
// reports its exit. For o=(0,0,-5), d=(0,0,1), a unit sphere at the origin: b=5, h=1, t=4.
bool RaySphereIntersect(const Point3& o, const Point3& d, const Point3& c, float r, float& t) {
    const Point3 oc = c - o;
    const float b = Dot(oc, d);
    const float h = b * b - Dot(oc, oc) + r * r;
    if (h < 0) return false;
    const float root = std::sqrt(h);
    t = b - root;
    if (t < 9e-6f) t = b + root;
    return t >= 9e-6f;
}

// Intersects an infinite cylinder around the unit axis a through c. A ray parallel to the axis
// either lies inside (an unbounded span) or misses. Otherwise dist is the line-to-axis distance, t
// the ray parameter of closest approach, and s the half chord along the ray.
bool RayCylinderIntersect(const Point3& o, const Point3& d, const Point3& c, const Point3& a, float r, float& entry,
                          float& exit) {
    const Point3 rc = o - c;
    Point3 n = Cross(d, a);
    const float ln = n.Length();
    if (ln == 0) {
        const Point3 off = rc - a * Dot(rc, a);
        entry = -3.4028235e38f;
        exit = 3.4028235e38f;
        return off.Length() <= r;
    }
    n = n * (1.0f / ln);
    const float dist = std::fabs(Dot(rc, n));
    if (dist > r) return false;
    const float t = -Dot(Cross(rc, a), n) / ln;
    const Point3 m = UnitOrZero(Cross(n, a));
    const float s = std::fabs(std::sqrt(r * r - dist * dist) / Dot(m, d));
    entry = t - s;
    exit = t + s;
    return true;
}

// An unrecognised node leaves sensor null and kind KIND_NONE. Plane sensors map the pointer in
// their local frame; the other kinds map it on the screen.
void YSensorHandler::SetSensor(YvNode* node) {
    sensor = nullptr;
    kind = KIND_NONE;
    if (!node) return;
    if (node->IsA(&YvTouchSensor::classType)) kind = KIND_TOUCH;
    else if (node->IsA(&YvPlaneSensor::classType)) kind = KIND_PLANE;
    else if (node->IsA(&YvSphereSensor::classType)) kind = KIND_SPHERE;
    else if (node->IsA(&YvCylinderSensor::classType)) kind = KIND_CYLINDER;
    else return;
    sensor = node;
    mapMode = kind == KIND_PLANE ? MAP_LOCAL : MAP_SCREEN;
}

// Walks the picked path from the leaf upwards and stops at the deepest Yv2Group whose children
// include the sensor. It truncates the path there and takes that prefix's matrix, falling back to
// identity when none is given. It returns false when no group holds the sensor, leaving editPath
// empty and pathMatrix at identity.
bool YSensorHandler::SetupSensorPath() {
    editPath.clear();
    pathMatrix = MatrixPair();
    YvNode* s = sensor.get();
    if (!s) return false;
    for (int i = hit.path.length() - 1; i >= 0; --i) {
        YvNode* node = hit.path.getNode(i);
        if (!node || !node->IsA(&Yv2Group::classType)) continue;
        const YvMFNode& children = static_cast<Yv2Group*>(node)->children;
        bool holds = false;
        for (int k = 0; k < children.getNum() && !holds; ++k) holds = children.get1Value(k) == s;
        if (!holds) continue;
        editPath = hit.path;
        editPath.truncate(i + 1);
        if (editPath.getMatrix(pathMatrix.matrix)) {
            pathMatrix.inverse.SetInverse(pathMatrix.matrix);
            pathMatrix.identity = false;
        } else {
            pathMatrix = MatrixPair();
        }
        return true;
    }
    return false;
}

// Unprojects through the inverse view-projection of the camera being drawn; without a camera the
// point comes back unchanged.
Point3 YSensorHandler::NdcToWorld(const Point3& p) const {
    YCamera* c = DrawnCamera(browser);
    return c ? TransformPoint(c->GetInverseViewProjection(), p) : p;
}

Point3 YSensorHandler::WorldToNdc(const Point3& p) const {
    YCamera* c = DrawnCamera(browser);
    return c ? TransformPoint(c->GetViewProjection(), p) : p;
}

// Screen mode, or having no camera, unprojects the point at its own z and answers 1. Otherwise the
// pick ray meets the plane planeNormal·x = planeD, in local space for MAP_LOCAL or in world space
// otherwise. For normal (0,0,1), D=2, origin (0,0,10) and direction (0,0,-1): g=-1, t=8, giving
// (0,0,2). A ray nearly parallel to the plane falls back to the screen mapping and answers 0.
int YSensorHandler::MapPoint(const Point3& p, Point3& world, Point3& local) {
    auto screen = [&] {
        world = NdcToWorld(p);
        local = TransformPoint(pathMatrix.inverse, world);
    };
    if (mapMode == MAP_SCREEN || !browser || !DrawnCamera(browser)) {
        screen();
        return 1;
    }
    YRay ray;
    browser->ComputePickRay(p, ray);
    Point3 origin = ray.origin, direction = ray.direction;
    if (mapMode == MAP_LOCAL) {
        origin = TransformPoint(pathMatrix.inverse, ray.origin);
        direction = TransformPoint(pathMatrix.inverse, ray.origin + ray.direction) - origin;
    }
    const float g = Dot(planeNormal, direction);
    if (std::fabs(g) < 9e-6f) {
        screen();
        return 0;
    }
    const float t = (planeD - Dot(planeNormal, origin)) / g;
    if (mapMode == MAP_LOCAL) {
        local = origin + direction * t;
        world = TransformPoint(pathMatrix.matrix, local);
    } else {
        world = origin + direction * t;
        local = TransformPoint(pathMatrix.inverse, world);
    }
    return 1;
}

// Without a camera the ray runs along +z through (x, y, 0). The direction is renormalised in local
// space, so scaling in pathMatrix does not break the unit-direction rule of RaySphereIntersect.
void YSensorHandler::LocalRay(const Point3& p, Point3& origin, Point3& direction) {
    YRay ray;
    if (browser && DrawnCamera(browser)) {
        browser->ComputePickRay(p, ray);
    } else {
        ray.origin = Point3(p.x, p.y, 0);
        ray.direction = Point3(0, 0, 1);
    }
    origin = TransformPoint(pathMatrix.inverse, ray.origin);
    direction = UnitOrZero(TransformPoint(pathMatrix.inverse, ray.origin + ray.direction) - origin);
}

// lastPoint holds the hit's NDC position, and its z is given to the pointer so that unprojection
// happens at the hit's depth. With no sensor the handler answers 3 and is dropped at once.
int YSensorHandler::OnLButtonDown(uint32_t flags, const Point3& pointer) {
    point = pointer;
    keyFlags = flags;
    lastPoint = WorldToNdc(hit.worldPoint);
    lastLocal = TransformPoint(pathMatrix.inverse, hit.worldPoint);
    Point3 p = pointer;
    p.z = lastPoint.z;
    Point3 world, local;
    MapPoint(p, world, local);
    startPoint = p;
    startLocal = local;
    if (!sensor) return 3;
    const Point3 l = TransformPoint(pathMatrix.inverse, hit.worldPoint);
    switch (kind) {
        case KIND_TOUCH: {
            auto* s = static_cast<YvTouchSensor*>(sensor.get());
            if (s->enabled.getValue() && s->isOver.getValue()) SendTouchHitOutputs(*s, hit, TouchHitOrder::kPress);
            break;
        }
        // The drag plane runs through the hit, parallel to the local XY plane.
        case KIND_PLANE:
            planeNormal = Point3(0, 0, 1);
            planeD = l.z;
            startLocal = Point3(l.x, l.y, -l.z);
            break;
        // The sphere is centred on the local origin and passes through the hit; bearing is the
        // unit direction to the hit, and dragRotation starts at identity.
        case KIND_SPHERE:
            center = Point3(0, 0, 0);
            radius = (l - center).Length();
            bearing = radius > 0 ? (l - center) * (1.0f / radius) : Point3(0, 0, 0);
            dragRotation = Quaternion(0, 0, 0, 1);
            break;
        // diskMode is chosen when the local view ray lies within diskAngle of the Y axis in either
        // direction; for example d.y=1 gives a=0, which is disk mode for any positive diskAngle.
        // The angle starts from the sensor's offset.
        case KIND_CYLINDER: {
            auto* s = static_cast<YvCylinderSensor*>(sensor.get());
            diskCenter = WorldToNdc(TransformPoint(pathMatrix.matrix, Point3(0, 0, 0)));
            radius = std::sqrt(l.x * l.x + l.z * l.z);
            Point3 o, d;
            LocalRay(p, o, d);
            double a = std::acos(std::clamp(double(d.y), -1.0, 1.0));
            a = std::min(a, std::fabs(kPi - a));
            diskMode = a < s->diskAngle.getValue();
            angle = s->offset.getValue();
            break;
        }
        default:
            break;
    }
    // isActive is sent only after the per-kind start state is in place, and state 1 marks the drag
    // as running.
    SetIfNot(static_cast<YvSensor*>(sensor.get())->isActive, true);
    state = 1;
    return 0;
}

// On a hit of the sphere, the step turns bearing to the new unit point u1 about their cross
// product. asin gives up to 90 degrees, and a further quarter turn is added when the points are
// more than 90 degrees apart. Each step is left-multiplied into dragRotation, and the output is
// dragRotation applied after the offset.
void YSensorHandler::MoveSphere(const Point3& p, const Point3& local) {
    auto* s = static_cast<YvSphereSensor*>(sensor.get());
    // A press on the centre leaves no sphere to turn on.
    if (!(radius > 0)) return;
    Point3 o, d;
    LocalRay(p, o, d);
    float t = 0;
    if (RaySphereIntersect(o, d, center, radius, t)) {
        const Point3 u1 = (o + d * t - center) * (1.0f / radius);
        const Point3 axis = Cross(bearing, u1);
        double a = std::asin(std::clamp(double(axis.Length()), -1.0, 1.0));
        if (Dot(u1, bearing) < 0) a += kHalfPi;
        s->trackPoint.setValue(u1.x, u1.y, u1.z);
        dragRotation = QuaternionProduct(AxisAngle(axis, a), dragRotation);
        stepAxis = axis;
        stepAngle = float(a);
        stepDirection = p - lastPoint;
        stepLength = stepDirection.Length();
        bearing = u1;
    } else {
        // Off the sphere the last step goes on in the pointer's direction;
        // before any step there is nothing to go on with.
        if (stepLength > 0) {
            // The pointer's movement is projected on the last step's direction, in units of that
            // step's length, and scales the last step's angle.
            const float k = Dot((p - lastPoint) * (1.0f / stepLength), UnitOrZero(stepDirection));
            dragRotation = QuaternionProduct(AxisAngle(stepAxis, double(k) * stepAngle), dragRotation);
        }
        const Point3 tp = (local - center) * (1.0f / radius);
        s->trackPoint.setValue(tp.x, tp.y, tp.z);
    }
    SetRotation(s->rotation, QuaternionProduct(dragRotation, RotationOf(s->offset)));
}

// In disk mode the angle changes by the pointer's turn around the projected origin, with atan2(x,
// y) measured from the +y axis. Otherwise the current and previous rays are intersected with the
// local Y-axis cylinder, and the angle between the two hit points seen from above is added, its
// sign taken from the cross product's y.
void YSensorHandler::MoveCylinder(const Point3& p, const Point3& local) {
    auto* s = static_cast<YvCylinderSensor*>(sensor.get());
    if (diskMode) {
        const Point3& c = diskCenter;
        angle += float(std::atan2(p.x - c.x, p.y - c.y) - std::atan2(lastPoint.x - c.x, lastPoint.y - c.y));
    } else {
        // A press on the axis leaves no cylinder to turn on.
        if (!(radius > 0)) return;
        Point3 o1, d1, o0, d0;
        LocalRay(p, o1, d1);
        LocalRay(lastPoint, o0, d0);
        const Point3 axis(0, 1, 0);
        float in1 = 0, out1 = 0, in0 = 0, out0 = 0;
        if (RayCylinderIntersect(o1, d1, Point3(0, 0, 0), axis, radius, in1, out1)) {
            RayCylinderIntersect(o0, d0, Point3(0, 0, 0), axis, radius, in0, out0);
            const Point3 q1 = o1 + d1 * in1, q0 = o0 + d0 * in0;
            s->trackPoint.setValue(q1.x, q1.y, q1.z);
            const Point3 w0 = Point3(q0.x, 0, q0.z) * (1.0f / radius);
            const Point3 rel = q1 - center;
            const Point3 w1 = Point3(rel.x, -center.y, rel.z) * (1.0f / radius);
            const Point3 c = Cross(w0, w1);
            const float lc = c.Length();
            // A step without a turn (or from far points) adds nothing.
            if (lc >= 1e-12f && std::isfinite(lc)) {
                double a = std::asin(std::clamp(double(lc), -1.0, 1.0));
                if (Dot(w1, w0) < 0) a += kHalfPi;
                if (c.y < 0) a = -a;
                stepAngle = float(a);
                stepDirection = p - lastPoint;
                stepLength = stepDirection.Length();
                angle += float(a);
            }
        } else {
            if (stepLength > 0)
                angle += Dot((p - lastPoint) * (1.0f / stepLength), UnitOrZero(stepDirection)) * stepAngle;
            const Point3 tp = (local - center) * (1.0f / radius);
            s->trackPoint.setValue(tp.x, tp.y, tp.z);
        }
    }
    // The angle is clamped only when minAngle <= maxAngle; with min 0, max 1.57 and angle 2 the
    // output is 1.57. The stored angle itself stays unclamped.
    float a = angle;
    if (s->minAngle.getValue() <= s->maxAngle.getValue())
        a = std::clamp(a, s->minAngle.getValue(), s->maxAngle.getValue());
    s->rotation.setValue(0, 1, 0, a);
}

// Touch sensors are updated on every move, even outside a drag; the other kinds only while state
// is 1. The node reference keeps the sensor alive while its outputs send events.
int YSensorHandler::OnMouseMove(uint32_t, const Point3& pointer) {
    if (state != 1 && kind != KIND_TOUCH) return 0;
    Point3 p = pointer;
    p.z = lastPoint.z;
    Point3 world, local;
    MapPoint(p, world, local);
    YvNodeRef hold(sensor.get());
    auto* base = sensor ? static_cast<YvSensor*>(sensor.get()) : nullptr;
    if (base && base->enabled.getValue()) {
        switch (kind) {
            case KIND_TOUCH: {
                auto* s = static_cast<YvTouchSensor*>(base);
                if (browser && browser->lastHit && s->isOver.getValue())
                    SendTouchHitOutputs(*s, *browser->lastHit, TouchHitOrder::kPress);
                break;
            }
            // The translation is the offset plus the local movement since the press, with
            // startLocal remapped from startPoint on each move. For offset x=1, a move of 0.5 and
            // maxPosition.x=1.2, x becomes 1.2. Each axis is clamped only when its min <= max, and
            // z is taken from the offset.
            case KIND_PLANE: {
                auto* s = static_cast<YvPlaneSensor*>(base);
                s->trackPoint.setValue(local.x, local.y, local.z);
                Point3 startWorld;
                MapPoint(startPoint, startWorld, startLocal);
                const Point3 off(s->offset.x, s->offset.y, s->offset.z);
                float x = off.x + (local.x - startLocal.x);
                float y = off.y + (local.y - startLocal.y);
                const YvSFVec2f& lo = s->minPosition;
                const YvSFVec2f& hi = s->maxPosition;
                if (lo.x <= hi.x) x = std::clamp(x, lo.x, hi.x);
                if (lo.y <= hi.y) y = std::clamp(y, lo.y, hi.y);
                s->translation.setValue(x, y, off.z);
                break;
            }
            case KIND_SPHERE:
                MoveSphere(p, local);
                break;
            case KIND_CYLINDER:
                MoveCylinder(p, local);
                break;
            default:
                break;
        }
    }
    // The next step is measured from here, both for the sphere and cylinder deltas and for their
    // off-shape extrapolation.
    lastPoint = p;
    lastLocal = local;
    return 0;
}

// touchTime is sent only when the touch sensor was active and is still enabled and under the
// pointer. With autoOffset, the final translation, rotation or unclamped cylinder angle becomes
// the new offset. The view is redrawn and the handler always answers 3.
int YSensorHandler::OnLButtonUp(uint32_t, const Point3&) {
    state = 2;
    if (!sensor) return 3;
    YvNodeRef hold(sensor.get());
    auto* base = static_cast<YvSensor*>(sensor.get());
    switch (kind) {
        case KIND_TOUCH: {
            auto* s = static_cast<YvTouchSensor*>(base);
            if (s->isActive.getValue()) {
                s->isActive.setValue(false);
                if (s->enabled.getValue() && s->isOver.getValue() && browser) s->touchTime.setValue(browser->Now());
            }
            break;
        }
        case KIND_PLANE: {
            auto* s = static_cast<YvPlaneSensor*>(base);
            SetIfNot(s->isActive, false);
            if (s->autoOffset.getValue()) s->offset.setValue(s->translation.x, s->translation.y, s->translation.z);
            break;
        }
        case KIND_SPHERE: {
            auto* s = static_cast<YvSphereSensor*>(base);
            SetIfNot(s->isActive, false);
            if (s->autoOffset.getValue()) SetRotation(s->offset, QuaternionProduct(dragRotation, RotationOf(s->offset)));
            break;
        }
        case KIND_CYLINDER: {
            auto* s = static_cast<YvCylinderSensor*>(base);
            SetIfNot(s->isActive, false);
            if (s->autoOffset.getValue()) s->offset.setValue(angle);
            break;
        }
        default:
            break;
    }
    if (browser) browser->Invalidate();
    return 3;
}
