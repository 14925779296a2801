// YvLight: the base of the light nodes (DirectionalLight, PointLight, SpotLight),
// with the fields they share. A light that is on pushes a light state element
// with the next device light slot; when that element becomes current in a render
// traversal, the light applies itself at that slot (ApplyAtIndex).
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

class RenderState;

class YvLight : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvLight();
    YvFieldData* getFieldData() override;
    int OnFieldChanged(YvField* field) override;

    // Pushes a light element holding this light with the next light index, when
    // the light is on and the traversal carries light elements. 1 when pushed.
    int Do(YTraversal& t) override;

    // Fills the light's device record from its fields in world coordinates and
    // switches it on at index; false (and nothing) for the base class.
    virtual bool ApplyLight(RenderState& renderState, int index, const Matrix4& modelMatrix);
    // Applies the light at index with the traversal's render state and current
    // model matrix; nothing for the base class.
    virtual void ApplyAtIndex(int index, YTraversal& t);

    YvSFBool on{true};
    YvSFFloat ambientIntensity{0.0f};
    YvSFFloat intensity{1.0f};
    YvSFColor color{1, 1, 1};
    YvSFVec3f attenuation{1, 0, 0};

    bool stale = true;  // the device record must be filled again

    static YvClassFields fields;
};
