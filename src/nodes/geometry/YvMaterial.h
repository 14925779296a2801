// Material nodes: the VRML 2.0 Material, and the VRML 1.0 Material,
// MaterialBinding and BaseColor.
#pragma once

#include <cstdint>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

class PointArray;
class Point3;
struct RenderMaterial;
class YvMaterialElement;
class RenderState;
class YglRenderTraversal;

// The appearance flags that the appearance and material applies write into the
// render traversal and the geometry reads.
struct YvAppearanceFlags {
    static constexpr int32_t kUnlit = 1;         // constant colour, lighting off
    static constexpr int32_t kTransparent = 2;   // transparency above 0
    static constexpr int32_t kWhiteDiffuse = 4;  // the texture shows its own colours
    static constexpr int32_t kInvisible = 8;     // (almost) fully transparent: not drawn
};

// Cache bytes of the material nodes: 255 until computed.
constexpr uint8_t kYvNotComputed = 255;

class Yv2Material : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2Material();
    // Releases the material record.
    ~Yv2Material() override;
    YvFieldData* getFieldData() override;
    // Marks the node changed and drops both cache bytes, then the event cascade.
    int OnFieldChanged(YvField* field) override;
    // Marks the node changed and the browser for redraw.
    int OnChanged() override;
    // A field holding exactly its default value is marked default.
    int markDefaultFields(int mode) override;

    // transparency > 0 (cached).
    bool isTransparent();
    // emissiveColor at least 0.99 in every component, or diffuseColor and
    // specularColor both exactly black (cached).
    bool isUnlit();
    // Adds 2 to flags when transparency is above 0, and 8 as well when it is
    // 0.999 or more; answers whether it is above 0.
    bool computeFlags(int32_t& flags);
    // Apply through the node's own record; the appearance flags after the apply.
    int32_t applyMaterial(YglRenderTraversal& t, int32_t flags, int32_t textureFlags);
    // Apply through the appearance's record (textured materials on devices that
    // do not light in RGB).
    int32_t applyMaterialCached(YglRenderTraversal& t, int32_t flags, int32_t textureFlags,
                                RenderMaterial*& record);
    const YvSFColor& getDiffuseColor() const { return diffuseColor; }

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
    ~YvMaterial() override;
    YvFieldData* getFieldData() override;
    // Drops both cache bytes and the value count, then OnChanged; 1.
    int OnFieldChanged(YvField* field) override;
    // Recounts the values, marks the node changed and the browser for redraw; 1.
    int OnChanged() override;
    // Becomes the current material (in place, base colour none) and clears the
    // traversal's current appearance.
    int Do(YTraversal& t) override;

    // At least one transparency value and the first above 0 (cached).
    bool isTransparent();
    // See the unlit rules of the VRML 1.0 material (cached).
    bool isUnlit();
    // The largest value count over the six fields (cached).
    int32_t computeMaxCount();
    // diffuseColor at index modulo the largest value count.
    Point3 getDiffuseColor(int index);
    // Applies the first value of each field to the render state; whiteDiffuse is
    // 0 or 4, textureResult what the texture's apply returned. Answers 1 for an
    // unlit material (plus whiteDiffuse), 2 for a transparent one, else 0.
    int32_t apply(YglRenderTraversal& t, int32_t whiteDiffuse, int32_t textureResult);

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
    int Do(YTraversal& t) override;

    YvSFEnum value{kYvBindingDefault};

    static YvClassFields fields;
};

class YvBaseColor : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvBaseColor();
    YvFieldData* getFieldData() override;
    // Overrides the current material's diffuse colour, in place.
    int Do(YTraversal& t) override;

    YvMFColor rgb;

    static YvClassFields fields;
};

// The colours of the VRML 1.0 shapes under a material element.
// The colour list: the base colour's rgb, else the material's diffuseColor;
// null without either.
const YvMFColor* MaterialColorField(const YvMaterialElement& e);
// Colour i: the base colour's rgb at i modulo its count, else the material's
// diffuse colour at i. False without a colour.
bool MaterialColor(const YvMaterialElement& e, int i, Point3& out);
// Colours for n vertices from the base colour's rgb, else from the material's
// emissiveColor when it holds more values than diffuseColor, else from
// diffuseColor; the values repeat cyclically. 0 and nothing filled with one
// value or fewer, else n.
int MaterialColors(const YvMaterialElement& e, int n, PointArray& out);
