/*
 * Implements the triangular fuzzy set, centre-of-area inference and the frame-budget controller
 * that builds three rules around a target rate. Inference runs in two passes: it first writes
 * every output set's degree from its input's membership, then calls Centroid on each output, which
 * also stores the truncated area used as that output's weight. Initialize replaces the rule base
 * as a whole, and Evaluate answers 0 while no rule base exists.
 */
#include "core/YFuzzyLogic.h"

#include <cmath>

// A rising edge on (a, b] and a falling edge on (b, c), with 0 elsewhere; x == b takes the rising
// branch and gives the full height. With a=0, b=10, c=20, x=15 gives height*5/10 = half the
// height.
float YFuzzySet::Membership(float x) const {
    if (b < x && x < c) return height * (c - x) / (c - b);
    if (x >= c) return 0;
    if (a < x && x <= b) return (x - a) * height / (b - a);
    return 0;
}

float YFuzzySet::Area() const { return ((c - b) * height + (b - a) * height) / 2; }

// Splits the triangle cut at height d into a left triangle, a middle rectangle and a right
// triangle, then averages their centres by area.
float YFuzzySet::Centroid() {
    const float d = degree;
    const float r = c - (c - b) * d;  // right break of the truncated triangle
    const float l = a + d * (b - a);  // left break
    // The triangle thirds use 0.333 and 0.666: the controller is tuned to them.
    const float rightArea = d * (c - r) / 2, rightCentre = r + (c - r) * 0.333f;
    const float middleArea = d * (r - l), middleCentre = l + (r - l) * 0.5f;
    const float leftArea = d * (l - a) / 2, leftCentre = a + (l - a) * 0.666f;
    area = rightArea + middleArea + leftArea;
    // A degree of 0 leaves no area, so the set contributes nothing.
    if (area == 0) return 0;
    return (rightArea * rightCentre + middleArea * middleCentre + leftArea * leftCentre) / area;
}

// With target 20 and x=20, only the keep set (0, 20, 40) fires at degree 1, so the result is that
// output's centroid, near 0.
float YFuzzyRuleBase::PerformInference(float x) {
    for (YFuzzyRule& rule : rules) rule.output->degree = rule.input->Membership(x);
    float areaSum = 0, momentSum = 0;
    for (YFuzzyRule& rule : rules) {
        const float centroid = rule.output->Centroid();
        areaSum += rule.output->area;
        momentSum += centroid * rule.output->area;
    }
    return areaSum == 0 ? 0 : momentSum / areaSum;
}

YFuzzyLogic::YFuzzyLogic() { Initialize(20.0f); }

float YFuzzyLogic::Initialize(float t) {
    // For t=20 the table below gives low (-20, -1, 18), ok (0, 20, 40) and high (22, 86, 150).
    if (!(t >= 10)) t = 10;  // also a NaN
    if (t > 80) t = 80;
    ruleBase.reset();
    auto base = std::make_unique<YFuzzyRuleBase>();
    const struct {
        float ia, ib, ic, oa, ob, oc;
    } table[] = {
        {-20, (t - 2 - 20) / 2, t - 2, -1.5f, -1.0f, -0.5f},  // low -> lessBudget
        {t - 20, t, t + 20, -0.5f, 0, 0.5f},                  // ok -> keepBudget
        {t + 2, (t + 2 + 150) / 2, 150, 0.5f, 1.0f, 1.5f},    // high -> moreBudget
    };
    for (const auto& row : table) {
        YFuzzyRule rule;
        rule.input = std::make_unique<YFuzzySet>(row.ia, row.ib, row.ic);
        rule.output = std::make_unique<YFuzzySet>(row.oa, row.ob, row.oc);
        base->rules.push_back(std::move(rule));
    }
    ruleBase = std::move(base);
    return t;
}

// The measured rate is narrowed to float, and the result is 0 until a rule base exists.
float YFuzzyLogic::Evaluate(double fps) { return ruleBase ? ruleBase->PerformInference(float(fps)) : 0; }
