/*
 * Fills a TreeItemTree with one item per scene node while a scene is traversed. Dispatch sends
 * each node to DoDisplayTree, and DefaultSlot chooses the item for each node family and display
 * mode. AddNodeItem decides between a first occurrence (DEF) and a USE by looking names up in the
 * names dictionary, naming unnamed shared nodes and renaming name clashes as it goes. The
 * Traverse*Under methods point parentItem and insertAfter at an item so that children are inserted
 * beneath it, then restore both; the scoped variant also swaps in a fresh dictionary. Whether a
 * node is shared is judged from reference counts over the whole world graph, built once per scene
 * root by CountGraphReferences and cached in graph_.
 */
#include "edit/YDisplayTreeTraversal.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/Ymodel.h"
#include "vrml/YvFieldData.h"

#include "nodes/media/YvPixelTexture.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/grouping/YvAnchor.h"
#include "nodes/grouping/YvExternProto.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNode.h"
#include "vrml/YvProto.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvRoute.h"
#include "vrml/YvScene.h"
#include "vrml/YvSFNode.h"
#include "nodes/grouping/YvWWWInline.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvGroup.h"

RT_DEFINE_TYPE(YDisplayTreeTraversal, YGeometryTraversal);

// borrowed is declared before names, so it is set first; with no dictionary given, the traversal
// makes its own of kNameBuckets buckets, and only that one is deleted by the destructor.
YDisplayTreeTraversal::YDisplayTreeTraversal(YvPtrDict* dictionary)
    : borrowed(dictionary != nullptr), names(dictionary ? dictionary : new YvPtrDict(kNameBuckets)) {}

// The delegated constructor settles the dictionary. With a null receiver, no items are inserted
// (AddNodeItem then yields null), but nodes are still named and entered in the dictionary.
YDisplayTreeTraversal::YDisplayTreeTraversal(TreeItemTree* receiver, YView* view, YvPtrDict* dictionary)
    : YDisplayTreeTraversal(dictionary) {
    editor = receiver;
    browser = view;
}

YDisplayTreeTraversal::~YDisplayTreeTraversal() {
    if (!borrowed) delete names;
}

int YDisplayTreeTraversal::Dispatch(YNode* node) { return node->DoDisplayTree(*this); }

// A null node gives 0 without traversing anything.
int YDisplayTreeTraversal::Run(YvNode* node) { return node ? node->Traverse(this) : 0; }

// A VRML node reports its own type name; any other object falls back to the name of its runtime
// type.
std::string DisplayTypeName(const YNode* node) {
    if (const auto* vrml = dynamic_cast<const YvNode*>(node)) return vrml->getTypeName();
    return node->GetType()->name;
}

namespace {

// The first of prefix + "_1", prefix + "_2", ... that names nothing in names.
YvAtom FreeName(const YvPtrDict& names, const char* prefix) {
    // snprintf truncates a prefix too long for the buffer. The loop ends only on a free name, and
    // it tries the numbers upward from 1: with "Box_1" taken and "Box_2" free, it returns "Box_2".
    // Only this traversal's dictionary is consulted, not the names of nodes it has not yet
    // reached.
    char text[1100];
    for (int i = 1;; ++i) {
        std::snprintf(text, sizeof text, "%s_%d", prefix, i);
        YvAtom name(text);
        if (!names.contains(name.getEntry())) return name;
    }
}

}  // namespace

// The order matters: an unnamed shared node is named first, so that the lookup below can treat it
// like any DEF. A USE item gets "USE name" as text and isNew false, and callers then list no
// children under it.
TreeItem YDisplayTreeTraversal::AddNodeItem(YvNode* node, bool& isNew, int kind) {
    std::string text;
    isNew = true;
    // A node is shared when the scene graph refers to it more than once. Its
    // reference count also holds the editor's items and the browser's
    // inventories, which do not make it shared; a node outside the world (a
    // library or clipboard node) goes by its count less the items'.
    if (node->getName().isEmpty()) {
        // GraphReferences gives -1 when the node's world has no scene or does not reach the node.
        // Example of the fallback: a reference count of 3, with 1 held by the tree's items, gives
        // 2, so the node is named.
        int shared = GraphReferences(node);
        if (shared < 0) shared = node->getRefCount() - (editor ? editor->HeldByItems(node) : 0);
        if (shared > 1) node->setName(FreeName(*names, ""), true);
    }
    YvAtom name = node->getName();
    // A name absent from the dictionary marks a first occurrence and is entered at the end. A name
    // bound to this same node makes a USE. A name bound to another node is a clash: this node is
    // renamed from its own name (Box to, say, Box_1) so that it gets its own DEF.
    if (!name.isEmpty()) {
        void* bound = nullptr;
        if (names->find(name.getEntry(), bound)) {
            if (bound == node) {
                text = std::string("USE ") + name.getString();
                isNew = false;
            } else {
                node->setName(FreeName(*names, name.getString()), true);
                name = node->getName();
            }
        }
    }
    // PROTO and EXTERNPROTO items show their keyword in place of the DEF name. Entering the name
    // here is what turns every later occurrence of the node into a USE. An unnamed node shows only
    // its type name.
    if (isNew) {
        if (!name.isEmpty()) {
            if (dynamic_cast<YvExternProto*>(node))
                text = "EXTERNPROTO ";
            else if (dynamic_cast<YvProto*>(node))
                text = "PROTO ";
            else
                text = name.getString();
            text += ' ';
            names->enter(name.getEntry(), node);
        }
        text += DisplayTypeName(node);
    }
    // The item is never expanded on insertion; lastItem always tracks the newest item, and is null
    // without an editor.
    lastItem = editor ? editor->AddItem(parentItem, text, TreeItemData::Node(node, kind), insertAfter, false, kind)
                      : nullptr;
    return lastItem;
}

// The world is found from the node first, else from the browser view. The cached counts are
// rebuilt only when the scene root differs from the last one asked about. The root has no referrer
// inside the graph, so it is given one reference for being the scene itself. A node the walk never
// reached gives -1, and AddNodeItem then falls back to the reference count.
int YDisplayTreeTraversal::GraphReferences(YvNode* node) {
    YView* world = ViewOf(node) ? ViewOf(node) : ViewOf(browser);
    YvNode* root = world ? world->GetScene() : nullptr;
    if (!root) return -1;
    if (!graph_ || graphRoot_ != root) {
        graph_ = std::make_unique<std::unordered_map<const YvNode*, int>>();
        graphRoot_ = root;
        CountGraphReferences(root, *graph_);
        (*graph_)[root] += 1;
    }
    auto it = graph_->find(node);
    return it == graph_->end() ? -1 : it->second;
}

// Depth-first walk with an explicit stack. seen makes each node's fields be scanned once, even
// though every reference to a node is still counted; it also stops cycles. Example: one Material
// held by two Appearances counts 2. Null values are skipped, and the root itself is not counted
// here.
void CountGraphReferences(YvNode* root, std::unordered_map<const YvNode*, int>& counts) {
    std::vector<YvNode*> pending{root};
    std::unordered_set<const YvNode*> seen{root};
    auto refer = [&](YvNode* child) {
        if (!child) return;
        ++counts[child];
        if (seen.insert(child).second) pending.push_back(child);
    };
    while (!pending.empty()) {
        YvNode* node = pending.back();
        pending.pop_back();
        // A ROUTE's node fields name its ends, which are not graph references, so routes are not
        // scanned at all.
        if (dynamic_cast<YvRoute*>(node)) continue;
        // lists is kept per node, so a field met both in the field data and as a named list below
        // (a scene's children, say) is counted only once.
        std::unordered_set<const YvField*> lists;
        auto referList = [&](YvField* field) {
            if (!field || !lists.insert(field).second) return;
            if (auto* single = dynamic_cast<YvSFNode*>(field)) {
                refer(single->getValue());
            } else if (auto* list = dynamic_cast<YvMFNode*>(field)) {
                for (int32_t i = 0; i < list->getNum(); ++i) refer(list->get1Value(i));
            }
        };
        if (node->getFieldData()) {
            const int count = node->getNumFields();
            for (int i = 0; i < count; ++i) referList(node->getField(i));
        }
        if (auto* group = dynamic_cast<YvGroup*>(node)) {
            for (int i = 0; i < group->getNumChildren(); ++i) refer(group->getChild(i));
        } else if (auto* scene = dynamic_cast<YvScene*>(node)) {
            referList(&scene->children);
            referList(&scene->protos);
        } else if (auto* proto = dynamic_cast<YvProto*>(node)) {
            referList(&proto->body);
        } else if (auto* instance = dynamic_cast<YvProtoInstance*>(node)) {
            referList(&instance->body);
        }
    }
}

// The item carries no node: the data holds just the kind, so commands reading it back find no
// object.
TreeItem YDisplayTreeTraversal::AddTextItem(const std::string& text, int kind) {
    TreeItemData data;
    data.kind = kind;
    lastItem = editor ? editor->AddItem(parentItem, text, std::move(data), insertAfter, false, kind) : nullptr;
    return lastItem;
}

namespace {

// Every child list of a node that the tree lists under its item.
int TraverseChildren(YDisplayTreeTraversal& t, YvNode* owner) {
    // A VRML 1.0 group gives the result of its last non-null child. A PROTO lists its body and
    // then its routes, and returns the routes' result when it has any. Other nodes use
    // ChildListOf, and a node without a child list gives 0.
    int result = 0;
    if (auto* group = dynamic_cast<YvGroup*>(owner)) {
        for (int i = 0; i < group->getNumChildren(); ++i)
            if (YvNode* child = group->getChild(i)) result = child->Traverse(&t);
        return result;
    }
    if (auto* scene = dynamic_cast<YvScene*>(owner)) return scene->children.Traverse(&t);
    if (auto* proto = dynamic_cast<YvProto*>(owner)) {
        result = proto->body.Traverse(&t);
        const int routes = proto->routes.Traverse(&t);
        return proto->routes.getNum() > 0 ? routes : result;
    }
    if (YvMFNode* list = ChildListOf(owner)) return list->Traverse(&t);
    return 0;
}

}  // namespace

// Saving and restoring makes nested levels leave the caller's insertion point as it was. kTreeLast
// makes the children append in order. lastItem is reset to item, so the caller sees the parent
// item rather than the last child inserted.
int YDisplayTreeTraversal::TraverseUnder(TreeItem item, YvNode* owner) {
    const TreeItem savedParent = parentItem, savedAfter = insertAfter;
    parentItem = item;
    insertAfter = kTreeLast;
    const int result = TraverseChildren(*this, owner);
    parentItem = savedParent;
    insertAfter = savedAfter;
    lastItem = item;
    return result;
}

// Unlike TraverseUnder, this leaves lastItem at whatever the field's nodes inserted. A field that
// is neither MFNode nor SFNode lists nothing and gives 0.
int YDisplayTreeTraversal::TraverseFieldUnder(TreeItem item, YvField* field) {
    const TreeItem savedParent = parentItem, savedAfter = insertAfter;
    parentItem = item;
    insertAfter = kTreeLast;
    int result = 0;
    if (auto* list = dynamic_cast<YvMFNode*>(field))
        result = list->Traverse(this);
    else if (auto* single = dynamic_cast<YvSFNode*>(field))
        result = single->Traverse(this);
    parentItem = savedParent;
    insertAfter = savedAfter;
    return result;
}

// The scope dictionary lives on the stack only for this call. DEF names inside resolve against it
// alone, and the outer dictionary is neither read nor changed; names is pointed back at it
// afterwards.
int YDisplayTreeTraversal::TraverseScopedUnder(TreeItem item, YvNode* owner) {
    YvPtrDict scope(kNameBuckets);
    YvPtrDict* outer = names;
    names = &scope;
    const int result = TraverseUnder(item, owner);
    names = outer;
    return result;
}

namespace {

bool Named(YvNode* node) { return !node->getName().isEmpty(); }

// A node that always gets an item and lists its children under it when new.
int ListedWithChildren(YDisplayTreeTraversal& t, YvNode* node, bool scoped) {
    bool isNew = false;
    TreeItem item = t.AddNodeItem(node, isNew, kItemGroup);
    if (isNew) scoped ? t.TraverseScopedUnder(item, node) : t.TraverseUnder(item, node);
    t.lastItem = item;
    return 1;
}

// A node without an item of its own: its children take its place.
int Flattened(YDisplayTreeTraversal& t, YvNode* node) {
    TraverseChildren(t, node);
    return 0;
}

// A plain node: an item when shown at all.
int Plain(YDisplayTreeTraversal& t, YvNode* node, bool shown) {
    if (!shown) return 0;
    bool isNew = false;
    t.AddNodeItem(node, isNew, kItemNode);
    return 1;
}

// Example: a route from node A's out to node B's in reads "ROUTE A.out TO B.in". A missing end
// node contributes an empty name.
std::string RouteText(YvRoute& route) {
    auto nameOf = [](YvSFNode& end) {
        YvNode* node = end.getValue();
        return std::string(node ? node->getName().getString() : "");
    };
    return "ROUTE " + nameOf(route.from) + "." + route.getEventOutName().getString() + " TO " + nameOf(route.to) +
           "." + route.getEventInName().getString();
}

// An MFString holding a single empty string counts as empty, the same as one with no entries.
bool StringEmpty(const YvMFString& list) {
    return list.getNum() == 0 || (list.getNum() == 1 && list.get1Value(0).isEmpty());
}

}  // namespace

// The item of each node class, most specific family first.
int YDisplayTreeTraversal::DefaultSlot(YNode& object) {
    // Objects that are not VRML nodes get a bare text item. The checks run from the most derived
    // families down, so VRML 1.0 anchors are caught before the plain VRML 1.0 group test at the
    // end. Modes: 0 lists every node, 1 drops unnamed plain nodes, 2 shows only nodes carrying a
    // url, anchor name or texture file.
    YDisplayTreeTraversal& t = *this;
    auto* node = dynamic_cast<YvNode*>(&object);
    if (!node) {
        t.AddTextItem(DisplayTypeName(&object), kItemObject);
        return 1;
    }
    const int mode = t.mode;
    if (auto* route = dynamic_cast<YvRoute*>(node)) {
        // A route gets its item directly, bypassing AddNodeItem, so it is never named or entered
        // in the dictionary and is never shown as a USE.
        t.lastItem = t.editor ? t.editor->AddItem(t.parentItem, RouteText(*route),
                                                  TreeItemData::Node(node, kItemNode), t.insertAfter, false, kItemNode)
                              : nullptr;
        return 1;
    }
    if (dynamic_cast<YvExternProto*>(node)) {
        // An EXTERNPROTO gets an item without children. On its first occurrence, the items that
        // follow at this level are appended at the end.
        bool isNew = false;
        t.AddNodeItem(node, isNew, kItemGroup);
        if (isNew) t.insertAfter = kTreeLast;
        return 0;
    }
    if (dynamic_cast<YvProto*>(node)) return ListedWithChildren(t, node, false);
    // Inlines use a scoped dictionary, so DEF names in the inlined content do not clash with the
    // outer world's names.
    if (dynamic_cast<Yv2Inline*>(node) || dynamic_cast<YvWWWInline*>(node)) return ListedWithChildren(t, node, true);
    if (auto* anchor = dynamic_cast<Yv2Anchor*>(node)) {
        // In mode 2, an anchor without a url gets no item: its children take its place.
        if (mode == 2 && StringEmpty(anchor->url)) return Flattened(t, node);
        return ListedWithChildren(t, node, false);
    }
    if (auto* anchor = dynamic_cast<YvWWWAnchor*>(node)) {
        if (mode == 2 && anchor->name.getValue()[0] == '\0') return Flattened(t, node);
        return ListedWithChildren(t, node, false);
    }
    if (dynamic_cast<YvGroup*>(node)) {
        if (mode == 2) return Flattened(t, node);
        return ListedWithChildren(t, node, false);
    }
    // VRML 2.0 groups are flattened in modes 1 and 2. In mode 0 they get only their item here;
    // this slot lists no children for them.
    if (IsVrml2Group(node)) {
        if (mode != 0) return Flattened(t, node);
        bool isNew = false;
        t.AddNodeItem(node, isNew, kItemGroup);
        return 1;
    }
    if (auto* texture = dynamic_cast<YvTexture2*>(node)) {
        // In mode 2, a VRML 1.0 texture is shown only when its filename is not empty.
        const bool shown = mode == 0 || (mode == 1 && Named(node)) || (mode == 2 && texture->filename.getValue()[0]);
        return Plain(t, node, shown);
    }
    // Any other node is shown in mode 0, shown in mode 1 when named, and never shown in mode 2.
    return Plain(t, node, mode == 0 || (mode == 1 && Named(node)));
}
