// The VRML 1.0 sound extension nodes DirectedSound and PointSound. They keep and
// write back their values and make no sound.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

class YvDirectedSound : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvDirectedSound();
    YvFieldData* getFieldData() override;

    YvMFString name;  // one empty string
    YvSFString description{""};
    YvSFFloat intensity{1};
    YvSFVec3f location{0, 0, 0};
    YvSFVec3f direction{0, 0, 1};
    YvSFFloat minFrontRange{1};
    YvSFFloat maxFrontRange{0};
    YvSFFloat minBackRange{1};
    YvSFFloat maxBackRange{0};
    YvSFBool loop{true};
    YvSFFloat start{0};
    YvSFFloat pause{0};

    static YvClassFields fields;
};

class YvPointSound : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvPointSound();
    YvFieldData* getFieldData() override;

    YvMFString name;  // one empty string
    YvSFString description{""};
    YvSFFloat intensity{1};
    YvSFVec3f location{0, 0, 0};
    YvSFFloat minRange{1};
    YvSFFloat maxRange{0};
    YvSFBool loop{true};
    YvSFFloat start{0};
    YvSFFloat pause{0};

    static YvClassFields fields;
};
