// The light nodes (DirectionalLight, PointLight, SpotLight) and their base
// YvLight, which holds the fields they share. A light that is on pushes a light state element
// with the next device light slot; when that element becomes current in a render
// traversal, the light applies itself at that slot (ApplyAtIndex).
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvElement.h"
#include "vrml/YvSFields.h"

struct RenderLight;
class RenderState;

class YvLight : public YvNode, public YvLightSource {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvLight();
    ~YvLight() override;
    YvFieldData* getFieldData() override;
    // Marks the record stale; a change of on, or of a light that is on, asks
    // the browser for another frame.
    int OnFieldChanged(YvField* field) override;

    // Pushes a light element holding this light with the next light index, when
    // the light is on and the traversal carries light elements. 1 when pushed.
    int Do(YTraversal& t) override;
    // The render walk: a light that is off leaves the viewport; otherwise the
    // browser's lights option (spotlights for a SpotLight) decides, point and
    // spot lights register with the browser once, and the element is pushed.
    int Do(YglRenderTraversal& t) override;

    // Fills the light's device record from its fields in world coordinates and
    // switches it on at index; false (and nothing) for the base class.
    virtual bool ApplyLight(RenderState& renderState, int index, const Matrix4& modelMatrix);
    // Applies the light at index with the traversal's render state and current
    // model matrix; nothing for the base class.
    void ApplyAtIndex(int index, YTraversal& t) override;

    // Takes the light out of the viewport when its record is added there.
    void RemoveFromViewport(RenderState& renderState);

    YvSFBool on{true};
    YvSFFloat ambientIntensity{0.0f};
    YvSFFloat intensity{1.0f};
    YvSFColor color{1, 1, 1};
    YvSFVec3f attenuation{1, 0, 0};

    bool stale = true;  // the device record must be filled again
    RenderLight* record = nullptr;  // one reference, made on the first application
    bool global = false;            // applied by the browser for the whole scene
    bool collected = false;         // listed by the scene inventory

protected:
    // Steps 1, 4 and 5 of every application: makes the record, tells whether it
    // must be refilled, and fills the colours shared by every kind.
    bool PrepareRecord(RenderState& renderState);
    void FillColours(RenderState& renderState);
public:

    static YvClassFields fields;
};

// A light from one direction. Its field order differs from the base's, so the
// class keeps a table of its own.
class YvDirectionalLight : public YvLight {
    RT_DECLARE_TYPE()
public:
    YvDirectionalLight();
    YvFieldData* getFieldData() override;
    bool ApplyLight(RenderState& renderState, int index, const Matrix4& modelMatrix) override;
    void ApplyAtIndex(int index, YTraversal& t) override;

    YvSFVec3f direction{0, 0, -1};

    // The world direction last sent to the device; the first application
    // always counts as a change.
    float lastDirection[3] = {-1e30f, 0, 0};

    static YvClassFields fields;
};

class YvPointLight : public YvLight {
    RT_DECLARE_TYPE()
public:
    YvPointLight();
    YvFieldData* getFieldData() override;
    bool ApplyLight(RenderState& renderState, int index, const Matrix4& modelMatrix) override;
    void ApplyAtIndex(int index, YTraversal& t) override;
    // Copied per PROTO instance: each instance lights from its own place.
    bool needsInstanceCopy(YvPtrDict& visited) override;
    // The cube of edge radius centred on location; true when radius >= 0.
    bool getEffectBBox(Box3& box) override;

    YvSFVec3f location{0, 0, 0};
    YvSFFloat radius{100.0f};

    float lastLocation[3] = {-1e30f, 0, 0};
    bool registeredWithView = false;

    static YvClassFields fields;
};

class YvSpotLight : public YvLight {
    RT_DECLARE_TYPE()
public:
    YvSpotLight();
    YvFieldData* getFieldData() override;
    bool ApplyLight(RenderState& renderState, int index, const Matrix4& modelMatrix) override;
    void ApplyAtIndex(int index, YTraversal& t) override;
    bool needsInstanceCopy(YvPtrDict& visited) override;
    bool getEffectBBox(Box3& box) override;

    YvSFFloat beamWidth{1.570796f};
    YvSFFloat cutOffAngle{0.785398f};
    YvSFVec3f location{0, 0, 0};
    YvSFVec3f direction{0, 0, -1};
    YvSFFloat dropOffRate{0.0f};  // stored and written only
    YvSFFloat radius{100.0f};

    float lastLocation[3] = {-1e30f, 0, 0};
    float lastDirection[3] = {-1e30f, 0, 0};
    bool registeredWithView = false;

    static YvClassFields fields;
};
