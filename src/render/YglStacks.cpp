/*
 * Defines the render-traversal matrix elements and installs the hook that seeds each render
 * traversal with them. Each element's Apply passes its matrix to the walk's render state and does
 * nothing when the walk has none. The initialiser below sets the hook during static
 * initialisation. FreeYglStackPools releases the pooled elements of all three classes.
 */
#include "render/YglStacks.h"

#include "render/RenderState.h"
#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YglMatrixStack, YMatrixStack);
RT_DEFINE_TYPE(YglTextureMatrixStack, YTextureMatrixStack);
RT_DEFINE_TYPE(YglFaceColorStack, YFaceColorStack);

void YglMatrixStack::Apply(YTraversal& t) {
    if (RenderState* rs = RenderStateOf(t)) rs->SetWorldMatrix(matrix);
}

void YglTextureMatrixStack::Apply(YTraversal& t) {
    // The texture matrix goes by address together with its id.
    if (RenderState* rs = RenderStateOf(t)) rs->SetTextureMatrix(&matrix, id);
}

void FreeYglStackPools() {
    YglMatrixStack::FreePool();
    YglTextureMatrixStack::FreePool();
    YglFaceColorStack::FreePool();
}

// Every render traversal starts with the device-applying matrix elements,
// at the identity.
namespace {
// The bool only gives the lambda a place to run once, when this file's statics are initialised.
const bool kRenderElementsSet = [] {
    YglRenderTraversal::deviceElements = [](YglRenderTraversal& t) {
        YglMatrixStack* m = YglMatrixStack::New();
        m->matrix.SetIdentity();
        t.RegisterElement(m);
        YglTextureMatrixStack* tm = YglTextureMatrixStack::New();
        tm->matrix.SetIdentity();
        t.RegisterElement(tm);
    };
    return true;
}();
}  // namespace
