// The bindable settings nodes NavigationInfo, Background, Fog and Fog2, of
// which one node per kind is bound at a time (the browser keeps the stacks and
// applies the bound node), and the information nodes Info and WorldInfo, which
// only carry text.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

class YvInfo : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvInfo();
    YvFieldData* getFieldData() override;
    // Nothing to do: an Info node answers 0 to every walk.
    int Do(YTraversal&) override { return 0; }

    YvSFString string{"<Undefined info>"};

    static YvClassFields fields;
};

class YvWorldInfo : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvWorldInfo();
    YvFieldData* getFieldData() override;

    YvMFString info;  // one empty string
    YvSFString title;

    static YvClassFields fields;
};

// set_bind goes to the browser, which binds the node and sends isBound.
class YvNavigationInfo : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvNavigationInfo();
    YvFieldData* getFieldData() override;
    int setBindEvent(YvField* value);

    YvMFFloat avatarSize;  // 0.25 1.6 0.75
    YvSFBool headlight{true};
    YvSFFloat speed{1.0f};
    YvMFString type;  // "WALK", "ANY"
    YvSFFloat visibilityLimit{0.0f};
    YvSFBool isBound{false};

    static YvClassFields fields;
};

class YvBackground : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvBackground();
    YvFieldData* getFieldData() override;
    int setBindEvent(YvField* value);
    // A change of the bound Background asks for a new frame.
    int OnFieldChanged(YvField* field) override;

    YvMFFloat groundAngle;
    YvMFColor groundColor;
    YvMFString backUrl;
    YvMFString bottomUrl;
    YvMFString frontUrl;
    YvMFString leftUrl;
    YvMFString rightUrl;
    YvMFString topUrl;
    YvMFFloat skyAngle;
    YvMFColor skyColor;  // 0 0 0
    YvSFBool isBound{false};

    static YvClassFields fields;
};

class YvFog : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvFog();
    YvFieldData* getFieldData() override;
    int setBindEvent(YvField* value);
    // A change of the bound Fog asks for a new frame.
    int OnFieldChanged(YvField* field) override;

    YvSFColor color{1, 1, 1};
    YvSFString fogType{"LINEAR"};
    YvSFFloat visibilityRange{0.0f};
    YvSFBool isBound{false};

    static YvClassFields fields;
};

// Fog with its own start distance and density.
class YvFog2 : public YvFog {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvFog2();
    YvFieldData* getFieldData() override;

    YvSFFloat visibilityStart{0.0f};
    YvSFFloat density{1.0f};

    static YvClassFields fields;
};
