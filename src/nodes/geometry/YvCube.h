// VRML 1.0 shape nodes: the primitives Cone, Cube, Cylinder and Sphere, the
// indexed sets (faces, lines, triangle strips) and the sets that run through
// the current coordinates in order (points, faces, triangle strips, quad mesh).
// They take coordinates, normals, bindings and colours from the traversal state.
#pragma once

#include <cstdint>

#include "vrml/YvMFields.h"
#include "vrml/YvSFields.h"
#include "nodes/geometry/YvNodeShell.h"

class YvCone : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Part : int32_t { kSides = 1, kBottom = 2, kAll = 3 };

    YvCone();
    YvFieldData* getFieldData() override;
    int BuildShell(YTraversal& t) override;
    // The field box, transformed, without building a shell; 1.
    int Do(YBBoxTraversal& t) override;
    // The box of the fields.
    void fieldBox(Box3& box) const;

    YvSFBitMask parts;
    YvSFFloat bottomRadius{1};
    YvSFFloat height{2};

    static YvClassFields fields;
};

class YvCube : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvCube();
    YvFieldData* getFieldData() override;
    int BuildShell(YTraversal& t) override;
    // The field box, transformed, without building a shell; 1.
    int Do(YBBoxTraversal& t) override;
    // The box of the fields.
    void fieldBox(Box3& box) const;

    YvSFFloat width{2};
    YvSFFloat height{2};
    YvSFFloat depth{2};

    static YvClassFields fields;
};

class YvCylinder : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Part : int32_t { kSides = 1, kTop = 2, kBottom = 4, kAll = 7 };

    YvCylinder();
    YvFieldData* getFieldData() override;
    int BuildShell(YTraversal& t) override;
    // The field box, transformed, without building a shell; 1.
    int Do(YBBoxTraversal& t) override;
    // The box of the fields.
    void fieldBox(Box3& box) const;

    YvSFBitMask parts;
    YvSFFloat radius{1};
    YvSFFloat height{2};

    static YvClassFields fields;
};

class YvSphere : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvSphere();
    YvFieldData* getFieldData() override;
    int BuildShell(YTraversal& t) override;
    // The field box, transformed, without building a shell; 1.
    int Do(YBBoxTraversal& t) override;
    // The box of the fields.
    void fieldBox(Box3& box) const;

    YvSFFloat radius{1};

    static YvClassFields fields;
};

// The VRML 1.0 state nodes a shape was built from, each with its edit count.
struct YvShapeStateKey {
    static constexpr int kSlots = 9;
    YvNode* nodes[kSlots] = {};
    uint32_t edits[kSlots] = {};
    bool operator==(const YvShapeStateKey&) const = default;
    // The key of the traversal's current elements.
    static YvShapeStateKey Of(YTraversal& t);
};

// The sets read the current coordinates, normals, bindings, colours and shape
// hints. Their shell is dropped and built again when the state nodes differ from
// those it was built from, or one of them was edited since.
class YvStateShell : public YvNodeShell {
public:
    using YNode::Do;
    int Do(YglRenderTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    int Do(YTraversal& t) override;

protected:
    // Drops shell and part shapes when the key of t differs from the built one.
    void checkState(YTraversal& t);
    // Remembers the key of t as the one the shell is built from.
    void noteState(YTraversal& t) { builtFrom_ = YvShapeStateKey::Of(t); }

private:
    YvShapeStateKey builtFrom_;
};

// The index fields shared by the three indexed sets: coordIndex [0], the others [-1].
class YvIndexedFaceSet : public YvStateShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvIndexedFaceSet();
    YvFieldData* getFieldData() override;
    int BuildShell(YTraversal& t) override;

    YvMFLong coordIndex;
    YvMFLong materialIndex;
    YvMFLong normalIndex;
    YvMFLong textureCoordIndex;

    static YvClassFields fields;
};

class YvIndexedLineSet : public YvStateShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvIndexedLineSet();
    YvFieldData* getFieldData() override;
    int BuildShell(YTraversal& t) override;
    // Drawn with the line flag in place of the face flag.
    int Do(YglRenderTraversal& t) override;
    // Lines are never hit: 0.
    int DoRaySelect(YPathTraversal& t) override;

    YvMFLong coordIndex;
    YvMFLong materialIndex;
    YvMFLong normalIndex;
    YvMFLong textureCoordIndex;

    static YvClassFields fields;
};

class YvIndexedTriangleStripSet : public YvStateShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvIndexedTriangleStripSet();
    YvFieldData* getFieldData() override;
    int BuildShell(YTraversal& t) override;

    YvMFLong coordIndex;
    YvMFLong materialIndex;
    YvMFLong normalIndex;
    YvMFLong textureCoordIndex;

    static YvClassFields fields;
};

class YvPointSet : public YvStateShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvPointSet();
    YvFieldData* getFieldData() override;
    int BuildShell(YTraversal& t) override;
    // Drawn with the point flag in place of the face flag.
    int Do(YglRenderTraversal& t) override;

    YvSFLong startIndex{0};
    YvSFLong numPoints{-1};

    static YvClassFields fields;
};

class YvFaceSet : public YvStateShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvFaceSet();
    YvFieldData* getFieldData() override;
    int BuildShell(YTraversal& t) override;

    YvSFLong startIndex{0};
    YvMFLong numVertices;

    static YvClassFields fields;
};

class YvTriangleStripSet : public YvStateShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTriangleStripSet();
    YvFieldData* getFieldData() override;
    int BuildShell(YTraversal& t) override;

    YvSFLong startIndex{0};
    YvMFLong numVertices;

    static YvClassFields fields;
};

class YvQuadMesh : public YvStateShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvQuadMesh();
    YvFieldData* getFieldData() override;
    int BuildShell(YTraversal& t) override;

    YvSFLong startIndex{0};
    YvSFLong verticesPerColumn{1};
    YvSFLong verticesPerRow{1};

    static YvClassFields fields;
};
