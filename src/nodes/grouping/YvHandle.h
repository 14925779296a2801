// Extension groups that mark a subtree as a handle: the fields of the VRML 2.0
// group and no behaviour of their own.
#pragma once

#include "vrml/YvSFNode.h"
#include "nodes/grouping/Yv2Group.h"

class YvHandle : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvHandle();
    YvFieldData* getFieldData() override;

    // Private reference of the handle: not a field, neither read nor routed
    // nor written.
    YvSFNode handleNode;

    static YvClassFields fields;
};

class YvBoxHandle : public YvHandle {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvBoxHandle();
    YvFieldData* getFieldData() override;

    static YvClassFields fields;
};
