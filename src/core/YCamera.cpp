/*
 * Implements YCamera's window, framing and far-plane setters, its axes and its matrices. Each
 * setter writes eye, target, window or planes and then calls Changed, which clears the valid
 * flags; ComputeMatrices rebuilds view and projection, and the two getters multiply and invert
 * lazily on their first read after that.
 */
#include "core/YCamera.h"

#include <algorithm>
#include <cmath>

namespace {
Point3 Unit(Point3 v) {
    v.Normalize();
    return v;
}
}  // namespace

YCamera::YCamera() {
    viewMatrix.SetIdentity();
    projectionMatrix.SetIdentity();
    // SetWindow(-1, 1, -1, 1) sets up to (0, 1, 0) before worldUp copies it: target at the origin,
    // eye (0, 0, 2), zfar 8, znear 8 × nearRatio.
    SetWindow(-1, 1, -1, 1);
    worldUp = up;
    sceneCenter.Set(0, 0, 0);
    sceneBox = Box3({-1, -1, -1}, {1, 1, 1});
    aspect = 1;
    perspective = 1;
    eyeHeight = 0;
    changeCount = 0;
    boxFitted = 0;
    farFromWorld = 0;
}

float YCamera::NearRatioForDepth(int bits) {
    // Only later SetWindow or ViewBox calls use the new ratio; a znear already set is kept.
    nearRatio = bits <= 16 ? 0.001f : bits <= 24 ? 0.0001f : 0.00001f;
    return nearRatio;
}

void YCamera::SetWindow(float left, float right, float bottom, float top) {
    width = right - left;
    height = top - bottom;
    target.Set((left + right) * 0.5f, (bottom + top) * 0.5f, 0);
    eye.Set(target.x, target.y, std::max(width, height));
    up.Set(0, 1, 0);
    zfar = 4 * TargetDistance();
    znear = zfar * nearRatio;
    farFromWorld = 1;
    Changed();
}

void YCamera::ViewBox(const Point3& min, const Point3& max) {
    float e = std::max({max.x - min.x, max.y - min.y, max.z - min.z});
    width = height = e;
    target = (min + max) * 0.5f;
    // 0.3741967 is the arctangent of pi/8.
    eye = target + Point3(0, 0, (e / 2) / 0.3741967f);
    up.Set(0, 1, 0);
    zfar = 5 * e;
    znear = zfar * nearRatio;
    farFromWorld = 1;
    Changed();
}

int YCamera::SetFarFromBox(const Box3& box) {
    float e = std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
    if (e <= 9e-6f) return -1;
    // With the eye inside the box zfar is 1.5 × e, outside it 3 × e; znear is left as it was.
    zfar = box.Contains(eye) ? 1.5f * e : 3 * e;
    farFromWorld = 1;
    Changed();
    return 0;
}

void YCamera::SnapWorldUp() {
    float ax = std::fabs(up.x), ay = std::fabs(up.y), az = std::fabs(up.z);
    int axis = 1;
    // Ties fall to y: up (0.1, -0.9, 0.3) gives worldUp (0, -1, 0) and eyeHeight = eye.y.
    if (az > ax && az > ay) axis = 2;
    else if (ax > ay && ax > az) axis = 0;
    worldUp.Set(0, 0, 0);
    worldUp[axis] = up[axis] >= 0 ? 1.0f : -1.0f;
    eyeHeight = eye[axis];
}

void YCamera::SetSceneBox(const Box3& box) {
    SnapWorldUp();
    sceneBox = box;
    sceneCenter = (box.min + box.max) * 0.5f;
}

void YCamera::Translate(const Point3& v) {
    eye.Add(v);
    target.Add(v);
    Changed();
}

void YCamera::Zoom(float f) {
    if (f == 0 || f == 1) return;
    width *= f;
    height *= f;
    Changed();
}

void YCamera::Changed() {
    ++changeCount;
    boxFitted = 0;
    viewProjectionValid = 0;
    inverseViewProjectionValid = 0;
}

Point3 YCamera::GetZAxis() const { return Unit(eye - target); }
Point3 YCamera::GetXAxis() const { return Cross(up, GetZAxis()); }
Point3 YCamera::GetWorldXAxis() const { return Cross(worldUp, GetZAxis()); }
Point3 YCamera::GetHorizontalXAxis() const { return Unit(Cross(worldUp, GetZAxis())); }

float YCamera::GetFieldOfView() {
    fieldOfView = 2 * std::atan2(height / 2, TargetDistance());
    return fieldOfView;
}

int YCamera::ComputeMatrices() {
    fittedWidth = width;
    fittedHeight = height;
    // Widens the narrower side to the aspect: a 2 × 2 window at aspect 1.5 becomes 3 × 2. Without
    // perspective the projection matrix is left as it was.
    if (width / height < aspect) fittedWidth = height * aspect;
    else fittedHeight = width / aspect;
    if (perspective) {
        float d = TargetDistance();
        Matrix4& p = projectionMatrix;
        p.SetIdentity();
        // The x scale is negated, mirroring x in the projection.
        p(0, 0) = -2 * d / fittedWidth;
        p(1, 1) = 2 * d / fittedHeight;
        p(2, 2) = zfar / (zfar - znear);
        p(2, 3) = 1;
        p(3, 2) = -znear * zfar / (zfar - znear);
        p(3, 3) = 0;
        p.flags = 0x33;
    }
    viewMatrix = LookAtMatrix(target, eye, up);
    viewProjectionValid = 0;
    inverseViewProjectionValid = 0;
    return 1;
}

const Matrix4& YCamera::GetViewProjection() {
    if (!viewProjectionValid) {
        viewProjection = MatrixProduct(viewMatrix, projectionMatrix);
        viewProjectionValid = 1;
    }
    return viewProjection;
}

const Matrix4& YCamera::GetInverseViewProjection() {
    if (!inverseViewProjectionValid) {
        // Reads through GetViewProjection so a stale product is rebuilt first.
        inverseViewProjection.SetInverse(GetViewProjection());
        inverseViewProjectionValid = 1;
    }
    return inverseViewProjection;
}
