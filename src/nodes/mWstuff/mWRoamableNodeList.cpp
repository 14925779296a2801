/*
 * Keeps an ordered list of world nodes and flies the camera between them. choose makes an entry
 * current, sending currentnode and setting current, and fly derives an eye point and near plane
 * from the node's transform in the scene and starts a half-second camera transition. setChoice and
 * setChoiceByNode lead into choose; addChild, insertAfterCurrent and removeChild only edit
 * RoamList and never move the camera.
 */
#include "nodes/mWstuff/mWRoamableNodeList.h"

#include <algorithm>
#include <cmath>

#include "nodes/YNodeBrowser.h"
#include "vrml/YvNodePath.h"

RT_DEFINE_TYPE(mWRoamableNodeList, YvNode);

namespace {
const YvFieldDecl kRoamableNodeListFields[] = {
    {"RoamList", kYvExposedField, yvFieldOf<&mWRoamableNodeList::RoamList>},
    {"current", kYvExposedField, yvFieldOf<&mWRoamableNodeList::current>},
    {"setChoice", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&mWRoamableNodeList::setChoice),
     &YvSFInt32::classType, kYvSFInt32},
    {"setChoiceByNode", kYvMethodEventIn, nullptr, nullptr,
     static_cast<YvEventHandler>(&mWRoamableNodeList::setChoiceByNode), &YvSFNode::classType, kYvSFNode},
    {"addChild", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&mWRoamableNodeList::addChild),
     &YvSFNode::classType, kYvSFNode},
    {"insertAfterCurrent", kYvMethodEventIn, nullptr, nullptr,
     static_cast<YvEventHandler>(&mWRoamableNodeList::insertAfterCurrent), &YvSFNode::classType, kYvSFNode},
    {"removeChild", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&mWRoamableNodeList::removeChild),
     &YvSFNode::classType, kYvSFNode},
    {"currentnode", kYvEventOut, yvFieldOf<&mWRoamableNodeList::currentnode>},
};

// The flight to a chosen node lasts half a second.
constexpr double kFlightSeconds = 0.5;
// The eye stands this many times the node's x or y scale in front of it.
constexpr float kDistancePerScale = 2.2f;
// The near plane at this share of the eye's distance from the node.
constexpr float kNearShare = 0.9f;

// The node an SFNode event carries; false for an event of another type.
bool nodeOf(const YvField* value, YvNode*& node) {
    if (!value || !value->IsA(&YvSFNode::classType)) return false;
    node = static_cast<const YvSFNode*>(value)->getValue();
    return true;
}
}  // namespace

YvClassFields mWRoamableNodeList::fields(kRoamableNodeListFields);

mWRoamableNodeList::mWRoamableNodeList() { fields.attach(this); }

YvFieldData* mWRoamableNodeList::getFieldData() { return fields.data(); }

void mWRoamableNodeList::choose(int32_t index) {
    if (!getBrowser()) return;
    YvNode* node = RoamList.get1Value(index);  // null out of range
    if (!node) return;
    currentnode.setValue(node);
    // currentnode is sent before current changes.
    current.setValue(index);
    fly(node);
}

void mWRoamableNodeList::fly(YvNode* node) {
    YNodeBrowser* view = NodeBrowserOf(this);
    YvNodePath path;
    // When the node has no path in the scene, current and currentnode have already changed but the
    // camera stays.
    if (!view || !view->FindNodePath(node, path)) return;
    Matrix4 m;
    // Without a matrix the identity is used, so d is 2.2 and the target is the origin.
    if (!path.getMatrix(m)) m.SetIdentity();
    // Translation is read from row 3; with scales 2 in x and 3 in y, d = max(4.4, 6.6) = 6.6 and
    // the eye stands 6.6 along +z from the target.
    float d = std::max(kDistancePerScale * m(0, 0), kDistancePerScale * m(1, 1));
    // A negative or NaN scale gives 0, which puts the eye on the target.
    if (!(d > 0)) d = 0;
    const Point3 target(m(3, 0), m(3, 1), m(3, 2));
    const Point3 eye = target + Point3(0, 0, d);
    const Point3 gap = eye - target;
    // The gap is always (0, 0, d), so znear is 0.9 d, for example 5.94 when d is 6.6.
    const float znear = kNearShare * (std::fabs(gap.x) + std::fabs(gap.y) + std::fabs(gap.z));
    view->StartCameraTransition(eye, target, d, znear, kFlightSeconds);
}

int mWRoamableNodeList::setChoice(YvField* value) {
    if (!value || !value->IsA(&YvSFLong::classType)) return 0;
    choose(static_cast<const YvSFLong*>(value)->getValue());
    return 1;
}

int mWRoamableNodeList::setChoiceByNode(YvField* value) {
    YvNode* node;
    if (!nodeOf(value, node)) return 0;
    // find gives a negative index for an unlisted node, which chooses nothing.
    const int32_t index = RoamList.find(node);
    if (index >= 0) choose(index);
    return 1;
}

int mWRoamableNodeList::addChild(YvField* value) {
    YvNode* node;
    if (!nodeOf(value, node)) return 0;
    // [NULL, A] with B added becomes [A, B]; only the first entry is dropped, and only when it is
    // NULL.
    if (RoamList.getNum() > 0 && !RoamList.get1Value(0)) RoamList.removeAt(0);
    RoamList.append(node);
    return 1;
}

int mWRoamableNodeList::insertAfterCurrent(YvField* value) {
    YvNode* node;
    if (!nodeOf(value, node)) return 0;
    // With current -1 the node goes to the front; with current at the last entry or beyond the
    // list's end it is appended.
    const int32_t at = current.getValue();
    // A negative current below -1 has no place after it: the node is appended.
    if (at < RoamList.getNum() && at >= -1)
        RoamList.insert(at + 1, node);
    else
        RoamList.append(node);
    return 1;
}

int mWRoamableNodeList::removeChild(YvField* value) {
    YvNode* node;
    if (!nodeOf(value, node)) return 0;
    // Only the first entry equal to the node is removed; later copies stay.
    RoamList.removeAt(RoamList.find(node));  // nothing when not listed
    return 1;
}
