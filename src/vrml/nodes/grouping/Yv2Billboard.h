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
#include "vrml/nodes/grouping/Yv2Group.h"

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

    YvSFBool collide{true};
    YvSFBool select{true};
    YvSFNode proxy;

    static YvClassFields fields;
};
