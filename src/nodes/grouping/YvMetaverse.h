// A group that loads a large world in tiles: each grid cell the viewer enters
// for the first time adds an Inline of that cell's file to the children.
#pragma once

#include <vector>

#include "base/Point3.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvSFNode.h"
#include "nodes/grouping/Yv2Group.h"

// One cell ever visited, with the inline of its file.
struct MetaverseCell {
    int i = 0, j = 0, k = 0;
    YvRef<YvNode> inlineNode;
    bool added = false;  // the inline is in `children`
};

class YvMetaverse : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvMetaverse();
    // Empties children and drops the cells.
    ~YvMetaverse() override;
    YvFieldData* getFieldData() override;

    // Adds the inline of the viewer's cell when the viewer entered a cell
    // not visited before, then draws as a group; outside the grid nothing
    // is drawn (0).
    int Do(YglRenderTraversal& t) override;

    // The cell indices of a world position; false when it lies outside the
    // grid (at or beyond end, below start, or too far for an index). An axis
    // whose spacing is not above 0 has index 0 and is not tested.
    bool computeCell(const Point3& position, int cell[3]) const;
    MetaverseCell* findCell(int i, int j, int k);
    // An Inline of "<first urlPrefix>i_j_k.wrl".
    YvNode* createCellInline(int i, int j, int k);

    YvSFVec3f start{0, 0, 0};
    YvSFVec3f end{1, 0, 1};
    YvSFVec3f spacing{1, 0, 1};
    YvSFNode proxy;  // stored only
    YvMFString urlPrefix;

    int currentCell[3] = {-1, -1, -1};
    std::vector<MetaverseCell> cells;

    static YvClassFields fields;
};
