// MultiTexture: several textures, each with its own texture transform and
// combining operation, on one appearance.
#pragma once

#include "nodes/media/YvTexture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"

class YvMultiTexture : public YvTexture {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvMultiTexture();
    YvFieldData* getFieldData() override;

    // The first entry's result; 0 when it is no texture or the list is empty.
    int Apply(YglRenderTraversal& t) override;

    YvMFString mode;
    YvMFNode texture;
    YvMFNode textureTransform;
    YvMFLong textureOp{0};

    static YvClassFields fields;
};
