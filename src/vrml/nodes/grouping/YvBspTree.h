// Binary space partitions over whole scene objects: a BspTree node holds a
// plane and the subtrees in front of it, across it and behind it; a BspGroup
// builds such a tree from its children.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/grouping/Yv2Group.h"
#include "vrml/nodes/grouping/YvOutputField.h"

class YvBspTree : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvBspTree();
    YvFieldData* getFieldData() override;

    // The split plane a b c d as four floats (signed distance a x + b y + c z + d),
    // never normalised nor read as a rotation.
    YvSFRotation plane{0, 0, 1, 0};
    YvSFNode front;    // objects on the negative side
    YvSFNode overlap;  // objects in or across the plane
    YvSFNode back;     // objects on the positive side

    static YvClassFields fields;
};

class YvBspGroup : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvBspGroup();
    YvFieldData* getFieldData() override;

    YvOutputField<YvSFNode> bspTree;  // eventOut

    bool rebuildPending = true;

    static YvClassFields fields;
};
