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
    void Translate(const Point3& v);
    void Zoom(float f);

    // Bumps the change count, clears boxFitted and marks the cached matrices stale.
    virtual void Changed();

    // unit(eye - target): the backward axis.
    Point3 GetZAxis() const;
    // up x GetZAxis: the right axis.
    Point3 GetXAxis() const;
    Point3 GetWorldXAxis() const;
    Point3 GetHorizontalXAxis() const;
    float TargetDistance() const { return (target - eye).Length(); }
    float GetFieldOfView();

    int ComputeMatrices();
    const Matrix4& GetViewProjection();
    const Matrix4& GetInverseViewProjection();

    Point3 eye{0, 0, 0};
    Point3 target{0, 0, 0};
    Point3 up{0, 0, 0};
    float width = 0, height = 0;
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
    static inline float nearRatio = 0.001f;
};
