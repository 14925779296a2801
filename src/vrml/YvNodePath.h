// Node paths: a node together with the way down to it from the root of a scene.
// Each entry holds its node with one reference, the field through which the path
// goes on and the index of the next entry's node in that field. Entry 0 is the
// root side. A path keeps every node on it alive; the path itself is copied by
// value and has no reference count.
#pragma once

#include <cstdint>

#include "base/YArray.h"
#include "vrml/YvNodeRef.h"

class Matrix4;
class YvField;
struct YPathFrame;

struct YvNodePathEntry {
    YvNodeRef node;
    YvField* field = nullptr;  // not used in the last entry
    int32_t index = -1;        // position of the next entry's node in field; -1 none
    int32_t extra = 0;         // copied along, no meaning to the path
};

class YvNodePath : public YArray<YvNodePathEntry> {
public:
    // Releases every entry's node and sets count to 0; the storage stays.
    void clear();
    // Without exact, a capacity of at least n only sets the count (entries beyond
    // keep their nodes until reused or freed); else storage of exactly n entries.
    void setLength(int n, bool exact = false) { SetLength(n, exact); }
    // Clears the entries from n on and makes count n when n is below count.
    void truncate(int n);
    int append(YvNode* node, YvField* field, int32_t index, int32_t extra = 0);
    int append(const YPathFrame& frame);
    // The VRML nodes of the traversal's path frames, outermost first.
    void setFromTraversalPath(const YPathFrame* innermost);
    int length() const { return count; }
    YvNode* getNode(int i) const { return i >= 0 && i < count ? data[i].node.get() : nullptr; }
    YvNode* getTail() const { return getNode(count - 1); }

    // The product of the local matrices of entries 0..n, mapping entry n's
    // coordinates into the root's; identity and false when no entry has one.
    bool getMatrixTo(Matrix4& m, int n) const;
    bool getMatrix(Matrix4& m) const { return getMatrixTo(m, count - 1); }

    // Wraps the node of entry index (at least 1) into a new Transform in its
    // parent field (SFNode or MFNode); the path then runs through the Transform.
    bool insertTransform(int index);
};

// The browser's set of paths.
using YvNodePathArray = YArray<YvNodePath>;
