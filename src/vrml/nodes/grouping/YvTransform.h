// The VRML 1.0 transformation nodes, which change the model matrix for the
// nodes that follow them in the same group, and the two texture-coordinate
// nodes, which set the coordinates and their binding for following shapes.
#pragma once

#include "base/Matrix4.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/grouping/YvGroup.h"

class YvTransform : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTransform();
    YvFieldData* getFieldData() override;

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

    YvSFMatrix matrix;  // identity, unclassified: always a general matrix

    static YvClassFields fields;
};

// Base of the animated rotations (Rotor, Pendulum, TextureRotor).
class YvRotation : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvRotation();
    YvFieldData* getFieldData() override;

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

    YvSFVec3f translation{0, 0, 0};

    static YvClassFields fields;
};

class YvTextureCoordinate2 : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTextureCoordinate2();
    YvFieldData* getFieldData() override;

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

    static YvClassFields fields;
};
