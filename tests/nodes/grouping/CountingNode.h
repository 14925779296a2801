// A stand-in child for grouping-node tests: counts the walks that reach it,
// answers the count, and remembers the path field it was reached through.
#pragma once

#include "vrml/YTraversal.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"

class CountingNode : public YvNode {
public:
    using YNode::Do;
    CountingNode() { fields.attach(this); }
    YvFieldData* getFieldData() override { return fields.data(); }
    int Do(YTraversal& t) override {
        if (t.pathFrame) field = t.pathFrame->field;
        return ++visits;
    }
    int visits = 0;
    YvField* field = nullptr;
    static inline YvClassFields fields{nullptr};
};
