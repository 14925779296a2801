// The VRML 2.0 Group and the base of every VRML 2.0 grouping node: the children
// list, the optional author-given bounding box, and a cached flag byte that
// summarises the children.
#pragma once

#include <cstdint>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNode.h"
#include "vrml/YTraversal.h"
#include "vrml/YvSFields.h"

class Box3;
class YRaySelectTraversal;

class Yv2Group : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    // Bits of the child flag byte.
    static constexpr uint8_t kFlagsValid = 0x01;
    static constexpr uint8_t kHasSensor = 0x02;            // a pointing-device sensor child
    static constexpr uint8_t kHasDirectionalLight = 0x10;  // a DirectionalLight child
    static constexpr uint8_t kHasBoxSize = 0x40;           // a bboxSize component above 0

    Yv2Group();

    YvFieldData* getFieldData() override;
    // The given box when bboxSize.x >= 0, else the box computed from the children.
    bool getBBox(Box3& box) override;
    int OnFieldChanged(YvField* field) override;
    // To Yv2Anchor or Yv2Transform: a new group of that type whose children are
    // this group's children (both reference them), also when this already is
    // one; otherwise this node when its type is exactly the type, else null.
    YvNode* convertTo(const RtType* type, int flag) override;

    // Visits the children; no level of its own.
    int Do(YTraversal& t) override;
    // Visits the children with a path frame through `children`.
    int Do(YPathTraversal& t) override;
    // Draws the children unless the given box lies outside the view volume
    // (-4); a level scopes DirectionalLight children to the group.
    int Do(YglRenderTraversal& t) override;
    // -1 when the ray misses the given box; else the children with a path
    // frame, the sensor children made active for a pointer pick.
    int DoRaySelect(YPathTraversal& t) override;
    // The given box when the traversal accepts given boxes (1), else the
    // children's boxes inside a level.
    int Do(YBBoxTraversal& t) override;

    // Method eventIns: add the nodes not yet present (lights to the front) or
    // remove the first occurrence of each; a missing or empty list does nothing.
    int addChildrenEvent(YvField* value);
    int removeChildrenEvent(YvField* value);
    // Adds one node by the rule of addChildren and sends the children change.
    void addChild(YvNode* node);
    // A non-empty box sets both box fields; an empty one resets bboxSize only.
    void setBBox(const Box3& box);
    // Recomputes the child flag byte.
    void updateChildFlags(YTraversal* t);
    // Makes the pointing-device sensor children active for the group's
    // subtree; 1 when a sensor was pushed, else 0.
    int pushSensors(YTraversal& t);
    YvMFNode* getChildrenField() override { return &children; }
    bool hasGivenBox() const { return bboxSize.x >= 0; }
    // The box from bboxCenter - bboxSize/2 to bboxCenter + bboxSize/2.
    Box3 givenBox() const;
    uint8_t getChildFlags() const { return childFlags_; }

    // Traverse every non-null child in order; the last result, 0 without any.
    // The indexed form records `children` and each index in the path frame.
    virtual int traverseChildrenIndexed(YTraversal& t);
    virtual int traverseChildren(YTraversal& t);

    YvSFVec3f bboxSize{-1, -1, -1};
    YvSFVec3f bboxCenter{0, 0, 0};
    YvMFNode children;

    static YvClassFields fields;

protected:
    void validateChildFlags(YTraversal& t) {
        if (!(childFlags_ & kFlagsValid)) updateChildFlags(&t);
    }
    // True when the culling switch is on, a box is given and it lies wholly
    // outside the view volume in the current local coordinates.
    bool isCulledByGivenBox(YglRenderTraversal& t);
    // On the first draw: lights and area sensors to the front of children.
    void reorderChildrenOnce();
    // Traverses the children inside a level of their own.
    int traverseChildrenInLevel(YTraversal& t);
    // The children of a hit group: sensors pushed for a pointer pick, then the
    // children with their indexes.
    int pickChildren(YRaySelectTraversal& t);
    // The path and box slots of the transform groups: a level holding the
    // model matrix times m, the children walked (with indexes), or for boxes
    // the given box when the traversal accepts one (0).
    int traversePathUnder(YPathTraversal& t, const Matrix4& m);
    int collectBoxUnder(YBBoxTraversal& t, const Matrix4& m);

    uint8_t childFlags_ = 0;
};

// The group fields as entries of the tables of the group family, which place
// fields of their own between them.
// The group conversion of the VRML 2.0 grouping nodes and scenes: a new Anchor
// or Transform holding `children`, else `self` of exactly the type, else null.
YvNode* ConvertGroupTo(YvNode* self, const YvMFNode& children, const RtType* type);

namespace yv2GroupDecl {
inline constexpr YvFieldDecl kBboxSize{"bboxSize", kYvExposedField, yvFieldOf<&Yv2Group::bboxSize>};
inline constexpr YvFieldDecl kBboxCenter{"bboxCenter", kYvExposedField, yvFieldOf<&Yv2Group::bboxCenter>};
inline constexpr YvFieldDecl kChildren{"children", kYvExposedField, yvFieldOf<&Yv2Group::children>};
inline constexpr YvFieldDecl kAddChildren{"addChildren", kYvMethodEventIn, nullptr, nullptr,
                                          static_cast<YvEventHandler>(&Yv2Group::addChildrenEvent),
                                          &YvMFNode::classType, kYvMFNode};
inline constexpr YvFieldDecl kRemoveChildren{"removeChildren", kYvMethodEventIn, nullptr, nullptr,
                                             static_cast<YvEventHandler>(&Yv2Group::removeChildrenEvent),
                                             &YvMFNode::classType, kYvMFNode};
}  // namespace yv2GroupDecl
