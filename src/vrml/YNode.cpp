#include "vrml/YNode.h"

#include "base/AStream.h"
#include "vrml/YTraversal.h"

RT_DEFINE_ABSTRACT_TYPE(YNode, RtRoot);

// The slots of the traversal kinds that live with other subsystems (display tree,
// inline loading, ray selection, optimising, shell building, writing, the
// transparency pass) have their defaults beside those traversal classes.

int YNode::Do(YPathTraversal& t) { return Do(static_cast<YTraversal&>(t)); }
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
