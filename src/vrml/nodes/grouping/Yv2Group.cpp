/*
 * Implements the VRML 2.0 group: the children list and the eventIns and addChild that edit it, the
 * author-given box, and the flag byte that summarises the children. OnFieldChanged keeps that byte
 * in step: a children change clears only the valid bit, while a bboxSize change updates
 * kHasBoxSize at once. updateChildFlags rebuilds the whole byte from the children's effective
 * nodes during a traversal. Do visits the children in order; the path form links a frame for this
 * node into the traversal for the length of the visit.
 */
#include "vrml/nodes/grouping/Yv2Group.h"

#include "base/Box3.h"
#include "vrml/YTraversal.h"
#include "vrml/nodes/grouping/YvLight.h"

RT_DEFINE_TYPE(Yv2Group, YvNode);

namespace {
using namespace yv2GroupDecl;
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
    // The field table declares YvMFNode as the type of this handler, and the cast relies on that.
    auto* list = static_cast<YvMFNode*>(value);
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
    // An empty box writes -1 into bboxSize and marks it default, so hasGivenBox turns false and
    // getBBox falls back to YvNode. bboxCenter keeps its old value.
    if (box.IsEmpty()) {
        bboxSize.x = bboxSize.y = bboxSize.z = -1;
        bboxSize.setDefault(true);
        bboxSize.sendChanged();
        return;
    }
    // Example: min (0, 2, -1) and max (4, 6, 1) give size (4, 4, 2) and centre (2, 4, 0).
    bboxSize.x = box.max.x - box.min.x;
    bboxSize.y = box.max.y - box.min.y;
    bboxSize.z = box.max.z - box.min.z;
    bboxCenter.x = box.min.x + bboxSize.x * 0.5f;
    bboxCenter.y = box.min.y + bboxSize.y * 0.5f;
    bboxCenter.z = box.min.z + bboxSize.z * 0.5f;
    bboxSize.setDefault(false);
    bboxCenter.setDefault(false);
    bboxSize.sendChanged();
    bboxCenter.sendChanged();
}

bool Yv2Group::getBBox(Box3& box) {
    if (!hasGivenBox()) return YvNode::getBBox(box);
    // Rebuilds the box as centre plus or minus half the size. Size (4, 4, 2) at (2, 4, 0) gives
    // back (0, 2, -1) to (4, 6, 1).
    const Point3 half(bboxSize.x * 0.5f, bboxSize.y * 0.5f, bboxSize.z * 0.5f);
    box.min = Point3(bboxCenter.x - half.x, bboxCenter.y - half.y, bboxCenter.z - half.z);
    box.max = Point3(bboxCenter.x + half.x, bboxCenter.y + half.y, bboxCenter.z + half.z);
    return true;
}

int Yv2Group::OnFieldChanged(YvField* field) {
    if (field == &children) {
        // Only the valid bit is cleared; the other bits keep their old values until
        // updateChildFlags replaces the byte.
        childFlags_ &= uint8_t(~kFlagsValid);
    } else if (field == &bboxSize) {
        // Any positive component sets the bit, so size (0, 0, 3) counts while the default (-1, -1,
        // -1) does not.
        if (bboxSize.x > 0 || bboxSize.y > 0 || bboxSize.z > 0) childFlags_ |= kHasBoxSize;
        else childFlags_ &= uint8_t(~kHasBoxSize);
    }
    return YvNode::OnFieldChanged(field);
}

void Yv2Group::updateChildFlags(YTraversal* t) {
    uint8_t flags = kFlagsValid;
    if (bboxSize.x > 0 || bboxSize.y > 0 || bboxSize.z > 0) flags |= kHasBoxSize;
    // The sensor base lives with the interaction nodes: found by name.
    static const RtType* const sensorType = RtType::FindByName("YvGeometrySensor");
    for (int32_t i = 0; i < children.getNum(); ++i) {
        YvNode* child = children.get1Value(i);
        if (!child) continue;
        // Flags come from the node that stands for the child in this traversal. For a Yv2LOD, that
        // is its level at chosenIndex rather than the LOD itself.
        YvNode* effective = child->effectiveNode(t);
        if (!effective) continue;
        if (sensorType && effective->IsA(sensorType)) flags |= kHasSensor;
        else if (effective->IsA(&YvDirectionalLight::classType)) flags |= kHasDirectionalLight;
    }
    // The byte is replaced whole, so bits left over from earlier children disappear.
    childFlags_ = flags;
}

int Yv2Group::traverseChildren(YTraversal& t) {
    int result = 0;
    for (int32_t i = 0; i < children.getNum(); ++i)
        if (YvNode* child = children.get1Value(i)) result = child->Traverse(&t);
    return result;
}

int Yv2Group::traverseChildrenIndexed(YTraversal& t) {
    if (t.pathFrame) t.pathFrame->field = &children;
    int result = 0;
    for (int32_t i = 0; i < children.getNum(); ++i) {
        // The index is set before each child, including null ones, so the frame always names the
        // position being visited.
        if (t.pathFrame) t.pathFrame->index = i;
        if (YvNode* child = children.get1Value(i)) result = child->Traverse(&t);
    }
    return result;
}

int Yv2Group::Do(YTraversal& t) { return traverseChildren(t); }

int Yv2Group::Do(YPathTraversal& t) {
    // The frame lives on this call's stack and is linked in front of the caller's frame. Restoring
    // previous afterwards unlinks it before it goes out of scope.
    YPathFrame frame;
    frame.node = this;
    frame.previous = t.pathFrame;
    t.pathFrame = &frame;
    int result = traverseChildrenIndexed(t);
    t.pathFrame = frame.previous;
    return result;
}
