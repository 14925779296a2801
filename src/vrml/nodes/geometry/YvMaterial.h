// Material nodes: the VRML 2.0 Material, and the VRML 1.0 Material,
// MaterialBinding and BaseColor.
#pragma once

#include <cstdint>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

class RenderMaterial;

// Cache bytes of the material nodes: 255 until computed.
constexpr uint8_t kYvNotComputed = 255;

class Yv2Material : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2Material();
    YvFieldData* getFieldData() override;

    YvSFFloat ambientIntensity{0.2f};
    YvSFColor diffuseColor{0.8f, 0.8f, 0.8f};
    YvSFColor specularColor{0, 0, 0};
    YvSFColor emissiveColor{0, 0, 0};
    YvSFFloat shininess{0.2f};
    YvSFFloat transparency{0};

    uint8_t transparent = kYvNotComputed;
    uint8_t unlit = kYvNotComputed;
    // 255 at construction, 1 after a change, 0 after an apply.
    uint8_t changed = 255;
    RenderMaterial* materialRecord = nullptr;  // the device record, once made

    static YvClassFields fields;
};

class YvMaterial : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvMaterial();
    YvFieldData* getFieldData() override;

    YvMFColor ambientColor;
    YvMFColor diffuseColor;
    YvMFColor specularColor;
    YvMFColor emissiveColor;
    YvMFFloat shininess;
    YvMFFloat transparency;

    // The largest value count over the six fields; -1 until computed.
    int32_t maxValues = -1;
    uint8_t transparent = kYvNotComputed;
    uint8_t unlit = kYvNotComputed;
    uint8_t changed = 1;
    RenderMaterial* materialRecord = nullptr;

    static YvClassFields fields;
};

// The nine values of the "Binding" enumeration, shared with NormalBinding.
enum YvBinding : int32_t {
    kYvBindingDefault = 0,
    kYvBindingNone = 1,
    kYvBindingOverall = 2,
    kYvBindingPerPart = 3,
    kYvBindingPerPartIndexed = 4,
    kYvBindingPerFace = 5,
    kYvBindingPerFaceIndexed = 6,
    kYvBindingPerVertex = 7,
    kYvBindingPerVertexIndexed = 8,
};
extern const YvEnumDecl kYvBindingEnums[9];

class YvMaterialBinding : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvMaterialBinding();
    YvFieldData* getFieldData() override;

    YvSFEnum value{kYvBindingDefault};

    static YvClassFields fields;
};

class YvBaseColor : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvBaseColor();
    YvFieldData* getFieldData() override;

    YvMFColor rgb;

    static YvClassFields fields;
};
