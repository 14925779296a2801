// Interpolators turn a fraction event into a value between keyframes and send it
// as value. YvInterpolator holds the keys and the incoming fraction and runs the
// evaluation when a fraction arrives; four concrete classes send one value, three
// a list of values per key.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

class YvInterpolator : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    // Two key indices and the weight of the second.
    struct KeyInterval {
        int32_t i0 = 0, i1 = 0;
        float t = 0.0f;
    };

    YvInterpolator();
    YvFieldData* getFieldData() override;

    // Interpolators take no part in traversals; 0.
    int Do(YglRenderTraversal& t) override;
    int Do(YTraversal& t) override;
    // A fraction evaluates (unless an evaluation of this node is running); no
    // other field reacts, and nothing marks the node or its parents changed.
    int OnFieldChanged(YvField* field) override;
    int OnChanged() override;
    // Computes and sends value for fraction f; nothing in the base.
    virtual int OnEvaluate(float f);

    // The interval of f among n sorted keys.
    static KeyInterval findKeyInterval(int32_t n, const float* keys, float f);
    // The same for n evenly spaced keys from 0 to 1.
    static KeyInterval uniformKeyInterval(int32_t n, float f);

    YvMFFloat key{0};
    YvSFFloat fraction{0.0f};
    // Raised while an evaluation runs.
    int32_t evaluating = 0;

    static YvClassFields fields;

protected:
    // The interval of f for count key values: over key when it has two entries
    // or more, else evenly spaced.
    KeyInterval intervalFor(int32_t count, float f) const;
    // The evaluation of the single-value kinds: an exact key value goes through
    // the setter (exact), a blend is written straight into value and forwarded.
    template <class Exact, class Blend>
    void evaluateSingle(int32_t count, float f, YvField& value, Exact exact, Blend blend);
};

class YvScalarInterpolator : public YvInterpolator {
    RT_DECLARE_TYPE()
public:
    YvScalarInterpolator();
    YvFieldData* getFieldData() override;
    int OnEvaluate(float f) override;

    YvMFFloat keyValue{0};
    YvSFFloat value{0.0f};

    static YvClassFields fields;
};

class YvPositionInterpolator : public YvInterpolator {
    RT_DECLARE_TYPE()
public:
    YvPositionInterpolator();
    YvFieldData* getFieldData() override;
    int OnEvaluate(float f) override;

    YvMFVec3f keyValue{0};
    YvSFVec3f value;

    static YvClassFields fields;
};

class YvColorInterpolator : public YvInterpolator {
    RT_DECLARE_TYPE()
public:
    YvColorInterpolator();
    YvFieldData* getFieldData() override;
    // Blends in hue, saturation and value.
    int OnEvaluate(float f) override;

    YvMFColor keyValue{0};
    YvSFColor value;

    static YvClassFields fields;
};

class YvOrientationInterpolator : public YvInterpolator {
    RT_DECLARE_TYPE()
public:
    YvOrientationInterpolator();
    YvFieldData* getFieldData() override;
    // Spherical interpolation, the short way round.
    int OnEvaluate(float f) override;

    YvMFRotation keyValue{0};
    YvSFRotation value;

    static YvClassFields fields;
};

class YvCoordinateInterpolator : public YvInterpolator {
    RT_DECLARE_TYPE()
public:
    YvCoordinateInterpolator();
    YvFieldData* getFieldData() override;
    int OnEvaluate(float f) override;

    YvMFVec3f keyValue{0};
    YvMFVec3f value;

    static YvClassFields fields;
};

class YvCoordinate2Interpolator : public YvInterpolator {
    RT_DECLARE_TYPE()
public:
    YvCoordinate2Interpolator();
    YvFieldData* getFieldData() override;
    int OnEvaluate(float f) override;

    YvMFVec2f keyValue{0};
    YvMFVec2f value;

    static YvClassFields fields;
};

class YvNormalInterpolator : public YvInterpolator {
    RT_DECLARE_TYPE()
public:
    YvNormalInterpolator();
    YvFieldData* getFieldData() override;
    // As the coordinates, each result renormalised.
    int OnEvaluate(float f) override;

    YvMFVec3f keyValue{0};
    YvMFVec3f value;

    static YvClassFields fields;
};
