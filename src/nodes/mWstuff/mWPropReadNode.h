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

    // Handler of set_PropRequest ([section, key], the key defaulting to the
    // section): propVal gets the setting's text and goes to its routes only.
    // A section not in the released list World/readable is read only when
    // the user agrees, and released for good on a second Yes; a first No
    // holds for the rest of the run. Nothing happens without a browser, for
    // a missing setting, or for a section name that cannot stand in the list
    // (empty, blanks, control characters, brackets).
    int propRequest(YvField* value);

    YvMFString propVal;

    static YvClassFields fields;
};
