// Trimmed NURBS surfaces: the 2D trimming pieces (NurbsCurve2D, Polyline2D) and
// TrimmedSurface, a NurbsSurface cut by closed contours of such pieces.
#pragma once

#include <cstdint>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/geometry/YvNodeShell.h"

class YvNurbsCurve2D : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvNurbsCurve2D();
    YvFieldData* getFieldData() override;

    YvSFInt32 tessellation{0};
    YvMFFloat knot{0};
    YvSFInt32 order{3};
    YvMFVec2f controlPoint{0};  // (u, v) pairs, weighted
    YvMFFloat weight{0};

    uint8_t changed = 0;
    uint8_t validated = 0;
    uint8_t invalid = 0;

    static YvClassFields fields;
};

class YvPolyline2D : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvPolyline2D();
    YvFieldData* getFieldData() override;

    YvMFVec2f point{0};

    uint8_t changed = 1;

    static YvClassFields fields;
};

class YvTrimmedSurface : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTrimmedSurface();
    YvFieldData* getFieldData() override;

    // Method eventIns: add or remove the nodes of a non-empty list, then send
    // trimmingContour.
    int addTrimmingContour(YvField* value);
    int removeTrimmingContour(YvField* value);

    YvMFNode trimmingContour;
    YvSFNode surface;

    // Statistics of the last draw.
    int32_t drawnFrame = 0;
    int32_t drawn = 0;
    int32_t drawnTriangles = 0;
    uint8_t built = 0;  // the cached shell reflects the fields
    uint8_t error = 0;  // a build is under way

    static YvClassFields fields;
};
