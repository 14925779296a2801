// The switches: the VRML 1.0 Switch (a group that visits one chosen child), its
// extension Blinker (which chooses over time), and the VRML 2.0 Switch, which
// chooses one node of its `choice` field.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/grouping/YvGroup.h"

class YvSwitch : public YvGroup {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvSwitch();
    YvFieldData* getFieldData() override;

    YvSFInt32 whichChild{-1};

    static YvClassFields fields;
};

class YvBlinker : public YvSwitch {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvBlinker();
    YvFieldData* getFieldData() override;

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

    YvSFInt32 whichChoice{-1};
    YvMFNode choice;

    static YvClassFields fields;
};
