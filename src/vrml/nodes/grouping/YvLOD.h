// Level-of-detail nodes, which choose one of several versions of an object by
// the viewer's distance (LOD) or by screen area (LevelOfDetail).
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/grouping/YvGroup.h"

// VRML 2.0 LOD: the versions are the nodes of `level`.
class Yv2LOD : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2LOD();
    YvFieldData* getFieldData() override;
    // Always copied per PROTO instance: each instance chooses its own level.
    bool needsInstanceCopy(YvPtrDict& visited) override;
    // The level chosen by the last draw, null when that index is not valid.
    YvNode* effectiveNode(YTraversal* t) override;
    using YvNode::effectiveNode;

    YvMFNode level;
    YvSFVec3f center{0, 0, 0};
    YvMFFloat range;

    int32_t chosenIndex = 0;  // the level chosen by the last draw

    static YvClassFields fields;
};

// VRML 1.0 LOD: the versions are the group's children.
class YvLOD : public YvGroup {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvLOD();
    YvFieldData* getFieldData() override;

    YvMFFloat range;  // [0]
    YvSFVec3f center{0, 0, 0};

    static YvClassFields fields;
};

class YvLevelOfDetail : public YvGroup {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvLevelOfDetail();
    YvFieldData* getFieldData() override;

    YvMFFloat screenArea;  // [0]

    static YvClassFields fields;
};
