// VRML 1.0 extension nodes that animate by the traversal's time without routes:
// Rotor turns continuously, Pendulum swings between two orientations, Shuttle
// moves between two positions, and TimeTransform maps the time that the nodes
// after it see.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/grouping/YvTransform.h"

// One full turn, the default angle of the animated rotations.
inline constexpr float kYvFullTurn = 6.283185f;

class YvRotor : public YvRotation {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvRotor();
    YvFieldData* getFieldData() override;

    YvSFFloat speed{1.0f};
    YvSFBool on{true};
    YvSFFloat offset{0.0f};

    static YvClassFields fields;
};

class YvPendulum : public YvRotation {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvPendulum();
    YvFieldData* getFieldData() override;

    YvSFRotation rotation0{0, 0, 1, kYvFullTurn};
    YvSFRotation rotation1{0, 0, 1, kYvFullTurn};
    YvSFFloat speed{1.0f};
    YvSFBool on{true};
    YvSFFloat offset{0.0f};

    static YvClassFields fields;
};

class YvShuttle : public YvTranslation {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvShuttle();
    YvFieldData* getFieldData() override;

    YvSFVec3f translation0{0, 0, 0};
    YvSFVec3f translation1{0, 0, 0};
    YvSFFloat speed{1.0f};
    YvSFBool on{true};

    static YvClassFields fields;
};

class YvTimeTransform : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Function : int32_t {
        kTransform = 0,
        kIdentity = 1,
        kClamp = 2,
        kCycle = 3,
        kWrap = 4,
        kMirror = 5,
        kSin = 6,
        kSqr = 7,
        kCub = 8,
        kRnd = 9,
        kEaseInOut = 10,
    };
    YvTimeTransform();
    YvFieldData* getFieldData() override;

    YvSFEnum function{kTransform};
    YvSFFloat translation{0.0f};
    YvSFFloat scaleFactor{1.0f};

    static YvClassFields fields;
};
