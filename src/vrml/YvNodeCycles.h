// Cycles of the scene graph: a node that holds itself, directly or through its
// descendants, would make every walk of the scene recurse without end. The
// reader refuses a USE inside the node's own body; these checks refuse the same
// through events, scripts and every other setter of a node field, and let a
// walk that meets a cycle anyway end.
//
// A graph without cycles can still be too large to walk: shared nodes and
// PROTOs that each hold the one before twice make a file of a few hundred
// lines stand for 2^30 nodes. The reader counts the nodes each file would be
// walked as and refuses a file past MaxWalkedNodes(), a PROTO whose body
// multiplies past it is left empty, and a walk that gets past it anyway (a
// graph a script built) passes no further node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vrml/YTraversal.h"

class YvField;
class YvNode;

namespace YvNodeCycles {

// A Script's node fields are references for its code, not children: a Script
// may name itself or a node that holds it.
bool holdsReferencesOnly(const YvNode* node);
// True when target is one of the count nodes or lies below one of them,
// through node fields (but not a Script's), VRML 1.0 child lists and PROTO
// instance bodies. Each node below is visited once, however many of the nodes
// hold it.
bool contains(YvNode* const* nodes, int32_t count, const YvNode* target);
// True, with one message, when putting nodes into the node field `field` of
// its container would make the container its own descendant; the caller then
// leaves the field as it was.
bool refuse(YvField& field, YvNode* const* nodes, int32_t count);

// The most nodes a file may be walked as: the bound of each walk.
inline int64_t MaxWalkedNodes() { return YTraversal::defaultMaxVisits; }

// Counts the nodes a walk from a node would pass: each shared node as often as
// it is met, each PROTO instance with the body of its definition (its own body
// once built), node fields of Scripts left out. Counts stop at the limit: past
// it a count is limit + 1. Each node is counted once, so that counting the
// nodes of a file one after the other takes time linear in the file.
class WalkCounter {
public:
    explicit WalkCounter(int64_t limit = MaxWalkedNodes()) : limit_(limit) {}
    int64_t count(YvNode* node);
    int64_t limit() const { return limit_; }

private:
    // A node whose count is open, and the nodes it goes on to in held_.
    struct Frame {
        YvNode* node;
        size_t begin, next, end;
        int64_t total;
        bool kept;
    };
    int64_t add(int64_t a, int64_t b) const { return a + b > limit_ ? limit_ + 1 : a + b; }
    // Starts the count of node: false, with last_ set to its count, when it is
    // known already (or open below: a cycle, which walks leave alone).
    bool open(YvNode* node, const YvNode* root);

    std::unordered_map<const YvNode*, int64_t> counts_;  // -1 while the node's count is open
    std::vector<Frame> frames_;
    std::vector<YvNode*> held_;
    int64_t last_ = 0;
    int64_t limit_;
};

// Walks as deep as this need no look-up for cycles: a cycle repeats, and is
// met again past it.
constexpr int32_t kCheckedDepth = 64;

// One node walk open on a thread (YvNode::Traverse). Past kCheckedDepth, each
// node entered is looked for among the open walks of the same traversal, in
// constant time: `cycle` is set for a node met again inside itself, which the
// walk then leaves alone. `cycle` is set too for a node deeper than
// YTraversal::kMaxDepth open walks, and for every node past the traversal's
// bound of nodes (YTraversal::maxVisits). The first node cut by either bound
// is named, once for all walks that pass it below the same open nodes.
class OpenWalk {
public:
    OpenWalk(YTraversal* traversal, const YvNode* node);
    ~OpenWalk();
    OpenWalk(const OpenWalk&) = delete;
    OpenWalk& operator=(const OpenWalk&) = delete;
    bool cycle = false;

private:
    // The walk this one listed among the deep walks, if it did.
    std::pair<const YTraversal*, const YvNode*> listed_{nullptr, nullptr};
};

}  // namespace YvNodeCycles
