// The node of a type whose class this program does not have: an unknown VRML
// 1.0 type (with or without a "fields" declaration), or a built-in type whose
// class does not exist yet. It keeps its type name and the fields it read, so
// that any file reads: a node with a "fields" declaration reads the fields it
// declares; a node without one takes each field with the type its text shows (numbers, strings,
// booleans, words, nodes). Nodes in its body (VRML 1.0 children, SFNode and
// MFNode values) are real nodes with their DEF names, held by the placeholder.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"

class YvUnknownNode : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvUnknownNode() = default;
    explicit YvUnknownNode(const YvAtom& className) : className_(className) {}
    ~YvUnknownNode() override;

    const YvAtom& getClassName() const { return className_; }
    void setClassName(const YvAtom& name) { className_ = name; }

    const char* getTypeName() const override { return className_.isEmpty() ? "UnknownNode" : className_.getString(); }
    YvFieldData* getFieldData() override { return &data_; }
    YvField* getField(int index) override;
    using YvNode::getField;
    bool readInstance(YvTokenReader& reader) override;
    // Visits the nodes it holds.
    int Do(YTraversal& t) override;
    // A node block under the stored type name.
    int Do(YioTraversal& t) override;

    // Appends a run-time field; the node owns it.
    int addField(const YvAtom& name, YvField* field, int32_t kind = kYvExposedField);

private:
    bool readGuessedField(YvTokenReader& reader, const YvAtom& name);
    bool readNumbers(YvTokenReader& reader, const YvAtom& name, bool bracketed);
    bool readChild(YvTokenReader& reader);

    YvAtom className_;
    YvFieldData data_;
    YvFieldList fields_;
    int32_t childrenIndex_ = -1;
    bool declared_ = false;  // a "fields" declaration was read
};
