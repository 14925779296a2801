/*
 * Binds the three switch nodes' fields and implements how they are traversed. The VRML 1.0 Switch
 * and Blinker share traverseChosen, which records each visited child's index in the path frame
 * that YPathScope sets up; Blinker first rewrites whichChild from the time element and then visits
 * as the Switch does. The VRML 2.0 Switch keeps its nodes in the choice field, and its path walk
 * records that field and the index so a path can name the chosen node.
 */
#include "nodes/grouping/YvSwitch.h"

#include <cmath>

#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YvSwitch, YvGroup);
RT_DEFINE_TYPE(YvBlinker, YvSwitch);
RT_DEFINE_TYPE(Yv2Switch, YvNode);

namespace {
const YvFieldDecl kSwitchFields[] = {
    {"whichChild", kYvExposedField, yvFieldOf<&YvSwitch::whichChild>},
};
// Blinker's table lists whichChild again, since its table is not chained to Switch's.
const YvFieldDecl kBlinkerFields[] = {
    {"whichChild", kYvExposedField, yvFieldOf<&YvSwitch::whichChild>},
    {"speed", kYvExposedField, yvFieldOf<&YvBlinker::speed>},
    {"offset", kYvExposedField, yvFieldOf<&YvBlinker::offset>},
    {"on", kYvExposedField, yvFieldOf<&YvBlinker::on>},
    {"upto", kYvExposedField, yvFieldOf<&YvBlinker::upto>},
    {"times", kYvExposedField, yvFieldOf<&YvBlinker::times>},
};
const YvFieldDecl kVrml2SwitchFields[] = {
    {"whichChoice", kYvExposedField, yvFieldOf<&Yv2Switch::whichChoice>},
    {"choice", kYvExposedField, yvFieldOf<&Yv2Switch::choice>},
};
}  // namespace

YvClassFields YvSwitch::fields(kSwitchFields);
YvClassFields YvBlinker::fields(kBlinkerFields);
YvClassFields Yv2Switch::fields(kVrml2SwitchFields);

YvSwitch::YvSwitch() { fields.attach(this); }
YvFieldData* YvSwitch::getFieldData() { return fields.data(); }

YvBlinker::YvBlinker() {
    // The first entry of times is set to -1; nothing in this code reads it.
    times.values[0] = -1.0f;
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YvBlinker::getFieldData() { return fields.data(); }

Yv2Switch::Yv2Switch() {
    choice.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* Yv2Switch::getFieldData() { return fields.data(); }

YvNode* Yv2Switch::effectiveNode(YTraversal*) {
    const int32_t which = whichChoice.getValue();
    // All-choices stands for the switch itself; any other value is looked up directly in choice.
    if (which == kAllChoices) return this;
    return choice.get1Value(which);
}

// ---------------------------------------------------------------- traversal

int YvSwitch::traverseChosen(YTraversal& t, int32_t which, bool upto) {
    // -1 returns quietly; -3 must be tested before the range check, which would reject it.
    if (which == -1) return 0;
    if (which == kAllChildren) return traverseChildrenIndexed(t);
    if (which < 0 || which >= getNumChildren()) return 0;
    int result = 0;
    // With upto the loop starts at 0, so which 2 visits children 0, 1 and 2; only the last visited
    // child's result is returned.
    for (int i = upto ? 0 : which; i <= which; ++i) {
        // The index is set before each visit so a path records which child it passed through.
        if (t.pathFrame) t.pathFrame->index = i;
        if (YvNode* c = getChild(i)) result = c->Traverse(&t);
    }
    return result;
}

int YvSwitch::Do(YTraversal& t) {
    // A visit-all walk ignores whichChild and sets up no path scope.
    if (t.visitAll) return traverseChildren(t);
    YPathScope scope(t, this);
    return traverseChosen(t, whichChild.getValue(), false);
}

int32_t YvBlinker::chooseChild(float time) const {
    const int n = getNumChildren();
    // The absolute value keeps negative times and offsets in the positive phase.
    const double v = std::fabs(double(time) * speed.getValue() + offset.getValue());
    if (n <= 0) return -1;
    // One child blinks: v = 1.3 gives 0.3, so -1 (nothing shown); v = 1.7 gives 0.7, so child 0.
    if (n == 1) return std::fmod(v, 1.0) < 0.5 ? -1 : 0;
    // For n = 3 and v = 0.5, fmod(1.5, 3) = 1.5 gives child 1; the min keeps the index at most n -
    // 1.
    const auto which = int32_t(std::fmod(n * v, double(n)));
    return which < n - 1 ? which : n - 1;
}

int YvBlinker::Do(YTraversal& t) {
    if (t.visitAll) return traverseChildren(t);
    if (on.getValue()) {
        auto* time = static_cast<YTimeStack*>(t.GetElement(YTimeStack::Kind()));
        // While stopped or outside the window, whichChild keeps its last value, so the blinker
        // freezes on that child instead of resetting.
        if (time && time->running && time->start <= time->time && time->time <= time->end)
            whichChild.value = chooseChild(time->time);
    }
    YPathScope scope(t, this);
    return traverseChosen(t, whichChild.getValue(), upto.getValue());
}

int Yv2Switch::OnFieldChanged(YvField* field) {
    // The browser is told of the change before the default handling runs.
    touchBrowser();
    return YvNode::OnFieldChanged(field);
}

int Yv2Switch::Do(YTraversal& t) {
    const int32_t which = whichChoice.getValue();
    int result = 0;
    // Only the last non-null choice's result is returned.
    if (t.visitAll || which == kAllChoices) {
        for (int i = 0; i < choice.getNum(); ++i)
            if (YvNode* n = choice.get1Value(i)) result = n->Traverse(&t);
        return result;
    }
    if (YvNode* n = choice.get1Value(which)) return n->Traverse(&t);
    return 0;
}

int Yv2Switch::Do(YPathTraversal& t) {
    const int32_t which = whichChoice.getValue();
    YPathScope scope(t, this);
    int result = 0;
    if (t.visitAll || which == kAllChoices) {
        // The frame names the choice field and the index so the path resolves through the MFNode
        // rather than a child list.
        scope.frame.field = &choice;
        for (int i = 0; i < choice.getNum(); ++i) {
            scope.frame.index = i;
            if (YvNode* n = choice.get1Value(i)) result = n->Traverse(&t);
        }
    } else if (YvNode* n = choice.get1Value(which)) {
        scope.frame.field = &choice;
        scope.frame.index = which;
        result = n->Traverse(&t);
    }
    return result;
}
