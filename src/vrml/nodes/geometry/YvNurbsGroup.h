// The NURBS extension nodes that are not geometry: NurbsGroup scales the
// tessellation density of the NURBS geometry below it, Contour2D chains trim
// curves into one closed contour, CoordinateDeformer pushes coordinates through
// a NURBS volume, and NurbsPositionInterpolator follows a NURBS curve.
#pragma once

#include <cstdint>

#include "interaction/YvInterpolator.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/grouping/Yv2Group.h"

class YvNurbsGroup : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvNurbsGroup();
    YvFieldData* getFieldData() override;
    // Renders the children with the traversal's NURBS scale multiplied by
    // tessellationScale (when above 0) and keeps what they drew.
    int Do(YglRenderTraversal& t) override;

    YvSFFloat tessellationScale{1.0f};
    // What the subtree drew in the last render.
    int32_t shapesDrawn = 0;
    int32_t trianglesDrawn = 0;

    static YvClassFields fields;
};

class YvContour2D : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvContour2D();
    YvFieldData* getFieldData() override;

    YvSFBool fill{true};  // kept and written only
    bool changed = true;

    static YvClassFields fields;
};

class YvCoordinateDeformer : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvCoordinateDeformer();
    YvFieldData* getFieldData() override;

    YvSFLong uDimension{0};
    YvSFLong vDimension{0};
    YvSFLong wDimension{0};
    YvMFFloat uKnot;
    YvMFFloat vKnot;
    YvMFFloat wKnot;
    YvSFLong uOrder{2};
    YvSFLong vOrder{2};
    YvSFLong wOrder{2};
    YvMFVec3f controlPoint;  // u fastest, then v, then w
    YvMFFloat weight;
    YvMFNode inputCoord;
    YvMFNode inputTransform;
    YvMFNode outputCoord;

    static YvClassFields fields;
};

class YvNurbsPositionInterpolator : public YvInterpolator {
    RT_DECLARE_TYPE()
public:
    YvNurbsPositionInterpolator();
    YvFieldData* getFieldData() override;

    YvSFLong dimension{0};  // kept and written only
    YvMFFloat knot;
    YvSFLong order{3};
    YvSFBool fractionAbsolute{true};
    YvMFFloat keyWeight;
    YvMFVec3f keyValue;
    YvSFVec3f value{0, 0, 0};
    bool validated = false;
    bool invalid = false;

    static YvClassFields fields;
};
