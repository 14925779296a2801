// A list of nodes: the children of grouping nodes, the top-level nodes and the
// inventories of scenes, PROTO bodies. Every non-null entry holds one reference
// on its node. The list keeps no parent links; the grouping node that owns the
// list does. The children operations mark the field changed and send nothing:
// the grouping node that calls them notifies.
#pragma once

#include "vrml/YvAtom.h"
#include "vrml/YvField.h"

class Box3;
class YvPtrDict;
class YvSFNode;

class YvMFNode : public YvMField {
    RT_DECLARE_TYPE()
public:
    YvMFNode() { allocValues(1); }
    ~YvMFNode() override;
    YvMFNode& operator=(const YvMFNode& other) {
        copyFrom(other);
        return *this;
    }

    int32_t getType() const override { return kYvMFNode; }
    const RtType* getElementType() const override;
    void allocValues(int32_t n) override;
    // A node value and the statements after it; a failed node is released and
    // its DEF name dropped.
    bool read1Value(YvTokenReader& reader, int32_t index) override;
    YvField* get1Field(int32_t index) const override;
    // "[]" or a VRML 2.0 text read through a temporary scene.
    int set(const char* text) override;
    int Traverse(YTraversal* traversal) override;
    int copyFrom(const YvField& other) override;

    YvNode* const* getValues() const { return values; }
    bool setValues(int32_t n, YvNode* const* nodes);
    int setValue(YvNode* node);
    YvNode* get1Value(int32_t index) const { return index < 0 || index >= num_ ? nullptr : values[index]; }
    bool set1Value(int32_t index, YvNode* node);
    bool set1Value(int32_t index, const YvSFNode& node);

    int32_t find(const YvNode* node) const;
    YvNode* findByName(const YvAtom& name) const;
    YvNode* findByType(const RtType* type) const;
    bool anyNeedsInstanceCopy(YvPtrDict& visited);
    // The box of every node of the list, walked as the scene walks them (chosen
    // children only); false when empty.
    bool getBBox(Box3& box);

    // Children operations.
    void append(YvNode* node);
    int insert(int32_t index, YvNode* node);
    // Refuses null and nodes already listed; lights go to the front.
    bool add(YvNode* node);
    void add(const YvMFNode& list);
    int remove(YvNode* node);
    void remove(const YvMFNode& list);
    bool removeAt(int32_t index);
    bool removeAtUnordered(int32_t index);
    void removeAll() { setNum(0); }
    int32_t removeUnreferenced(int32_t maxRef);
    // Lights, proximity and visibility sensors after the first entry move to
    // the front, one after the other; true when one moved.
    bool moveLightsAndSensorsFirst();

    // External-interface setters; a negative index is refused (-1).
    int setEventValue(int32_t count, YvNode* const* nodes);
    int set1EventValue(int32_t index, YvNode* node);

    YvNode** values = nullptr;

private:
    // The store rule: the old node is released, the new one referenced.
    void store(int32_t index, YvNode* node);
    void giveContainerBrowser(YvNode* node);
    void markChanged() { setFlag(kChanged, true); }
};
