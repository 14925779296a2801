// The node clipboard of a view: the nodes that the tree editors cut or copy
// and hand back on Paste, the last Appearance, Material and texture that
// passed through it, and the rule that puts a node into a target node by the
// target's type ("Paste into"). One per view; every tree editor of the view
// works on it. It is never written to a file.
#pragma once

#include <cstdint>

#include "vrml/YvMFNode.h"
#include "vrml/YvSFNode.h"

class Box3;
class Matrix4;
class TreeItemTree;
class YView;
class YvNode;

class YNodeClipboard {
public:
    explicit YNodeClipboard(YView* view);
    YNodeClipboard(const YNodeClipboard&) = delete;
    YNodeClipboard& operator=(const YNodeClipboard&) = delete;

    // content holds exactly node (which may be null: one empty entry); an
    // Appearance also goes into appearanceSlot, a VRML 2.0 Material into
    // materialSlot, a texture into textureSlot.
    void Add(YvNode* node);
    // The number of content entries: 0 nothing to paste.
    int32_t Count() const { return content.getNum(); }
    // Puts node into target by target's type; false when nothing was put.
    bool PasteInto(YvNode* target, YvNode* node);
    // Removes the first occurrence of node from a VRML 2.0 group's children.
    bool RemoveFromGroup(YvNode* group, YvNode* node);
    // A Box of the box's extent in a Shape (appearance: the fifth slot) under
    // a Transform moved to the box's centre, appended to group; returns a new
    // MatrixTransform of matrix holding group.
    YvNode* MakeBoxProxy(const Matrix4& matrix, YvNode* group, const Box3& box);

    YvSFNode appearanceSlot;
    YvSFNode materialSlot;
    YvSFNode textureSlot;
    YvSFNode spareSlot[2];
    YvMFNode spareList;
    YView* view = nullptr;
    TreeItemTree* editor = nullptr;  // the world's tree editor, once open
    YvMFNode content;
};
