/*
 * Implements how VRML 1.0 property nodes push their state into a traversal, which element kinds a
 * walk carries, and how the element pools are freed. Each setter looks up the current element of
 * its kind and answers 0 when the walk carries none. When that element was installed at the
 * traversal's current level, the setter changes it in place and calls Apply again. Otherwise it
 * makes a new instance of the same class with NewInstance and installs it with ReplaceElement. The
 * shape-hints and light elements reach their nodes only through dynamic_cast to the interfaces the
 * header declares.
 */
#include "vrml/YvElement.h"

#include "vrml/YBrowserServices.h"
#include "vrml/YTraversal.h"
#include "vrml/YvNode.h"

// Runtime type registrations: every VRML element class has YvElement as its parent type, and
// YvElement sits under YStackableAttribute.
RT_DEFINE_TYPE(YvElement, YStackableAttribute);
RT_DEFINE_TYPE(YvProfileCurveElement, YvElement);
RT_DEFINE_TYPE(YvProfileCoordElement, YvElement);
RT_DEFINE_TYPE(YvCoordinate3Element, YvElement);
RT_DEFINE_TYPE(YvMaterialElement, YvElement);
RT_DEFINE_TYPE(YvMaterialBindingElement, YvElement);
RT_DEFINE_TYPE(YvTextureCoordinateBindingElement, YvElement);
RT_DEFINE_TYPE(YvNormalBindingElement, YvElement);
RT_DEFINE_TYPE(YvNormalElement, YvElement);
RT_DEFINE_TYPE(YvShapeHintsElement, YvElement);
RT_DEFINE_TYPE(YvTexture2Element, YvElement);
RT_DEFINE_TYPE(YvTextureCoordinate2Element, YvElement);
RT_DEFINE_TYPE(YvComplexityElement, YvElement);
RT_DEFINE_TYPE(YvFontStyleElement, YvElement);
RT_DEFINE_TYPE(YvLightModelElement, YvElement);
RT_DEFINE_TYPE(YvLightElement, YvElement);
RT_DEFINE_TYPE(YvWWWAnchorElement, YvElement);
RT_DEFINE_TYPE(YvWWWInlineElement, YvElement);

// dynamic_cast of a null node gives null. A node whose class does not implement YvShapeHintsSource
// also gives null, so both cases take the fallback in Apply.
const YvShapeHintsSource* YvShapeHintsElement::hints() const { return dynamic_cast<YvShapeHintsSource*>(node); }

// An element without hints (the outermost one, current again when a
// Separator ends) gives back the walk's starting facing, so that the hints end
// with their Separator in picks as they do in drawing.
void YvShapeHintsElement::Apply(YTraversal& t) {
    const YvShapeHintsSource* h = hints();
    if (!h) {
        t.solid = 1;
        t.clockwise = 0;
        return;
    }
    // The flags are read from the node each time the element is applied, so an element that
    // YvSetElementInPlace points at a new ShapeHints node takes effect at once.
    t.solid = h->IsSolid();
    t.clockwise = h->IsClockwise();
}

// As with hints(): null for an element without a node or for a node that is not a YvLightSource.
YvLightSource* YvLightElement::light() const { return dynamic_cast<YvLightSource*>(node); }

// Registers one element per kind, and the first twelve are registered in every walk. The
// light-model and light kinds are not registered by this function.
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
    const YBrowserServices* services = browser;
    // When a kind is left out, the setters for it answer 0 and change nothing, so Material,
    // ShapeHints or Texture2 nodes have no effect in that walk.
    if (!services || services->MaterialsEnabled()) RegisterElement(YvMaterialElement::New());
    if (!services || services->ShapeHintsEnabled()) RegisterElement(YvShapeHintsElement::New());
    if (!services || services->TexturesEnabled()) RegisterElement(YvTexture2Element::New());
}

// Always installs a new element, even when the current one was installed at this level. The
// current element serves only to give the class, because NewInstance makes an element of the same
// class.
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
    // The current element belongs to an enclosing level, so writing into it would change the state
    // that level set. A new element is installed instead.
    if (c->level != t.level) return YvSetElement(t, kind, node);
    c->node = node;
    // Applying again makes the traversal's derived state follow the new node, for example the
    // solid and clockwise flags of YvShapeHintsElement.
    c->Apply(t);
    return 1;
}

// A Material drops any base colour in effect. For example, after BaseColor and then Material in
// the same group, baseColor is null again and the new material's diffuse colour is used.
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

// The new instance copies c->node, so the material in effect stays and only the base colour
// changes.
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

// The product is formed before the level test, so both paths install the same matrix: the local
// transform first, then the current one.
int YvTransformInPlace(YTraversal& t, const Matrix4& local) {
    const int kind = YMatrixStack::Kind();
    auto* c = static_cast<YMatrixStack*>(t.GetElement(kind));
    if (!c) return 0;
    Matrix4 m = MatrixProduct(local, c->matrix);
    if (c->level == t.level) {
        c->matrix = m;
        // The matrix was overwritten in place, so anything the element derived from the old matrix
        // is marked stale before it is applied again.
        c->Invalidate();
        c->Apply(t);
        return 1;
    }
    auto* n = static_cast<YMatrixStack*>(c->NewInstance());
    n->matrix = m;
    t.ReplaceElement(kind, n);
    return 1;
}

// For example, with no id and a current element whose id is 3, both paths keep 3. With id 7, both
// paths give 7.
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

// Frees the pools of all eighteen classes, including the light and light-model elements that
// PushDefaultVrmlElements does not register, and the base YvElement pool.
void FreeYvElementPools() {
    YvElement::FreePool();
    YvProfileCurveElement::FreePool();
    YvProfileCoordElement::FreePool();
    YvCoordinate3Element::FreePool();
    YvMaterialElement::FreePool();
    YvMaterialBindingElement::FreePool();
    YvTextureCoordinateBindingElement::FreePool();
    YvNormalBindingElement::FreePool();
    YvNormalElement::FreePool();
    YvShapeHintsElement::FreePool();
    YvTexture2Element::FreePool();
    YvTextureCoordinate2Element::FreePool();
    YvComplexityElement::FreePool();
    YvFontStyleElement::FreePool();
    YvLightModelElement::FreePool();
    YvLightElement::FreePool();
    YvWWWAnchorElement::FreePool();
    YvWWWInlineElement::FreePool();
}
