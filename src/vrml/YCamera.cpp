/*
 * Models a viewing camera as an eye, a target and an up vector plus a window of width by height at
 * the target distance, with near and far planes and an aspect ratio. Navigation methods move eye,
 * target or up and call Changed, which counts the change and marks the cached view-projection and
 * its inverse stale. Changed does not rebuild the view matrix: ComputeMatrices must run after
 * changes so that the lazily cached GetViewProjection, GetInverseViewProjection and the projection
 * and picking calls built on them see the new state. World-up and scene information set by
 * SnapWorldUp, SetSceneBox or SetSceneInfo steer the world-up variants of moves and turns.
 */
#include "vrml/YCamera.h"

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
    // Deeper depth buffers allow a smaller near-to-far ratio: 16 bits gives 0.001, 24 gives
    // 0.0001, more gives 0.00001; with zfar 400 and 24 bits, SetWindow or ViewBox yields znear
    // 0.04.
    nearRatio = bits <= 16 ? 0.001f : bits <= 24 ? 0.0001f : 0.00001f;
    return nearRatio;
}

void YCamera::SetWindow(float left, float right, float bottom, float top) {
    width = right - left;
    height = top - bottom;
    target.Set((left + right) * 0.5f, (bottom + top) * 0.5f, 0);
    // For (-1, 1, -1, 1): width 2, height 2, target at the origin, eye at z 2, so the target
    // distance is 2 and zfar is 8.
    eye.Set(target.x, target.y, std::max(width, height));
    up.Set(0, 1, 0);
    zfar = 4 * TargetDistance();
    znear = zfar * nearRatio;
    farFromWorld = 1;
    Changed();
}

void YCamera::ViewBox(const Point3& min, const Point3& max) {
    // The largest extent sets a square window; for box (0,0,0)-(2,4,1), e is 4, the target is
    // (1,2,0.5) and zfar is 20.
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
    // A box with no extent leaves zfar untouched and returns -1; znear is never changed here.
    if (e <= 9e-6f) return -1;
    zfar = box.Contains(eye) ? 1.5f * e : 3 * e;
    farFromWorld = 1;
    Changed();
    return 0;
}

void YCamera::SnapWorldUp() {
    float ax = std::fabs(up.x), ay = std::fabs(up.y), az = std::fabs(up.z);
    int axis = 1;
    // Ties go to y: up (0.7, 0.7, 0) snaps to y, while up (0.1, -0.2, 0.9) gives world up (0, 0,
    // 1) and the eye's z as eye height.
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

void YCamera::SetSceneInfo(const Box3& box, const Point3& center, const Point3& worldUpAxis, float height) {
    sceneBox = box;
    sceneCenter = center;
    worldUp = worldUpAxis;
    eyeHeight = height;
}

void YCamera::Transform(const Matrix4& m) {
    const float r = TargetDistance();
    const float ratio = width / height;
    // The field of view is taken before the move so that width and height can be rebuilt from it
    // at the kept distance, leaving the window size and aspect unchanged.
    const float f = 2 * std::atan2(height / 2, r);
    fieldOfView = f;
    eye = TransformPoint(m, eye);
    const Point3 movedTarget = TransformPoint(m, target);
    up = Unit(TransformVector(m, up));
    // The distance stays r even when m scales, so the projection keeps its size.
    target = eye + Unit(movedTarget - eye) * r;
    height = 2 * r * std::tan(f / 2);
    width = height * ratio;
    Changed();
}

Point3 YCamera::Vertical(bool useWorldUp) const { return Unit(useWorldUp ? worldUp : up); }

void YCamera::Orbit(float yaw, float pitch, bool useWorldUp) {
    OrbitYaw(yaw, useWorldUp);
    if (pitch == 0) return;
    // The pitch axis is taken after the yaw so that it is the camera's new right; up is rebuilt
    // perpendicular to the view and that axis.
    const Point3 right = Unit(useWorldUp ? GetWorldXAxis() : GetXAxis());
    eye.RotateAboutLine(target, right, pitch);
    up = Unit(Cross(GetZAxis(), right));
    Changed();
}

void YCamera::OrbitCenter(float yaw, float pitch, bool useWorldUp) {
    OrbitYaw(yaw, useWorldUp);
    OrbitPitch(pitch, useWorldUp);
}

void YCamera::SwingYaw(Point3& moving, const Point3& pivot, float angle, bool useWorldUp) {
    if (angle == 0) return;
    // The moving point turns about the vertical through the pivot: Orbit moves the eye around the
    // target, Turn moves the target around the eye. A zero angle leaves the camera and its change
    // count alone.
    moving.RotateAboutLine(pivot, Vertical(useWorldUp), angle);
    Changed();
}

void YCamera::SwingPitch(Point3& moving, const Point3& pivot, float angle, bool useWorldUp) {
    if (angle == 0) return;
    // Right is vertical cross the backward view axis; up is rebuilt from it so it stays
    // perpendicular to the new view.
    const Point3 right = Unit(Cross(Vertical(useWorldUp), GetZAxis()));
    moving.RotateAboutLine(pivot, right, angle);
    up = Unit(Cross(GetZAxis(), right));
    Changed();
}

void YCamera::OrbitYaw(float angle, bool useWorldUp) { SwingYaw(eye, target, angle, useWorldUp); }

void YCamera::OrbitPitch(float angle, bool useWorldUp) { SwingPitch(eye, target, angle, useWorldUp); }

void YCamera::Turn(float yaw, float pitch, bool useWorldUp) {
    TurnYaw(yaw, useWorldUp);
    TurnPitch(pitch, useWorldUp);
}

void YCamera::TurnYaw(float angle, bool useWorldUp) { SwingYaw(target, eye, angle, useWorldUp); }

void YCamera::TurnPitch(float angle, bool useWorldUp) { SwingPitch(target, eye, angle, useWorldUp); }

void YCamera::Roll(float angle) {
    if (angle == 0) return;
    // Rotates the tip of the up vector about the view axis through the target and takes the new up
    // from it.
    Point3 tip = target + up;
    tip.RotateAboutLine(target, GetZAxis(), angle);
    up = Unit(tip - target);
    Changed();
}

void YCamera::Move(float right, float upward, float forward, bool useWorldUp) {
    MoveRight(right, useWorldUp);
    MoveUp(upward, useWorldUp);
    MoveForward(forward, useWorldUp);
}

void YCamera::MoveRight(float d, bool useWorldUp) {
    if (d != 0) Translate(Unit(Cross(Vertical(useWorldUp), GetZAxis())) * d);
}

void YCamera::MoveUp(float d, bool useWorldUp) {
    if (d != 0) Translate(Vertical(useWorldUp) * d);
}

void YCamera::MoveForward(float d, bool useWorldUp) {
    if (d == 0) return;
    // With world up, forward is horizontal, so the eye height stays; otherwise the move follows
    // the view direction.
    const Point3 forward = useWorldUp ? Unit(Cross(worldUp, GetHorizontalXAxis())) : Unit(target - eye);
    Translate(forward * d);
}

void YCamera::Translate(const Point3& v) {
    // Eye and target move together, so direction and distance are kept.
    eye.Add(v);
    target.Add(v);
    Changed();
}

void YCamera::Zoom(float f) {
    // Zero would collapse the window and one changes nothing, so both return without marking a
    // change; 0.5 halves width and height, narrowing the field of view.
    if (f == 0 || f == 1) return;
    width *= f;
    height *= f;
    Changed();
}

void YCamera::ScaleTargetDistance(float f) {
    if (f == 0 || f == 1) return;
    // The window size stays, so the field of view changes with the distance.
    target = eye + (target - eye) * f;
    Changed();
}

void YCamera::SetDirection(const Point3& d) {
    const float length = d.Length();
    if (length == 0) return;
    // Keeps the target distance; a zero vector changes nothing.
    target = eye + d * (TargetDistance() / length);
    Changed();
    OrthogonalizeUp();
}

void YCamera::OrthogonalizeUp() {
    const Point3 n = Unit(target - eye);
    // Removes the part of up along the view direction.
    up = Unit(up - n * Dot(n, up));
    Changed();
    // Falls back to y when up still lies almost along the view.
    if (std::fabs(Dot(n, up)) > 0.999991f) up.Set(0, 1, 0);
}

void YCamera::Changed() {
    ++changeCount;
    boxFitted = 0;
    viewProjectionValid = 0;
    inverseViewProjectionValid = 0;
}

// Points from the target to the eye, opposite to the view direction.
Point3 YCamera::GetZAxis() const { return Unit(eye - target); }
Point3 YCamera::GetXAxis() const { return Cross(up, GetZAxis()); }
Point3 YCamera::GetWorldXAxis() const { return Cross(worldUp, GetZAxis()); }
Point3 YCamera::GetHorizontalXAxis() const { return Unit(Cross(worldUp, GetZAxis())); }
Point3 YCamera::GetHorizontalForward() const { return Cross(worldUp, GetHorizontalXAxis()); }
Point3 YCamera::GetUnitHorizontalForward() const { return Unit(GetHorizontalForward()); }

float YCamera::TargetDistance() const {
    // Computed in double to limit rounding before the square root.
    const double dx = double(target.x) - eye.x, dy = double(target.y) - eye.y, dz = double(target.z) - eye.z;
    return float(std::sqrt(dx * dx + dy * dy + dz * dz));
}

float YCamera::GetFieldOfView() {
    fieldOfView = 2 * std::atan2(height / 2, TargetDistance());
    return fieldOfView;
}

void YCamera::FittedWindow(float& w, float& h) const {
    w = width;
    h = height;
    // Widens the narrower side to the aspect: 2 by 2 with aspect 1.5 becomes 3 by 2; 4 by 2
    // becomes 4 by 2.667. A zero height gives a zero width.
    if (h != 0 && w / h >= aspect) {
        if (aspect != 0) h = w / aspect;
    } else {
        w = h * aspect;
    }
}

int YCamera::ComputeMatrices() {
    FittedWindow(fittedWidth, fittedHeight);
    if (perspective) {
        float d = TargetDistance();
        Matrix4& p = projectionMatrix;
        p.SetIdentity();
        p(0, 0) = -2 * d / fittedWidth;
        p(1, 1) = 2 * d / fittedHeight;
        // Depth maps znear to 0 and zfar to 1 after the divide by eye depth, which this row setup
        // puts in w.
        p(2, 2) = zfar / (zfar - znear);
        p(2, 3) = 1;
        p(3, 2) = -znear * zfar / (zfar - znear);
        p(3, 3) = 0;
        p.flags = 0x33;
    } else {
        ParallelProjection(fittedWidth, fittedHeight, projectionMatrix);
    }
    // Rebuilt here only; Changed clears the caches but keeps this matrix until the next call.
    viewMatrix = LookAtMatrix(target, eye, up);
    viewProjectionValid = 0;
    inverseViewProjectionValid = 0;
    return 1;
}

void YCamera::ParallelProjection(float w, float h, Matrix4& p) const {
    p.SetIdentity();
    // The x scale is negative for the same reason as in the perspective one:
    // the eye space of LookAtMatrix is left-handed.
    p(0, 0) = w != 0 ? -2 / w : 0;
    p(1, 1) = h != 0 ? 2 / h : 0;
    p(2, 2) = zfar != znear ? 1 / (zfar - znear) : 0;
    p(3, 2) = zfar != znear ? -znear / (zfar - znear) : 0;
    p.flags = Matrix4::kTranslation | Matrix4::kScale | Matrix4::kNonUniform;
}

int YCamera::GetViewMatrix(Matrix4& out) const {
    // Built from the current eye, target and up, so it may differ from the stored viewMatrix.
    out = LookAtMatrix(target, eye, up);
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
        inverseViewProjection.SetInverse(GetViewProjection());
        inverseViewProjectionValid = 1;
    }
    return inverseViewProjection;
}

void YCamera::ProjectPoint(const Point3& p, Point3& out) { out = TransformPoint(GetViewProjection(), p); }

void YCamera::UnprojectPoint(const Point3& p, Point3& out) { out = TransformPoint(GetInverseViewProjection(), p); }

void YCamera::GetPickRay(float x, float y, Point3& nearOut, Point3& farOut, float z0, float z1) {
    const Matrix4& inverse = GetInverseViewProjection();
    // x and y run from 0 to 1 across the window and map to -1 to 1, so 0.5 is the centre; z0 and
    // z1 give the two depths.
    nearOut = TransformPoint(inverse, Point3(2 * x - 1, 2 * y - 1, z0));
    farOut = TransformPoint(inverse, Point3(2 * x - 1, 2 * y - 1, z1));
}

bool YCamera::IsPointOutsideView(const Point3& p) const {
    const float d = TargetDistance();
    // A camera whose eye sits on its target treats every point as inside.
    if (d == 0) return false;
    const Point3 centre = eye + (target - eye) * (zfar / d);
    float w, h;
    FittedWindow(w, h);
    // The window at the target distance is scaled out to the far plane: with distance 2, zfar 8
    // and width 2, the half width is 4.
    const Point3 halfWidth = Unit(GetXAxis()) * (zfar * w / (2 * d));
    const Point3 halfHeight = up * (zfar * h / (2 * d));
    // The corner order of the frustum tests: inside is the negative side.
    const Point3 corners[4] = {centre + halfWidth + halfHeight, centre + halfWidth - halfHeight,
                               centre - halfWidth - halfHeight, centre - halfWidth + halfHeight};
    return IsBoxOutsideFrustumQuick(Box3(p, p), eye, corners);
}
