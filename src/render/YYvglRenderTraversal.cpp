#include "render/YYvglRenderTraversal.h"

#include "vrml/YvElement.h"

RT_DEFINE_TYPE(YYvglRenderTraversal, YglRenderTraversal);

// The first registration of a kind wins, so the device-applying elements go in
// before the plain ones of the same kinds. The material and light elements follow
// the browser's settings; a walk without a browser has neither.
void YYvglRenderTraversal::InitElements() {
    if (texturing) RegisterElement(YvglTexture2Element::New());
    RegisterElement(YvglShapeHintsElement::New());
    RegisterElement(YvglLightModelElement::New());
    PushDefaultVrmlElements();
    YglRenderTraversal::InitElements();
}
