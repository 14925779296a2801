// The NURBS geometry nodes: NurbsSurface (a tessellated surface patch) and
// NurbsCurve (a tessellated space curve).
#pragma once

#include <cstdint>

#include "vrml/YvMFields.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "nodes/geometry/YvNodeShell.h"

class Reporter;

class YvNurbsSurface : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvNurbsSurface();
    YvFieldData* getFieldData() override;

    // Render: builds the shell, culls, applies the appearance, defers a
    // transparent shape (-3), else draws with the traversal's NURBS scale and
    // the cull mode of solid and ccw and counts the NURBS statistics.
    int Do(YglRenderTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override;
    // The shell's box; without a shell the box of the raw control points.
    int Do(YBBoxTraversal& t) override;
    // Control points, weights and tessellation update the shell in place; any
    // other field drops it and asks for validation again.
    int OnFieldChanged(YvField* field) override;
    bool isClosed() override { return solid.getValue(); }
    // Validates once, then makes the YNurbsShell; 1 when a shell was stored.
    int BuildShell(YTraversal& t) override;
    // Checks the fields (messages to reporter); true when a shell can be built.
    // Decreasing knots give false without making the node invalid: the build
    // that validated makes no shell, the next one does.
    bool validate(Reporter* reporter);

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

    int Do(YglRenderTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override { return 0; }
    int Do(YBBoxTraversal& t) override;
    // Marks the polyline for rebuilding and the fields for validation.
    int OnFieldChanged(YvField* field) override;
    // Checks the fields; messages only with a browser. True when valid.
    bool validate();
    // Samples the curve into a YPolyline; 1, or 0 when invalid.
    int BuildShell(YTraversal& t) override;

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
