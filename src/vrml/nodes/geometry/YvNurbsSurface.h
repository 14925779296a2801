// The NURBS geometry nodes: NurbsSurface (a tessellated surface patch) and
// NurbsCurve (a tessellated space curve).
#pragma once

#include <cstdint>

#include "vrml/YvMFields.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/geometry/YvNodeShell.h"

class YvNurbsSurface : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvNurbsSurface();
    YvFieldData* getFieldData() override;

    YvSFInt32 uDimension{0};
    YvSFInt32 vDimension{0};
    YvMFVec3f controlPoint{0};  // uDimension x vDimension points, u fastest
    YvMFFloat weight{0};        // none, one for all, or one per point
    YvSFNode texCoord;          // declared; texture coordinates come from the grid
    YvSFInt32 uOrder{3};
    YvSFInt32 vOrder{3};
    YvMFFloat uKnot{0};
    YvMFFloat vKnot{0};
    YvSFInt32 uTessellation{0};
    YvSFInt32 vTessellation{0};
    YvSFBool solid{true};
    YvSFBool ccw{true};

    uint8_t validated = 0;
    uint8_t invalid = 0;
    // Statistics of the last draw.
    int32_t drawnFrame = 0;
    int32_t drawn = 0;
    int32_t drawnTriangles = 0;

    static YvClassFields fields;
};

class YvNurbsCurve : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvNurbsCurve();
    YvFieldData* getFieldData() override;

    YvSFInt32 dimension{0};     // declared, not used
    YvSFInt32 tessellation{0};  // segments; 1 or less: 2 x control points
    YvMFFloat knot{0};
    YvSFInt32 order{3};
    YvMFVec3f controlPoint{0};
    YvMFFloat weight{0};

    uint8_t rebuild = 0;
    uint8_t validated = 0;
    uint8_t invalid = 0;

    static YvClassFields fields;
};
