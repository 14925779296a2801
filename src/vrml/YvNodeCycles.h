// Cycles of the scene graph: a node that holds itself, directly or through its
// descendants, would make every walk of the scene recurse without end. The
// reader refuses a USE inside the node's own body; these checks refuse the same
// through events, scripts and every other setter of a node field, and let a
// walk that meets a cycle anyway end.
#pragma once

#include <cstdint>

class YTraversal;
class YvField;
class YvNode;

namespace YvNodeCycles {

// A Script's node fields are references for its code, not children: a Script
// may name itself or a node that holds it.
bool holdsReferencesOnly(const YvNode* node);
// True when target is node or lies below it, through node fields (but not a
// Script's), VRML 1.0 child lists and PROTO instance bodies.
bool contains(YvNode* node, const YvNode* target);
// True, with one message, when putting nodes into the node field `field` of
// its container would make the container its own descendant; the caller then
// leaves the field as it was.
bool refuse(YvField& field, YvNode* const* nodes, int32_t count);

// One node walk open on a thread (YvNode::Traverse). Past a depth that real
// scenes seldom reach, each node entered is looked for among the open walks of
// the same traversal: `cycle` is set for a node met again inside itself, which
// the walk then leaves alone.
class OpenWalk {
public:
    OpenWalk(const YTraversal* traversal, const YvNode* node);
    ~OpenWalk();
    OpenWalk(const OpenWalk&) = delete;
    OpenWalk& operator=(const OpenWalk&) = delete;
    bool cycle = false;

private:
    bool listed_ = false;
};

}  // namespace YvNodeCycles
