// Write slots of the classes of the VRML core whose written shape differs from
// the plain node block: the scene, ROUTE records, placeholder nodes and the
// VRML 1.0 groups.
#include "base/AStream.h"
#include "base/Box3.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/grouping/YvGroup.h"
#include "vrml/YioTraversal.h"
#include "nodes/grouping/YvExternProto.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvProto.h"
#include "vrml/YvRoute.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/YvUnknownNode.h"

int YvScene::Do(YioTraversal& t) {
    t.Push(this);
    for (int i = 0; i < protos.getNum(); ++i)
        if (YvNode* proto = protos.get1Value(i)) proto->Do(t);
    // The top-level declarations the nodes need follow the scene's own, so that
    // the file reads back to a scene that writes the same text: read
    // declarations are written first.
    for (int i = 0; i < children.getNum(); ++i)
        if (YvNode* child = children.get1Value(i)) t.WriteDeclarationsFor(child);
    int result = t.WriteChildren(children);
    for (int i = 0; i < routes.getNum(); ++i)
        if (YvNode* route = routes.get1Value(i)) route->Traverse(&t);
    t.Pop(this);
    return result;
}

int YvRoute::Do(YioTraversal& t) {
    YvNode* source = from.getValue();
    YvNode* target = to.getValue();
    if (!source || !target) return 0;
    AStream& s = *t.stream;
    s.WriteToken("ROUTE");
    s.WriteToken(source->getName().getString());
    s.IoChar('.');
    s.WriteToken(getEventOutName().getString());
    s.WriteToken("TO");
    s.WriteToken(target->getName().getString());
    s.IoChar('.');
    s.WriteToken(getEventInName().getString());
    s.NewLine();
    return 0;
}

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
    return t.WriteNodeBlock(this, getTypeName(), true, [&] {
        int result = 1;
        for (int i = 0; i < getNumChildren(); ++i) {
            if (YvNode* child = getChild(i)) result = child->Traverse(&t);
            t.stream->pendingLineBreak = 1;
        }
        return result;
    });
}

int YvProto::Do(YioTraversal& t) { return t.WriteProto(this, protoName, &interface, body, &routes); }

int YvExternProto::Do(YioTraversal& t) { return t.WriteExternProtoDeclaration(this, protoName, &interface, url); }

int YvProtoInstance::Do(YioTraversal& t) { return t.WriteProtoInstance(this, getProtoNode()); }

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
