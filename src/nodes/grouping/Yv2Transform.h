// VRML 2.0 Transform, whose children are placed by a local transform composed
// from translation, rotation, scale, scale orientation and centre, and the
// extension MatrixTransform, whose local transform is one stored matrix.
//
// Both push their transform onto the model matrix of every traversal that
// draws, picks, records paths or collects boxes; other traversals see only the
// children inside a level of their own.
#pragma once

#include "base/Matrix4.h"
#include "nodes/grouping/Yv2Group.h"

class Yv2Transform : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2Transform();
    YvFieldData* getFieldData() override;
    // Sets the default bit of every transform field that holds its default
    // value (never clears one); 0.
    int markDefaultFields(int mode) override;
    // Any field change drops the cached matrix; the change goes no further.
    int OnChanged() override;
    // The local matrix, composed when the cache is stale; true.
    bool getMatrix(Matrix4& m) override;

    // The local matrix from the fields. Components whose fields carry their
    // default bit are skipped, so a translation-only Transform costs one
    // translation matrix and an all-default one is the identity (flags 0).
    void computeMatrix(Matrix4& m) const;
    // Sets translation, scale and rotation from the parts of m (the shear is
    // dropped) and resets a changed center and scaleOrientation.
    void setMatrix(const Matrix4& m);

    int Do(YglRenderTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override;
    int Do(YPathTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    int Do(YTraversal& t) override;

    YvSFVec3f translation{0, 0, 0};
    YvSFRotation rotation{0, 0, 1, 0};
    YvSFVec3f scale{1, 1, 1};
    YvSFRotation scaleOrientation{0, 0, 1, 0};
    YvSFVec3f center{0, 0, 0};

    Matrix4 cachedMatrix;  // claims every kind of transform until computed
    bool cachedMatrixValid = false;

    static YvClassFields fields;

private:
    const Matrix4& validMatrix();
};

class Yv2MatrixTransform : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2MatrixTransform();
    YvFieldData* getFieldData() override;
    // The value of `matrix`.
    bool getMatrix(Matrix4& m) override;
    // Keeps no cache: 1.
    int OnChanged() override;

    int Do(YglRenderTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override;
    int Do(YPathTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    int Do(YTraversal& t) override;

    YvSFMatrix matrix;  // identity

    static YvClassFields fields;
};
