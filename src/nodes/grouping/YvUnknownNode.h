// The node of a type whose class this program does not have: an unknown type
// (with or without a "fields" declaration), or a built-in type whose class does
// not exist yet. It keeps its type name and the fields it read, so that any file
// reads and writes back as read: a node with a "fields" declaration reads the
// fields it declares; a node without one takes each field with the type its
// text shows (numbers, strings, booleans, words, nodes). Nodes standing bare in
// its body are its children, in the group's child list; SFNode and MFNode
// values are real nodes with their DEF names. It takes no part in any walk.
#pragma once

#include "vrml/YvFieldData.h"
#include "nodes/grouping/YvGroup.h"

class YvUnknownNode : public YvGroup {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvUnknownNode();
    explicit YvUnknownNode(const YvAtom& className);
    ~YvUnknownNode() override;

    const YvAtom& getClassName() const { return className_; }
    void setClassName(const YvAtom& name) { className_ = name; }

    const char* getTypeName() const override { return className_.isEmpty() ? "UnknownNode" : className_.getString(); }
    YvFieldData* getFieldData() override { return &data_; }
    YvField* getField(int index) override;
    using YvNode::getField;
    bool readInstance(YvTokenReader& reader) override;
    // Nothing: neither the node nor its children take part in a walk.
    int Do(YTraversal& t) override;
    int Do(YPathTraversal& t) override;
    // A node block under the stored type name with its field declaration, its
    // fields and its children.
    int Do(YioTraversal& t) override;
    // Written under its own type name without an EXTERNPROTO declaration.
    bool isWrittenWithoutNodeBlock() const override { return true; }

    // Appends a run-time field; the node owns it.
    int addField(const YvAtom& name, YvField* field, int32_t kind = kYvExposedField);

private:
    bool readGuessedField(YvTokenReader& reader, const YvAtom& name);
    bool readNumbers(YvTokenReader& reader, const YvAtom& name, bool bracketed);

    YvAtom className_;
    YvFieldData data_;
    YvFieldList fields_;
    bool declared_ = false;  // a "fields" declaration was read
};
