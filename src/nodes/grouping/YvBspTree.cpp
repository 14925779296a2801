/*
 * Defines BspTree, a node holding a plane and front, overlap and back subtrees, and BspGroup, a
 * group that keeps a BSP tree built from its children. BspGroup marks a rebuild when children
 * change and performs it only at the next render walk, sending bspTree out. Until then its other
 * walks go through the children directly. BspTree visits its subtrees in a fixed order for general
 * walks, in viewer order for rendering and inline loading, and skips one side for ray picks that
 * lie wholly on the other.
 */
#include "nodes/grouping/YvBspTree.h"

#include "base/CollisionVolume.h"
#include "base/Matrix4.h"
#include "base/PointArray.h"
#include "interaction/YRaySelectTraversal.h"
#include "render/YLoadInlinesTraversal.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"
#include "nodes/grouping/YvBspBuild.h"

RT_DEFINE_TYPE(YvBspTree, YvNode);
RT_DEFINE_TYPE(YvBspGroup, Yv2Group);

namespace {
using namespace yv2GroupDecl;
const YvFieldDecl kBspTreeFields[] = {
    {"plane", kYvExposedField, yvFieldOf<&YvBspTree::plane>},
    {"front", kYvExposedField, yvFieldOf<&YvBspTree::front>},
    {"overlap", kYvExposedField, yvFieldOf<&YvBspTree::overlap>},
    {"back", kYvExposedField, yvFieldOf<&YvBspTree::back>},
};
const YvFieldDecl kBspGroupFields[] = {
    kBboxSize,
    kBboxCenter,
    kChildren,
    kAddChildren,
    kRemoveChildren,
    {"bspTree", kYvEventOut, yvFieldOf<&YvBspGroup::bspTree>},
};

// Visits one subtree, held while it is walked: routes run during the walk may
// clear the field and must not free the subtree under its own visit.
int visitSubtree(YvSFNode& field, YTraversal& t) {
    YvNodeRef node(field.getValue());
    return node ? node->Traverse(&t) : 0;
}

// Records which of the three fields the path passed through before visiting it.
int visitInPathFrame(YvSFNode& field, YTraversal& t) {
    if (t.pathFrame) t.pathFrame->field = &field;
    return visitSubtree(field, t);
}

}  // namespace

YvClassFields YvBspTree::fields(kBspTreeFields);
YvClassFields YvBspGroup::fields(kBspGroupFields);

YvBspTree::YvBspTree() { fields.attach(this); }
YvFieldData* YvBspTree::getFieldData() { return fields.data(); }

YvBspGroup::YvBspGroup() {
    fields.attach(this);
    bspTree.markEventOut();
}
YvFieldData* YvBspGroup::getFieldData() { return fields.data(); }

// Only a change of children marks a rebuild, and the rebuild waits for the next render walk.
int YvBspGroup::OnFieldChanged(YvField* field) {
    if (field == &children) rebuildPending = true;
    return Yv2Group::OnFieldChanged(field);
}

int YvBspGroup::Do(YglRenderTraversal& t) {
    if (rebuildPending) {
        rebuildPending = false;
        // Zeroed before every rebuild, so the statistics describe this tree alone.
        resetBspStatistics();
        bspTree.setValue(buildBspTree(children));
        bspTree.sendChanged();
    }
    // Held while drawn: the bspTree event runs routes that may change children
    // and a later rebuild must not free the tree under its own walk.
    return visitSubtree(bspTree, t);
}

int YvBspGroup::Do(YTraversal& t) {
    // While a rebuild is pending, bspTree is stale or unset, so the children are walked instead.
    if (rebuildPending) return traverseChildren(t);
    return visitSubtree(bspTree, t);
}

int YvBspGroup::Do(YPathTraversal& t) {
    YPathScope frame(t, this);
    if (rebuildPending) return traverseChildrenIndexed(t);
    return visitInPathFrame(bspTree, t);
}


int YvBspTree::Do(YTraversal& t) {
    visitSubtree(front, t);
    visitSubtree(overlap, t);
    return visitSubtree(back, t);
}

// Bounding boxes take all three subtrees, as a general walk does.
int YvBspTree::Do(YBBoxTraversal& t) { return Do(static_cast<YTraversal&>(t)); }

int YvBspTree::Do(YPathTraversal& t) {
    YPathScope frame(t, this);
    visitInPathFrame(front, t);
    visitInPathFrame(overlap, t);
    return visitInPathFrame(back, t);
}

int YvBspTree::visitViewerOrdered(YGeometryTraversal& t, bool classifyCorners) {
    // Mode 0 uses the fixed front, overlap, back order; mode 2 reverses the near and far sides.
    if (t.bspMode == 0) return Do(static_cast<YTraversal&>(t));
    const Plane3 p = getPlane();
    Point3 viewer = t.eye;
    const PointArray* corners = &t.corners;
    // With a model matrix, both the eye and the view corners are taken in local coordinates, where
    // the plane lives.
    if (YMatrixStack* m = t.GetModelMatrixElement()) {
        t.UpdateLocalView(*m);
        viewer = m->localEye;
        corners = &m->localCorners;
    }
    float dist = p.Evaluate(viewer);
    int side = 3;
    if (classifyCorners && corners->count > 0) {
        const int c = ClassifyPointArrayPlane(*corners, p);
        // Corners are used only when they agree with the viewer's side; then the other side's
        // subtree is skipped. For example, with dist -2 and every corner classed 1, the order is
        // overlap then front, and back is not visited.
        if ((c == 2 && dist >= 0) || (c == 1 && dist <= 0)) side = c;
    }
    if (t.bspMode == 2) dist = -dist;
    YvSFNode* order[3] = {};
    // A dist of exactly 0 takes the back-first order.
    if (dist > 0) {
        if (side == 1) order[0] = &front, order[1] = &overlap;
        else if (side == 2) order[0] = &overlap, order[1] = &back;
        else order[0] = &front, order[1] = &overlap, order[2] = &back;
    } else {
        if (side == 1) order[0] = &overlap, order[1] = &front;
        else if (side == 2) order[0] = &back, order[1] = &overlap;
        else order[0] = &back, order[1] = &overlap, order[2] = &front;
    }
    int result = 0;
    for (YvSFNode* field : order) {
        if (!field) break;
        result = visitSubtree(*field, t);
        if (result == kStopWalk) return kStopWalk;
    }
    // The result is that of the last subtree visited, unless one stopped the walk.
    return result;
}

int YvBspTree::Do(YglRenderTraversal& t) { return visitViewerOrdered(t, t.cull != 0); }

int YvBspTree::DoLoadInlines(YGeometryTraversal& base) {
    auto& t = static_cast<YLoadInlinesTraversal&>(base);
    // More than five pending loads stop the walk here.
    if (t.pendingLoads > 5) return kStopWalk;
    return visitViewerOrdered(t, true);
}

int YvBspTree::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    YPathScope frame(t, this);
    const Plane3 p = getPlane();
    int side = 3;
    // Modes from 3 upward test the collision volume in world space; the plane is carried there by
    // the inverse transpose of the model matrix. Without a volume, side stays 3 and all subtrees
    // are visited.
    if (t.mode >= 3) {
        if (t.collisionVolume) {
            const Matrix4 toWorld = Transpose(Inverse(t.ModelMatrix()));
            side = t.collisionVolume->box.ClassifyTransformedPlane(toWorld, p);
        }
    } else {
        // Otherwise the picked segment, from tmin to tmax along the local ray, is classified by
        // its two end points.
        const YRay local = t.LocalRay();
        const Point3 ends[2] = {local.origin + local.tmin * local.direction,
                                local.origin + local.tmax * local.direction};
        side = ClassifyPointsPlane(2, ends, p);
    }
    if (side == 1) {
        visitInPathFrame(front, t);
        return visitInPathFrame(overlap, t);
    }
    if (side == 2) {
        visitInPathFrame(overlap, t);
        return visitInPathFrame(back, t);
    }
    visitInPathFrame(front, t);
    visitInPathFrame(overlap, t);
    return visitInPathFrame(back, t);
}
