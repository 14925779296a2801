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

class YvNode;

// What the light and shape-hints elements read of the nodes they hold,
// implemented by those node classes; an element finds the interface on its
// node by dynamic_cast, so a node of another class reads as none.
class YvLightSource {
public:
    // Applies the light at index with the traversal's render state and current
    // model matrix.
    virtual void ApplyAtIndex(int index, YTraversal& t) = 0;

protected:
    ~YvLightSource() = default;
};

class YvShapeHintsSource {
public:
    virtual bool IsSolid() const = 0;
    virtual bool IsClockwise() const = 0;

protected:
    ~YvShapeHintsSource() = default;
};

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
// colour (the colours the shapes take: nodes/geometry/YvMaterial.h).
class YvMaterialElement : public YvElementClass<YvMaterialElement> {
    RT_DECLARE_TYPE()
public:
    void ResetPooled() {
        YvElement::ResetPooled();
        baseColor = nullptr;
    }

    YvNode* baseColor = nullptr;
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
    // The hints of the element's node; null without a node or for a node that
    // gives none.
    const YvShapeHintsSource* hints() const;
};

class YvTexture2Element : public YvElementClass<YvTexture2Element> {
    RT_DECLARE_TYPE()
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
    // The light of the element's node; null without a node or for a node that
    // is no light.
    YvLightSource* light() const;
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
