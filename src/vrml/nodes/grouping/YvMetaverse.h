// A group that loads a large world in tiles: each grid cell the viewer enters
// for the first time adds an Inline of that cell's file to the children.
#pragma once

#include <vector>

#include "vrml/YvMFString.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvSFNode.h"
#include "vrml/nodes/grouping/Yv2Group.h"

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
    YvFieldData* getFieldData() override;

    YvSFVec3f start{0, 0, 0};
    YvSFVec3f end{1, 0, 1};
    YvSFVec3f spacing{1, 0, 1};
    YvSFNode proxy;  // stored only
    YvMFString urlPrefix;

    int currentCell[3] = {-1, -1, -1};
    std::vector<MetaverseCell> cells;

    static YvClassFields fields;
};
