// Nodes that transform texture coordinates in the s-t plane: the VRML 1.0
// Texture2Transform, the VRML 2.0 TextureTransform, and TextureRotor and
// TextureShuttle, which turn or slide the texture with the traversal's time.
#pragma once

#include "base/Matrix4.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/grouping/YvRotor.h"
#include "vrml/nodes/grouping/YvTransform.h"

class YvTexture2Transform : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTexture2Transform();
    YvFieldData* getFieldData() override;

    YvSFVec2f translation{0, 0};
    YvSFFloat rotation{0.0f};
    YvSFVec2f scaleFactor{1, 1};
    YvSFVec2f center{0, 0};

    bool changed = false;
    int32_t textureMatrixId = 0;  // 0: none taken yet

    static YvClassFields fields;
};

class Yv2TextureTransform : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2TextureTransform();
    YvFieldData* getFieldData() override;

    YvSFVec2f center{0, 0};
    YvSFFloat rotation{0.0f};
    YvSFVec2f scale{1, 1};
    YvSFVec2f translation{0, 0};

    bool changed = false;
    Matrix4 cachedMatrix;  // unclassified until computed
    bool cachedMatrixValid = false;
    int32_t textureMatrixId = 0;

    static YvClassFields fields;
};

class YvTextureRotor : public YvRotation {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTextureRotor();
    YvFieldData* getFieldData() override;

    YvSFFloat speed{1.0f};
    YvSFBool on{true};
    YvSFFloat offset{0.0f};

    static YvClassFields fields;
};

class YvTextureShuttle : public YvTranslation {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTextureShuttle();
    YvFieldData* getFieldData() override;

    YvSFVec3f translation0{0, 0, 0};
    YvSFVec3f translation1{0, 0, 0};
    YvSFFloat speed{1.0f};
    YvSFBool on{true};

    static YvClassFields fields;
};
