// VRML 1.0 groups. A YvGroup holds its children in a plain counted list (not a
// field), read from the node body after the fields; properties set by one child
// carry over to the next sibling. A Separator walks its children at a level of
// its own, so what they set does not leak out of it.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

class YvGroup : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvGroup();
    // Releases every child.
    ~YvGroup() override;

    YvFieldData* getFieldData() override;
    bool readInstance(YvTokenReader& reader) override;
    // The VRML 1.0 groups have no converted form: null.
    YvNode* convertTo(const RtType*, int) override { return nullptr; }

    // Visits every child in order; no level of its own. The last child's result,
    // 1 without children.
    int Do(YTraversal& t) override;
    // As Do, with a path frame whose index follows the child being visited.
    int Do(YPathTraversal& t) override;
    // The node block with the children written inside it.
    int Do(YioTraversal& t) override;

    // Child list; a child in the list holds one reference from the group.
    void addChild(YvNode* child);
    // -1 for a null child; an index inside the list inserts there, any other
    // appends. Returns the position used.
    int insertChild(int index, YvNode* child) override;
    // The index removed, -1 when out of range.
    int removeChild(int index) override;
    int removeAllChildren();
    // Moves the child at sourceIndex of source to targetIndex of this group.
    // Within this group the child keeps its reference and lands at the target
    // clamped to 0..count; from another group it is inserted here (appended for
    // an index at or past the count) and then removed from the source. 0 after a
    // move; -1 when source is no group or sourceIndex names no child.
    int moveChild(int targetIndex, YvNode* source, int sourceIndex);
    YvNode* getChild(int index) const override;
    int findChild(const YvNode* child) const;
    YvNode* findChildByName(const YvAtom& name) const;
    YvNode* findChildOfType(const RtType* type) const;
    int getNumChildren() const override { return children_.getLength(); }
    const YvPtrList& getChildList() const { return children_; }

    // Reads the children of the node body up to the closing brace.
    virtual bool readChildren(YvTokenReader& reader);
    // Visits the children with Traverse, storing each child's index in the
    // traversal's path frame; the last result, 1 without children.
    virtual int traverseChildrenIndexed(YTraversal& t);
    // Visits the children; with stopAtStop, ends early once the traversal's stop
    // word is set. The last result, 1 without children.
    virtual int traverseChildren(YTraversal& t, bool stopAtStop = false);
    // The product of the local matrices of the first min(index, count) children
    // that have one, each multiplied in front of the product so far. False with
    // the matrix untouched when none has one.
    bool getChildMatrix(Matrix4& matrix, int index) override;

    static YvClassFields fields;

private:
    YvPtrList children_;
};

class YvSeparator : public YvGroup {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum CullEnabled : int32_t { kOff = 0, kOn = 1, kAuto = 2 };

    YvSeparator();
    YvFieldData* getFieldData() override;

    // Visit the children at a level of their own until the walk stops. -1 when
    // the traversal's level limit is reached.
    int Do(YTraversal& t) override;
    int Do(YglRenderTraversal& t) override;
    int Do(YPathTraversal& t) override;

    YvSFEnum renderCulling{kAuto};

    static YvClassFields fields;
};
