// VRML 1.0 shape nodes: the primitives Cone, Cube, Cylinder and Sphere, the
// indexed sets (faces, lines, triangle strips) and the sets that run through
// the current coordinates in order (points, faces, triangle strips, quad mesh).
// They take coordinates, normals, bindings and colours from the traversal state.
#pragma once

#include <cstdint>

#include "vrml/YvMFields.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/geometry/YvNodeShell.h"

// The VRML 1.0 cone selects its surfaces through a bit mask instead of the separate booleans of
// Yv2Cone.
class YvCone : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // Part values are bits, so parts can hold any mix of them; kAll is kSides | kBottom = 1 | 2 =
    // 3.
    enum Part : int32_t { kSides = 1, kBottom = 2, kAll = 3 };

    YvCone();
    YvFieldData* getFieldData() override;

    // SIDES and BOTTOM may be set together in this mask.
    YvSFBitMask parts;
    YvSFFloat bottomRadius{1};
    YvSFFloat height{2};

    static YvClassFields fields;
};

// The default cube measures 2 along each of width, height and depth.
class YvCube : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvCube();
    YvFieldData* getFieldData() override;

    YvSFFloat width{2};
    YvSFFloat height{2};
    YvSFFloat depth{2};

    static YvClassFields fields;
};

class YvCylinder : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // Three part bits; kAll = 1 | 2 | 4 = 7 turns on sides, top and bottom together.
    enum Part : int32_t { kSides = 1, kTop = 2, kBottom = 4, kAll = 7 };

    YvCylinder();
    YvFieldData* getFieldData() override;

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

    YvSFFloat radius{1};

    static YvClassFields fields;
};

// The index fields shared by the three indexed sets: coordIndex [0], the others [-1].
class YvIndexedFaceSet : public YvNodeShell {
    // Materials, normals and texture coordinates have their own index lists beside coordIndex.
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvIndexedFaceSet();
    YvFieldData* getFieldData() override;

    YvMFLong coordIndex;
    YvMFLong materialIndex;
    YvMFLong normalIndex;
    YvMFLong textureCoordIndex;

    static YvClassFields fields;
};

// Same four index lists as the face set, as a distinct node type.
class YvIndexedLineSet : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvIndexedLineSet();
    YvFieldData* getFieldData() override;

    YvMFLong coordIndex;
    YvMFLong materialIndex;
    YvMFLong normalIndex;
    YvMFLong textureCoordIndex;

    static YvClassFields fields;
};

// Same four index lists again, here walked as triangle strips.
class YvIndexedTriangleStripSet : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvIndexedTriangleStripSet();
    YvFieldData* getFieldData() override;

    YvMFLong coordIndex;
    YvMFLong materialIndex;
    YvMFLong normalIndex;
    YvMFLong textureCoordIndex;

    static YvClassFields fields;
};

// Takes points in order from startIndex in the current coordinates; numPoints defaults to -1, not
// to a count.
class YvPointSet : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvPointSet();
    YvFieldData* getFieldData() override;

    YvSFLong startIndex{0};
    YvSFLong numPoints{-1};

    static YvClassFields fields;
};

// numVertices holds one vertex count per face, consumed in turn from startIndex: with startIndex 0
// and counts [3, 4], face one uses coordinates 0 to 2 and face two uses 3 to 6.
class YvFaceSet : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvFaceSet();
    YvFieldData* getFieldData() override;

    YvSFLong startIndex{0};
    YvMFLong numVertices;

    static YvClassFields fields;
};

// Each numVertices entry is the length of one strip; a strip of n vertices makes n - 2 triangles,
// so 5 gives 3.
class YvTriangleStripSet : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvTriangleStripSet();
    YvFieldData* getFieldData() override;

    YvSFLong startIndex{0};
    YvMFLong numVertices;

    static YvClassFields fields;
};

// The grid is taken from the current coordinates starting at startIndex, and both of its sizes
// default to 1.
class YvQuadMesh : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvQuadMesh();
    YvFieldData* getFieldData() override;

    YvSFLong startIndex{0};
    YvSFLong verticesPerColumn{1};
    YvSFLong verticesPerRow{1};

    static YvClassFields fields;
};
