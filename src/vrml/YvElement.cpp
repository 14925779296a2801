#include "vrml/YvElement.h"

#include "render/RenderState.h"
#include "vrml/YBrowserServices.h"
#include "vrml/YTraversal.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/grouping/YvLight.h"
#include "nodes/grouping/YvShapeHints.h"

RT_DEFINE_TYPE(YvElement, YStackableAttribute);
RT_DEFINE_TYPE(YvProfileCurveElement, YvElement);
RT_DEFINE_TYPE(YvProfileCoordElement, YvElement);
RT_DEFINE_TYPE(YvCoordinate3Element, YvElement);
RT_DEFINE_TYPE(YvMaterialElement, YvElement);
RT_DEFINE_TYPE(YvModifierElement, YvElement);
RT_DEFINE_TYPE(YvglMaterialElement, YvMaterialElement);
RT_DEFINE_TYPE(YvMaterialBindingElement, YvElement);
RT_DEFINE_TYPE(YvTextureCoordinateBindingElement, YvElement);
RT_DEFINE_TYPE(YvNormalBindingElement, YvElement);
RT_DEFINE_TYPE(YvNormalElement, YvElement);
RT_DEFINE_TYPE(YvShapeHintsElement, YvElement);
RT_DEFINE_TYPE(YvglShapeHintsElement, YvShapeHintsElement);
RT_DEFINE_TYPE(YvTexture2Element, YvElement);
RT_DEFINE_TYPE(YvglTexture2Element, YvTexture2Element);
RT_DEFINE_TYPE(YvTextureCoordinate2Element, YvElement);
RT_DEFINE_TYPE(YvComplexityElement, YvElement);
RT_DEFINE_TYPE(YvFontStyleElement, YvElement);
RT_DEFINE_TYPE(YvLightModelElement, YvElement);
RT_DEFINE_TYPE(YvglLightModelElement, YvLightModelElement);
RT_DEFINE_TYPE(YvLightElement, YvElement);
RT_DEFINE_TYPE(YvglLightElement, YvLightElement);
RT_DEFINE_TYPE(YvWWWAnchorElement, YvElement);
RT_DEFINE_TYPE(YvWWWInlineElement, YvElement);

namespace {
YvBaseColor* BaseColorOf(YvNode* n) {
    return n && n->IsA(&YvBaseColor::classType) ? static_cast<YvBaseColor*>(n) : nullptr;
}
YvMaterial* MaterialOf(YvNode* n) { return n && n->IsA(&YvMaterial::classType) ? static_cast<YvMaterial*>(n) : nullptr; }
}  // namespace

const YvMFColor* YvMaterialElement::colorField() const {
    if (YvBaseColor* b = BaseColorOf(baseColor)) return &b->rgb;
    if (YvMaterial* m = MaterialOf(node)) return &m->diffuseColor;
    return nullptr;
}

bool YvMaterialElement::color(int i, Point3& out) const {
    if (YvBaseColor* b = BaseColorOf(baseColor)) {
        if (b->rgb.getNum() <= 0) return false;
        out = b->rgb.values[((i % b->rgb.getNum()) + b->rgb.getNum()) % b->rgb.getNum()];
        return true;
    }
    if (YvMaterial* m = MaterialOf(node)) {
        if (m->diffuseColor.getNum() <= 0) return false;
        out = m->getDiffuseColor(i);
        return true;
    }
    return false;
}

int YvMaterialElement::colors(int n, PointArray& out) const {
    const YvMFColor* list = nullptr;
    if (YvBaseColor* b = BaseColorOf(baseColor)) {
        list = &b->rgb;
    } else if (YvMaterial* m = MaterialOf(node)) {
        list = m->emissiveColor.getNum() > m->diffuseColor.getNum() ? &m->emissiveColor : &m->diffuseColor;
    }
    if (!list || list->getNum() <= 1 || n <= 0) return 0;
    const int count = list->getNum();
    out.SetLength(n);
    for (int i = 0; i < n; ++i) out[i] = list->values[i % count];
    return n;
}

void YvglMaterialElement::Apply(YTraversal& t) {
    RenderState* rs = RenderStateOf(t);
    if (!rs) return;
    rs->vrml1Material = node;
    rs->vrml1BaseColor = baseColor;
    rs->materialApplied = 0;
}

void YvShapeHintsElement::Apply(YTraversal& t) {
    if (!node) return;
    auto* hints = static_cast<YvShapeHints*>(node);
    t.solid = hints->IsSolid();
    t.clockwise = hints->IsClockwise();
}

// An element without hints (the outermost one, current again when a
// Separator ends) stands for the defaults: no known ordering, nothing culled.
// Otherwise the culling of the last hints drawn would outlive their Separator
// and reach the shapes after it, and in the next frame those before it.
void YvglShapeHintsElement::Apply(YTraversal& t) {
    RenderState* rs = RenderStateOf(t);
    if (!rs) return;
    if (!node) {
        rs->SetCullFlags(false, false);
        return;
    }
    auto* hints = static_cast<YvShapeHints*>(node);
    rs->SetCullFlags(hints->IsSolid(), hints->IsClockwise());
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
    if (node && lightIndex >= rs->lightsInEffect) {
        static_cast<YvLight*>(node)->ApplyAtIndex(lightIndex, t);
    } else {
        for (int i = lightIndex + 1; i <= rs->lightsInEffect; ++i) rs->RemoveLightAtIndex(i);
    }
    rs->lightsInEffect = lightIndex;
}

void YTraversal::PushDefaultVrmlElements() {
    RegisterElement(YvWWWAnchorElement::New());
    RegisterElement(YvWWWInlineElement::New());
    RegisterElement(YvProfileCurveElement::New());
    RegisterElement(YvProfileCoordElement::New());
    RegisterElement(YvCoordinate3Element::New());
    RegisterElement(YvMaterialBindingElement::New());
    RegisterElement(YvNormalBindingElement::New());
    RegisterElement(YvNormalElement::New());
    RegisterElement(YvTextureCoordinate2Element::New());
    RegisterElement(YvTextureCoordinateBindingElement::New());
    RegisterElement(YvFontStyleElement::New());
    RegisterElement(YvComplexityElement::New());
    // The browser's materials, shapehints and textures settings choose these three;
    // a walk without a browser takes all of them.
    const YBrowserServices* services = BrowserServicesOf(browser);
    if (!services || services->MaterialsEnabled()) RegisterElement(YvMaterialElement::New());
    if (!services || services->ShapeHintsEnabled()) RegisterElement(YvShapeHintsElement::New());
    if (!services || services->TexturesEnabled()) RegisterElement(YvTexture2Element::New());
}

int YvSetElement(YTraversal& t, int kind, YvNode* node) {
    auto* c = static_cast<YvElement*>(t.GetElement(kind));
    if (!c) return 0;
    auto* n = static_cast<YvElement*>(c->NewInstance());
    n->node = node;
    t.ReplaceElement(kind, n);
    return 1;
}

int YvSetElementInPlace(YTraversal& t, int kind, YvNode* node) {
    auto* c = static_cast<YvElement*>(t.GetElement(kind));
    if (!c) return 0;
    if (c->level != t.level) return YvSetElement(t, kind, node);
    c->node = node;
    c->Apply(t);
    return 1;
}

int YvSetMaterial(YTraversal& t, YvNode* material) {
    const int kind = YvMaterialElement::Kind();
    auto* c = static_cast<YvMaterialElement*>(t.GetElement(kind));
    if (!c) return 0;
    if (c->level == t.level) {
        c->node = material;
        c->baseColor = nullptr;
        c->Apply(t);
        return 1;
    }
    auto* n = static_cast<YvMaterialElement*>(c->NewInstance());
    n->node = material;
    n->baseColor = nullptr;
    t.ReplaceElement(kind, n);
    return 1;
}

int YvSetBaseColor(YTraversal& t, YvNode* baseColor) {
    const int kind = YvMaterialElement::Kind();
    auto* c = static_cast<YvMaterialElement*>(t.GetElement(kind));
    if (!c) return 0;
    if (c->level == t.level) {
        c->baseColor = baseColor;
        c->Apply(t);
        return 1;
    }
    auto* n = static_cast<YvMaterialElement*>(c->NewInstance());
    n->node = c->node;
    n->baseColor = baseColor;
    t.ReplaceElement(kind, n);
    return 1;
}

int YvTransformInPlace(YTraversal& t, const Matrix4& local) {
    const int kind = YMatrixStack::Kind();
    auto* c = static_cast<YMatrixStack*>(t.GetElement(kind));
    if (!c) return 0;
    Matrix4 m = MatrixProduct(local, c->matrix);
    if (c->level == t.level) {
        c->matrix = m;
        c->Invalidate();
        c->Apply(t);
        return 1;
    }
    auto* n = static_cast<YMatrixStack*>(c->NewInstance());
    n->matrix = m;
    t.ReplaceElement(kind, n);
    return 1;
}

int YvTextureTransformInPlace(YTraversal& t, const Matrix4& local, std::optional<int32_t> id) {
    const int kind = YTextureMatrixStack::Kind();
    auto* c = static_cast<YTextureMatrixStack*>(t.GetElement(kind));
    if (!c) return 0;
    Matrix4 m = MatrixProduct(local, c->matrix);
    if (c->level == t.level) {
        c->matrix = m;
        if (id) c->id = *id;
        c->Apply(t);
        return 1;
    }
    auto* n = static_cast<YTextureMatrixStack*>(c->NewInstance());
    n->matrix = m;
    n->id = id ? *id : c->id;
    t.ReplaceElement(kind, n);
    return 1;
}

void FreeYvElementPools() {
    YvElement::FreePool();
    YvProfileCurveElement::FreePool();
    YvProfileCoordElement::FreePool();
    YvCoordinate3Element::FreePool();
    YvMaterialElement::FreePool();
    YvModifierElement::FreePool();
    YvglMaterialElement::FreePool();
    YvMaterialBindingElement::FreePool();
    YvTextureCoordinateBindingElement::FreePool();
    YvNormalBindingElement::FreePool();
    YvNormalElement::FreePool();
    YvShapeHintsElement::FreePool();
    YvglShapeHintsElement::FreePool();
    YvTexture2Element::FreePool();
    YvglTexture2Element::FreePool();
    YvTextureCoordinate2Element::FreePool();
    YvComplexityElement::FreePool();
    YvFontStyleElement::FreePool();
    YvLightModelElement::FreePool();
    YvglLightModelElement::FreePool();
    YvLightElement::FreePool();
    YvglLightElement::FreePool();
    YvWWWAnchorElement::FreePool();
    YvWWWInlineElement::FreePool();
}
