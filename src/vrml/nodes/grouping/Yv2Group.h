// The VRML 2.0 Group and the base of every VRML 2.0 grouping node: the children
// list, the optional author-given bounding box, and a cached flag byte that
// summarises the children.
#pragma once

#include <cstdint>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

class Box3;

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

    // Visits the children; no level of its own.
    int Do(YTraversal& t) override;
    // Visits the children with a path frame through `children`.
    int Do(YPathTraversal& t) override;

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
    bool hasGivenBox() const { return bboxSize.x >= 0; }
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
    uint8_t childFlags_ = 0;
};

// The group fields as entries of the tables of the group family, which place
// fields of their own between them.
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
