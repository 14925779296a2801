// Shape and Appearance, and the VRML 2.0 data nodes the geometry nodes take
// their values from: Color, Coordinate, Normal and TextureCoordinate.
#pragma once

#include <cstdint>

#include "base/Box3.h"

#include "vrml/YvFieldData.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "nodes/geometry/YvMaterial.h"

class YvShape : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvShape();
    YvFieldData* getFieldData() override;

    // The four Do slots make the shape the traversal's current shape while they
    // run. Render: the appearance (or the traversal's default appearance) becomes
    // current, then the geometry draws; its result, 0 without geometry.
    int Do(YglRenderTraversal& t) override;
    // The appearance, then the geometry.
    int Do(YTraversal& t) override;
    // The geometry only.
    int Do(YBBoxTraversal& t) override;
    // The appearance and the geometry under a path entry naming their fields.
    int DoRaySelect(YPathTraversal& t) override;
    // The geometry's box; false without geometry.
    bool getBBox(Box3& box) override;
    int OnFieldChanged(YvField* field) override;
    int OnChildChanged(YvNode* child) override;
    // A null appearance or geometry is marked default.
    int markDefaultFields(int mode) override;

    YvSFNode appearance;
    YvSFNode geometry;

    static YvClassFields fields;
};

class YvAppearance : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // Appearance flags written into the render traversal by apply.
    static constexpr int32_t kUnlit = YvAppearanceFlags::kUnlit;
    static constexpr int32_t kTransparent = YvAppearanceFlags::kTransparent;
    static constexpr int32_t kWhiteDiffuse = YvAppearanceFlags::kWhiteDiffuse;
    static constexpr int32_t kInvisible = YvAppearanceFlags::kInvisible;

    YvAppearance();
    // Releases the material record.
    ~YvAppearance() override;
    YvFieldData* getFieldData() override;
    int OnFieldChanged(YvField* field) override;
    int OnChanged() override;
    // A changed material or texture child drops the material record.
    int OnChildChanged(YvNode* child) override;
    // A null material, texture or texture transform is marked default.
    int markDefaultFields(int mode) override;

    // Makes the appearance the traversal's current one (not yet applied); 1.
    int Do(YglRenderTraversal& t) override;
    // The same, then material, texture and texture transform.
    int Do(YTraversal& t) override;
    // The same under a path entry naming each field.
    int Do(YPathTraversal& t) override;

    // Turns material, texture and texture transform into render-state settings,
    // skipping what the traversal applied last, and writes the appearance and
    // texture flags into the traversal. A transparent material met while the
    // traversal defers returns at once, unapplied. Always 0.
    int apply(YglRenderTraversal& t);

    YvSFNode material;
    YvSFNode texture;
    YvSFNode textureTransform;

    // Set by every change of the node, cleared at the end of every apply.
    uint8_t changed = 0;
    // The appearance of a square that only shows a picture (a face of a
    // Background's panorama): while its texture has no picture to bind,
    // missing or not read yet, apply makes it invisible instead of drawing it
    // in the default material, so that what lies behind shows through.
    bool pictureOnly = false;
    // The white unlit material of an appearance without material, and the
    // record of textured materials on devices that do not light in RGB.
    RenderMaterial* materialRecord = nullptr;

    static YvClassFields fields;
};

class YvColor : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvColor();
    YvFieldData* getFieldData() override;

    YvMFColor color{0};

    static YvClassFields fields;
};

class YvCoordinate : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvCoordinate();
    YvFieldData* getFieldData() override;

    YvMFVec3f point{0};

    static YvClassFields fields;
};

class Yv2Normal : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2Normal();
    YvFieldData* getFieldData() override;

    YvMFVec3f vector{0};

    static YvClassFields fields;
};

class YvTextureCoordinate : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTextureCoordinate();
    YvFieldData* getFieldData() override;

    YvMFVec2f point{0};

    static YvClassFields fields;
};
