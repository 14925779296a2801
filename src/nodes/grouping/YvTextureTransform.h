// Nodes that transform texture coordinates in the s-t plane: the VRML 1.0
// Texture2Transform, the VRML 2.0 TextureTransform, and TextureRotor and
// TextureShuttle, which turn or slide the texture with the traversal's time.
//
// Each node's matrix carries an id taken from the render state whenever the
// matrix changes; the shell drawing code transforms texture coordinates again
// only when the id of the current texture matrix differs from the one it used.
// Texture coordinates are row vectors: a factor further left acts first.
#pragma once

#include "base/Matrix4.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "nodes/grouping/YvRotor.h"
#include "nodes/grouping/YvTransform.h"

class RenderState;

// The id of a texture matrix that a node animates: a fresh one whenever the
// node's matrix or the id of the matrix it is multiplied onto changed, so that
// every new value of the element reaches the shells.
class YvAnimatedTextureMatrixId {
public:
    // The id for the product of m and the element whose id is base.
    int32_t idFor(RenderState& rs, const Matrix4& m, int32_t base);
    int32_t id() const { return id_; }

private:
    Matrix4 last_;
    int32_t base_ = 0;
    int32_t id_ = 0;  // 0: none taken yet
};

class YvTexture2Transform : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTexture2Transform();
    YvFieldData* getFieldData() override;
    // Marks the node changed and asks for a redraw.
    int OnChanged() override;
    // Multiplies the matrix into the texture-matrix element with the node's
    // id, taking a fresh one first when the node changed or has none.
    int Do(YglRenderTraversal& t) override;
    // Multiplies the matrix into the texture-matrix element; 0 without one.
    int Do(YTraversal& t) override;

    // T(-center) x S(scaleFactor) x Rz(rotation) x T(center + translation); the
    // scale only when scaleFactor is not at its default.
    void computeMatrix(Matrix4& m) const;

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
    // Marks the node changed, drops the cached matrix, asks for a redraw.
    int OnChanged() override;
    // Sets the default bit of each field equal to its default; 0.
    int markDefaultFields(int mode) override;
    // Multiplies the cached matrix into the texture-matrix element; 0 without
    // one.
    int Do(YTraversal& t) override;

    // T(center + translation) x Rz(rotation) x S(scale) x T(-center); the
    // rotation only when not exactly 0, the scale only when not at its default.
    void computeMatrix(Matrix4& m) const;
    // From the appearance: replaces the render state's texture matrix by the
    // cached matrix under the node's id, a fresh one after a change; 1 (0
    // without a render state).
    int apply(YglRenderTraversal& t);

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
    // While on and the time element runs: rotates the texture-matrix element
    // by time x speed x the rotation's angle + offset about the rotation's
    // axis. The angle is reduced to one turn in double precision.
    int Do(YTraversal& t) override;

    YvSFFloat speed{1.0f};
    YvSFBool on{true};
    YvSFFloat offset{0.0f};

    YvAnimatedTextureMatrixId matrixId;

    static YvClassFields fields;
};

class YvTextureShuttle : public YvTranslation {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTextureShuttle();
    YvFieldData* getFieldData() override;
    // While on and the time element runs: translation goes to the point
    // between translation0 and translation1 at the fraction of time x speed
    // (sent as a change), and the texture-matrix element is moved by it.
    int Do(YTraversal& t) override;

    // The fraction f = fmod(time x speed, 1), computed in double; translation
    // := (1 - f) x translation0 + f x translation1, sent; m := T(translation).
    void computeMatrix(Matrix4& m, double time);

    YvSFVec3f translation0{0, 0, 0};
    YvSFVec3f translation1{0, 0, 0};
    YvSFFloat speed{1.0f};
    YvSFBool on{true};

    YvAnimatedTextureMatrixId matrixId;

    static YvClassFields fields;
};
