// The matrix elements of render traversals: the same kinds as the plain
// stacks (vrml/YStackableAttribute.h), which they replace in a render walk, and
// each writes its value to the walk's render state whenever it becomes current.
// A YglRenderTraversal registers them through its element hook, which this
// layer sets at static initialisation.
#pragma once

#include "vrml/YStackableAttribute.h"

// The model matrix of a render traversal: makes its matrix the device's world
// matrix whenever it becomes current.
class YglMatrixStack : public YElementPool<YglMatrixStack, YMatrixStack> {
    RT_DECLARE_TYPE()
public:
    void Apply(YTraversal& t) override;
};

// The texture matrix of a render traversal: makes matrix and id the render
// state's texture matrix whenever it becomes current.
class YglTextureMatrixStack : public YElementPool<YglTextureMatrixStack, YTextureMatrixStack> {
    RT_DECLARE_TYPE()
public:
    void Apply(YTraversal& t) override;
};

class YglFaceColorStack : public YElementPool<YglFaceColorStack, YFaceColorStack> {
    RT_DECLARE_TYPE()
};

// Deletes every pooled element of these classes.
void FreeYglStackPools();
