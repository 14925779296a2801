// Extension nodes that older worlds use as hints for a browser. They are read,
// kept and written back, and do nothing when traversed. SpinGroup, the one of
// the family that acts, is a VRML 1.0 group that turns its children over time.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "nodes/grouping/YvGroup.h"
#include "nodes/grouping/YvRotor.h"

class YvAxisAlignment : public YvNode {
    RT_DECLARE_TYPE()
public:
    YvAxisAlignment();
    YvFieldData* getFieldData() override;
    YvSFEnum alignment{0};  // ALIGNAXISXYZ
    static YvClassFields fields;
};

class YvBrowserHints : public YvNode {
    RT_DECLARE_TYPE()
public:
    YvBrowserHints();
    YvFieldData* getFieldData() override;
    YvSFBool headlight{false};
    static YvClassFields fields;
};

class YvAnimator : public YvNode {
    RT_DECLARE_TYPE()
public:
    YvAnimator();
    YvFieldData* getFieldData() override;
    YvSFString filename{""};
    YvSFBool loop{true};
    YvSFBool reverse{false};
    YvSFLong startframe{-1};
    YvSFLong endframe{-1};
    static YvClassFields fields;
};

class YvCollideStyle : public YvNode {
    RT_DECLARE_TYPE()
public:
    YvCollideStyle();
    YvFieldData* getFieldData() override;
    YvSFBool collide{false};
    static YvClassFields fields;
};

class YvCollisionDetection : public YvNode {
    RT_DECLARE_TYPE()
public:
    YvCollisionDetection();
    YvFieldData* getFieldData() override;
    YvSFBool collision{false};
    static YvClassFields fields;
};

class YvSprite : public YvNode {
    RT_DECLARE_TYPE()
public:
    YvSprite();
    YvFieldData* getFieldData() override;
    YvSFString texture{""};
    static YvClassFields fields;
};

class YvSpin : public YvNode {
    RT_DECLARE_TYPE()
public:
    enum Axes : int32_t { kLocal = 0, kGlobal = 1 };
    YvSpin();
    YvFieldData* getFieldData() override;
    YvSFString objectname{""};
    YvSFFloat xangle{0.0f};
    YvSFFloat yangle{0.0f};
    YvSFFloat zangle{0.0f};
    YvSFEnum axes{kLocal};
    static YvClassFields fields;
};

class YvSpinGroup : public YvGroup {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvSpinGroup();
    YvFieldData* getFieldData() override;
    // Walks the children at a level of its own. While the time element runs,
    // they are turned about the rotation's axis by t x its angle: with local
    // TRUE in the group's own frame (R x M), with local FALSE about the world
    // axis through the group's origin (M x D). Render and box walks come here
    // too; picking keeps the plain group walk. -1 when the level is refused,
    // else 1.
    int Do(YTraversal& t) override;
    YvSFRotation rotation{0, 0, 1, kYvFullTurn};
    YvSFBool local{true};
    static YvClassFields fields;
};
