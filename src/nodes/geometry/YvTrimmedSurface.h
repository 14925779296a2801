// Trimmed NURBS surfaces: the 2D trimming pieces (NurbsCurve2D, Polyline2D) and
// TrimmedSurface, a NurbsSurface cut by closed contours of such pieces.
#pragma once

#include <cstdint>

class Reporter;

#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "nodes/geometry/YvNodeShell.h"

class YvNurbsCurve2D : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvNurbsCurve2D();
    YvFieldData* getFieldData() override;

    // Draws nothing; checks the curve once after a change (warnings to the
    // curve's browser) and fills missing weights, sending them.
    int Do(YglRenderTraversal& t) override;
    // The box of the control points divided by their weights (z = 0).
    int Do(YBBoxTraversal& t) override;
    int OnFieldChanged(YvField* field) override;
    // The trimming check run by TrimmedSurface: warnings to reporter (none when
    // null); missing weights are set to 1 without an event. True when usable.
    bool validateTrim(Reporter* reporter);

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

    int Do(YglRenderTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    int OnFieldChanged(YvField* field) override;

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

    // Builds when needed, culls, applies the appearance, defers a transparent
    // shape (-3), else draws the trimmed shell with the surface's facing and
    // counts the NURBS statistics.
    int Do(YglRenderTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    // Any field change drops the shell.
    int OnFieldChanged(YvField* field) override;
    // A change of the surface node makes the trimmed shell compute again; 1.
    int OnChildChanged(YvNode* child) override;
    // Collects the surface and the contours into a YTrimmedNurbsShell: 0 (also
    // after "Trimmed Surface, bad surface"), -1 without a NurbsSurface.
    int BuildShell(YTraversal& t) override;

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
