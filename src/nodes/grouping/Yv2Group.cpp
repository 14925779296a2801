/*
 * Implements the VRML 2.0 Group, which is also the base that the other grouping nodes build on.
 * Children change through the add and remove events or addChild, and each change sends a children
 * change. OnFieldChanged reacts to that change by clearing kFlagsValid, so the child flag byte is
 * rebuilt lazily the next time a walk calls validateChildFlags. Drawing reads that byte to decide
 * on culling by the given box and on pushing a level for DirectionalLight children. Ray picks test
 * the given box before visiting any child.
 */
#include "nodes/grouping/Yv2Group.h"

#include "base/Box3.h"
#include "interaction/YRaySelectTraversal.h"
#include "nodes/interaction/YvGeometrySensor.h"
#include "vrml/YTraversal.h"
#include "nodes/grouping/YvAnchor.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvLight.h"

RT_DEFINE_TYPE(Yv2Group, YvNode);

namespace {
using namespace yv2GroupDecl;
// The class table is made of the shared yv2GroupDecl entries, the same entries the other group
// tables are built from.
const YvFieldDecl kGroupFields[] = {kBboxSize, kBboxCenter, kChildren, kAddChildren, kRemoveChildren};
}  // namespace

YvClassFields Yv2Group::fields(kGroupFields);

Yv2Group::Yv2Group() {
    children.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, true);
}

YvFieldData* Yv2Group::getFieldData() { return fields.data(); }

int Yv2Group::addChildrenEvent(YvField* value) {
    auto* list = static_cast<YvMFNode*>(value);
    // The cast is unchecked: the declarations bind these handlers to kYvMFNode values. An empty
    // list returns 0 and sends no change.
    if (!list || list->getNum() == 0) return 0;
    children.add(*list);
    children.setDefault(false);
    children.sendChanged();
    return 1;
}

int Yv2Group::removeChildrenEvent(YvField* value) {
    auto* list = static_cast<YvMFNode*>(value);
    if (!list || list->getNum() == 0) return 0;
    children.remove(*list);
    children.sendChanged();
    return 1;
}

void Yv2Group::addChild(YvNode* node) {
    children.add(node);
    children.setDefault(false);
    children.sendChanged();
}

void Yv2Group::setBBox(const Box3& box) {
    // An empty box sets bboxSize to -1 -1 -1, which hasGivenBox reads as no box. bboxCenter is
    // left unchanged.
    if (box.IsEmpty()) {
        bboxSize.x = bboxSize.y = bboxSize.z = -1;
        bboxSize.setDefault(true);
        bboxSize.sendChanged();
        return;
    }
    bboxSize.x = box.max.x - box.min.x;
    bboxSize.y = box.max.y - box.min.y;
    bboxSize.z = box.max.z - box.min.z;
    // The center is min plus half the size, for example min (0,2,-4) and max (2,6,0) give size
    // (2,4,4) and center (1,4,-2).
    bboxCenter.x = box.min.x + bboxSize.x * 0.5f;
    bboxCenter.y = box.min.y + bboxSize.y * 0.5f;
    bboxCenter.z = box.min.z + bboxSize.z * 0.5f;
    bboxSize.setDefault(false);
    bboxCenter.setDefault(false);
    bboxSize.sendChanged();
    bboxCenter.sendChanged();
}

Box3 Yv2Group::givenBox() const {
    // This is the inverse of setBBox: center (1,4,-2) with size (2,4,4) gives back (0,2,-4) to
    // (2,6,0).
    const Point3 half(bboxSize.x * 0.5f, bboxSize.y * 0.5f, bboxSize.z * 0.5f);
    const Point3 c(bboxCenter.x, bboxCenter.y, bboxCenter.z);
    return Box3(c - half, c + half);
}

bool Yv2Group::getBBox(Box3& box) {
    if (!hasGivenBox()) return YvNode::getBBox(box);
    box = givenBox();
    return true;
}

int Yv2Group::OnFieldChanged(YvField* field) {
    if (field == &children) {
        // Only the valid bit is dropped, and the other bits stay stale until updateChildFlags
        // rebuilds the whole byte.
        childFlags_ &= uint8_t(~kFlagsValid);
    } else if (field == &bboxSize) {
        // Any positive component sets kHasBoxSize, so (-1,3,-1) sets it even though hasGivenBox,
        // which reads x alone, reports no box.
        if (bboxSize.x > 0 || bboxSize.y > 0 || bboxSize.z > 0) childFlags_ |= kHasBoxSize;
        else childFlags_ &= uint8_t(~kHasBoxSize);
    }
    touchBrowser();
    return YvNode::OnFieldChanged(field);
}

void Yv2Group::updateChildFlags(YTraversal* t) {
    // Starting from kFlagsValid alone discards every earlier bit, so a removed light or sensor
    // stops counting.
    uint8_t flags = kFlagsValid;
    if (bboxSize.x > 0 || bboxSize.y > 0 || bboxSize.z > 0) flags |= kHasBoxSize;
    for (int32_t i = 0; i < children.getNum(); ++i) {
        YvNode* child = children.get1Value(i);
        if (!child) continue;
        // Flags come from the node that effectiveNode gives for this traversal, not from the child
        // as stored.
        YvNode* effective = child->effectiveNode(t);
        if (!effective) continue;
        if (effective->IsA(&YvGeometrySensor::classType)) flags |= kHasSensor;
        else if (effective->IsA(&YvDirectionalLight::classType)) flags |= kHasDirectionalLight;
    }
    childFlags_ = flags;
}

// Each child is held while it is visited: routes run during the walk may
// remove it from children, and it must live until its own walk is over.
int Yv2Group::traverseChildren(YTraversal& t) {
    int result = 0;
    for (int32_t i = 0; i < children.getNum(); ++i) {
        YvNodeRef child(children.get1Value(i));
        if (child) result = child->Traverse(&t);
    }
    return result;
}

int Yv2Group::traverseChildrenIndexed(YTraversal& t) {
    // The path frame names the children field once, then the current index before each child, so a
    // hit path records which entry it came through.
    if (t.pathFrame) t.pathFrame->field = &children;
    int result = 0;
    for (int32_t i = 0; i < children.getNum(); ++i) {
        if (t.pathFrame) t.pathFrame->index = i;
        YvNodeRef child(children.get1Value(i));
        if (child) result = child->Traverse(&t);
    }
    return result;
}

int Yv2Group::traverseChildrenInLevel(YTraversal& t) {
    t.Push(this);
    int result = traverseChildren(t);
    t.Pop(this);
    return result;
}

int Yv2Group::pushSensors(YTraversal& t) {
    validateChildFlags(t);
    // Without a sensor child nothing is pushed and the result is 0.
    if (!(childFlags_ & kHasSensor)) return 0;
    return pushSensorsOf(t, children, this);
}

bool Yv2Group::isCulledByGivenBox(YglRenderTraversal& t) {
    return t.cull && hasGivenBox() && !IsBBoxVisible(t, bboxCenter, bboxSize);
}

void Yv2Group::reorderChildrenOnce() {
    // kOrderPending makes the reorder run at most once until the flag is set again.
    if (!hasFlag(kOrderPending)) return;
    children.moveLightsAndSensorsFirst();
    setFlag(kOrderPending, false);
}

int Yv2Group::pickChildren(YRaySelectTraversal& t) {
    // The mode 0 pick is the pointer pick. Other modes skip the sensors and only walk the
    // children.
    if (t.mode == 0) pushSensors(t);
    return traverseChildrenIndexed(t);
}

int Yv2Group::traversePathUnder(YPathTraversal& t, const Matrix4& m) {
    YPathScope frame(t, this);
    t.Push(this);
    // The matrix is pushed after the node's own level is opened, so it stays inside that level
    // until the Pop.
    t.PushTransform(m);
    int result = traverseChildrenIndexed(t);
    t.Pop(this);
    return result;
}

int Yv2Group::collectBoxUnder(YBBoxTraversal& t, const Matrix4& m) {
    t.Push(this);
    t.PushTransform(m);
    int result = 0;
    // The given box is added in the coordinates under m, and the result stays 0.
    if (hasGivenBox() && t.boxWord) t.AddBox(givenBox());
    else result = traverseChildren(t);
    t.Pop(this);
    return result;
}

int Yv2Group::Do(YTraversal& t) { return traverseChildren(t); }

int Yv2Group::Do(YPathTraversal& t) {
    YPathScope frame(t, this);
    return traverseChildrenIndexed(t);
}

// Without a DirectionalLight child no level is pushed: nothing a child
// installs needs to be taken back at the group's end that the child does not
// take back itself.
int Yv2Group::Do(YglRenderTraversal& t) {
    validateChildFlags(t);
    // The kHasBoxSize test comes first, so groups without a box skip the view-volume test.
    if ((childFlags_ & kHasBoxSize) && isCulledByGivenBox(t)) return -4;
    if (!(childFlags_ & kHasDirectionalLight)) return traverseChildren(t);
    t.Push(this);
    // The children are reordered only in this branch, on a draw of a group that has a
    // DirectionalLight child.
    reorderChildrenOnce();
    int result = traverseChildren(t);
    t.Pop(this);
    return result;
}

int Yv2Group::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    // The given box is tested before any path frame or level is opened.
    if (!t.HitsBBoxFields(bboxCenter, bboxSize)) return -1;
    YPathScope frame(t, this);
    t.Push(this);
    int result = pickChildren(t);
    t.Pop(this);
    return result;
}

int Yv2Group::Do(YBBoxTraversal& t) {
    if (hasGivenBox() && t.boxWord) {
        t.AddBox(givenBox());
        return 1;
    }
    return traverseChildrenInLevel(t);
}

YvNode* ConvertGroupTo(YvNode* self, const YvMFNode& children, const RtType* type) {
    Yv2Group* group = nullptr;
    if (type == &Yv2Anchor::classType) group = new Yv2Anchor();
    else if (type == &Yv2Transform::classType) group = new Yv2Transform();
    // Any type other than Anchor or Transform creates nothing.
    if (!group) return self->GetType().Get() == type ? self : nullptr;
    // The new group gets the same child pointers, in the same order.
    group->children.setValues(children.getNum(), children.getValues());
    return group;
}

// The int flag is not used.
YvNode* Yv2Group::convertTo(const RtType* type, int) { return ConvertGroupTo(this, children, type); }
