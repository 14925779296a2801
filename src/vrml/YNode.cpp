/*
 * Gives YNode's default Do slots and its text form. Each slot either hands the traversal to the
 * slot of a broader kind, ending at the generic Do(YTraversal&), which answers -1, or asks the
 * traversal's DefaultSlot. io writes "(Ynode)" or reports an error when reading.
 */
#include "vrml/YNode.h"

#include "base/AStream.h"
#include "vrml/YTraversal.h"

RT_DEFINE_ABSTRACT_TYPE(YNode, RtRoot);

// The display-tree, optimise and shell-building walks give the default of their
// slots themselves (YTraversal::DefaultSlot).

int YNode::DoDisplayTree(YGeometryTraversal& t) { return t.DefaultSlot(*this); }
int YNode::DoLoadInlines(YGeometryTraversal& t) { return Do(static_cast<YTraversal&>(t)); }
int YNode::DoRaySelect(YPathTraversal& t) { return Do(t); }
// The cast is needed here: without it, Do(t) would resolve to Do(YPathTraversal&) again and
// recurse without end.
int YNode::Do(YPathTraversal& t) { return Do(static_cast<YTraversal&>(t)); }
int YNode::DoOptimize(YRenderTraversal& t) { return t.DefaultSlot(*this); }
int YNode::DoBuildShell(YRenderTraversal& t) { return t.DefaultSlot(*this); }
int YNode::DoTransparency(YglRenderTraversal& t) { return Do(t); }
// The cast prevents the same endless recursion as in the path slot.
int YNode::Do(YglRenderTraversal& t) { return Do(static_cast<YTraversal&>(t)); }
int YNode::Do(YBBoxTraversal& t) { return Do(static_cast<YTraversal&>(t)); }
int YNode::Do(YTraversal&) { return -1; }

int YNode::io(AStream& s) {
    if (s.IsWriting()) {
        s.IoChar('(');
        s.IoConstWord("Ynode");
        s.IoChar(')');
    } else if (s.IsReading()) {
        s.Error("YNode::Can\xC2\xB4t read unknow object type");
    }
    return s.status;
}
