// An ordered list of nodes of the world that the viewer can roam between;
// choosing an entry makes it the current node and flies the browser's camera
// to a point in front of it. The world fills and edits the list through
// eventIns.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"

class mWRoamableNodeList : public YvNode {
    RT_DECLARE_TYPE()
public:
    mWRoamableNodeList();
    YvFieldData* getFieldData() override;

    // setChoice: entry i becomes currentnode (sent) and i current; a missing
    // or NULL entry and a node without a browser change nothing. When the
    // entry is found in the world, the camera flies to look at it along -z
    // from 2.2 times its larger x or y scale.
    int setChoice(YvField* value);
    // setChoice with the index of the first entry equal to the node.
    int setChoiceByNode(YvField* value);
    // List edits: RoamList is marked changed, no event is sent. addChild drops
    // a NULL (or missing) first entry before appending.
    int addChild(YvField* value);
    int insertAfterCurrent(YvField* value);
    int removeChild(YvField* value);
    // The generic child removal of every node stays callable beside the eventIn.
    using YvNode::removeChild;

    YvMFNode RoamList;
    YvSFInt32 current{0};
    YvSFNode currentnode;

    static YvClassFields fields;

private:
    void choose(int32_t index);
    void fly(YvNode* node);
};
