// Edit counts of watched nodes. A cache built from other nodes (a VRML 1.0
// shape built from the current Coordinate3, Material, ...) watches them and
// compares their counts later to notice edits. Every field change of a watched
// node counts; unwatched nodes cost one atomic load per change.
#pragma once

#include <cstdint>

class YvNode;

// The node's edit count; starts watching it (count 0) when it is not watched.
uint32_t YvWatchEdits(const YvNode* node);
// Counts one edit of the node when it is watched.
void YvNoteEdit(const YvNode* node);
// Stops watching the node (it is being destroyed).
void YvForgetEdits(const YvNode* node);
