// The pointing-device sensors: TouchSensor (hovering, hit points, clicks),
// MouseSensor (a TouchSensor with a DOM-like event node) and the drag sensors
// PlaneSensor, CylinderSensor and SphereSensor. The nodes hold the fields; the
// browser's pointer code and the drag handler fill their outputs.
#pragma once

#include "nodes/interaction/YvSensor.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvSFNode.h"

class YvGeometrySensor : public YvSensor {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvGeometrySensor();
    YvFieldData* getFieldData() override;

    // Nothing to draw; 0.
    int Do(YglRenderTraversal& t) override;
    // 1 while enabled, else 0.
    int Do(YTraversal& t) override;
    // Whether a press over the sensor wants the hit outputs.
    virtual bool needsHitEvents();
    // While enabled: installs an element naming this sensor and the group that
    // holds it, so that hits below the group list the sensor; 1. Else 0.
    int pushSensorElement(YTraversal& t, YvNode* group) override;

    static YvClassFields fields;
};

class YvTouchSensor : public YvGeometrySensor {
    RT_DECLARE_TYPE()
public:
    YvTouchSensor();
    YvFieldData* getFieldData() override;
    // True only when hitNormal, hitPoint, hitTexCoord or isActive has a route.
    bool needsHitEvents() override;

    YvSFVec3f hitNormal;
    YvSFVec3f hitPoint;
    YvSFVec2f hitTexCoord;
    YvSFBool isOver{false};
    YvSFTime touchTime{0.0};

    static YvClassFields fields;
};

class YvMouseSensor : public YvTouchSensor {
    RT_DECLARE_TYPE()
public:
    YvMouseSensor();
    YvFieldData* getFieldData() override;

    YvSFNode event;

    static YvClassFields fields;
};

class YvPlaneSensor : public YvGeometrySensor {
    RT_DECLARE_TYPE()
public:
    YvPlaneSensor();
    YvFieldData* getFieldData() override;

    YvSFVec2f minPosition;
    YvSFVec2f maxPosition{-1.0f, -1.0f};
    YvSFVec3f offset;
    YvSFBool autoOffset{true};
    YvSFVec3f translation;
    YvSFVec3f trackPoint;

    static YvClassFields fields;
};

class YvCylinderSensor : public YvGeometrySensor {
    RT_DECLARE_TYPE()
public:
    YvCylinderSensor();
    YvFieldData* getFieldData() override;

    YvSFFloat diskAngle{0.262f};
    YvSFFloat maxAngle{-1.0f};
    YvSFFloat minAngle{0.0f};
    YvSFFloat offset{0.0f};
    YvSFBool autoOffset{true};
    YvSFRotation rotation;
    YvSFVec3f trackPoint;

    static YvClassFields fields;
};

class YvSphereSensor : public YvGeometrySensor {
    RT_DECLARE_TYPE()
public:
    YvSphereSensor();
    YvFieldData* getFieldData() override;

    YvSFRotation offset{0.0f, 1.0f, 0.0f, 0.0f};
    YvSFBool autoOffset{true};
    YvSFRotation rotation;
    YvSFVec3f trackPoint;

    static YvClassFields fields;
};
