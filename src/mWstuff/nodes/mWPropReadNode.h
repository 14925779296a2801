// The node through which a world reads one value of the program's settings,
// asking the user before a section that is not released is read.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNode.h"

class mWPropReadNode : public YvNode {
    RT_DECLARE_TYPE()
public:
    mWPropReadNode();
    YvFieldData* getFieldData() override;

    // Handler of set_PropRequest ([section, key]). A request is answered only
    // for a node of a loaded world, through the browser; until the browser
    // reaches its nodes, requests change nothing.
    int propRequest(YvField* value);

    YvMFString propVal;

    static YvClassFields fields;
};
