// The VRML 2.0 indexed geometry: IndexedFaceSet, IndexedLineSet and PointSet,
// which take their values from Color, Coordinate, Normal and TextureCoordinate
// nodes held in their SFNode fields. Their shells use the data nodes' buffers,
// and changes of those nodes patch the shell instead of rebuilding it.
#pragma once

#include "vrml/YvMFields.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "nodes/geometry/YvNodeShell.h"

class Yv2IndexedFaceSet : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2IndexedFaceSet();
    YvFieldData* getFieldData() override;

    // A plain shell for simple face sets, else an indexed one; bad indices and
    // short faces are skipped and reported. 1 built, 0 nothing to build, -1 no
    // memory. A face-coloured set is split into part shapes, one per colour.
    int BuildShell(YTraversal& t) override;
    // The VRML 2.0 geometry render with this node's facing; part shapes drawn
    // in place of the shell.
    int Do(YglRenderTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override;
    // The shell's box, else the Coordinate's points; never builds.
    int Do(YBBoxTraversal& t) override;
    int OnFieldChanged(YvField* field) override;
    int OnChildChanged(YvNode* child) override;
    bool isClosed() override { return solid.getValue(); }

    // In-place updates from the data nodes; 1 when the shell is up to date
    // (or there is none), 0 when it was dropped or did not change.
    int updateColors();
    int updateCoordinates();
    int updateNormals();
    int updateTexCoords();

    YvSFNode color;
    YvSFNode coord;
    YvSFNode normal;
    YvSFNode texCoord;
    YvSFBool ccw{true};
    YvMFInt32 colorIndex{0};
    YvSFBool colorPerVertex{true};
    YvSFBool convex{true};
    YvMFInt32 coordIndex{0};
    YvSFFloat creaseAngle{0};
    YvMFInt32 normalIndex{0};
    YvSFBool normalPerVertex{true};
    YvSFBool solid{true};
    YvMFInt32 texCoordIndex{0};

    static YvClassFields fields;

private:
    // Splits the indexed shell into part shapes with the traversal's current
    // appearance (or its current material, texture and texture transform).
    void MakePartShapes(YTraversal& t);
    struct PartKey {
        YvNode* material = nullptr;
        YvNode* texture = nullptr;
        YvNode* textureTransform = nullptr;
        bool operator==(const PartKey&) const = default;
    };
    static PartKey PartKeyOf(YTraversal& t);
    // Runs after every update that reached the shell.
    int Updated(int result);

    PartKey partKey_;
    // One past the largest index the faces use, per attribute, from the build:
    // shorter lists from later changes are never drawn through these indices.
    int32_t coordsInUse_ = 0;
    int32_t normalsInUse_ = 0;
    int32_t colorsInUse_ = 0;
    int32_t texCoordsInUse_ = 0;
};

class Yv2IndexedLineSet : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2IndexedLineSet();
    YvFieldData* getFieldData() override;

    // A polyline shell, indexed when colours are indexed per vertex; 1 or 0.
    int BuildShell(YTraversal& t) override;
    // Drawn without touching the facing; lines are never picked.
    int Do(YglRenderTraversal& t) override;
    int DoRaySelect(YPathTraversal&) override { return 0; }
    int Do(YBBoxTraversal& t) override;
    int OnFieldChanged(YvField* field) override;
    int OnChildChanged(YvNode* child) override;
    int updateColors();
    int updateCoordinates();

    YvSFNode color;
    YvSFNode coord;
    YvMFInt32 colorIndex{0};
    YvSFBool colorPerVertex{true};
    YvMFInt32 coordIndex{0};

    static YvClassFields fields;

private:
    int32_t coordsInUse_ = 0;
    int32_t colorsInUse_ = 0;
    // The indexed shell was compacted: its positions no longer follow the
    // Coordinate node's, so a coordinate change rebuilds it.
    bool compacted_ = false;
};

class Yv2PointSet : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2PointSet();
    YvFieldData* getFieldData() override;

    // A point shell holding a copy of the points (and colours, one per point).
    int BuildShell(YTraversal& t) override;
    // Drawn at once, never queued as transparent; points are never picked.
    int Do(YglRenderTraversal& t) override;
    int DoRaySelect(YPathTraversal&) override { return 0; }
    int Do(YBBoxTraversal& t) override;
    int OnChildChanged(YvNode* child) override;
    int updateColors();
    int updateCoordinates();

    YvSFNode color;
    YvSFNode coord;

    static YvClassFields fields;
};
