// Sensors that the pointer does not drive: ProximitySensor (the viewer inside a
// box), VisibilitySensor (a box in view), MenuSensor (collected by the browser,
// otherwise inert) and RayHitSensor (picks along its own ray among its own
// children).
#pragma once

#include "nodes/interaction/YvSensor.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"

class YvProximitySensor : public YvSensor {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvProximitySensor();
    YvFieldData* getFieldData() override;
    // While the traversal's proximity switch is on and the sensor enabled:
    // compares the viewer's eye with the box and sends isActive, position,
    // orientation (only when routed) and enterTime on entering, isActive and
    // exitTime on leaving; 1 inside, 0 otherwise.
    int Do(YglRenderTraversal& t) override;
    // The box center +- size/2; false when it is empty.
    bool getEffectBBox(Box3& box) override;
    // A new center or size asks for a redraw and makes the next step inside
    // send position again.
    int OnFieldChanged(YvField* field) override;

    YvSFVec3f center;
    YvSFVec3f size;
    YvSFVec3f position;
    YvSFRotation orientation;
    YvSFTime enterTime{0.0};
    YvSFTime exitTime{0.0};

    static YvClassFields fields;

private:
    int infiniteSize_ = -1;  // -1 not known, 1 every size component >= 1e30
    float lastPosition_[3] = {-1e35f, 0.0f, 0.0f};
    float lastOrientation_[4] = {-1e35f, 0.0f, 0.0f, 0.0f};
};

class YvVisibilitySensor : public YvSensor {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvVisibilitySensor();
    YvFieldData* getFieldData() override;
    bool getEffectBBox(Box3& box) override;
    // While the traversal's visibility switch is on and the sensor enabled:
    // a box in view marks the sensor seen for this frame and, when it was not
    // active, sends isActive and enterTime and joins the browser's active
    // list (which the frame's end walks to send the exits). -1 out of view.
    int Do(YglRenderTraversal& t) override;
    // A new center or size asks for a redraw.
    int OnFieldChanged(YvField* field) override;

    YvSFVec3f center;
    YvSFVec3f size;
    YvSFTime enterTime{0.0};
    YvSFTime exitTime{0.0};
    // Found visible in the current frame.
    bool seen = false;

    static YvClassFields fields;
};

class YvMenuSensor : public YvSensor {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvMenuSensor();
    YvFieldData* getFieldData() override;
    // Registers the sensor with the traversal's browser once; 0.
    int Do(YglRenderTraversal& t) override;
    bool registered = false;

    YvSFString title;
    YvMFInt32 choices{0};
    YvMFString descriptions;
    YvSFString position{"BOTTOM"};
    YvSFInt32 choice;

    static YvClassFields fields;
};

class YvRayHitSensor : public YvSensor {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvRayHitSensor();
    YvFieldData* getFieldData() override;
    // 1 while enabled, else 0.
    int Do(YTraversal& t) override;
    // A new ray or enabled value picks again (computeHit).
    int OnFieldChanged(YvField* field) override;
    // Picks along the segment ray[0] .. ray[1] among the children; the nearest
    // hit sends hitNormal (when it has one), hitTexCoord, hitPoint, isActive
    // (the first time) and touchTime. Disabled: only isActive goes FALSE.
    void computeHit();

    YvMFVec3f ray{0};
    YvMFNode children;
    YvSFVec3f hitNormal;
    YvSFVec3f hitPoint;
    YvSFVec2f hitTexCoord;
    YvSFTime touchTime{0.0};

    static YvClassFields fields;
};
