// Binary space partitions over whole scene objects: a BspTree node holds a
// plane and the subtrees in front of it, across it and behind it; a BspGroup
// builds such a tree from its children.
#pragma once

#include "base/Plane3.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvOutputField.h"

class YvBspTree : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvBspTree();
    YvFieldData* getFieldData() override;

    // Plain order front, overlap, back; the result of back (0 when null).
    int Do(YTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    // Plain order with a path frame naming the field being walked.
    int Do(YPathTraversal& t) override;
    // Viewer-ordered visit (far side first, or near side first in BSP mode 2),
    // skipping a side the whole view volume lies beyond when culling is on.
    // -10 from a subtree stops the visit and is passed up.
    int Do(YglRenderTraversal& t) override;
    // The viewer-ordered visit; -10 at once when more than 5 loads were
    // started during the walk.
    int DoLoadInlines(YGeometryTraversal& t) override;
    // Only the sides that the pick ray (modes 0-2) or the collision volume
    // (modes 3 and 4) reaches.
    int DoRaySelect(YPathTraversal& t) override;

    // The result that stops a viewer-ordered walk.
    static constexpr int kStopWalk = -10;

    Plane3 getPlane() const { return Plane3(plane.x, plane.y, plane.z, plane.angle); }

    // The split plane a b c d as four floats (signed distance a x + b y + c z + d),
    // never normalised nor read as a rotation.
    YvSFRotation plane{0, 0, 1, 0};
    YvSFNode front;    // objects on the negative side
    YvSFNode overlap;  // objects in or across the plane
    YvSFNode back;     // objects on the positive side

    static YvClassFields fields;

private:
    int visitViewerOrdered(YGeometryTraversal& t, bool classifyCorners);
};

class YvBspGroup : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvBspGroup();
    YvFieldData* getFieldData() override;

    // A change of children makes the next render build the tree again.
    int OnFieldChanged(YvField* field) override;
    // Builds the tree when a rebuild is pending (sending bspTree), then draws
    // it; the group's own box does not cull.
    int Do(YglRenderTraversal& t) override;
    // The children while a rebuild is pending, else the tree.
    int Do(YTraversal& t) override;
    int Do(YPathTraversal& t) override;

    YvOutputField<YvSFNode> bspTree;  // eventOut

    bool rebuildPending = true;

    static YvClassFields fields;
};
