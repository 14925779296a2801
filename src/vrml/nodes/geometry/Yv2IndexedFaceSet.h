// The VRML 2.0 indexed geometry: IndexedFaceSet, IndexedLineSet and PointSet,
// which take their values from Color, Coordinate, Normal and TextureCoordinate
// nodes held in their SFNode fields.
#pragma once

#include "vrml/YvMFields.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/geometry/YvNodeShell.h"

// Each public field below has a matching entry in kFaceSetFields; a new member needs an entry
// there for the table to name it.
class Yv2IndexedFaceSet : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2IndexedFaceSet();
    YvFieldData* getFieldData() override;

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

    // One table for the class, shared by every instance and built from kFaceSetFields.
    static YvClassFields fields;
};

// Keeps only the colour and coordinate parts of the face set, with no normals, texture coordinates
// or shape flags.
class Yv2IndexedLineSet : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2IndexedLineSet();
    YvFieldData* getFieldData() override;

    YvSFNode color;
    YvSFNode coord;
    YvMFInt32 colorIndex{0};
    YvSFBool colorPerVertex{true};
    YvMFInt32 coordIndex{0};

    static YvClassFields fields;
};

// Holds just the two node fields and no index lists.
class Yv2PointSet : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2PointSet();
    YvFieldData* getFieldData() override;

    YvSFNode color;
    YvSFNode coord;

    static YvClassFields fields;
};
