// YCamera: the viewer's camera. An eye looks at a target with an up vector; the
// view window is measured in the plane through the target. Every operation that
// moves the camera or changes its window or planes ends with Changed, so that
// cached matrices are rebuilt and observers see a new change count. The owner
// calls ComputeMatrices after moving the camera and before reading its matrices.
#pragma once

#include <cstdint>

#include "base/Box3.h"
#include "base/Matrix4.h"
#include "base/Point3.h"

class YCamera {
public:
    YCamera();
    YCamera(const YCamera&) = default;
    YCamera& operator=(const YCamera&) = default;
    virtual ~YCamera() = default;

    // Sets the process-wide near/far ratio from the z-buffer depth and returns it.
    static float NearRatioForDepth(int bits);
    static float NearRatio() { return nearRatio; }

    void SetWindow(float left, float right, float bottom, float top);
    // Frames a box seen from +z.
    void ViewBox(const Point3& min, const Point3& max);
    // Far plane from the box's largest extent; -1 (nothing changed) for a box of
    // no extent.
    int SetFarFromBox(const Box3& box);
    void SnapWorldUp();
    void SetSceneBox(const Box3& box);
    // Sets the scene box, its centre, the world up and the eye height at once.
    void SetSceneInfo(const Box3& box, const Point3& center, const Point3& worldUpAxis, float height);
    // Carries the camera through m, keeping the eye-target distance, the field
    // of view and the window ratio even when m scales.
    void Transform(const Matrix4& m);

    // Navigation. Angles are radians (right-hand rule); a step whose angle or
    // distance is exactly 0 is skipped. useWorldUp takes worldUp instead of up as
    // the vertical axis (and the horizontal forward for MoveForward).
    // The eye turns about the target.
    void Orbit(float yaw, float pitch, bool useWorldUp);
    void OrbitCenter(float yaw, float pitch, bool useWorldUp);
    void OrbitYaw(float angle, bool useWorldUp);
    void OrbitPitch(float angle, bool useWorldUp);
    // The target turns about the eye.
    void Turn(float yaw, float pitch, bool useWorldUp);
    void TurnYaw(float angle, bool useWorldUp);
    void TurnPitch(float angle, bool useWorldUp);
    // Turns up about the viewing axis; positive is counter-clockwise as seen.
    void Roll(float angle);
    // Moves eye and target together to the right, up and forward.
    void Move(float right, float upward, float forward, bool useWorldUp);
    void MoveRight(float d, bool useWorldUp);
    void MoveUp(float d, bool useWorldUp);
    void MoveForward(float d, bool useWorldUp);
    void Translate(const Point3& v);
    // Scales the view window; nothing for 0 or 1.
    void Zoom(float f);
    // Moves the target along the viewing line to f times its distance; nothing
    // for 0 or 1.
    void ScaleTargetDistance(float f);
    // Looks along d, keeping the eye-target distance; nothing for a zero d.
    void SetDirection(const Point3& d);
    // Makes up orthogonal to the viewing direction.
    void OrthogonalizeUp();

    // Bumps the change count, clears boxFitted and marks the cached matrices stale.
    virtual void Changed();

    // unit(eye - target): the backward axis.
    Point3 GetZAxis() const;
    // up x GetZAxis: the right axis.
    Point3 GetXAxis() const;
    Point3 GetWorldXAxis() const;
    Point3 GetHorizontalXAxis() const;
    // worldUp x GetHorizontalXAxis: the viewing direction flattened onto the
    // horizontal plane; the unit form normalises it again.
    Point3 GetHorizontalForward() const;
    Point3 GetUnitHorizontalForward() const;
    // Eye-target distance, computed in double precision.
    float TargetDistance() const;
    float GetFieldOfView();
    // The view window as drawn: width and height widened in one direction to
    // the aspect of the target. The projection, the culling volume and the
    // visibility tests all take this window.
    void FittedWindow(float& w, float& h) const;

    int ComputeMatrices();
    // The projection of a camera whose perspective is off: parallel, the view
    // window (w x h, as fitted) filling the picture at every depth; depth runs
    // from 0 at the near plane to 1 at the far one.
    void ParallelProjection(float w, float h, Matrix4& out) const;
    int GetViewMatrix(Matrix4& out) const;
    const Matrix4& GetViewProjection();
    const Matrix4& GetInverseViewProjection();
    void ProjectPoint(const Point3& p, Point3& out);
    void UnprojectPoint(const Point3& p, Point3& out);
    // The ray through the window point (x, y), both 0..1 with y upward from the
    // bottom edge, between the depths z0 and z1 (0 near plane, 1 far plane).
    void GetPickRay(float x, float y, Point3& nearOut, Point3& farOut, float z0 = 0, float z1 = 1);
    // True when p lies outside the pyramid from the eye to the far-plane window.
    bool IsPointOutsideView(const Point3& p) const;

    Point3 eye{0, 0, 0};
    Point3 target{0, 0, 0};
    Point3 up{0, 0, 0};
    float width = 0, height = 0;
    // 0 for an orthographic camera: a parallel projection of the view window.
    int32_t perspective = 1;
    float znear = 0, zfar = 0;
    Point3 worldUp{0, 1, 0};
    float eyeHeight = 0;
    Point3 sceneCenter{0, 0, 0};
    Box3 sceneBox{{-1, -1, -1}, {1, 1, 1}};
    Matrix4 viewMatrix;
    Matrix4 projectionMatrix;
    int32_t viewProjectionValid = 0;
    int32_t inverseViewProjectionValid = 0;
    Matrix4 viewProjection;
    Matrix4 inverseViewProjection;
    float aspect = 1;
    float fieldOfView = 0;
    float pixelWidth = 0, pixelHeight = 0;
    float fittedWidth = 0, fittedHeight = 0;
    int32_t changeCount = 0;
    uint8_t boxFitted = 0;
    uint8_t farFromWorld = 0;

private:
    // The vertical axis of the navigation operations, normalised.
    Point3 Vertical(bool useWorldUp) const;
    // moving turns about pivot: about the vertical axis (yaw), or about the
    // right axis with up following (pitch); eye or target, for orbit or turn.
    void SwingYaw(Point3& moving, const Point3& pivot, float angle, bool useWorldUp);
    void SwingPitch(Point3& moving, const Point3& pivot, float angle, bool useWorldUp);

    static inline float nearRatio = 0.001f;
};
