// VRML 2.0 Transform, whose children are placed by a local transform composed
// from translation, rotation, scale, scale orientation and centre, and the
// extension MatrixTransform, whose local transform is one stored matrix.
#pragma once

#include "base/Matrix4.h"
#include "vrml/nodes/grouping/Yv2Group.h"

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

    YvSFVec3f translation{0, 0, 0};
    YvSFRotation rotation{0, 0, 1, 0};
    YvSFVec3f scale{1, 1, 1};
    YvSFRotation scaleOrientation{0, 0, 1, 0};
    YvSFVec3f center{0, 0, 0};

    Matrix4 cachedMatrix;  // claims every kind of transform until computed
    bool cachedMatrixValid = false;

    static YvClassFields fields;
};

class Yv2MatrixTransform : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2MatrixTransform();
    YvFieldData* getFieldData() override;
    // The value of `matrix`.
    bool getMatrix(Matrix4& m) override;

    YvSFMatrix matrix;  // identity

    static YvClassFields fields;
};
