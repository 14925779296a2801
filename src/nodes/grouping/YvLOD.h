// Level-of-detail nodes, which choose one of several versions of an object by
// the viewer's distance (LOD) or by screen area (LevelOfDetail).
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "nodes/grouping/YvGroup.h"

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
    // Marks the browser's scene changed, then the default.
    int OnChanged() override;

    // Draws the level chosen by range (level 0 without range), falling back to
    // the next level while the chosen one is an inline still loading.
    int Do(YglRenderTraversal& t) override;
    // Every non-null level: the box holds all versions.
    int Do(YBBoxTraversal& t) override;
    // Every non-null level when visiting all, else the first one.
    int Do(YTraversal& t) override;
    int Do(YPathTraversal& t) override;
    // The level by range with a viewer camera, else the one the last draw
    // chose; every level when visiting all.
    int DoRaySelect(YPathTraversal& t) override;

    // The level index for a local distance d: the first range at or above d,
    // the range count beyond the last, clamped to the last level.
    int chooseLevel(float d) const;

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
    // Every child when visiting all, else the last one.
    int Do(YTraversal& t) override;
    // The child chosen by the viewer's distance from center (the last child
    // without ranges), falling back past inlines still loading.
    int Do(YglRenderTraversal& t) override;
    // Every child: the box holds all versions.
    int Do(YBBoxTraversal& t) override;
    // The child the last draw chose; every child, as a group, when visiting all.
    int DoRaySelect(YPathTraversal& t) override;
    // The child index for a local distance d.
    int chooseChild(float d) const;

    int32_t chosenIndex = 0;  // the child chosen by the last draw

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
    // Every child when visiting all, else the first one.
    int Do(YTraversal& t) override;

    YvMFFloat screenArea;  // [0]

    static YvClassFields fields;
};
