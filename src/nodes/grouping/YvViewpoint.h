// The VRML 2.0 Viewpoint, a bindable position, orientation and field of view
// from which the world can be seen, and the VRML 1.0 camera nodes.
#pragma once

#include "base/Box3.h"
#include "base/Matrix4.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

class YCamera;

class YvViewpoint : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvViewpoint();
    YvFieldData* getFieldData() override;
    // Binding is the browser's; a node without one ignores the event.
    int setBindEvent(YvField* value);
    // Registers with the browser on the first render; draws nothing.
    int Do(YglRenderTraversal& t) override;
    // A change of the bound viewpoint, other than its events and description,
    // asks for a new frame.
    int OnFieldChanged(YvField* field) override;
    // Sets camera from the viewpoint, placed by placement when given, choosing
    // the target distance and the clipping range from the scene box; a near
    // or far distance of 0 or less is chosen too. True.
    bool setupCamera(YCamera& camera, const Box3& box, float nearDistance, float farDistance,
                     const Matrix4* placement = nullptr);

    YvSFFloat fieldOfView{0.785398f};
    YvSFBool jump{true};
    YvSFRotation orientation{0, 0, 1, 0};
    YvSFVec3f position{0, 0, 10};
    YvSFString description;
    YvSFTime bindTime{-1.0};  // eventOut
    YvSFBool isBound{false};  // eventOut

    bool registered = false;  // known to the browser; set by the browser
    bool collected = false;   // met by the scene inventory

    static YvClassFields fields;
};

class YvPerspectiveCamera : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvPerspectiveCamera();
    YvFieldData* getFieldData() override;
    // Draws nothing and sets no state: the browser reads the fields.
    int Do(YTraversal&) override { return 0; }

    YvSFVec3f position{0, 0, 1};
    YvSFRotation orientation{0, 0, 1, 0};
    YvSFFloat focalDistance{5.0f};
    YvSFFloat heightAngle{0.785398f};
    YvSFFloat aspectRatio{1.0f};
    YvSFFloat nearDistance{1.0f};
    YvSFFloat farDistance{10.0f};

    static YvClassFields fields;
};

class YvOrthographicCamera : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvOrthographicCamera();
    YvFieldData* getFieldData() override;
    // Draws nothing and sets no state: the browser reads the fields.
    int Do(YTraversal&) override { return 0; }

    YvSFVec3f position{0, 0, 1};
    YvSFRotation orientation{0, 0, 1, 0};
    YvSFFloat focalDistance{5.0f};
    YvSFFloat height{2.0f};
    YvSFFloat aspectRatio{1.0f};
    YvSFFloat nearDistance{1.0f};
    YvSFFloat farDistance{10.0f};

    static YvClassFields fields;
};
