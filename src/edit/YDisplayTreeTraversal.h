// The traversal that fills the tree editor with one item per node: DEF/USE
// detection through a name dictionary (generated names for nodes referenced
// more than once), three display modes, and the item of every node class
// chosen from one ordered table of class families.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "edit/TreeItems.h"
#include "vrml/YTraversal.h"

class YView;
class YvNode;
class YvPtrDict;

class YDisplayTreeTraversal : public YGeometryTraversal {
    RT_DECLARE_TYPE()
public:
    static constexpr int kNameBuckets = 251;

    // Borrows dictionary when one is given, else makes its own.
    explicit YDisplayTreeTraversal(YvPtrDict* dictionary = nullptr);
    // The same for an editor and a browser (the world's scene for names).
    YDisplayTreeTraversal(TreeItemTree* receiver, YView* view, YvPtrDict* dictionary = nullptr);
    ~YDisplayTreeTraversal() override;
    YDisplayTreeTraversal(const YDisplayTreeTraversal&) = delete;
    YDisplayTreeTraversal& operator=(const YDisplayTreeTraversal&) = delete;

    int Dispatch(YNode* node) override;
    // The item of each node class, most specific family first.
    int DefaultSlot(YNode& node) override;

    // Names the node when it needs a name, classifies it as a first occurrence
    // (isNew) or a USE, and inserts its item with the kind under parentItem
    // after insertAfter. The new item, also in lastItem.
    TreeItem AddNodeItem(YvNode* node, bool& isNew, int kind);
    // An item of text with no object under parentItem (native world objects).
    TreeItem AddTextItem(const std::string& text, int kind);
    // Traverses node's children (list) under item, then restores parentItem
    // and insertAfter. The last child's result.
    int TraverseUnder(TreeItem item, YvNode* owner);
    // The same for a child list given as a field (MFNode or SFNode).
    int TraverseFieldUnder(TreeItem item, YvField* field);
    // The same with a fresh name dictionary for the duration (inline scopes).
    int TraverseScopedUnder(TreeItem item, YvNode* owner);

    // Runs the traversal on one node: its Traverse with the traversal's
    // elements set up. The node's result.
    int Run(YvNode* node);

    // How many references the scene graph holds to node: the node fields and
    // child lists of every node reachable from the node's world (ROUTEs and
    // the browser's inventories do not count); -1 for a node outside it.
    int GraphReferences(YvNode* node);

    TreeItemTree* editor = nullptr;
    int mode = 0;  // 0 all nodes, 1 named nodes, 2 references
    TreeItem parentItem = kTreeRoot;
    TreeItem insertAfter = kTreeLast;
    TreeItem lastItem = nullptr;
    bool borrowed = false;
    YvPtrDict* names = nullptr;

private:
    // Made on the first question, for the world of the first node asked about.
    std::unique_ptr<std::unordered_map<const YvNode*, int>> graph_;
    const YvNode* graphRoot_ = nullptr;
};

// Counts, for every node reachable from root, the references to it from node
// fields and child lists (VRML 1.0 children, PROTO bodies, loaded inline
// content); ROUTEs are not followed.
void CountGraphReferences(YvNode* root, std::unordered_map<const YvNode*, int>& counts);

// The item text of a node's type: the class name without "Yv2", "Yv" or "Y".
std::string DisplayTypeName(const YNode* node);
