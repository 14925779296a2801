// The VRML 1.0 ShapeHints node: how the faces of the shapes that follow it are
// ordered, whether they enclose a solid, whether their faces are convex and from
// which angle edges are creased. Traversing it makes it the current node of the
// shape-hints state element.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvElement.h"
#include "vrml/YvSFields.h"

class YvShapeHints : public YvNode, public YvShapeHintsSource {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum VertexOrdering : int32_t { kUnknownOrdering = 0, kClockwise = 1, kCounterClockwise = 2 };
    enum ShapeType : int32_t { kUnknownShapeType = 0, kSolid = 1 };
    enum FaceType : int32_t { kUnknownFaceType = 0, kConvex = 1 };
    // The crease angle of a ShapeHints left at its defaults, which holds for
    // the shapes that no ShapeHints precedes.
    static constexpr float kDefaultCreaseAngle = 0.5f;

    YvShapeHints();
    YvFieldData* getFieldData() override;
    int Do(YTraversal& t) override;

    // Back faces may be culled: the ordering is known and the shape is solid.
    bool IsSolid() const override;
    bool IsClockwise() const override { return vertexOrdering.getValue() == kClockwise; }

    YvSFEnum vertexOrdering{kUnknownOrdering};
    YvSFEnum shapeType{kUnknownShapeType};
    YvSFEnum faceType{kConvex};
    YvSFFloat creaseAngle{kDefaultCreaseAngle};

    static YvClassFields fields;
};
