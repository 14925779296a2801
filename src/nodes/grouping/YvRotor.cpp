/*
 * Defines three animated transform nodes and a time-mapping node, all reading the traversal's time
 * element. Rotor, Pendulum and Shuttle each turn the clock time into a matrix in computeMatrix and
 * pre-multiply it in place through Animate. They do nothing while switched off, or while the clock
 * is absent or inactive. TimeTransform maps the clock's time through its chosen function. It
 * rewrites the element in place when it belongs to the current level, or else replaces it with a
 * copy carrying the mapped time, so nodes walked after it see the new time.
 */
#include "nodes/grouping/YvRotor.h"

#include <cmath>
#include <numbers>

#include "base/Quaternion.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"

RT_DEFINE_TYPE(YvRotor, YvRotation);
RT_DEFINE_TYPE(YvPendulum, YvRotation);
RT_DEFINE_TYPE(YvShuttle, YvTranslation);
RT_DEFINE_TYPE(YvTimeTransform, YvNode);

namespace {
// Rotor and Pendulum expose their base's rotation field, and Shuttle its base's translation,
// beside their own animation fields.
const YvFieldDecl kRotorFields[] = {
    {"rotation", kYvExposedField, yvFieldOf<&YvRotation::rotation>},
    {"speed", kYvExposedField, yvFieldOf<&YvRotor::speed>},
    {"on", kYvExposedField, yvFieldOf<&YvRotor::on>},
    {"offset", kYvExposedField, yvFieldOf<&YvRotor::offset>},
};
const YvFieldDecl kPendulumFields[] = {
    {"rotation", kYvExposedField, yvFieldOf<&YvRotation::rotation>},
    {"rotation0", kYvExposedField, yvFieldOf<&YvPendulum::rotation0>},
    {"rotation1", kYvExposedField, yvFieldOf<&YvPendulum::rotation1>},
    {"speed", kYvExposedField, yvFieldOf<&YvPendulum::speed>},
    {"on", kYvExposedField, yvFieldOf<&YvPendulum::on>},
    {"offset", kYvExposedField, yvFieldOf<&YvPendulum::offset>},
};
const YvFieldDecl kShuttleFields[] = {
    {"translation", kYvExposedField, yvFieldOf<&YvTranslation::translation>},
    {"translation0", kYvExposedField, yvFieldOf<&YvShuttle::translation0>},
    {"translation1", kYvExposedField, yvFieldOf<&YvShuttle::translation1>},
    {"speed", kYvExposedField, yvFieldOf<&YvShuttle::speed>},
    {"on", kYvExposedField, yvFieldOf<&YvShuttle::on>},
};
const YvFieldDecl kTimeTransformFields[] = {
    {"function", kYvExposedField, yvFieldOf<&YvTimeTransform::function>, "Function"},
    {"translation", kYvExposedField, yvFieldOf<&YvTimeTransform::translation>},
    {"scaleFactor", kYvExposedField, yvFieldOf<&YvTimeTransform::scaleFactor>},
};
const YvEnumDecl kFunctionEnums[] = {
    {"Function", "TRANSFORM", YvTimeTransform::kTransform},
    {"Function", "IDENTITY", YvTimeTransform::kIdentity},
    {"Function", "CLAMP", YvTimeTransform::kClamp},
    {"Function", "CYCLE", YvTimeTransform::kCycle},
    {"Function", "WRAP", YvTimeTransform::kWrap},
    {"Function", "MIRROR", YvTimeTransform::kMirror},
    {"Function", "SIN", YvTimeTransform::kSin},
    {"Function", "SQR", YvTimeTransform::kSqr},
    {"Function", "CUB", YvTimeTransform::kCub},
    {"Function", "RND", YvTimeTransform::kRnd},
    {"Function", "EASE_IN_OUT", YvTimeTransform::kEaseInOut},
};
}  // namespace

YvClassFields YvRotor::fields(kRotorFields);
YvClassFields YvPendulum::fields(kPendulumFields);
YvClassFields YvShuttle::fields(kShuttleFields);
// Only TimeTransform has an enum table; its function field names the Function enum listed there.
YvClassFields YvTimeTransform::fields(kTimeTransformFields, kFunctionEnums);

YvRotor::YvRotor() {
    // Rotor reads this angle as the turn per unit of speed and time, so the default turns once per
    // time unit at speed 1.
    rotation.angle = kYvFullTurn;  // still the default
    fields.attach(this);
}
YvFieldData* YvRotor::getFieldData() { return fields.data(); }

YvPendulum::YvPendulum() {
    rotation.angle = kYvFullTurn;
    fields.attach(this);
    // Through the setters: both ends count as set and are always written.
    rotation0.setValue(0, 0, 1, kYvFullTurn);
    rotation1.setValue(0, 0, 1, kYvFullTurn);
}
YvFieldData* YvPendulum::getFieldData() { return fields.data(); }

YvShuttle::YvShuttle() { fields.attach(this); }
YvFieldData* YvShuttle::getFieldData() { return fields.data(); }

YvTimeTransform::YvTimeTransform() { fields.attach(this); }
YvFieldData* YvTimeTransform::getFieldData() { return fields.data(); }

// ---------------------------------------------------------------- animation

namespace {
// The time of a running time element, or nothing: the animated nodes act only
// while the element is enabled and its time lies within its window.
bool RunningTime(YTraversal& t, float& time) {
    auto* clock = static_cast<YTimeStack*>(t.GetElement(YTimeStack::Kind()));
    if (!clock || !clock->IsActive()) return false;
    time = clock->time;
    return true;
}

// Pre-multiplies the node's matrix at the clock's time while it is on.
template <class Node>
int Animate(Node& node, YTraversal& t) {
    float time = 0;
    // Returns 0 and leaves the matrix alone when off or without running time.
    if (!node.on.getValue() || !RunningTime(t, time)) return 0;
    Matrix4 m;
    node.computeMatrix(time, m);
    return YvTransformInPlace(t, m);
}

Quaternion QuaternionOf(const YvSFRotation& r) {
    Float4 f;
    // The axis fills slots 0 to 2 and the angle slot 3.
    f[0] = r.x, f[1] = r.y, f[2] = r.z, f[3] = r.angle;
    return AxisAngleToQuaternion(f);
}
}  // namespace

void YvRotor::computeMatrix(float time, Matrix4& m) const {
    // offset is added in the same units as the angle. Example: speed 0.5, a full-turn angle and
    // offset 0 give one full turn at time 2.
    const float angle = time * (speed.getValue() * rotation.angle) + offset.getValue();
    m = RotationMatrix(Point3(rotation.x, rotation.y, rotation.z), angle);
}

int YvRotor::Do(YTraversal& t) { return Animate(*this, t); }

void YvPendulum::computeMatrix(float time, Matrix4& m) const {
    // Example: time 0.75, speed 2 and offset 0.1 give fmod(1.6, 1) = 0.6. fmod keeps the sign of
    // its first operand, so a negative sum gives a negative fraction.
    const float s = std::fmod(time * speed.getValue() + offset.getValue(), 1.0f);
    Quaternion q;
    QuaternionSlerpSpins(QuaternionOf(rotation0), QuaternionOf(rotation1), s, q, 0);
    m.SetIdentity();
    QuaternionToMatrix(q, m);
    m.ClassifyFlags();
}

int YvPendulum::Do(YTraversal& t) { return Animate(*this, t); }

void YvShuttle::computeMatrix(float time, Matrix4& m) {
    // Shuttle has no offset. The translation field is overwritten with the blended position on
    // each evaluation; example: s 0.25 from (0,0,0) to (4,0,0) gives (1,0,0).
    const float s = std::fmod(time * speed.getValue(), 1.0f);
    const YvSFVec3f& a = translation0;
    const YvSFVec3f& b = translation1;
    translation.setValue((1 - s) * a.x + s * b.x, (1 - s) * a.y + s * b.y, (1 - s) * a.z + s * b.z);
    m = TranslationMatrix(Point3(translation.x, translation.y, translation.z));
}

int YvShuttle::Do(YTraversal& t) { return Animate(*this, t); }

float YvTimeTransform::evaluate(float t) {
    const float k = scaleFactor.getValue();
    const float o = translation.getValue();
    // u measures time in units of scaleFactor; a zero scaleFactor makes it infinite, or NaN at
    // time 0.
    const float u = t / k;
    const float pi = std::numbers::pi_v<float>;
    auto triangle = [&] {
        // Rises from 0 at u 0 to 1 at u 0.5 and falls back to 0 at u 1; 0 elsewhere. Example: u
        // 0.25 and u 0.75 both give 0.5.
        if (u <= 0 || u >= 1) return 0.0f;
        return u <= 0.5f ? 2 * u : 1 - 2 * (u - 0.5f);
    };
    switch (function.getValue()) {
        case kTransform: return t * k + o;
        case kIdentity: return t;
        // Example: scaleFactor 2, translation 1, time 3: u is 1.5, clamped to 1, giving 1 * 2 + 1
        // = 3.
        case kClamp: return (u <= 0 ? 0.0f : u >= 1 ? 1.0f : u) * k + o;
        case kCycle:
        case kCub: return triangle() * k + o;
        // Example: time 5, scaleFactor 2 gives fmod 1, plus translation.
        case kWrap: return std::fmod(t, k) + o;
        case kMirror: return (1 - u) * k + o;
        case kSin: return std::sin(u * pi) * k + o;
        case kSqr: return u * u * k + o;
        case kRnd: {
            // A uniform value in [0, 1] from the node's own generator.
            const float r = float(random_() - random_.min()) / float(random_.max() - random_.min());
            return r * k + o;
        }
        // Eases from 0 at u 0 through 0.5 at u 0.5 to 1 at u 1, before scaling and offset.
        case kEaseInOut: return (1 - std::cos(u * pi)) * 0.5f * k + o;
        default: return t;
    }
}

int YvTimeTransform::Do(YTraversal& t) {
    const int kind = YTimeStack::Kind();
    auto* clock = static_cast<YTimeStack*>(t.GetElement(kind));
    if (!clock) return 0;
    const float mapped = evaluate(clock->time);
    // An element made at the traversal's current level is changed in place and applied again. A
    // further TimeTransform at the same level therefore maps the already mapped time.
    if (clock->level == t.level) {
        clock->time = mapped;
        clock->Apply(t);
        return 1;
    }
    // The element belongs to an outer level, so it is left unchanged. A new instance copying every
    // clock setting, with the mapped time, takes its place through ReplaceElement.
    auto* n = static_cast<YTimeStack*>(clock->NewInstance());
    n->time = mapped;
    n->step = clock->step;
    n->start = clock->start;
    n->end = clock->end;
    n->running = clock->running;
    n->paused = clock->paused;
    n->loop = clock->loop;
    n->cycles = clock->cycles;
    t.ReplaceElement(kind, n);
    return 1;
}
