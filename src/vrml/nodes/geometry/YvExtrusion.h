// Extrusion: a cross-section swept along a spine, scaled and oriented per spine
// point.
#pragma once

#include "vrml/YvMFields.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/geometry/YvNodeShell.h"

class YvExtrusion : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvExtrusion();
    YvFieldData* getFieldData() override;

    YvSFBool beginCap{true};
    YvSFBool ccw{true};
    YvSFBool convex{true};
    YvSFFloat creaseAngle{0};
    YvMFVec2f crossSection;
    YvSFBool endCap{true};
    YvMFRotation orientation{0};  // empty: no rotation at any spine point
    YvMFVec2f scale;
    YvMFVec3f spine;
    YvSFBool solid{true};

    static YvClassFields fields;
};
