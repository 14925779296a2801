// CurveDisplay and SurfaceDisplay: geometry nodes that sample a curve into a
// polyline and a surface into a grid shell over a parameter range.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "nodes/geometry/YvNodeShell.h"

class YCurveDisplay : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YCurveDisplay();
    YvFieldData* getFieldData() override;
    // Samples the curve from range.x in parameter steps while below range.y, then
    // once at range.y, and holds the points as a YPolyline. 0 without a curve.
    int BuildShell(YTraversal& t) override;

    YvSFVec2f range{0, 1};
    // A negative step asks for |step| equal intervals over the range.
    YvSFFloat parameterStep{0.1f};
    YvSFNode curve;

    static YvClassFields fields;
};

class YSurfaceDisplay : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YSurfaceDisplay();
    YvFieldData* getFieldData() override;
    // Samples rows from vrange.x while v <= vrange.y (no extra row at the end),
    // each from urange.x while below urange.y and once at urange.y, and holds the
    // points as a YMesh of those rows and columns. 0 without a surface.
    int BuildShell(YTraversal& t) override;

    YvSFVec2f urange{0, 1};
    YvSFVec2f vrange{0, 1};
    YvSFVec2f parameterStep{0.1f, 0.1f};
    YvSFNode surface;

    static YvClassFields fields;
};

// The sample step of one parameter over (a, b): a negative step s gives
// (b - a) / |s|, and a step that is then 0 becomes 0.1.
float DisplayParameterStep(float a, float b, float step);

// The most points one display node samples; a finer sampling builds no shell.
constexpr int kMaxDisplaySamples = 1 << 22;
