// The switches: the VRML 1.0 Switch (a group that visits one chosen child), its
// extension Blinker (which chooses over time), and the VRML 2.0 Switch, which
// chooses one node of its `choice` field.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "nodes/grouping/YvGroup.h"

class YvSwitch : public YvGroup {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // whichChild value that selects every child.
    static constexpr int32_t kAllChildren = -3;

    YvSwitch();
    YvFieldData* getFieldData() override;
    // Every child when the traversal visits all; else by whichChild: -1 nothing
    // (0), -3 every child, a valid index that child, anything else nothing.
    int Do(YTraversal& t) override;

    YvSFInt32 whichChild{-1};

protected:
    // The switch's visit of whichChild; with upto, children 0 to whichChild.
    int traverseChosen(YTraversal& t, int32_t which, bool upto);

    static YvClassFields fields;
};

class YvBlinker : public YvSwitch {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvBlinker();
    YvFieldData* getFieldData() override;
    // While on and the time element is active, whichChild follows the time
    // (see chooseChild); then as the Switch, all children up to it with upto.
    int Do(YTraversal& t) override;
    // The child for time t: v = |t x speed + offset|; none without children;
    // with one child -1 while fmod(v, 1) < 0.5, else 0; with n children the
    // integer part of fmod(n v, n), at most n - 1.
    int32_t chooseChild(float time) const;

    YvSFFloat speed{1.0f};
    YvSFFloat offset{0.0f};
    YvSFBool on{true};
    YvSFBool upto{false};
    YvMFFloat times;  // [-1]

    static YvClassFields fields;
};

class Yv2Switch : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // whichChoice value that selects every choice.
    static constexpr int32_t kAllChoices = -3;

    Yv2Switch();
    YvFieldData* getFieldData() override;
    // The chosen node: null for -1 or an index outside `choice`, the switch
    // itself for kAllChoices.
    YvNode* effectiveNode(YTraversal* t) override;
    using YvNode::effectiveNode;
    // Marks the browser's scene changed, then the default.
    int OnFieldChanged(YvField* field) override;
    // Every non-null choice when visiting all or for -3, else the chosen one;
    // 0 for -1 or an index outside choice.
    int Do(YTraversal& t) override;
    int Do(YPathTraversal& t) override;

    YvSFInt32 whichChoice{-1};
    YvMFNode choice;

    static YvClassFields fields;
};
