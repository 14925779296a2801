// ElevationGrid: a height field over a regular grid in the x-z plane; and
// ImageElevationGrid, whose heights and colours may come from Image nodes.
#pragma once

#include <cstdint>

#include "vrml/YvMFields.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "nodes/geometry/YvNodeShell.h"

class PointArray;

class YvElevationGrid : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvElevationGrid();
    YvFieldData* getFieldData() override;

    // Two triangles per grid cell, with colours, normals and texture
    // coordinates from the property nodes where they are long enough.
    int BuildShell(YTraversal& t) override;
    int Do(YglRenderTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override;
    // Builds when needed; without a shell the box of the dimensions.
    int Do(YBBoxTraversal& t) override;
    // Heights, spacings, colours, normals and texture coordinates patch the
    // shell; any other field rebuilds it.
    int OnFieldChanged(YvField* field) override;
    int OnChildChanged(YvNode* child) override;
    bool isClosed() override { return solid.getValue(); }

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

protected:
    // The grid vertices (zero spacings replaced first); false when the
    // dimensions or the heights do not make a grid.
    bool MakeVertices(PointArray& vertices);
    // Colours of the Color node on the shell; false when there are none to use.
    bool ApplyColors(YShell& shell);
    bool ApplyNormals(YShell& shell);
};

class YvImageElevationGrid : public YvElevationGrid {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvImageElevationGrid();
    YvFieldData* getFieldData() override;

    // Heights (and the dimensions and spacings) from the height image, then the
    // grid; -1 without an Image node, 0 while it has no picture.
    int BuildShell(YTraversal& t) override;
    // Lets the images load, then draws as the ElevationGrid.
    int Do(YglRenderTraversal& t) override;
    // Colours from the colour image, resampled to the grid.
    int getVertexColors(YTraversal& t, PointArray& colors) override;

    YvSFFloat heightScale{1};
    YvSFNode heightImage;
    YvSFNode colorImage;
    YvSFBool colorPerHeight{false};  // stored only

    static YvClassFields fields;
};
