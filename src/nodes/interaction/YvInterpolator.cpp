/*
 * Registers the interpolator types and evaluates them. A fraction arriving at any interpolator
 * calls its class's OnEvaluate, which finds the two keyframes around the fraction, blends their
 * values and sends the result through value. Single values go through evaluateSingle with a
 * per-class exact setter and blend; lists go through evaluateList, which blends every element of a
 * key's group. Keys are searched in key when it has two or more entries, and are otherwise spread
 * evenly over the values. The counter evaluating stays raised for the whole evaluation, so a
 * fraction fed back through routes meanwhile starts no nested one.
 */
#include "nodes/interaction/YvInterpolator.h"

#include <algorithm>
#include <cmath>

#include "vrml/YvFieldForward.h"

RT_DEFINE_ABSTRACT_TYPE(YvInterpolator, YvNode);
RT_DEFINE_TYPE(YvScalarInterpolator, YvInterpolator);
RT_DEFINE_TYPE(YvPositionInterpolator, YvInterpolator);
RT_DEFINE_TYPE(YvColorInterpolator, YvInterpolator);
RT_DEFINE_TYPE(YvOrientationInterpolator, YvInterpolator);
RT_DEFINE_TYPE(YvCoordinateInterpolator, YvInterpolator);
RT_DEFINE_TYPE(YvCoordinate2Interpolator, YvInterpolator);
RT_DEFINE_TYPE(YvNormalInterpolator, YvInterpolator);

namespace {
const YvFieldDecl kInterpolatorFields[] = {
    {"key", kYvExposedField, yvFieldOf<&YvInterpolator::key>},
    {.name = "fraction", .kind = kYvEventIn, .member = yvFieldOf<&YvInterpolator::fraction>, .vrml97Affix = true},
};

// key, keyValue, fraction, value: the table of every concrete interpolator.
template <class C>
const YvFieldDecl kConcreteFields[] = {
    {"key", kYvExposedField, yvFieldOf<&YvInterpolator::key>},
    {"keyValue", kYvExposedField, yvFieldOf<&C::keyValue>},
    {.name = "fraction", .kind = kYvEventIn, .member = yvFieldOf<&YvInterpolator::fraction>, .vrml97Affix = true},
    {.name = "value", .kind = kYvEventOut, .member = yvFieldOf<&C::value>, .vrml97Affix = true},
};

// Blends per component: (1 - t) a + t b.
template <class Elem>
Elem lerpScalars(const Elem& a, const Elem& b, float t) {
    // Elem must consist of floats only; for example Point3 gives n = 3, and a = (0,0,0), b =
    // (4,8,0), t = 0.25 give (1,2,0).
    constexpr int n = int(sizeof(Elem) / sizeof(float));
    const auto* pa = reinterpret_cast<const float*>(&a);
    const auto* pb = reinterpret_cast<const float*>(&b);
    Elem out;
    auto* po = reinterpret_cast<float*>(&out);
    for (int i = 0; i < n; ++i) po[i] = (1.0f - t) * pa[i] + t * pb[i];
    return out;
}

// The evaluation of the list kinds: k elements per key, blended, then sent to
// the routes without the setter.
template <class MF>
void evaluateList(YvInterpolator& node, const MF& keyValue, MF& value, float f, bool normalise) {
    const int32_t count = keyValue.getNum();
    // No key values: nothing is written or sent.
    if (count == 0) return;
    ++node.evaluating;
    // A single key value is sent whatever the fraction and the keys are.
    if (count == 1) {
        value.setValues(1, keyValue.getValues());
        yvForwardChanged(value);
        --node.evaluating;
        return;
    }
    YvInterpolator::KeyInterval k;
    int32_t perKey = 1;
    const int32_t keys = node.key.getNum();
    // With fewer than two keys the values are spread evenly, one value per key.
    if (keys < 2) {
        k = YvInterpolator::uniformKeyInterval(count, f);
    } else {
        k = YvInterpolator::findKeyInterval(keys, node.key.getValues(), f);
        // Integer division: 3 keys and 12 values give 4 per key, so an interval (1, 2) blends
        // src[4..7] with src[8..11]. Fewer values than keys give 0 and an empty value.
        perKey = count / keys;
    }
    value.setNum(perKey);
    const auto* src = keyValue.getValues();
    auto* out = value.getValuesForWrite();
    for (int32_t j = 0; j < perKey; ++j) {
        out[j] = lerpScalars(src[k.i0 * perKey + j], src[k.i1 * perKey + j], k.t);
        // Only the first three floats are scaled; a zero-length result stays zero instead of
        // dividing by zero.
        if (normalise) {
            auto* p = reinterpret_cast<float*>(&out[j]);
            const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            if (length > 0.0f)
                for (int i = 0; i < 3; ++i) p[i] /= length;
        }
    }
    yvForwardChanged(value);
    --node.evaluating;
}
}  // namespace

YvClassFields YvInterpolator::fields(kInterpolatorFields);
YvClassFields YvScalarInterpolator::fields(kConcreteFields<YvScalarInterpolator>);
YvClassFields YvPositionInterpolator::fields(kConcreteFields<YvPositionInterpolator>);
YvClassFields YvColorInterpolator::fields(kConcreteFields<YvColorInterpolator>);
YvClassFields YvOrientationInterpolator::fields(kConcreteFields<YvOrientationInterpolator>);
YvClassFields YvCoordinateInterpolator::fields(kConcreteFields<YvCoordinateInterpolator>);
YvClassFields YvCoordinate2Interpolator::fields(kConcreteFields<YvCoordinate2Interpolator>);
YvClassFields YvNormalInterpolator::fields(kConcreteFields<YvNormalInterpolator>);

// ---------------------------------------------------------------- YvInterpolator

YvInterpolator::YvInterpolator() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}

YvFieldData* YvInterpolator::getFieldData() { return fields.data(); }

int YvInterpolator::Do(YglRenderTraversal&) { return 0; }

int YvInterpolator::Do(YTraversal&) { return 0; }

int YvInterpolator::OnFieldChanged(YvField* field) {
    // evaluating is above 0 while this node sends, so a fraction routed back into it at that time
    // does not start a nested evaluation.
    if (field == &fraction && evaluating <= 0) OnEvaluate(fraction.getValue());
    return 0;
}

int YvInterpolator::OnChanged() { return 0; }

int YvInterpolator::OnEvaluate(float) { return 0; }

YvInterpolator::KeyInterval YvInterpolator::findKeyInterval(int32_t n, const float* k, float f) {
    // No keys gives the default interval {0, 0, 0}.
    if (n <= 0) return {};
    if (f <= k[0]) return {0, 0, 0.0f};
    // Both clamped ends return one index twice with weight 0, so callers use that key value
    // unblended.
    if (f >= k[n - 1] || n == 1) return {n - 1, n - 1, 0.0f};
    // The search keeps k[lo] < f < k[hi] and stops when the two are neighbours. For keys {0, 0.5,
    // 1} and f = 0.75: mid = 1, f > 0.5 so lo = 1, giving {1, 2, 0.5}.
    int32_t lo = 0, hi = n - 1;
    while (lo + 1 < hi) {
        const int32_t mid = (lo + hi) / 2;
        // A key equal to f ends the search at once with that key alone.
        if (f < k[mid])
            hi = mid;
        else if (f > k[mid])
            lo = mid;
        else
            return {mid, mid, 0.0f};
    }
    const float d = k[lo + 1] - k[lo];
    return {lo, lo + 1, d > 0.0f ? (f - k[lo]) / d : 0.0f};
}

YvInterpolator::KeyInterval YvInterpolator::uniformKeyInterval(int32_t n, float f) {
    const int32_t m = n - 1;
    // The absolute value makes a negative fraction act like its positive counterpart. For n = 5
    // and f = 0.6: m = 4, d = 2.4, so the interval is {2, 3, 0.4}.
    const float d = std::fabs(float(m) * f);
    const float t = std::fmod(d, 1.0f);
    // At or past the last value (checked before the conversion, so that a huge
    // fraction cannot overflow the index).
    if (!(d < float(m))) return {std::max(m, 0), std::max(m, 0), 0.0f};
    const auto i = int32_t(d);
    return {i, i + 1, t};
}

YvInterpolator::KeyInterval YvInterpolator::intervalFor(int32_t count, float f) const {
    // Unlike evaluateList, this clamps after the search: 4 keys, 3 values and f past the last key
    // give {3, 3}, then {2, 2} after the clamp.
    KeyInterval k = key.getNum() >= 2 ? findKeyInterval(key.getNum(), key.getValues(), f) : uniformKeyInterval(count, f);
    // More keys than key values: stay inside the values.
    k.i0 = std::min(k.i0, count - 1);
    k.i1 = std::min(k.i1, count - 1);
    return k;
}

template <class Exact, class Blend>
void YvInterpolator::evaluateSingle(int32_t count, float f, YvField& value, Exact exact, Blend blend) {
    if (count == 0) return;
    ++evaluating;
    KeyInterval k;
    // With one key value k stays {0, 0, 0}, so exact(0) is taken.
    if (count > 1) k = intervalFor(count, f);
    // A weight under 1e-8 counts as lying exactly on i0 and takes the setter path instead of a
    // blend.
    if (count > 1 && k.t >= 1e-8f) {
        blend(k.i0, k.i1, k.t);
        yvForwardChanged(value);
    } else {
        exact(k.i0);
    }
    --evaluating;
}

// ---------------------------------------------------------------- single values

YvScalarInterpolator::YvScalarInterpolator() { fields.attach(this); }
YvFieldData* YvScalarInterpolator::getFieldData() { return fields.data(); }

int YvScalarInterpolator::OnEvaluate(float f) {
    const float* kv = keyValue.getValues();
    evaluateSingle(
        keyValue.getNum(), f, value, [&](int i) { value.setValue(kv[i]); },
        [&](int a, int b, float t) { value.value = (1.0f - t) * kv[a] + t * kv[b]; });
    return 0;
}

YvPositionInterpolator::YvPositionInterpolator() { fields.attach(this); }
YvFieldData* YvPositionInterpolator::getFieldData() { return fields.data(); }

int YvPositionInterpolator::OnEvaluate(float f) {
    const Point3* kv = keyValue.getValues();
    evaluateSingle(
        keyValue.getNum(), f, value, [&](int i) { value.setValue(kv[i].x, kv[i].y, kv[i].z); },
        [&](int a, int b, float t) {
            const Point3 p = lerpScalars(kv[a], kv[b], t);
            value.x = p.x;
            value.y = p.y;
            value.z = p.z;
        });
    return 0;
}

YvColorInterpolator::YvColorInterpolator() { fields.attach(this); }
YvFieldData* YvColorInterpolator::getFieldData() { return fields.data(); }

int YvColorInterpolator::OnEvaluate(float f) {
    const Point3* kv = keyValue.getValues();
    evaluateSingle(
        keyValue.getNum(), f, value, [&](int i) { value.setValue(kv[i].x, kv[i].y, kv[i].z); },
        [&](int a, int b, float t) {
            Point3 c;
            // The two colours are weighted 1 - t and t.
            BlendColorsHSV(c, kv[a], 1.0f - t, kv[b], t);
            value.red = c.x;
            value.green = c.y;
            value.blue = c.z;
        });
    return 0;
}

YvOrientationInterpolator::YvOrientationInterpolator() { fields.attach(this); }
YvFieldData* YvOrientationInterpolator::getFieldData() { return fields.data(); }

int YvOrientationInterpolator::OnEvaluate(float f) {
    const Float4* kv = keyValue.getValues();
    evaluateSingle(
        keyValue.getNum(), f, value, [&](int i) { value.setValue(kv[i].v[0], kv[i].v[1], kv[i].v[2], kv[i].v[3]); },
        [&](int a, int b, float t) {
            Float4 r;
            // BlendRotations takes the same weight pair; its four floats are copied as axis x, y,
            // z, then angle.
            BlendRotations(r, kv[a], 1.0f - t, kv[b], t);
            value.x = r.v[0];
            value.y = r.v[1];
            value.z = r.v[2];
            value.angle = r.v[3];
        });
    return 0;
}

// ---------------------------------------------------------------- lists

YvCoordinateInterpolator::YvCoordinateInterpolator() { fields.attach(this); }
YvFieldData* YvCoordinateInterpolator::getFieldData() { return fields.data(); }
int YvCoordinateInterpolator::OnEvaluate(float f) {
    evaluateList(*this, keyValue, value, f, false);
    return 0;
}

YvCoordinate2Interpolator::YvCoordinate2Interpolator() { fields.attach(this); }
YvFieldData* YvCoordinate2Interpolator::getFieldData() { return fields.data(); }
int YvCoordinate2Interpolator::OnEvaluate(float f) {
    evaluateList(*this, keyValue, value, f, false);
    return 0;
}

YvNormalInterpolator::YvNormalInterpolator() { fields.attach(this); }
YvFieldData* YvNormalInterpolator::getFieldData() { return fields.data(); }
int YvNormalInterpolator::OnEvaluate(float f) {
    // Only this list kind rescales each blended vector to unit length.
    evaluateList(*this, keyValue, value, f, true);
    return 0;
}
