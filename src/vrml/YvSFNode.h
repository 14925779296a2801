// A field holding one node: one reference, and the container registered as the
// node's parent while it holds it.
#pragma once

#include "vrml/YvSFields.h"

class YvSFNode : public YvSField {
    YV_SFIELD_COMMON(YvSFNode)
    YvSFNode() = default;
    // Takes one reference; no parent yet, since there is no container.
    explicit YvSFNode(YvNode* node);
    ~YvSFNode() override;

    int32_t getType() const override { return kYvSFNode; }
    bool readValue(YvTokenReader& reader) override;
    int get(YvString& text) const override;
    int set(const char* text) override;
    int copyFrom(const YvField& other) override;
    // The writer writes the held node itself.
    int Do(YioTraversal&) override { return 0; }
    // Runs the held node's Traverse; 0 when empty.
    virtual int Traverse(YTraversal* traversal);

    void setValue(YvNode* node);
    YvNode* getValue() const { return value; }

    YvNode* value = nullptr;
};
