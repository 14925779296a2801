/*
 * Converts between three forms of a view: a camera's eye, target and up; a Viewpoint or VRML 1.0
 * camera node; and YViewpointState's quaternion, position and field of view. Camera frames and
 * nodes seen through a matrix reach the quaternion through CameraFrameToQuaternion. ApplyToCamera
 * turns the state back into a frame by rotating the default -z direction and +y up. Interpolate
 * blends two states for a timed transition.
 */
#include "nodes/grouping/YViewpointState.h"

#include <cmath>

#include "vrml/YCamera.h"
#include "nodes/grouping/YvViewpoint.h"

namespace {

Point3 Unit(Point3 p) {
    p.Normalize();
    return p;
}

// v turned by the unit quaternion q.
Point3 Rotate(const Quaternion& q, const Point3& v) {
    const Quaternion p(v.x, v.y, v.z, 0);
    const Quaternion r = QuaternionProduct(QuaternionProduct(q, p), QuaternionConjugate(q));
    return Point3(float(r.x), float(r.y), float(r.z));
}

Quaternion FromRotation(const YvSFRotation& r) {
    Quaternion q;
    q.SetAxisAngle(r.x, r.y, r.z, r.angle);
    // A zero axis means no turn, so the identity replaces whatever SetAxisAngle builds from it.
    if (std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z) < 1e-10) q = Quaternion(0, 0, 0, 1);
    return q;
}

// The orientation, position and field of view of a viewpoint node; false for another node.
bool NodeValues(YvNode* node, const YvSFRotation*& orientation, Point3& position, float& fieldOfView) {
    if (!node) return false;
    if (node->IsA(&YvViewpoint::classType)) {
        auto* vp = static_cast<YvViewpoint*>(node);
        orientation = &vp->orientation;
        position = Point3(vp->position.x, vp->position.y, vp->position.z);
        fieldOfView = vp->fieldOfView.getValue();
        return true;
    }
    if (node->IsA(&YvPerspectiveCamera::classType)) {
        auto* c = static_cast<YvPerspectiveCamera*>(node);
        orientation = &c->orientation;
        position = Point3(c->position.x, c->position.y, c->position.z);
        fieldOfView = c->heightAngle.getValue();
        return true;
    }
    if (node->IsA(&YvOrthographicCamera::classType)) {
        auto* c = static_cast<YvOrthographicCamera*>(node);
        orientation = &c->orientation;
        position = Point3(c->position.x, c->position.y, c->position.z);
        fieldOfView = 0;
        return true;
    }
    return false;
}

}  // namespace

Quaternion CameraFrameToQuaternion(const Point3& eye, const Point3& target, const Point3& up) {
    const Point3 d = Unit(target - eye);
    const Point3 u = Unit(up);
    // Removes the part of up along d, leaving the up the view can actually have.
    const Point3 u1 = Unit(u - d * Dot(d, u));
    Quaternion q1(0, 0, 0, 1);
    // q1 turns -z onto d about (d.y, -d.x, 0), the cross of -z with d, by the angle whose cosine
    // is -d.z. On the z axis that cross vanishes: looking down -z needs no turn, looking down +z a
    // half turn about y.
    if (d.x * d.x + d.y * d.y >= 1e-8f) {
        q1.SetAxisCosine(Unit(Point3(d.y, -d.x, 0)), -d.z);
    } else if (d.z > 0) {
        q1 = Quaternion(0, 1, 0, 0);
    }
    // u0 is where q1 carried the default up; q2, applied after q1, turns u0 onto u1.
    const Point3 u0 = Rotate(q1, Point3(0, 1, 0));
    Point3 axis = Cross(u0, u1);
    // Parallel u0 and u1 give no cross, so any axis perpendicular to u1 serves, the second when u1
    // lies on x. Example: eye at the origin, target (0, 0, -5), up (0, 1, 0) gives identity q1, u0
    // = u1, axis (0, 0, 1), cosine 1, so the result is the identity.
    if (axis.LengthSquared() < 1e-8f) {
        axis = Point3(0, -u1.z, u1.y);
        if (axis.LengthSquared() < 1e-8f) axis = Point3(u1.z, 0, -u1.x);
    }
    Quaternion q2;
    q2.SetAxisCosine(Unit(axis), Dot(u0, u1));
    return QuaternionProduct(q2, q1);
}

void CameraFrameToOrientation(const Point3& eye, const Point3& target, const Point3& up, Point3& axisOut,
                              float& angleOut) {
    double angle = 0;
    CameraFrameToQuaternion(eye, target, up).GetAxisAngle(axisOut, angle);
    angleOut = float(angle);
}

void YViewpointState::SetFromCamera(YCamera& camera) {
    position = camera.eye;
    fieldOfView = camera.GetFieldOfView();
    orientation = CameraFrameToQuaternion(camera.eye, camera.target, camera.up);
}

int YViewpointState::SetFromNodePosition(YvNode* node) {
    const YvSFRotation* rotation = nullptr;
    Point3 p;
    float fov = 0;
    if (!NodeValues(node, rotation, p, fov)) return 0;
    position = p;
    fieldOfView = fov;
    return 1;
}

int YViewpointState::SetFromNode(YvNode* node, const Matrix4* matrix) {
    if (!matrix) return SetFromNodePosition(node);
    const YvSFRotation* rotation = nullptr;
    Point3 p;
    float fov = 0;
    if (!NodeValues(node, rotation, p, fov)) return 0;
    // The node's orientation turns -z and +y, the matrix carries position, direction and up into
    // its space, and the frame is rebuilt so the orientation stays a pure rotation even when the
    // matrix scales.
    const Quaternion q = FromRotation(*rotation);
    Point3 dir = Rotate(q, Point3(0, 0, -1));
    Point3 up = Unit(Rotate(q, Point3(0, 1, 0)));
    position = TransformPoint(*matrix, p);
    dir = Unit(TransformVector(*matrix, dir));
    up = Unit(TransformVector(*matrix, up));
    fieldOfView = fov;
    orientation = CameraFrameToQuaternion(position, position + dir, up);
    return 1;
}

void YViewpointState::Interpolate(const YViewpointState& a, const YViewpointState& b, float t) {
    // t = 0 gives a and t = 1 gives b; position and field of view move linearly.
    QuaternionSlerpSpins(a.orientation, b.orientation, t, orientation, 0);
    position = a.position * (1 - t) + b.position * t;
    fieldOfView = (1 - t) * a.fieldOfView + t * b.fieldOfView;
}

void YViewpointState::ApplyToCamera(YCamera& camera, const Matrix4* matrix) const {
    // A zero height counts as ratio 1.
    const float r = camera.TargetDistance();
    const float ratio = camera.height != 0 ? camera.width / camera.height : 1;
    Point3 dir = Rotate(orientation, Point3(0, 0, -1));
    Point3 up = Unit(Rotate(orientation, Point3(0, 1, 0)));
    Point3 eye = position;
    if (matrix) {
        eye = TransformPoint(*matrix, eye);
        dir = TransformVector(*matrix, dir);
        up = TransformVector(*matrix, up);
    }
    dir.Normalize();
    up.Normalize();
    camera.eye = eye;
    camera.target = eye + dir * r;
    camera.up = up;
    // r = 10 and fieldOfView = pi/2 give height 2 * 10 * tan(pi/4) = 20; ratio 1.5 then makes
    // width 30.
    camera.height = 2 * r * std::tan(fieldOfView / 2);
    camera.width = camera.height * ratio;
    camera.Changed();
}
