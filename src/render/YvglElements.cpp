#include "render/YvglElements.h"

#include "render/RenderState.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YvglMaterialElement, YvMaterialElement);
RT_DEFINE_TYPE(YvglShapeHintsElement, YvShapeHintsElement);
RT_DEFINE_TYPE(YvglTexture2Element, YvTexture2Element);
RT_DEFINE_TYPE(YvglLightModelElement, YvLightModelElement);
RT_DEFINE_TYPE(YvglLightElement, YvLightElement);

void YvglMaterialElement::Apply(YTraversal& t) {
    RenderState* rs = RenderStateOf(t);
    if (!rs) return;
    rs->vrml1Material = node;
    rs->vrml1BaseColor = baseColor;
    rs->materialApplied = 0;
}

// An element without hints (the outermost one, current again when a
// Separator ends) stands for the defaults: no known ordering, nothing culled.
// Otherwise the culling of the last hints drawn would outlive their Separator
// and reach the shapes after it, and in the next frame those before it.
void YvglShapeHintsElement::Apply(YTraversal& t) {
    RenderState* rs = RenderStateOf(t);
    if (!rs) return;
    const YvShapeHintsSource* h = hints();
    if (!h) {
        rs->SetCullFlags(false, false);
        return;
    }
    rs->SetCullFlags(h->IsSolid(), h->IsClockwise());
}

void YvglTexture2Element::Apply(YTraversal& t) {
    t.appearanceApplied = 0;
    t.currentTexture = nullptr;
    RenderState* rs = RenderStateOf(t);
    if (!node && rs && rs->texturingOn) {
        rs->SetTexturing(false);
        rs->texturesEnabled = false;
    }
}

void YvglLightElement::Apply(YTraversal& t) {
    RenderState* rs = RenderStateOf(t);
    if (!rs) return;
    YvLightSource* source = light();
    if (source && lightIndex >= rs->lightsInEffect) {
        matrix.SetIdentity();
        if (auto* g = dynamic_cast<YGeometryTraversal*>(&t))
            if (YMatrixStack* m = g->GetModelMatrixElement()) matrix = m->matrix;
        source->ApplyAtIndex(lightIndex, t);
    } else {
        for (int i = lightIndex + 1; i <= rs->lightsInEffect; ++i) rs->RemoveLightAtIndex(i);
    }
    rs->lightsInEffect = lightIndex;
}

void FreeYvglElementPools() {
    YvglMaterialElement::FreePool();
    YvglShapeHintsElement::FreePool();
    YvglTexture2Element::FreePool();
    YvglLightModelElement::FreePool();
    YvglLightElement::FreePool();
}
