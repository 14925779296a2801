// YFuzzyLogic: the frame-budget controller. A three-rule Mamdani system with
// triangular sets turns a measured frame rate into a crisp change of the NURBS
// tessellation budget, roughly -1 (draw less) to +1 (draw more): the rules "low",
// "ok" and "high" around a target rate fire "lessBudget", "keepBudget" and
// "moreBudget", each output truncated at its rule's activation, and the result
// is the centre of area of the three truncated outputs.
#pragma once

#include <memory>
#include <vector>

// A triangular fuzzy set with feet a and c and its peak (height) at b.
class YFuzzySet {
public:
    YFuzzySet(float a, float b, float c, float height = 1.0f) : a(a), b(b), c(c), height(height) {}
    virtual ~YFuzzySet() = default;

    // Membership of x.
    virtual float Membership(float x) const;
    // Area of the whole triangle.
    virtual float Area() const;
    // Centroid of the triangle truncated at degree; stores the truncated area.
    virtual float Centroid();

    float degree = 0;  // activation, written by the inference
    float area = 0;    // truncated area, written by Centroid
    float a, b, c;
    float height;
};

struct YFuzzyRule {
    int weight = 1;  // always 1, never read
    std::unique_ptr<YFuzzySet> input;
    std::unique_ptr<YFuzzySet> output;
};

class YFuzzyRuleBase {
public:
    // The crisp output for the input x: every rule's output set takes the
    // membership of x in its input set as its degree; the result is the
    // area-weighted mean of the truncated outputs' centroids, 0 when no rule fires.
    float PerformInference(float x);

    std::vector<YFuzzyRule> rules;
};

class YFuzzyLogic {
public:
    // Initialised for 20 frames per second.
    YFuzzyLogic();

    // Rebuilds the rules for the target frame rate, clamped to 10..80 (NaN
    // gives 10); returns the target in use.
    float Initialize(float targetFps);
    // The budget change for a measured frame rate.
    float Evaluate(double fps);

    const YFuzzyRuleBase* GetRuleBase() const { return ruleBase.get(); }

private:
    std::unique_ptr<YFuzzyRuleBase> ruleBase;
};
