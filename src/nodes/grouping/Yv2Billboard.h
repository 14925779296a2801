// Grouping nodes that add a placement or a rule to the VRML 2.0 group:
// Billboard turns its children towards the viewer, HUD keeps them fixed to the
// viewer, CullGroup culls them by a cached box and may swap in simpler levels
// when far away, Collision and Selection control collision and picking.
#pragma once

#include "base/Box3.h"
#include "base/Matrix4.h"
#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"
#include "vrml/YvSFNode.h"
#include "nodes/grouping/Yv2Group.h"

class YCamera;

class Yv2Billboard : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2Billboard();
    YvFieldData* getFieldData() override;
    // Always copied per PROTO instance: the rotation follows each placement.
    bool needsInstanceCopy(YvPtrDict& visited) override;
    // The last computed rotation.
    bool getMatrix(Matrix4& matrix) override;
    // Each walk recomputes the matrix from the current model matrix and the
    // traversal's camera and pushes it inside a level of the node's own.
    int Do(YTraversal& t) override;
    int Do(YPathTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override;
    int Do(YglRenderTraversal& t) override;
    int Do(YBBoxTraversal& t) override;

    // The rotation that turns the children's local Z axis towards the eye about
    // axisOfRotation, or their X and Y axes along the screen's right and up when
    // the axis is 0 0 0. `inverse` maps world to local coordinates. A viewer on
    // the axis keeps the last rotation; without a camera, the identity.
    void computeRotation(const YCamera* camera, const Matrix4& inverse, Matrix4& out);

    YvSFVec3f axisOfRotation{0, 1, 0};

    Matrix4 lastMatrix;  // the last computed local rotation

    static YvClassFields fields;
};

class YvHUD : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvHUD();
    YvFieldData* getFieldData() override;
    bool needsInstanceCopy(YvPtrDict& visited) override;
    // The last computed placement.
    bool getMatrix(Matrix4& matrix) override;
    // Each walk recomputes the matrix from the current model matrix and the
    // traversal's camera and pushes it inside a level of the node's own.
    int Do(YTraversal& t) override;
    int Do(YPathTraversal& t) override;
    // 0 in ground following and collision.
    int DoRaySelect(YPathTraversal& t) override;
    int Do(YglRenderTraversal& t) override;
    int Do(YBBoxTraversal& t) override;

    // The placement that puts the children in the viewer's frame: x right, y up,
    // z towards the viewer, the eye at the origin. Without a camera, the identity.
    static void computeMatrix(const YCamera* camera, const Matrix4& inverse, Matrix4& out);

    YvMFString align;  // stored and written; placement does not use it

    Matrix4 lastMatrix;  // the last computed placement

    static YvClassFields fields;
};

class Yv2CullGroup : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2CullGroup();
    YvFieldData* getFieldData() override;
    // Any field change invalidates the cached box.
    int OnChanged() override;
    // Culled as a whole by the cached box (-4); far away, a level node scaled
    // into the box replaces the children.
    int Do(YglRenderTraversal& t) override;
    // -1 when the ray misses the cached box (an empty box is always met).
    int DoRaySelect(YPathTraversal& t) override;
    // Makes the cached box valid: the given or computed box, else empty.
    const Box3& validBox();

    YvSFBool lod{false};
    YvMFNode level;
    YvMFFloat range;

    Box3 cachedBox;
    bool cachedBoxValid = false;

    static YvClassFields fields;
};

class Yv2Collision : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2Collision();
    YvFieldData* getFieldData() override;
    int DoRaySelect(YPathTraversal& t) override;

    YvSFBool collide{true};
    YvSFNode proxy;
    YvSFTime collideTime{-1.0};  // eventOut

    static YvClassFields fields;
};

class Yv2Selection : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2Selection();
    YvFieldData* getFieldData() override;
    int DoRaySelect(YPathTraversal& t) override;

    YvSFBool collide{true};
    YvSFBool select{true};
    YvSFNode proxy;

    static YvClassFields fields;
};
