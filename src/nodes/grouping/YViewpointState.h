// The compact state of a viewpoint (orientation, eye position, vertical field
// of view), the conversions between it, camera frames and viewpoint nodes, and
// the record of a timed transition between two states.
#pragma once

#include "base/Matrix4.h"
#include "base/Point3.h"
#include "base/Quaternion.h"

class YCamera;
class YvNode;

// The VRML orientation (axis, angle) that turns the default view (looking
// along -z with +y up) into the frame of an eye looking at target with up.
void CameraFrameToOrientation(const Point3& eye, const Point3& target, const Point3& up, Point3& axisOut,
                              float& angleOut);
// The same as a quaternion.
Quaternion CameraFrameToQuaternion(const Point3& eye, const Point3& target, const Point3& up);

struct YViewpointState {
    Quaternion orientation{0, 0, 0, 1};
    Point3 position{0, 0, 0};
    float fieldOfView = 0;  // vertical, radians; 0 for an orthographic camera

    void SetFromCamera(YCamera& camera);
    // Position and field of view of a Viewpoint or VRML 1.0 camera; the
    // orientation stays. 1, or 0 for another node.
    int SetFromNodePosition(YvNode* node);
    // The node seen through matrix (null: SetFromNodePosition). 1, or 0 for
    // another node.
    int SetFromNode(YvNode* node, const Matrix4* matrix);
    void Interpolate(const YViewpointState& a, const YViewpointState& b, float t);
    // Places camera on the state (through matrix when given), keeping its
    // eye-target distance and window ratio.
    void ApplyToCamera(YCamera& camera, const Matrix4* matrix = nullptr) const;
};

struct YViewpointAnimation {
    YViewpointState from, to, current;
    float fraction = 0;
    double startTime = 0, endTime = 0;  // browser time, seconds
};
