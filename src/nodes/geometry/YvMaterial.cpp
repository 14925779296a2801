/*
 * Defines the VRML 2.0 Material, VRML 1.0 Material, MaterialBinding and BaseColor nodes with their
 * field tables. The apply methods push colours, alpha, blending and the lit state into the
 * RenderState. They reuse a cached material record while the node's changed flag is clear, and
 * field changes set that flag. Transparency, unlit state and the largest value count are computed
 * lazily and reset by field changes. The functions at the end read per-index colours from a
 * material element, with a BaseColor taking precedence over a VRML 1.0 Material.
 */
#include "nodes/geometry/YvMaterial.h"

#include <algorithm>

#include "render/RenderBlend.h"
#include "render/RenderState.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"
#include "nodes/geometry/YvFieldDefaults.h"

RT_DEFINE_TYPE(Yv2Material, YvNode);
RT_DEFINE_TYPE(YvMaterial, YvNode);
RT_DEFINE_TYPE(YvMaterialBinding, YvNode);
RT_DEFINE_TYPE(YvBaseColor, YvNode);

// This maps the nine binding names to their values for the MaterialBinding "value" field.
const YvEnumDecl kYvBindingEnums[9] = {
    {"Binding", "DEFAULT", kYvBindingDefault},
    {"Binding", "NONE", kYvBindingNone},
    {"Binding", "OVERALL", kYvBindingOverall},
    {"Binding", "PER_PART", kYvBindingPerPart},
    {"Binding", "PER_PART_INDEXED", kYvBindingPerPartIndexed},
    {"Binding", "PER_FACE", kYvBindingPerFace},
    {"Binding", "PER_FACE_INDEXED", kYvBindingPerFaceIndexed},
    {"Binding", "PER_VERTEX", kYvBindingPerVertex},
    {"Binding", "PER_VERTEX_INDEXED", kYvBindingPerVertexIndexed},
};

namespace {
using M2 = Yv2Material;
const YvFieldDecl kMaterial2Fields[] = {
    {"ambientIntensity", kYvExposedField, yvFieldOf<&M2::ambientIntensity>},
    {"diffuseColor", kYvExposedField, yvFieldOf<&M2::diffuseColor>},
    {"specularColor", kYvExposedField, yvFieldOf<&M2::specularColor>},
    {"emissiveColor", kYvExposedField, yvFieldOf<&M2::emissiveColor>},
    {"shininess", kYvExposedField, yvFieldOf<&M2::shininess>},
    {"transparency", kYvExposedField, yvFieldOf<&M2::transparency>},
};
using M1 = YvMaterial;
const YvFieldDecl kMaterial1Fields[] = {
    {"ambientColor", kYvExposedField, yvFieldOf<&M1::ambientColor>},
    {"diffuseColor", kYvExposedField, yvFieldOf<&M1::diffuseColor>},
    {"specularColor", kYvExposedField, yvFieldOf<&M1::specularColor>},
    {"emissiveColor", kYvExposedField, yvFieldOf<&M1::emissiveColor>},
    {"shininess", kYvExposedField, yvFieldOf<&M1::shininess>},
    {"transparency", kYvExposedField, yvFieldOf<&M1::transparency>},
};
const YvFieldDecl kMaterialBindingFields[] = {
    {"value", kYvExposedField, yvFieldOf<&YvMaterialBinding::value>, "Binding"},
};
const YvFieldDecl kBaseColorFields[] = {
    {"rgb", kYvExposedField, yvFieldOf<&YvBaseColor::rgb>},
};
}  // namespace

YvClassFields Yv2Material::fields(kMaterial2Fields);
YvClassFields YvMaterial::fields(kMaterial1Fields);
YvClassFields YvMaterialBinding::fields(kMaterialBindingFields, kYvBindingEnums);
YvClassFields YvBaseColor::fields(kBaseColorFields);

Yv2Material::Yv2Material() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* Yv2Material::getFieldData() { return fields.data(); }

// VRML 1.0 defaults: one value per field.
YvMaterial::YvMaterial() {
    yvInitValues(ambientColor, {Point3(0.2f, 0.2f, 0.2f)});
    yvInitValues(diffuseColor, {Point3(0.8f, 0.8f, 0.8f)});
    yvInitValues(specularColor, {Point3(0, 0, 0)});
    yvInitValues(emissiveColor, {Point3(0, 0, 0)});
    yvInitValues(shininess, {0.2f});
    yvInitValues(transparency, {0.0f});
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvMaterial::getFieldData() { return fields.data(); }

YvMaterialBinding::YvMaterialBinding() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvMaterialBinding::getFieldData() { return fields.data(); }

YvBaseColor::YvBaseColor() {
    yvInitValues(rgb, {Point3(0.8f, 0.8f, 0.8f)});
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvBaseColor::getFieldData() { return fields.data(); }

namespace {

Point3 ColorOf(const YvSFColor& c) { return Point3(c.red, c.green, c.blue); }

Point3 Max(const Point3& a, const Point3& b) {
    return Point3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

bool IsBlack(const Point3& c) { return c.x == 0 && c.y == 0 && c.z == 0; }

void SetBaseColor(RenderState& rs, RenderMaterial*& record, const Point3& c, float alpha) {
    const float rgba[4] = {c.x, c.y, c.z, alpha};
    rs.SetBaseColor(record, rgba);
}

}  // namespace

// ---------------------------------------------------------------- Yv2Material

Yv2Material::~Yv2Material() { ReleaseMaterialRef(materialRecord); }

// Any field change marks the record stale and drops the cached transparent and unlit results.
int Yv2Material::OnFieldChanged(YvField* field) {
    changed = 1;
    transparent = unlit = kYvNotComputed;
    return YvNode::OnFieldChanged(field);
}

// Fields whose values exactly equal the built-in defaults get their default bit set.
int Yv2Material::markDefaultFields(int) {
    auto colorIs = [](YvSFColor& field, float v) {
        float r, g, b;
        field.getValue(r, g, b);
        if (r == v && g == v && b == v) field.setDefault(true);
    };
    if (ambientIntensity.getValue() == 0.2f) ambientIntensity.setDefault(true);
    colorIs(diffuseColor, 0.8f);
    colorIs(specularColor, 0);
    colorIs(emissiveColor, 0);
    if (shininess.getValue() == 0.2f) shininess.setDefault(true);
    if (transparency.getValue() == 0) transparency.setDefault(true);
    return 0;
}

int Yv2Material::OnChanged() {
    changed = 1;
    touchBrowser();
    return YvNode::OnChanged();
}

bool Yv2Material::isTransparent() {
    // The result is cached until a field changes.
    if (transparent == kYvNotComputed) transparent = transparency.value > 0 ? 1 : 0;
    return transparent != 0;
}

bool Yv2Material::isUnlit() {
    if (unlit == kYvNotComputed) {
        const Point3 e = ColorOf(emissiveColor);
        // A material is unlit when its emissive colour is nearly white in every channel, or when
        // both diffuse and specular are black.
        const bool glowing = e.x >= 0.99f && e.y >= 0.99f && e.z >= 0.99f;
        unlit = glowing || (IsBlack(ColorOf(diffuseColor)) && IsBlack(ColorOf(specularColor))) ? 1 : 0;
    }
    return unlit != 0;
}

bool Yv2Material::computeFlags(int32_t& flags) {
    // Transparency of 0.999 or more also marks the material invisible.
    if (transparency.value <= 0) return false;
    flags |= YvAppearanceFlags::kTransparent;
    if (transparency.value >= 0.999f) flags |= YvAppearanceFlags::kInvisible;
    return true;
}

// The two applies differ in where the record lives, in the invisibility limit,
// in when a record is reused, in who decides "unlit" and in the ambient colour
// of a white-diffuse material.
namespace {
// invisibleAlpha is the alpha at or below which nothing is drawn. With transparency 0.995 (alpha
// 0.005), the cached path (0.01) skips the shape and the plain path (0.001) draws it.
struct Material2Apply {
    bool cached;  // through the appearance's record
    float invisibleAlpha;
};

int32_t ApplyMaterial2(Yv2Material& m, YglRenderTraversal& t, int32_t flags, int32_t textureFlags,
                       RenderMaterial*& record, const Material2Apply& how) {
    RenderState& rs = *RenderStateOf(t);
    float alpha = 1;
    // Only the cached path asks the material whether it is unlit. The plain path relies on the
    // caller's flags.
    if (how.cached && m.isUnlit()) flags |= YvAppearanceFlags::kUnlit;
    if (m.transparency.value > 0) {
        flags |= YvAppearanceFlags::kTransparent;
        alpha = 1 - m.transparency.value;
        // This returns before any state is set, and changed is not cleared.
        if (alpha <= how.invisibleAlpha) return flags | YvAppearanceFlags::kTransparent | YvAppearanceFlags::kInvisible;
        SetAlphaAndBlending(rs, alpha);
    }
    const bool white = (flags & YvAppearanceFlags::kWhiteDiffuse) != 0;
    const bool unlit = (flags & YvAppearanceFlags::kUnlit) != 0;
    // The record may be reused only when no field has changed since it was made and, for the
    // cached path, textureFlags lacks 0x10.
    const bool mayReuse = m.changed == 0 && !(how.cached && (textureFlags & 0x10));
    if (mayReuse && ReuseMaterialRecord(rs, record, white ? 1 : 0)) {
        if (!how.cached) {
            // On reuse, the plain path still resets the current colour: white, emissive when
            // unlit, else diffuse.
            const Point3 c = white ? Point3(1, 1, 1) : unlit ? ColorOf(m.emissiveColor) : ColorOf(m.diffuseColor);
            SetCurrentColor(rs, c.x, c.y, c.z, alpha);
        }
    } else if (unlit || rs.unlit) {
        // Each channel takes the larger of diffuse and emissive. Diffuse (0.2, 0.8, 0) and
        // emissive (0.5, 0.1, 0) give (0.5, 0.8, 0).
        SetBaseColor(rs, record, Max(ColorOf(m.diffuseColor), ColorOf(m.emissiveColor)), alpha);
    } else {
        const float ai = m.ambientIntensity.value;
        // Ambient is diffuse times intensity, so (1, 0.5, 0) at 0.2 gives (0.2, 0.1, 0). A cached
        // white-diffuse material instead gets a grey of the intensity. Shininess 0.2 becomes an
        // exponent of 25.6.
        const Point3 ambient = how.cached && white ? Point3(ai, ai, ai) : ColorOf(m.diffuseColor) * ai;
        rs.SetMaterial(record, ambient, ColorOf(m.diffuseColor), ColorOf(m.specularColor), ColorOf(m.emissiveColor),
                       alpha, m.shininess.value * 128, white);
    }
    if (!(flags & YvAppearanceFlags::kTransparent)) {
        // An opaque material keeps blending on when textureFlags has bit 2, and otherwise resets
        // alpha to 1.
        if (textureFlags > 0 && (textureFlags & 2)) {
            SetAlphaBlending(rs, true);
        } else {
            SetAlphaAndBlending(rs, 1.0f);
        }
    }
    SetLit(rs, !unlit);
    // Clearing changed lets the next apply reuse the record.
    m.changed = 0;
    return flags;
}
}  // namespace

int32_t Yv2Material::applyMaterial(YglRenderTraversal& t, int32_t flags, int32_t textureFlags) {
    // Without a render state the flags come back unchanged.
    if (!RenderStateOf(t)) return flags;
    return ApplyMaterial2(*this, t, flags, textureFlags, materialRecord, {false, 0.001f});
}

int32_t Yv2Material::applyMaterialCached(YglRenderTraversal& t, int32_t flags, int32_t textureFlags,
                                         RenderMaterial*& record) {
    if (!RenderStateOf(t)) return flags;
    return ApplyMaterial2(*this, t, flags, textureFlags, record, {true, 0.01f});
}

// ---------------------------------------------------------------- YvMaterial

YvMaterial::~YvMaterial() { ReleaseMaterialRef(materialRecord); }

// This does not call the base handler. It clears the caches and goes through OnChanged instead.
int YvMaterial::OnFieldChanged(YvField*) {
    transparent = unlit = kYvNotComputed;
    maxValues = -1;
    OnChanged();
    return 1;
}

// A changed VRML 1.0 material must be drawn again: the browser is marked for
// redraw, though no parent is notified.
int YvMaterial::OnChanged() {
    maxValues = -1;
    // maxValues is recomputed at once.
    computeMaxCount();
    changed = 1;
    touchBrowser();
    return 1;
}

bool YvMaterial::isTransparent() {
    if (transparent == kYvNotComputed)
        transparent = transparency.getNum() > 0 && transparency.getValues()[0] > 0 ? 1 : 0;
    return transparent != 0;
}

bool YvMaterial::isUnlit() {
    if (unlit != kYvNotComputed) return unlit != 0;
    bool result = false;
    // A material is unlit with a single near-white emissive colour, or with any emissive colour
    // when ambient and diffuse are each empty or a single black.
    if (emissiveColor.getNum() == 1) {
        const Point3 e = emissiveColor.get1Value(0);
        result = e.x >= 0.99f && e.y >= 0.99f && e.z >= 0.99f;
    }
    if (!result && emissiveColor.getNum() > 0) {
        const bool ambientOk = ambientColor.getNum() == 0 ||
                               (ambientColor.getNum() == 1 && IsBlack(ambientColor.get1Value(0)));
        const bool diffuseOk = diffuseColor.getNum() == 0 ||
                               (diffuseColor.getNum() == 1 && IsBlack(diffuseColor.get1Value(0)));
        result = ambientOk && diffuseOk;
    }
    unlit = result ? 1 : 0;
    return result;
}

// maxValues is −1 while stale. Otherwise it is the largest count among the six fields.
int32_t YvMaterial::computeMaxCount() {
    if (maxValues < 0) {
        const int32_t counts[6] = {ambientColor.getNum(),  diffuseColor.getNum(), specularColor.getNum(),
                                   emissiveColor.getNum(), shininess.getNum(),    transparency.getNum()};
        maxValues = 0;
        for (int32_t n : counts) maxValues = std::max(maxValues, n);
    }
    return maxValues;
}

Point3 YvMaterial::getDiffuseColor(int index) {
    const int32_t n = computeMaxCount();
    // The index wraps by the largest field count, not by diffuse's own count, and an empty
    // material reads index 0.
    return diffuseColor.get1Value(n > 0 ? index % n : 0);
}

int32_t YvMaterial::apply(YglRenderTraversal& t, int32_t whiteDiffuse, int32_t textureResult) {
    RenderState* state = RenderStateOf(t);
    if (!state) return 0;
    RenderState& rs = *state;
    const bool white = (whiteDiffuse & YvAppearanceFlags::kWhiteDiffuse) != 0;
    int32_t result = 0;
    float alpha = 1;
    // Only the first value of each field is used here.
    const Point3 diffuse = diffuseColor.get1Value(0), emissive = emissiveColor.get1Value(0);
    const bool unlitMaterial = isUnlit();
    // Base-colour drawing applies when the material is unlit, the caller passes kUnlit, or the
    // render state is already unlit.
    const bool baseColor = unlitMaterial || (whiteDiffuse & YvAppearanceFlags::kUnlit) || rs.unlit;
    if (changed == 0 && ReuseMaterialRecord(rs, materialRecord, white ? 1 : 0)) {
        if (isTransparent()) {
            alpha = 1 - transparency.getValues()[0];
            result = alpha < 1 ? YvAppearanceFlags::kTransparent : 0;
        }
        // As when the record was made: a self-lit material is drawn unlit,
        // and blended as any other when it is transparent.
        if (unlitMaterial) result |= whiteDiffuse | YvAppearanceFlags::kUnlit;
        // The colour and lit flag go back to what the record was made with: the
        // shape before may have left its own, and unlit shapes draw in the colour.
        const Point3 c = baseColor ? Max(diffuse, emissive) : white ? Point3(1, 1, 1) : diffuse;
        SetCurrentColor(rs, c.x, c.y, c.z, alpha);
        SetLit(rs, !baseColor);
    } else {
        alpha = transparency.getNum() > 0 ? 1 - transparency.getValues()[0] : 1;
        result = alpha < 1 ? YvAppearanceFlags::kTransparent : 0;
        const Point3 ambient = ambientColor.get1Value(0), specular = specularColor.get1Value(0);
        if (baseColor) {
            SetBaseColor(rs, materialRecord, Max(diffuse, emissive), alpha);
        } else {
            // Without a shininess value, the exponent is 3.
            const float power = shininess.getNum() > 0 ? shininess.getValues()[0] * 128 : 3;
            rs.SetMaterial(materialRecord, ambient, diffuse, specular, emissive, alpha, power, white);
        }
        changed = 0;
        if (unlitMaterial) result |= whiteDiffuse | YvAppearanceFlags::kUnlit;
    }
    // Blending follows the same rule as the VRML 2.0 apply.
    if (result & YvAppearanceFlags::kTransparent) {
        SetAlphaAndBlending(rs, alpha);
    } else if (textureResult > 0 && (textureResult & 2)) {
        SetAlphaBlending(rs, true);
    } else {
        SetAlphaAndBlending(rs, 1.0f);
    }
    return result;
}

int YvMaterial::Do(YTraversal& t) {
    // The traversal's current appearance is cleared before this material is set.
    t.currentAppearance = nullptr;
    return YvSetMaterial(t, this);
}
int YvMaterialBinding::Do(YTraversal& t) { return YvSetElement(t, YvMaterialBindingElement::Kind(), this); }
int YvBaseColor::Do(YTraversal& t) { return YvSetBaseColor(t, this); }

namespace {
YvBaseColor* BaseColorOf(YvNode* n) {
    return n && n->IsA(&YvBaseColor::classType) ? static_cast<YvBaseColor*>(n) : nullptr;
}
YvMaterial* MaterialOf(YvNode* n) { return n && n->IsA(&YvMaterial::classType) ? static_cast<YvMaterial*>(n) : nullptr; }
}  // namespace

const YvMFColor* MaterialColorField(const YvMaterialElement& e) {
    // A BaseColor in the element takes precedence over a Material's diffuse colour.
    if (YvBaseColor* b = BaseColorOf(e.baseColor)) return &b->rgb;
    if (YvMaterial* m = MaterialOf(e.node)) return &m->diffuseColor;
    return nullptr;
}

bool MaterialColor(const YvMaterialElement& e, int i, Point3& out) {
    if (YvBaseColor* b = BaseColorOf(e.baseColor)) {
        if (b->rgb.getNum() <= 0) return false;
        // The double modulo wraps negative indices: i=−1 with three colours gives index 2.
        out = b->rgb.values[((i % b->rgb.getNum()) + b->rgb.getNum()) % b->rgb.getNum()];
        return true;
    }
    if (YvMaterial* m = MaterialOf(e.node)) {
        if (m->diffuseColor.getNum() <= 0) return false;
        out = m->getDiffuseColor(i);
        return true;
    }
    return false;
}

int MaterialColors(const YvMaterialElement& e, int n, PointArray& out) {
    const YvMFColor* list = nullptr;
    if (YvBaseColor* b = BaseColorOf(e.baseColor)) {
        list = &b->rgb;
    } else if (YvMaterial* m = MaterialOf(e.node)) {
        // A Material supplies whichever of emissive and diffuse has more values, and diffuse on a
        // tie.
        list = m->emissiveColor.getNum() > m->diffuseColor.getNum() ? &m->emissiveColor : &m->diffuseColor;
    }
    // A single colour is not spread per part, so 0 is returned. Otherwise the n colours cycle:
    // with a count of 3 and n=5 they come from 0, 1, 2, 0, 1.
    if (!list || list->getNum() <= 1 || n <= 0) return 0;
    const int count = list->getNum();
    out.SetLength(n);
    for (int i = 0; i < n; ++i) out[i] = list->values[i % count];
    return n;
}
