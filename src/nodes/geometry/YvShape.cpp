/*
 * Implements the VRML 2.0 Shape and Appearance nodes, and binds the field tables of these and of
 * the Color, Coordinate, Normal and TextureCoordinate data nodes. For the length of each of its
 * slots a Shape is the traversal's current shape, and it hands the traversal to its appearance and
 * then to its geometry. The Do slots of an Appearance only make it the traversal's current
 * appearance and mark it unapplied. apply then turns material, texture and texture transform into
 * render state, comparing them with the traversal's currentMaterial, currentTexture and
 * currentTextureTransform so that repeated values are not set again. Field and child changes of
 * both nodes call touchBrowser.
 */
#include "nodes/geometry/YvShape.h"

#include "interaction/YRaySelectTraversal.h"
#include "nodes/media/YvTexture.h"
#include "render/RenderBlend.h"
#include "render/RenderState.h"
#include "vrml/YTraversal.h"
#include "nodes/grouping/YvTextureTransform.h"

RT_DEFINE_TYPE(YvShape, YvNode);
RT_DEFINE_TYPE(YvAppearance, YvNode);
RT_DEFINE_TYPE(YvColor, YvNode);
RT_DEFINE_TYPE(YvCoordinate, YvNode);
RT_DEFINE_TYPE(Yv2Normal, YvNode);
RT_DEFINE_TYPE(YvTextureCoordinate, YvNode);

namespace {
// Each entry gives a field's name, marks it exposed and maps it to its member. The YvClassFields
// statics built from these tables, attached in each constructor, bind the members of every
// instance.
const YvFieldDecl kShapeFields[] = {
    {"appearance", kYvExposedField, yvFieldOf<&YvShape::appearance>},
    {"geometry", kYvExposedField, yvFieldOf<&YvShape::geometry>},
};
const YvFieldDecl kAppearanceFields[] = {
    {"material", kYvExposedField, yvFieldOf<&YvAppearance::material>},
    {"texture", kYvExposedField, yvFieldOf<&YvAppearance::texture>},
    {"textureTransform", kYvExposedField, yvFieldOf<&YvAppearance::textureTransform>},
};
const YvFieldDecl kColorFields[] = {
    {"color", kYvExposedField, yvFieldOf<&YvColor::color>},
};
const YvFieldDecl kCoordinateFields[] = {
    {"point", kYvExposedField, yvFieldOf<&YvCoordinate::point>},
};
const YvFieldDecl kNormalFields[] = {
    {"vector", kYvExposedField, yvFieldOf<&Yv2Normal::vector>},
};
const YvFieldDecl kTextureCoordinateFields[] = {
    {"point", kYvExposedField, yvFieldOf<&YvTextureCoordinate::point>},
};
}  // namespace

YvClassFields YvShape::fields(kShapeFields);
YvClassFields YvAppearance::fields(kAppearanceFields);
YvClassFields YvColor::fields(kColorFields);
YvClassFields YvCoordinate::fields(kCoordinateFields);
YvClassFields Yv2Normal::fields(kNormalFields);
YvClassFields YvTextureCoordinate::fields(kTextureCoordinateFields);

YvShape::YvShape() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvShape::getFieldData() { return fields.data(); }

YvAppearance::YvAppearance() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvAppearance::getFieldData() { return fields.data(); }

// ---------------------------------------------------------------- Shape

namespace {

// The shape is the traversal's current shape while one of its slots runs.
class CurrentShape {
public:
    // The destructor runs on every return path of a slot, so the shape stops being current when
    // the slot ends, whether or not the geometry drew.
    CurrentShape(YTraversal& t, YvNode* shape) : t_(t) { t.currentShape = shape; }
    ~CurrentShape() { t_.currentShape = nullptr; }

private:
    YTraversal& t_;
};

// A null node counts as 0, which is why a Shape without geometry returns 0 from every slot.
int TraverseNode(YvNode* node, YTraversal& t) { return node ? node->Traverse(&t) : 0; }

}  // namespace

int YvShape::Do(YglRenderTraversal& t) {
    CurrentShape scope(t, this);
    // Three cases: the appearance node is traversed; failing that, the traversal's default
    // appearance is made current directly; failing both, no appearance is current.
    if (YvNode* a = appearance.getValue()) {
        a->Traverse(&t);
    } else if (t.defaultAppearance) {
        t.defaultAppearance->Do(t);
    } else {
        t.currentAppearance = nullptr;  // no browser defaults: drawn as VRML 1.0 geometry
    }
    return TraverseNode(geometry.getValue(), t);
}

int YvShape::Do(YTraversal& t) {
    CurrentShape scope(t, this);
    // The appearance's result is dropped. Only the geometry's result is returned.
    TraverseNode(appearance.getValue(), t);
    return TraverseNode(geometry.getValue(), t);
}

int YvShape::Do(YBBoxTraversal& t) {
    CurrentShape scope(t, this);
    return TraverseNode(geometry.getValue(), t);
}

int YvShape::DoRaySelect(YPathTraversal& base) {
    // The cast requires every caller to pass a YRaySelectTraversal.
    auto& t = static_cast<YRaySelectTraversal&>(base);
    CurrentShape scope(t, this);
    // The path entry's field is switched before each child is traversed, so a hit records whether
    // it came through appearance or through geometry. Swapping the order would mislabel the hits.
    YPathScope path(t, this);
    path.frame.field = &appearance;
    if (YvNode* a = appearance.getValue()) a->Traverse(&t);
    else if (t.defaultAppearance) t.defaultAppearance->Do(static_cast<YPathTraversal&>(t));
    path.frame.field = &geometry;
    return TraverseNode(geometry.getValue(), t);
}

bool YvShape::getBBox(Box3& box) {
    YvNode* g = geometry.getValue();
    // Short-circuits: without geometry the box is left untouched and the result is false.
    return g && g->getBBox(box);
}

int YvShape::OnFieldChanged(YvField* field) {
    touchBrowser();
    return YvNode::OnFieldChanged(field);
}

int YvShape::markDefaultFields(int) {
    // Only null node fields are marked default, so a set appearance or geometry keeps its
    // non-default state.
    for (YvSFNode* field : {&appearance, &geometry})
        if (!field->getValue()) field->setDefault(true);
    return 0;
}

int YvShape::OnChildChanged(YvNode* child) {
    touchBrowser();
    return YvNode::OnChildChanged(child);
}

// ---------------------------------------------------------------- Appearance

YvAppearance::~YvAppearance() { ReleaseMaterialRef(materialRecord); }

// Any field change goes through OnChanged, and the result is 1 whatever the base class returns.
int YvAppearance::OnFieldChanged(YvField*) {
    OnChanged();
    return 1;
}

int YvAppearance::OnChanged() {
    // Setting changed stops apply from reusing the white material record of an appearance without
    // material until apply has run once.
    changed = 1;
    touchBrowser();
    return YvNode::OnChanged();
}

int YvAppearance::markDefaultFields(int) {
    for (YvSFNode* field : {&material, &texture, &textureTransform})
        if (!field->getValue()) field->setDefault(true);
    return 0;
}

int YvAppearance::OnChildChanged(YvNode* child) {
    touchBrowser();
    // A change from the textureTransform child keeps the record. A material or texture change
    // drops it, but only when the record holds a handle.
    if (child != textureTransform.getValue() && materialRecord && materialRecord->handle)
        ReleaseMaterialRef(materialRecord);
    return YvNode::OnChildChanged(child);
}

int YvAppearance::Do(YglRenderTraversal& t) {
    // Only a switch to a different appearance clears appearanceApplied, so meeting the same
    // appearance again keeps the state already applied.
    if (t.currentAppearance != this) {
        t.currentAppearance = this;
        t.appearanceApplied = 0;
    }
    return 1;
}

int YvAppearance::Do(YTraversal& t) {
    if (t.currentAppearance != this) {
        t.currentAppearance = this;
        t.appearanceApplied = 0;
    }
    int result = 0;
    // The result is the Traverse result of the last non-null child, or 0 when all three are null.
    for (YvSFNode* f : {&material, &texture, &textureTransform})
        if (YvNode* n = f->getValue()) result = n->Traverse(&t);
    return result;
}

int YvAppearance::Do(YPathTraversal& t) {
    if (t.currentAppearance != this) {
        t.currentAppearance = this;
        t.appearanceApplied = 0;
    }
    YPathScope path(t, this);
    int result = 0;
    for (YvSFNode* f : {&material, &texture, &textureTransform}) {
        path.frame.field = f;
        if (YvNode* n = f->getValue()) result = n->Traverse(&t);
    }
    return result;
}

namespace {

// The node a field stands for in this traversal, when it is of the class.
template <class T>
T* EffectiveOf(const YvSFNode& field, YTraversal& t) {
    // effectiveNode resolves the field's node for this traversal. A node of another class yields
    // nullptr, which callers treat as absent.
    YvNode* n = field.getValue();
    if (n) n = n->effectiveNode(&t);
    return n && n->IsA(&T::classType) ? static_cast<T*>(n) : nullptr;
}

// Texturing off: no texture bound, textures not enabled.
void UnbindTexture(RenderState& rs) {
    // When texturing is already off the call does nothing, so repeated calls do not clear the
    // texture again.
    if (!rs.texturingOn) return;
    rs.ClearTexture();
    rs.texturingOn = false;
    rs.texturesEnabled = false;
}

constexpr int kDecalBlend = 1;

}  // namespace

int YvAppearance::apply(YglRenderTraversal& t) {
    RenderState* state = RenderStateOf(t);
    if (!state) return 0;
    RenderState& rs = *state;
    // Frees space in a locked buffer before state is added. Example: capacity 4096 with 4000 bytes
    // pending leaves 96, which is at most 128, so the buffer is flushed.
    if (!rs.level6 && rs.BufferLocked() && rs.BufferCapacity() - rs.PendingBytes() <= 128) rs.FlushExecuteBuffer();

    // Material, and the early return of a transparent one while shapes are deferred.
    Yv2Material* mat = EffectiveOf<Yv2Material>(material, t);
    int32_t flags = 0;
    bool transparent = false;
    if (mat) {
        // With the same material as last time, the stored appearanceFlags are reused instead of
        // calling computeFlags, which both fills flags and returns transparency.
        if (mat == t.currentMaterial) {
            flags = t.appearanceFlags;
            transparent = (flags & kTransparent) != 0;
        } else {
            transparent = mat->computeFlags(flags);
            t.appearanceFlags = flags;
        }
        // On this early return appearanceApplied stays 0 and no texture or transform is set. Only
        // currentMaterial is recorded.
        if (transparent && t.deferTransparent > 0) {
            t.currentMaterial = mat;
            return 0;
        }
    }

    // Texture.
    bool somethingChanged = false;
    YvTexture* tex = nullptr;
    // somethingChanged is set whenever texturing is on, even when the texture is unchanged. The
    // reuse shortcut further down can therefore only be taken with texturing off.
    if (t.texturing) {
        tex = EffectiveOf<YvTexture>(texture, t);
        if (tex == t.currentTexture) {
            if (tex && !(tex->textureFlags & YvTexture::kIntensity) && rs.texturingOn && rs.texturesReplaceDiffuse)
                flags |= kWhiteDiffuse;
        } else if (!tex) {
            UnbindTexture(rs);
            t.currentTexture = nullptr;
            t.textureFlags = 0;
        } else {
            // Define runs only on the first use of the texture. Bit 0x10 is later added to tf so
            // that the no-material branch does not reuse its record on that frame.
            const bool loadedNow = !(tex->textureFlags & YvTexture::kDefined);
            if (loadedNow) tex->Define(t);
            t.currentTexture = tex;
            int32_t tf;
            if ((tex->textureFlags & YvTexture::kHasAlpha) && !(tex->textureFlags & YvTexture::kColourKeyed) &&
                t.deferTransparent > 0) {
                tf = 2;  // deferred without binding: bound when the queue draws it
            } else {
                tf = tex->Apply(t);
                // A tf above 0 means the texture was bound. Otherwise texturing is switched off,
                // and the non-positive tf is still stored as t.textureFlags.
                if (tf > 0) {
                    if (loadedNow) tf |= 0x10;
                    if (!(tex->textureFlags & YvTexture::kIntensity) && rs.texturesReplaceDiffuse) flags |= kWhiteDiffuse;
                } else {
                    UnbindTexture(rs);
                }
            }
            t.textureFlags = tf;
        }
        somethingChanged = true;
    }
    const int32_t textureFlags = t.textureFlags;
    if (pictureOnly && !(tex && textureFlags > 0)) {
        // Nothing to show. The flags reach no other shape: the next
        // appearance works its own out, whatever its material.
        t.currentMaterial = kYvNotApplied;
        t.appearanceFlags = kInvisible;
        t.appearanceApplied = 1;
        return 0;
    }

    // Texture transform.
    if (t.currentTextureTransform != textureTransform.getValue()) {
        if (Yv2TextureTransform* tt = EffectiveOf<Yv2TextureTransform>(textureTransform, t);
            tt) {
            tt->apply(t);
            t.currentTextureTransform = textureTransform.getValue();
        } else {
            rs.ResetTextureMatrix();
            t.currentTextureTransform = nullptr;
        }
    }

    // Nothing needs to be set: appearanceApplied is marked and changed is cleared, with the
    // texture and material state left as they were.
    if (!somethingChanged && mat && mat == t.currentMaterial) {
        t.appearanceApplied = 1;
        changed = 0;
        return 0;
    }

    // A texture that failed to bind draws with the browser's default material.
    if (tex && !rs.texturesEnabled && !mat && t.defaultMaterial && t.defaultMaterial->IsA(&Yv2Material::classType))
        mat = static_cast<Yv2Material*>(t.defaultMaterial);
    t.currentMaterial = mat;

    if (mat) {
        if (mat->isUnlit()) {
            flags |= kUnlit;
            // The alpha is 1 minus transparency. For example, a transparency of 0.25 gives an
            // alpha of 0.75.
            SetCurrentColor(rs, mat->emissiveColor.red, mat->emissiveColor.green, mat->emissiveColor.blue,
                            1 - mat->transparency.value);
        }
        if (rs.texturesEnabled) {
            // The decal blend is used only for an unlit, opaque material whose bound texture flags
            // have none of the bits in 0xe. For example, tf 2 gives 2 & 0xe nonzero, so bestBlend
            // is used.
            const bool decal = (flags & kUnlit) && !mat->isTransparent() && !(textureFlags > 0 && (textureFlags & 0xe));
            SetTextureBlend(rs, decal ? kDecalBlend : rs.bestBlend);
        }
        // Without RGB lighting but with textures on, the material goes through materialRecord so
        // the record can be kept between frames.
        if (rs.rgbLighting || !rs.texturesEnabled) flags = mat->applyMaterial(t, flags, textureFlags);
        else flags = mat->applyMaterialCached(t, flags, textureFlags, materialRecord);
    } else {
        flags |= kUnlit | kWhiteDiffuse;
        // The record is reused only if the node is unchanged, the texture was not loaded during
        // this call, and ReuseMaterialRecord accepts the record.
        const bool reused = !changed && !(textureFlags > 0 && (textureFlags & 0x10)) &&
                            ReuseMaterialRecord(rs, materialRecord, -1);
        if (reused) {
            SetCurrentColor(rs, 1, 1, 1, 1);
        } else {
            const float white[4] = {1, 1, 1, 1};
            rs.SetBaseColor(materialRecord, white);
        }
        // Bit 2 of a positive tf turns alpha blending on. Otherwise the alpha is forced to 1.
        if (textureFlags > 0 && (textureFlags & 2)) {
            SetAlphaBlending(rs, true);
        } else {
            SetAlphaAndBlending(rs, 1.0f);
        }
        if (rs.texturesEnabled) {
            const bool best = transparent || (textureFlags > 0 && (textureFlags & 0xe));
            SetTextureBlend(rs, best ? rs.bestBlend : kDecalBlend);
        }
    }
    // Lighting follows kUnlit. The final flags are stored for the shapes that share this material
    // on later calls.
    SetLit(rs, !(flags & kUnlit));
    t.appearanceFlags = flags;
    t.appearanceApplied = 1;
    changed = 0;
    return 0;
}

YvColor::YvColor() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvColor::getFieldData() { return fields.data(); }

YvCoordinate::YvCoordinate() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvCoordinate::getFieldData() { return fields.data(); }

Yv2Normal::Yv2Normal() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* Yv2Normal::getFieldData() { return fields.data(); }

YvTextureCoordinate::YvTextureCoordinate() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvTextureCoordinate::getFieldData() { return fields.data(); }
