// ElevationGrid: a height field over a regular grid in the x-z plane; and
// ImageElevationGrid, whose heights and colours may come from Image nodes.
#pragma once

#include <cstdint>

#include "vrml/YvMFields.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/geometry/YvNodeShell.h"

class PointArray;

class YvElevationGrid : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvElevationGrid();
    YvFieldData* getFieldData() override;

    // Fills colours with one colour per grid vertex; the number written (none here).
    virtual int getVertexColors(YTraversal& t, PointArray& colors);

    YvSFInt32 xDimension{0};
    YvSFFloat xSpacing{1};
    YvSFInt32 zDimension{0};
    YvSFFloat zSpacing{1};
    YvMFFloat height{0};
    YvSFNode color;
    YvSFBool colorPerVertex{true};
    YvSFNode normal;
    YvSFBool normalPerVertex{true};
    YvSFNode texCoord;
    YvSFBool ccw{true};
    YvSFBool solid{true};
    YvSFFloat creaseAngle{0};

    static YvClassFields fields;
};

class YvImageElevationGrid : public YvElevationGrid {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvImageElevationGrid();
    YvFieldData* getFieldData() override;

    YvSFFloat heightScale{1};
    YvSFNode heightImage;
    YvSFNode colorImage;
    YvSFBool colorPerHeight{false};  // stored only

    static YvClassFields fields;
};
