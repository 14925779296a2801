// VRML 1.0 extension nodes that animate by the traversal's time without routes:
// Rotor turns continuously, Pendulum swings between two orientations, Shuttle
// moves between two positions, and TimeTransform maps the time that the nodes
// after it see.
#pragma once

#include <cstdint>
#include <random>

#include "base/Matrix4.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvSFields.h"
#include "nodes/grouping/YvTransform.h"

// One full turn, the default angle of the animated rotations.
inline constexpr float kYvFullTurn = 6.283185f;

class YvRotor : public YvRotation {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvRotor();
    YvFieldData* getFieldData() override;
    // While on and the time element runs: the model matrix is pre-multiplied by
    // the turn about the rotation's axis by t x (speed x angle) + offset. 0 and
    // nothing changed otherwise.
    int Do(YTraversal& t) override;
    // The turn at time t.
    void computeMatrix(float time, Matrix4& m) const;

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
    // As Rotor, with the pendulum's orientation at time t.
    int Do(YTraversal& t) override;
    // s = fmod(t x speed + offset, 1); the shorter-way slerp from rotation0 to
    // rotation1 at s: a sawtooth that jumps back to rotation0 each unit of phase.
    void computeMatrix(float time, Matrix4& m) const;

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
    // As Rotor, with the shuttle's translation at time t.
    int Do(YTraversal& t) override;
    // s = fmod(t x speed, 1); translation := (1 - s) x translation0 + s x
    // translation1, sent so that routes from it fire; m := T(translation).
    void computeMatrix(float time, Matrix4& m);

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
    // With a time element: its time becomes evaluate(time), in place when the
    // element belongs to the current level, else in a copy installed for it, so
    // the siblings after this node and their children see the mapped time. 0
    // without a time element.
    int Do(YTraversal& t) override;
    // The time t mapped through the function, with k = scaleFactor and
    // o = translation.
    float evaluate(float t);
    // Restarts the sequence of the RND function.
    void seedRandom(uint32_t seed) { random_.seed(seed); }

    YvSFEnum function{kTransform};
    YvSFFloat translation{0.0f};
    YvSFFloat scaleFactor{1.0f};

    static YvClassFields fields;

private:
    std::minstd_rand random_;
};
