// Write slots of the node classes whose written shape differs from the plain
// node block: placeholder nodes, the VRML 1.0 groups, EXTERNPROTO declarations
// and inlines.
#include "base/AStream.h"
#include "base/Box3.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/grouping/YvGroup.h"
#include "vrml/YioTraversal.h"
#include "nodes/grouping/YvExternProto.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvProto.h"
#include "nodes/grouping/YvUnknownNode.h"

// A placeholder stands for a type this program does not implement, so it never
// gets the generated EXTERNPROTO of the program's own types. Its field
// declaration is written in VRML 2.0 output too: without it the type reads back
// as an unknown class and its first field is taken for the declaration.
int YvUnknownNode::Do(YioTraversal& t) {
    std::function<int()> children;
    if (getNumChildren() > 0) {
        children = [&] {
            int result = 1;
            for (int i = 0; i < getNumChildren(); ++i) {
                if (YvNode* child = getChild(i)) result = child->Traverse(&t);
                t.stream->pendingLineBreak = 1;
            }
            return result;
        };
    }
    return t.WriteNodeBlock(this, getTypeName(), false, children, true);
}

int YvGroup::Do(YioTraversal& t) {
    if (childrenAreLoaded()) return t.WriteNodeBlock(this, getTypeName(), true);
    return t.WriteNodeBlock(this, getTypeName(), true, [&] {
        int result = 1;
        for (int i = 0; i < getNumChildren(); ++i) {
            if (YvNode* child = getChild(i)) result = child->Traverse(&t);
            t.stream->pendingLineBreak = 1;
        }
        return result;
    });
}

int YvExternProto::Do(YioTraversal& t) { return t.WriteExternProtoDeclaration(this, protoName, &interface, url); }

int Yv2Inline::Do(YioTraversal& t) {
    if (t.updateInlineBoxes) {
        Box3 box;
        box.SetEmpty();
        if (getBBox(box)) {
            bboxCenter.setValue((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2);
            bboxSize.setValue(box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z);
        }
    }
    bool wasDefault = children.isDefault();
    children.setDefault(true);
    int result = t.WriteNodeBlock(this, getTypeName(), true);
    children.setDefault(wasDefault);
    return result;
}
