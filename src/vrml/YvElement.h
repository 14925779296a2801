// VRML state elements. VRML 1.0 scenes are stateful: a property node (Coordinate3,
// Material, Normal, ShapeHints, Texture2, FontStyle, ...) changes what the shapes
// that follow it in the same group use. The traversal carries that state as one
// element kind per property; a property node installs an element that points at
// it, and shapes read the elements they need (a null node stands for the VRML 1.0
// default of that property). The same mechanism carries the pointing-device
// sensors and anchors above a node (for picking) and the inline or scene a walk is
// inside (for relative URLs).
//
// The node pointer holds no reference: the scene outlives the walk.
#pragma once

#include <cstdint>
#include <optional>

#include "vrml/YStackableAttribute.h"

class PointArray;
class Point3;
class YvMFColor;
class YvNode;
class YvShellModifier;

class YvElement : public YElementPool<YvElement, YElementKind<YvElement, YStackableAttribute>> {
    RT_DECLARE_TYPE()
public:
    void ResetPooled() {
        YStackableAttribute::ResetPooled();
        node = nullptr;
    }

    YvNode* node = nullptr;
};

// A VRML element class with its own kind number and free list.
template <class Self, class Base = YvElement>
using YvElementClass = YElementPool<Self, YElementKind<Self, Base>>;

class YvProfileCurveElement : public YvElementClass<YvProfileCurveElement> {
    RT_DECLARE_TYPE()
};
class YvProfileCoordElement : public YvElementClass<YvProfileCoordElement> {
    RT_DECLARE_TYPE()
};
class YvCoordinate3Element : public YvElementClass<YvCoordinate3Element> {
    RT_DECLARE_TYPE()
};

// The Material node in effect and the BaseColor node that overrides its diffuse
// colour.
class YvMaterialElement : public YvElementClass<YvMaterialElement> {
    RT_DECLARE_TYPE()
public:
    void ResetPooled() {
        YvElement::ResetPooled();
        baseColor = nullptr;
    }
    // The colour list of the shapes: the base colour's rgb, else the material's
    // diffuseColor; null without either.
    const YvMFColor* colorField() const;
    // Colour i: the base colour's rgb at i modulo its count, else the material's
    // diffuse colour at i. False without a colour.
    bool color(int i, Point3& out) const;
    // Colours for n vertices from the base colour's rgb, else from the material's
    // emissiveColor when it holds more values than diffuseColor, else from
    // diffuseColor; the values repeat cyclically. 0 and nothing filled with one
    // value or fewer, else n.
    int colors(int n, PointArray& out) const;

    YvNode* baseColor = nullptr;
};
// Makes material and base colour the render state's current VRML 1.0 material.
class YvglMaterialElement : public YElementPool<YvglMaterialElement, YvMaterialElement> {
    RT_DECLARE_TYPE()
public:
    void Apply(YTraversal& t) override;
};

class YvMaterialBindingElement : public YvElementClass<YvMaterialBindingElement> {
    RT_DECLARE_TYPE()
};
class YvTextureCoordinateBindingElement : public YvElementClass<YvTextureCoordinateBindingElement> {
    RT_DECLARE_TYPE()
};
class YvNormalBindingElement : public YvElementClass<YvNormalBindingElement> {
    RT_DECLARE_TYPE()
};
class YvNormalElement : public YvElementClass<YvNormalElement> {
    RT_DECLARE_TYPE()
};
// With a ShapeHints node: sets the traversal's solid and clockwise flags.
class YvShapeHintsElement : public YvElementClass<YvShapeHintsElement> {
    RT_DECLARE_TYPE()
public:
    void Apply(YTraversal& t) override;
};
// With a ShapeHints node: sets the render state's culling flags and, on a device
// that can cull, its cull mode.
class YvglShapeHintsElement : public YElementPool<YvglShapeHintsElement, YvShapeHintsElement> {
    RT_DECLARE_TYPE()
public:
    void Apply(YTraversal& t) override;
};

class YvTexture2Element : public YvElementClass<YvTexture2Element> {
    RT_DECLARE_TYPE()
};
// Invalidates the applied appearance and texture; without a texture node it also
// switches device texturing off.
class YvglTexture2Element : public YElementPool<YvglTexture2Element, YvTexture2Element> {
    RT_DECLARE_TYPE()
public:
    void Apply(YTraversal& t) override;
};

class YvTextureCoordinate2Element : public YvElementClass<YvTextureCoordinate2Element> {
    RT_DECLARE_TYPE()
};
class YvComplexityElement : public YvElementClass<YvComplexityElement> {
    RT_DECLARE_TYPE()
};
class YvFontStyleElement : public YvElementClass<YvFontStyleElement> {
    RT_DECLARE_TYPE()
};
// Pushed without a node.
class YvLightModelElement : public YvElementClass<YvLightModelElement> {
    RT_DECLARE_TYPE()
};
class YvglLightModelElement : public YElementPool<YvglLightModelElement, YvLightModelElement> {
    RT_DECLARE_TYPE()
};

// The last light pushed and the device light slot it takes; a light pushes with
// the current element's lightIndex + 1.
class YvLightElement : public YvElementClass<YvLightElement> {
    RT_DECLARE_TYPE()
public:
    void ResetPooled() {
        YvElement::ResetPooled();
        lightIndex = -1;
    }
    int32_t lightIndex = -1;
};
// In a render traversal: a light whose index is at or above the render state's
// count of lights in effect switches itself on at that index; otherwise the lights
// above the element's index are switched off. Either way the count becomes the
// element's index, so leaving a group switches off the lights it added.
class YvglLightElement : public YElementPool<YvglLightElement, YvLightElement> {
    RT_DECLARE_TYPE()
public:
    void Apply(YTraversal& t) override;
};

// An enabled pointing-device sensor or anchor, and the grouping node holding it.
class YvWWWAnchorElement : public YvElementClass<YvWWWAnchorElement> {
    RT_DECLARE_TYPE()
public:
    void ResetPooled() {
        YvElement::ResetPooled();
        group = nullptr;
    }
    YvNode* group = nullptr;
};

// The inline, scene or EXTERNPROTO whose content is being walked.
class YvWWWInlineElement : public YvElementClass<YvWWWInlineElement> {
    RT_DECLARE_TYPE()
};

// The current shell modifier (a ColorGradient): geometry drawn while it is set
// passes its shell through the modifier first. time is the time offset taken
// when the element was installed.
class YvModifierElement : public YvElementClass<YvModifierElement> {
    RT_DECLARE_TYPE()
public:
    void ResetPooled() {
        YvElement::ResetPooled();
        modifier = nullptr;
        time = 0;
    }
    YvShellModifier* modifier = nullptr;
    float time = 0;
};

// The push rules of the property nodes. Each answers 0 and changes nothing when
// the traversal does not carry the element's kind, else 1.
// A new element of the current element's class holding `node`, installed at the
// current level:
int YvSetElement(YTraversal& t, int kind, YvNode* node);
// The same, except that an element installed at the current level is changed in
// place and applied again (Coordinate3, Coordinate4, the profile coordinates,
// Texture2 in render traversals):
int YvSetElementInPlace(YTraversal& t, int kind, YvNode* node);
// Material: in place; material := node, base colour := none.
int YvSetMaterial(YTraversal& t, YvNode* material);
// BaseColor: in place; keeps the current material and sets the base colour.
int YvSetBaseColor(YTraversal& t, YvNode* baseColor);

// Transform nodes: the model matrix becomes local times the current matrix (local
// applied first), changed in place when the current element was installed at the
// current level (its caches are then marked stale and it is applied again).
int YvTransformInPlace(YTraversal& t, const Matrix4& local);
// Texture transforms: the same for the texture matrix. With an id the element
// takes it as the id of its new value; without one it keeps its id.
int YvTextureTransformInPlace(YTraversal& t, const Matrix4& local, std::optional<int32_t> id = std::nullopt);

// Deletes every pooled element of the VRML element classes.
void FreeYvElementPools();
