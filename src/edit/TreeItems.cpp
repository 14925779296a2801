/*
 * Builds and reads the per-item data of the scene tree view: each item can carry a TreeItemData
 * with its kind, node, field and element index, and TreeItemInfo decodes it into the node or field
 * an edit acts on. ReadParent finds a child's position in whatever holds it: a node list field, a
 * YvGroup, or the child list of a VRML 2 group, scene, proto, switch or LOD. Read needs a
 * TreeItemInfo whose tree is set, and ReadParent copies the tree from the child first.
 */
#include "edit/TreeItems.h"

#include "vrml/YvField.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNode.h"
#include "nodes/grouping/Yv2Inline.h"
#include "vrml/YvProto.h"
#include "vrml/YvScene.h"
#include "vrml/YvSFNode.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvGroup.h"
#include "nodes/grouping/YvLOD.h"
#include "nodes/grouping/YvSwitch.h"

// Text, element and any other kind share image 0.
void TreeItemImages(int kind, int& image, int& selectedImage) {
    switch (kind) {
    case kItemField: image = 6, selectedImage = 7; return;
    case kItemNode: image = 3, selectedImage = 1; return;
    case kItemGroup: image = 4, selectedImage = 5; return;
    default: image = 0, selectedImage = 0; return;
    }
}

TreeItemData TreeItemData::Node(YvNode* node, int kind) {
    TreeItemData data;
    data.kind = kind;
    data.node = node;
    return data;
}

// A null field gives a text item that still records its owner.
TreeItemData TreeItemData::Field(YvNode* owner, YvField* field) {
    TreeItemData data;
    data.kind = field ? kItemField : kItemText;
    data.node = owner;
    data.field = field;
    return data;
}

TreeItemData TreeItemData::Element(YvNode* owner, YvField* field, int32_t index) {
    TreeItemData data;
    data.kind = kItemElement;
    data.node = owner;
    data.field = field;
    data.index = index;
    return data;
}

// Always removes the current first child until none is left, so no sibling of a deleted item is
// followed.
void TreeItemTree::DeleteChildren(TreeItem item) {
    while (TreeItem child = FirstChild(item)) DeleteItem(child);
}

// Scenes count, except Inline scenes.
bool IsVrml2Group(const YvNode* node) {
    return dynamic_cast<const Yv2Group*>(node) ||
           (dynamic_cast<const YvScene*>(node) && !dynamic_cast<const Yv2Inline*>(node));
}

YvMFNode* ChildListOf(YvNode* node) {
    if (auto* group = dynamic_cast<Yv2Group*>(node)) return &group->children;
    // Reached only for non-Inline scenes, since Yv2Group returned above; the static_cast relies on
    // the YvScene test inside IsVrml2Group.
    if (IsVrml2Group(node)) return &static_cast<YvScene*>(node)->children;
    if (auto* proto = dynamic_cast<YvProto*>(node)) return &proto->body;
    if (auto* choice = dynamic_cast<Yv2Switch*>(node)) return &choice->choice;
    if (auto* lod = dynamic_cast<Yv2LOD*>(node)) return &lod->level;
    return nullptr;
}

// Every output member is reset first, so a false or data-less read keeps no values from an earlier
// item.
bool TreeItemInfo::Read(TreeItem handle) {
    item = handle;
    kind = kItemText;
    node = nullptr;
    field = nullptr;
    holder = nullptr;
    index = -1;
    parent = nullptr;
    if (!handle || !tree) return false;
    parent = tree->ParentItem(handle);
    const TreeItemData* data = tree->ItemData(handle);
    // An item without data reads as a plain text item and still counts as read.
    if (!data) return true;
    switch (data->kind) {
    case kItemField:
        if (!data->field) break;
        kind = kItemField;
        field = holder = data->field;
        node = data->node.get();
        break;
    case kItemNode:
    case kItemGroup:
        if (!data->node) break;
        node = data->node.get();
        // The stored kind is not used: it is recomputed from whether the node is a YvGroup.
        kind = node->IsA(&YvGroup::classType) ? kItemGroup : kItemNode;
        break;
    default: break;  // text, native objects and elements carry no object
    }
    return true;
}

bool TreeItemInfo::ReadParent(TreeItemInfo& child) {
    tree = child.tree;
    if (!Read(child.parent)) return false;
    if (kind == kItemField) {
        auto* list = dynamic_cast<YvMField*>(field);
        if (!list) return false;
        if (auto* nodes = dynamic_cast<YvMFNode*>(list)) {
            // A child missing from the list gets an index below 0 and a false result.
            child.index = nodes->find(child.node);
            child.holder = nodes;
            return child.index >= 0;
        }
        // A field that is not a node list turns the child into an element of that field, using its
        // stored index.
        const TreeItemData* data = tree->ItemData(child.item);
        child.kind = kItemElement;
        child.holder = child.field = list;
        child.node = nullptr;
        child.index = data ? data->index : -1;
        return false;
    }
    if (IsNodeItem()) {
        // A YvGroup gives the child's index itself and leaves both holders unset; other grouping
        // nodes record their child list as holder of both parent and child.
        if (auto* group = dynamic_cast<YvGroup*>(node)) {
            child.index = group->findChild(child.node);
            return child.index >= 0;
        }
        YvMFNode* list = ChildListOf(node);
        if (!list) return false;
        holder = list;
        child.holder = list;
        child.index = list->find(child.node);
        return child.index >= 0;
    }
    return false;
}

bool TreeItemInfo::IsSFNodeField() const { return dynamic_cast<YvSFNode*>(field) != nullptr; }
bool TreeItemInfo::IsMFNodeField() const { return dynamic_cast<YvMFNode*>(field) != nullptr; }
YvMFNode* TreeItemInfo::HolderList() const { return dynamic_cast<YvMFNode*>(holder); }
