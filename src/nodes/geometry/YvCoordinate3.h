// VRML 1.0 property nodes: Coordinate3, Normal, NormalBinding, Complexity,
// LightModel and Callback.
#pragma once

#include <cstdint>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "nodes/geometry/YvMaterial.h"

class YvCoordinate3 : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvCoordinate3();
    YvFieldData* getFieldData() override;
    // Becomes the current coordinates, in place at the same level.
    int Do(YTraversal& t) override;
    // Adds its points to the box, then as the generic slot.
    int Do(YBBoxTraversal& t) override;

    YvMFVec3f point;

    static YvClassFields fields;
};

class YvNormal : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvNormal();
    YvFieldData* getFieldData() override;
    int Do(YTraversal& t) override;

    YvMFVec3f vector;

    static YvClassFields fields;
};

class YvNormalBinding : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvNormalBinding();
    YvFieldData* getFieldData() override;
    int Do(YTraversal& t) override;

    YvSFEnum value{kYvBindingDefault};

    static YvClassFields fields;
};

class YvComplexity : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Type : int32_t { kScreenSpace = 0, kObjectSpace = 1, kBoundingBox = 2 };

    YvComplexity();
    YvFieldData* getFieldData() override;
    int Do(YTraversal& t) override;

    YvSFEnum type{kObjectSpace};
    YvSFFloat value{0.5f};
    YvSFFloat textureQuality{0.5f};

    static YvClassFields fields;
};

class YvLightModel : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Model : int32_t { kBaseColor = 0, kPhong = 1 };

    YvLightModel();
    YvFieldData* getFieldData() override;
    // Pushes a light-model element that carries no node; it changes nothing.
    int Do(YTraversal& t) override;
    int Do(YglRenderTraversal& t) override;

    YvSFEnum model{kPhong};

    static YvClassFields fields;
};

// A node without fields.
class YvCallback : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvCallback();
    YvFieldData* getFieldData() override;
    // Sets nothing: 0.
    int Do(YTraversal& t) override;

    static YvClassFields fields;
};
