// The NURBS extension nodes that are not geometry: NurbsGroup scales the
// tessellation density of the NURBS geometry below it, Contour2D chains trim
// curves into one closed contour, CoordinateDeformer pushes coordinates through
// a NURBS volume, and NurbsPositionInterpolator follows a NURBS curve.
#pragma once

#include <cstdint>
#include <vector>

#include "nodes/interaction/YvInterpolator.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvSFields.h"
#include "nodes/grouping/Yv2Group.h"

class Matrix4;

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
    // A contour only describes a cut: the appearance is applied, nothing drawn.
    int Do(YglRenderTraversal& t) override;
    ~YvContour2D() override;
    // A change of its own fields or of a curve below marks the contour changed
    // and asks for a redraw; the field change goes on to the parents.
    int OnFieldChanged(YvField* field) override;
    int OnChildChanged(YvNode* child) override;
    // Read or copied children have the contour among their parents too.
    bool readInstance(YvTokenReader& reader) override;
    bool copyFieldsFrom(YvNode* other) override;

    YvSFBool fill{true};  // kept and written only
    bool changed = true;

    static YvClassFields fields;

private:
    // Every entry of children has the contour among its parents (once per
    // entry), so that an edit of a curve reaches the contour; brought up to
    // date whenever children changes.
    void recordChildParents();
    std::vector<YvNodeRef> parented_;
};

class YvCoordinateDeformer : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvCoordinateDeformer();
    YvFieldData* getFieldData() override;
    // Deforms the input coordinates into the outputs when the group's box is
    // visible (-4 when not), then renders the children.
    int Do(YglRenderTraversal& t) override;
    // Pushes every input point through the volume into the output point list.
    void deform(YvMFVec3f& input, YvMFVec3f& output, const Matrix4* matrix);
    // Whether the counts of the volume fit together (orders, knots, points,
    // weights); a deformer that fails leaves its outputs alone.
    bool isUsable() const;

    YvSFLong uDimension{0};
    YvSFLong vDimension{0};
    YvSFLong wDimension{0};
    YvMFFloat uKnot{0};
    YvMFFloat vKnot{0};
    YvMFFloat wKnot{0};
    YvSFLong uOrder{2};
    YvSFLong vOrder{2};
    YvSFLong wOrder{2};
    YvMFVec3f controlPoint{0};  // u fastest, then v, then w
    YvMFFloat weight{0};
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
    // A fraction evaluates; any other field asks for validation again.
    int OnFieldChanged(YvField* field) override;
    // Sends the curve point for fraction f; 0 (nothing sent) when invalid.
    int OnEvaluate(float f) override;
    // Checks order, knots and weights (warnings with a browser); true when valid.
    bool validate();

    YvSFLong dimension{0};  // kept and written only
    YvMFFloat knot{0};
    YvSFLong order{3};
    YvSFBool fractionAbsolute{true};
    YvMFFloat keyWeight{0};
    YvMFVec3f keyValue{0};
    YvSFVec3f value{0, 0, 0};
    bool validated = false;
    bool invalid = false;

    static YvClassFields fields;
};
