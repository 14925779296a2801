// Portal groups that draw their children only from where they can be seen:
// Occlusion while the viewer is inside its proxy volume, Inclusion also while
// one of its portals is in view.
#pragma once

#include "base/Point3.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvSFNode.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvOutputField.h"

class YvOcclusion : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvOcclusion();
    YvFieldData* getFieldData() override;

    // Draws the children only while the viewer is inside the proxy; the
    // inside test runs again only when the viewer moved. Sends isActive,
    // enterTime and exitTime on the changes.
    int Do(YglRenderTraversal& t) override;
    // The group's pick and collision while active, else 0.
    int DoRaySelect(YPathTraversal& t) override;
    // True when the point lies outside the box of every shell of the proxy
    // tree (false without a proxy).
    static bool isOutsideProxy(YvNode* node, const Point3& point);

    YvSFBool enabled{true};
    YvSFNode proxy;
    YvOutputField<YvSFBool> isActive{false};
    YvOutputField<YvSFTime> enterTime{-1.0};
    YvOutputField<YvSFTime> exitTime{-1.0};

    // Viewer position in local coordinates at the previous render; far away at
    // first so that the first render always tests.
    float lastViewer[3] = {-1e35f, 0, 0};
    bool drawn = false;  // rendered during the current frame

    static YvClassFields fields;
};

class YvInclusion : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvInclusion();
    YvFieldData* getFieldData() override;

    // Draws the children while the viewer is inside the proxy or a portal is
    // in view; entered with no portal in view the result is -10, which stops
    // an enclosing BSP visit. Sends isInside, isActive, enterTime, exitTime.
    int Do(YglRenderTraversal& t) override;
    // The group's pick and collision while active, else 0.
    int DoRaySelect(YPathTraversal& t) override;
    // True when the point lies inside the box of a shell of the proxy tree
    // (true without a proxy).
    static bool isInsideProxy(YvNode* node, const Point3& point);
    // Whether a portal tree has a shell whose box is in the view volume; a
    // portal under a mirroring matrix counts as visible.
    static bool isPortalVisible(YvNode* node, YglRenderTraversal& t);

    YvSFBool enabled{true};
    YvSFNode proxy;
    YvMFNode portals;
    YvOutputField<YvSFBool> isActive{false};
    YvOutputField<YvSFBool> isInside{false};
    YvOutputField<YvSFTime> enterTime{-1.0};
    YvOutputField<YvSFTime> exitTime{-1.0};

    float lastViewer[3] = {-1e35f, 0, 0};
    bool drawn = false;

    static YvClassFields fields;
};
