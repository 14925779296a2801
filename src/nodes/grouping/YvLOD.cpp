/*
 * Three level-of-detail nodes share this file: Yv2LOD picks among its `level` nodes, YvLOD among
 * its group children, and YvLevelOfDetail walks its first child or all of them. A draw puts the
 * eye in local coordinates, measures its distance to `center`, maps that through `range` to an
 * index and stores it in chosenIndex. A later pick without a viewer camera reuses that stored
 * index, so such picks follow the last draw. Draw and pick move on past inlines whose world has
 * not arrived. Bounding boxes visit every version.
 */
#include "nodes/grouping/YvLOD.h"

#include <cmath>

#include "vrml/YCamera.h"
#include "interaction/YRaySelectTraversal.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/grouping/YvWWWInline.h"

RT_DEFINE_TYPE(Yv2LOD, YvNode);
RT_DEFINE_TYPE(YvLOD, YvGroup);
RT_DEFINE_TYPE(YvLevelOfDetail, YvGroup);

namespace {
// Field tables: each entry names a field, marks it exposed and binds it to a member; the fields
// objects below wrap them and each constructor attaches its own.
const YvFieldDecl kVrml2LODFields[] = {
    {"level", kYvExposedField, yvFieldOf<&Yv2LOD::level>},
    {"center", kYvExposedField, yvFieldOf<&Yv2LOD::center>},
    {"range", kYvExposedField, yvFieldOf<&Yv2LOD::range>},
};
const YvFieldDecl kLODFields[] = {
    {"range", kYvExposedField, yvFieldOf<&YvLOD::range>},
    {"center", kYvExposedField, yvFieldOf<&YvLOD::center>},
};
const YvFieldDecl kLevelOfDetailFields[] = {
    {"screenArea", kYvExposedField, yvFieldOf<&YvLevelOfDetail::screenArea>},
};
}  // namespace

YvClassFields Yv2LOD::fields(kVrml2LODFields);
YvClassFields YvLOD::fields(kLODFields);
YvClassFields YvLevelOfDetail::fields(kLevelOfDetailFields);

// level and range start empty, so a new Yv2LOD draws nothing until levels are given.
Yv2LOD::Yv2LOD() {
    level.allocValues(0);
    range.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* Yv2LOD::getFieldData() { return fields.data(); }

bool Yv2LOD::needsInstanceCopy(YvPtrDict& visited) {
    setFlag(kInstanceCopy, true);
    return YvNode::needsInstanceCopy(visited);
}

// Reads the slot at chosenIndex, so a caller wanting another level sets chosenIndex first, as the
// draw loop does.
YvNode* Yv2LOD::effectiveNode(YTraversal*) { return level.get1Value(chosenIndex); }

YvLOD::YvLOD() { fields.attach(this); }
YvFieldData* YvLOD::getFieldData() { return fields.data(); }

YvLevelOfDetail::YvLevelOfDetail() { fields.attach(this); }
YvFieldData* YvLevelOfDetail::getFieldData() { return fields.data(); }

// ---------------------------------------------------------------- traversal

namespace {

// The viewer's eye in the local coordinates of the current model matrix (the
// inverse is cached in the element); false without a matrix.
bool LocalEye(YGeometryTraversal& t, Point3& eye) {
    eye = t.viewerCamera ? t.viewerCamera->eye : t.eye;
    YMatrixStack* m = t.GetModelMatrixElement();
    if (!m) return true;
    eye = TransformPoint(m->GetInverse(), eye);
    return true;
}

float Distance(const Point3& a, const YvSFVec3f& c) {
    const float dx = a.x - c.x, dy = a.y - c.y, dz = a.z - c.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The first index whose range holds d (d above the value moves on).
int RangeIndex(const YvMFFloat& range, float d) {
    // With range {10, 20}: d 10 gives 0 (equal stays), d 15 gives 1, d 25 gives 2, one past the
    // last range.
    int i = 0;
    while (i < range.getNum() && d > range.values[i]) ++i;
    return i;
}

// An inline whose world has not arrived: the next level stands in for it. The
// inline is asked, not the result of its walk, which is that of the loaded
// world's last node and may be negative for a loaded world too.
bool IsPendingInline(YvNode* node) {
    if (!node) return false;
    if (node->IsA(&Yv2Inline::classType)) return !static_cast<Yv2Inline*>(node)->loaded();
    if (node->IsA(&YvWWWInline::classType)) return !static_cast<YvWWWInline*>(node)->loaded();
    return false;
}

}  // namespace

int Yv2LOD::OnChanged() {
    touchBrowser();
    return YvNode::OnChanged();
}

int Yv2LOD::chooseLevel(float d) const {
    // With ranges {10, 20} and only two levels, d 25 gives RangeIndex 2, clamped to level 1; an
    // empty level list gives -1, so callers check for it first.
    const int i = RangeIndex(range, d);
    const int last = level.getNum() - 1;
    return i < last ? i : last;
}

int Yv2LOD::Do(YglRenderTraversal& t) {
    const int n = level.getNum();
    // No levels: nothing drawn and chosenIndex left as it was.
    if (n <= 0) return 0;
    int i = 0;
    if (range.getNum() > 0) {
        Point3 eye;
        LocalEye(t, eye);
        i = chooseLevel(Distance(eye, center));
    }
    int result = 0;
    // chosenIndex is set before effectiveNode, which reads it. The loop stops at a null level, a
    // null effective node or the first node that is not a pending inline, so result is that of the
    // last node walked.
    for (; i < n; ++i) {
        if (!level.get1Value(i)) break;
        chosenIndex = i;
        YvNode* node = effectiveNode(&t);
        if (!node) break;
        result = node->Traverse(&t);
        if (!IsPendingInline(node)) break;
    }
    return result;
}

int Yv2LOD::Do(YBBoxTraversal& t) {
    // Result is that of the last non-null level.
    int result = 0;
    for (int i = 0; i < level.getNum(); ++i)
        if (YvNode* node = level.get1Value(i)) result = node->Traverse(&t);
    return result;
}

int Yv2LOD::Do(YTraversal& t) {
    if (t.visitAll) {
        int result = 0;
        for (int i = 0; i < level.getNum(); ++i)
            if (YvNode* node = level.get1Value(i)) result = node->Traverse(&t);
        return result;
    }
    YvNode* first = level.get1Value(0);
    return first ? first->Traverse(&t) : 0;
}

int Yv2LOD::Do(YPathTraversal& t) {
    // The frame names the level field and each slot, so a path records which level a node was
    // reached through.
    YPathScope scope(t, this);
    scope.frame.field = &level;
    int result = 0;
    for (int i = 0; i < level.getNum(); ++i) {
        scope.frame.index = i;
        if (YvNode* node = level.get1Value(i)) result = node->Traverse(&t);
    }
    return result;
}

// A pick with a viewer camera chooses by range as a draw does; without one it
// sees the level the last draw chose (level 0 without range). It falls back past
// inlines still loading as a draw does; with every choice visited, all levels.
int Yv2LOD::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    if (t.visitAll) return Do(static_cast<YPathTraversal&>(t));
    const int n = level.getNum();
    if (n <= 0) return 0;
    int i = 0;
    if (range.getNum() > 0) {
        if (t.viewerCamera) {
            Point3 eye;
            LocalEye(t, eye);
            i = chooseLevel(Distance(eye, center));
        } else {
            // No camera to measure from: the draw's index, clamped to the last level in case
            // levels were removed since that draw.
            i = chosenIndex < n ? chosenIndex : n - 1;
        }
    }
    // A negative stored index picks nothing.
    if (i < 0) return 0;
    YPathScope scope(t, this);
    scope.frame.field = &level;
    // -1 until a level is entered.
    scope.frame.index = -1;
    int result = 0;
    for (; i < n; ++i) {
        YvNode* node = level.get1Value(i);
        if (!node) break;
        scope.frame.index = i;
        result = node->Traverse(&t);
        if (!IsPendingInline(node)) break;
    }
    return result;
}

// ---------------------------------------------------------------- VRML 1.0

int YvLOD::chooseChild(float d) const {
    const int n = getNumChildren();
    // Without ranges the last child; with them the range index clamped to the last child, e.g.
    // ranges {5}, three children and d 7 give child 1.
    int i = range.getNum() > 0 ? RangeIndex(range, d) : n - 1;
    return i < n - 1 ? i : n - 1;
}

int YvLOD::Do(YTraversal& t) {
    if (t.visitAll) return traverseChildren(t);
    YvNode* last = getChild(getNumChildren() - 1);
    return last ? last->Traverse(&t) : 0;
}

int YvLOD::Do(YglRenderTraversal& t) {
    const int n = getNumChildren();
    if (n <= 0) return 0;
    int i = n - 1;
    if (range.getNum() > 0) {
        Point3 eye;
        LocalEye(t, eye);
        i = chooseChild(Distance(eye, center));
    }
    int result = 0;
    for (; i < n; ++i) {
        // Recorded before the null check, so a null child still becomes the pick's choice, and
        // that pick then returns 0.
        chosenIndex = i;
        YvNode* child = getChild(i);
        if (!child) break;
        result = child->Traverse(&t);
        if (!IsPendingInline(child)) break;
    }
    return result;
}

int YvLOD::Do(YBBoxTraversal& t) { return traverseChildren(t); }

int YvLOD::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    if (t.visitAll) return YvGroup::Do(static_cast<YPathTraversal&>(t));
    const int n = getNumChildren();
    if (n <= 0) return 0;
    // chosenIndex clamped to 0..n-1: negative gives 0, past the end gives the last child. Unlike
    // the draw, no fallback past pending inlines.
    const int i = chosenIndex < 0 ? 0 : chosenIndex < n ? chosenIndex : n - 1;
    YvNode* child = getChild(i);
    if (!child) return 0;
    YPathScope scope(t, this);
    scope.frame.index = i;
    return child->Traverse(&t);
}

int YvLevelOfDetail::Do(YTraversal& t) {
    // screenArea plays no part here.
    if (t.visitAll) return traverseChildren(t);
    YvNode* first = getChild(0);
    return first ? first->Traverse(&t) : 0;
}
