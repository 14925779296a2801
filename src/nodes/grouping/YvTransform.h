// The VRML 1.0 transformation nodes, which change the model matrix for the
// nodes that follow them in the same group, and the two texture-coordinate
// nodes, which set the coordinates and their binding for following shapes.
#pragma once

#include "base/Matrix4.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "nodes/grouping/YvGroup.h"

class YvTransform : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTransform();
    YvFieldData* getFieldData() override;
    // Invalidates the cached matrix only; the parents are not notified.
    int OnChanged() override;
    // The model matrix becomes the node's matrix times the current one.
    int Do(YTraversal& t) override;
    bool getMatrix(Matrix4& m) override;

    // T(-c) x SO^-1 x S x SO x R x T(t + c), row vectors; the scale steps only
    // once scaleFactor was set.
    void computeMatrix(Matrix4& m) const;
    // The cached matrix, computed when stale.
    const Matrix4& validMatrix();

    YvSFVec3f translation{0, 0, 0};
    YvSFRotation rotation{0, 0, 1, 0};
    YvSFVec3f scaleFactor{1, 1, 1};
    YvSFRotation scaleOrientation{0, 0, 1, 0};
    YvSFVec3f center{0, 0, 0};

    Matrix4 cachedMatrix;  // unclassified until computed
    int32_t cacheValid = 0;

    static YvClassFields fields;
};

class YvMatrixTransform : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvMatrixTransform();
    YvFieldData* getFieldData() override;
    int Do(YTraversal& t) override;
    bool getMatrix(Matrix4& m) override;

    YvSFMatrix matrix;  // identity; classified from its numbers on first use

    static YvClassFields fields;
};

// Base of the animated rotations (Rotor, Pendulum, TextureRotor).
class YvRotation : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvRotation();
    YvFieldData* getFieldData() override;
    int Do(YTraversal& t) override;
    bool getMatrix(Matrix4& m) override;

    YvSFRotation rotation{0, 0, 1, 0};

    static YvClassFields fields;
};

class YvRotationXYZ : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Axis : int32_t { kX = 0, kY = 1, kZ = 2 };
    YvRotationXYZ();
    YvFieldData* getFieldData() override;
    int Do(YTraversal& t) override;
    bool getMatrix(Matrix4& m) override;
    // The rotation by angle about x, y, or z for any other axis value.
    void computeMatrix(Matrix4& m) const;

    YvSFEnum axis{kX};
    YvSFFloat angle{0.0f};

    static YvClassFields fields;
};

class YvScale : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvScale();
    YvFieldData* getFieldData() override;
    int Do(YTraversal& t) override;
    bool getMatrix(Matrix4& m) override;

    YvSFVec3f scaleFactor{1, 1, 1};

    static YvClassFields fields;
};

// Base of the animated translations (Shuttle, TextureShuttle).
class YvTranslation : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTranslation();
    YvFieldData* getFieldData() override;
    int Do(YTraversal& t) override;
    bool getMatrix(Matrix4& m) override;

    YvSFVec3f translation{0, 0, 0};

    static YvClassFields fields;
};

class YvTextureCoordinate2 : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTextureCoordinate2();
    YvFieldData* getFieldData() override;
    int Do(YTraversal& t) override;

    YvMFVec2f point;  // one point 0 0

    static YvClassFields fields;
};

class YvTextureCoordinateBinding : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Binding : int32_t { kDefault = 0, kPerVertex = 1, kPerVertexIndexed = 2 };
    YvTextureCoordinateBinding();
    YvFieldData* getFieldData() override;
    int Do(YTraversal& t) override;

    YvSFEnum value{kDefault};

    static YvClassFields fields;
};

// A group whose children's model-matrix changes stay inside it; other
// properties carry on past it.
class YvTransformSeparator : public YvGroup {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTransformSeparator();
    YvFieldData* getFieldData() override;
    // Visits every child, then gives the model matrix back its value from before.
    int Do(YTraversal& t) override;

    static YvClassFields fields;
};
