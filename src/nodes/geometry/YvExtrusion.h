// Extrusion: a cross-section swept along a spine, scaled and oriented per spine
// point.
#pragma once

#include "vrml/YvMFields.h"
#include "vrml/YvSFields.h"
#include "nodes/geometry/YvNodeShell.h"

class YvExtrusion : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvExtrusion();
    YvFieldData* getFieldData() override;

    // The swept shell with its caps: 1, or 0 for an empty spine or cross-section
    // or one too large to build (said once for each size).
    int BuildShell(YTraversal& t) override;
    // The VRML 2.0 geometry render with this node's facing; outside a Shape the
    // base render.
    int Do(YglRenderTraversal& t) override;
    // The shell's box, else the box of the spine points; never builds.
    int Do(YBBoxTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override;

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

private:
    // The spine and cross-section sizes last refused as too large.
    int32_t refusedSpine_ = -1, refusedSection_ = -1;
};
