// Shape and Appearance, and the VRML 2.0 data nodes the geometry nodes take
// their values from: Color, Coordinate, Normal and TextureCoordinate.
#pragma once

#include <cstdint>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"

class YvShape : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvShape();
    YvFieldData* getFieldData() override;

    YvSFNode appearance;
    YvSFNode geometry;

    static YvClassFields fields;
};

class YvAppearance : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // Appearance flags written into the render traversal by apply.
    static constexpr int32_t kUnlit = 1;
    static constexpr int32_t kTransparent = 2;
    static constexpr int32_t kWhiteDiffuse = 4;
    static constexpr int32_t kInvisible = 8;

    YvAppearance();
    YvFieldData* getFieldData() override;
    int OnChanged() override;

    YvSFNode material;
    YvSFNode texture;
    YvSFNode textureTransform;

    // Set by every change of the node, cleared at the end of every apply.
    uint8_t changed = 0;

    static YvClassFields fields;
};

class YvColor : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvColor();
    YvFieldData* getFieldData() override;

    YvMFColor color{0};

    static YvClassFields fields;
};

class YvCoordinate : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvCoordinate();
    YvFieldData* getFieldData() override;

    YvMFVec3f point{0};

    static YvClassFields fields;
};

class Yv2Normal : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2Normal();
    YvFieldData* getFieldData() override;

    YvMFVec3f vector{0};

    static YvClassFields fields;
};

class YvTextureCoordinate : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTextureCoordinate();
    YvFieldData* getFieldData() override;

    YvMFVec2f point{0};

    static YvClassFields fields;
};
