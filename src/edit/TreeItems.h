// The items of the scene tree editor, seen from the engine: item handles, the
// typed data every item carries, the tree interface that the display-tree
// traversal fills and the editor commands read, and TreeItemInfo, the record
// through which a command reads an item back.
//
// Every item holds a counted reference to its node (for a field or element
// item, the node that owns the field), so an item made before the world
// changed never points at a freed node.
#pragma once

#include <cstdint>
#include <string>

#include "vrml/YvNode.h"
#include "vrml/YvNodeRef.h"

class YvField;
class YvMFNode;
class YvNode;

// An item handle of the tree; null is no item.
using TreeItem = void*;
// Insertion places and the root: the tree control's own special handles.
inline TreeItem const kTreeRoot = reinterpret_cast<TreeItem>(~uintptr_t(0xFFFF));  // under the root
inline TreeItem const kTreeFirst = reinterpret_cast<TreeItem>(~uintptr_t(0xFFFE));  // before every sibling
inline TreeItem const kTreeLast = reinterpret_cast<TreeItem>(~uintptr_t(0xFFFD));   // after every sibling

// Item kinds: what an item was inserted as (its images follow the kind).
enum TreeItemKind : int {
    kItemObject = 0,   // an object of the native world format (text only)
    kItemText = 1,     // a text item, or an item without object
    kItemField = 3,    // a field of a node
    kItemElement = 4,  // one element of a multiple-value field
    kItemNode = 5,     // a node
    kItemGroup = 6,    // a group-like node (groups, inlines, anchors, PROTOs)
};

// The image and selected image of an item of the kind.
void TreeItemImages(int kind, int& image, int& selectedImage);

// What an item carries. Node items: node. Field items: node (the field's
// owner) and field. Element items: node, field and index. Text and native
// object items: nothing.
struct TreeItemData {
    int kind = kItemText;
    YvNodeRef node;
    YvField* field = nullptr;
    int32_t index = -1;

    static TreeItemData Node(YvNode* node, int kind);
    static TreeItemData Field(YvNode* owner, YvField* field);
    static TreeItemData Element(YvNode* owner, YvField* field, int32_t index);
};

// The tree as the traversal and the commands use it. The editor's tree
// control implements it; tests use a tree in memory.
class TreeItemTree {
public:
    virtual ~TreeItemTree() = default;

    // Inserts one item with the images of the kind under parent (kTreeRoot:
    // top level) after insertAfter (kTreeFirst, kTreeLast or a sibling) and,
    // with expand, expands it. The new item.
    virtual TreeItem AddItem(TreeItem parent, const std::string& text, TreeItemData data, TreeItem insertAfter,
                             bool expand, int kind) = 0;
    // The item's data; null for no item.
    virtual const TreeItemData* ItemData(TreeItem item) const = 0;
    virtual std::string ItemText(TreeItem item) const = 0;
    virtual void SetItemText(TreeItem item, const std::string& text) = 0;
    // Null at the top level.
    virtual TreeItem ParentItem(TreeItem item) const = 0;
    // kTreeRoot gives the first top-level item. Null when none.
    virtual TreeItem FirstChild(TreeItem item) const = 0;
    virtual TreeItem NextSibling(TreeItem item) const = 0;
    // Deletes the item and everything below it.
    virtual void DeleteItem(TreeItem item) = 0;
    virtual void ExpandItem(TreeItem item) = 0;
    virtual void SelectItem(TreeItem item) = 0;
    virtual TreeItem SelectedItem() const = 0;
    // How many references to node the items of the tree hold.
    virtual int HeldByItems(const YvNode* node) const = 0;

    // Deletes every child of item.
    void DeleteChildren(TreeItem item);
    bool HasChildren(TreeItem item) const { return FirstChild(item) != nullptr; }
};

// One item read back. `node` and `field` are the item's objects: a node item
// has node; a field item has field (and node, its owner). `holder` is the
// field that holds the node, or the multiple-value field of an element;
// `index` the position in it (-1 when not known).
struct TreeItemInfo {
    TreeItemTree* tree = nullptr;
    TreeItem item = nullptr;
    int kind = kItemText;
    YvNode* node = nullptr;
    YvField* field = nullptr;
    YvField* holder = nullptr;
    int32_t index = -1;
    TreeItem parent = nullptr;

    TreeItemInfo() = default;
    explicit TreeItemInfo(TreeItemTree* t) : tree(t) {}

    // Reads and classifies item: false for no item. Kinds on reading: 3 field,
    // 6 a VRML 1.0 group, 5 any other VRML node, else 1 (an element item reads
    // as 1 until ReadParent recognises it).
    bool Read(TreeItem item);
    // Reads child's parent item into this record and completes child's holder
    // and index (see the editor's placement rules).
    bool ReadParent(TreeItemInfo& child);

    bool IsNodeItem() const { return kind == kItemNode || kind == kItemGroup; }
    bool IsFieldItem() const { return kind == kItemField; }
    // The field's type checks.
    bool IsSFNodeField() const;
    bool IsMFNodeField() const;
    YvMFNode* HolderList() const;
};

// A VRML 2.0 group: the Group family and the scene root (not an Inline).
bool IsVrml2Group(const YvNode* node);
// The list of a VRML 2.0 node that holds child nodes: `children` of a group,
// the body of a PROTO definition, `choice` of a Switch, `level` of an LOD; null
// for other nodes.
YvMFNode* ChildListOf(YvNode* node);
