// Portal groups that draw their children only from where they can be seen:
// Occlusion while the viewer is inside its proxy volume, Inclusion also while
// one of its portals is in view.
#pragma once

#include "vrml/YvMFNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/nodes/grouping/Yv2Group.h"
#include "vrml/nodes/grouping/YvOutputField.h"

class YvOcclusion : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvOcclusion();
    YvFieldData* getFieldData() override;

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
