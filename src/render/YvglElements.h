// The VRML state elements of render traversals: the same kinds as their plain
// elements (vrml/YvElement.h), which they replace in a render walk, and each
// applies what it holds to the walk's render state when it becomes current.
#pragma once

#include "base/Matrix4.h"
#include "vrml/YvElement.h"

// Makes material and base colour the render state's current VRML 1.0 material.
class YvglMaterialElement : public YElementPool<YvglMaterialElement, YvMaterialElement> {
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

// Invalidates the applied appearance and texture; without a texture node it also
// switches device texturing off.
class YvglTexture2Element : public YElementPool<YvglTexture2Element, YvTexture2Element> {
    RT_DECLARE_TYPE()
public:
    void Apply(YTraversal& t) override;
};

class YvglLightModelElement : public YElementPool<YvglLightModelElement, YvLightModelElement> {
    RT_DECLARE_TYPE()
};

// In a render traversal: a light whose index is at or above the render state's
// count of lights in effect switches itself on at that index; otherwise the lights
// above the element's index are switched off. Either way the count becomes the
// element's index, so leaving a group switches off the lights it added.
// It remembers the model matrix under which it switched its light on, so that a
// shape drawn after the walk (a queued transparent one) can be lit by the same
// light again.
class YvglLightElement : public YElementPool<YvglLightElement, YvLightElement> {
    RT_DECLARE_TYPE()
public:
    void Apply(YTraversal& t) override;

    Matrix4 matrix;
};

// Deletes every pooled element of these classes.
void FreeYvglElementPools();
