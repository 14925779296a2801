// A tree of items in memory with the editor's tree interface, for filling and
// reading items without a window; Dump shows it as indented text.
#pragma once

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edit/TreeItems.h"

// Items are owned by items_ and handed out as raw Item pointers cast to TreeItem; a null handle or
// kTreeRoot stands for the hidden root_. Top-level items keep a null parent instead of pointing at
// root_, and holds_ counts, per node, how many live items refer to it.
class MemoryTree : public TreeItemTree {
public:
    struct Item {
        std::string text;
        TreeItemData data;
        int kind = 0;
        Item* parent = nullptr;
        std::vector<Item*> children;
    };

    TreeItem AddItem(TreeItem parent, const std::string& text, TreeItemData data, TreeItem insertAfter, bool,
                     int kind) override {
        // A null or root parent puts the new item at top level.
        Item* under = parent && parent != kTreeRoot ? static_cast<Item*>(parent) : &root_;
        auto item = std::make_unique<Item>();
        item->text = text;
        item->data = std::move(data);
        item->kind = kind;
        // Top-level items store a null parent, so ParentItem gives null for them just as for the
        // root.
        item->parent = under == &root_ ? nullptr : under;
        auto& list = under->children;
        auto at = list.end();
        // kTreeFirst inserts at the front, kTreeLast or null at the end, and any other handle
        // right after that sibling: after B in [A,B,C] gives [A,B,new,C]; a handle not among the
        // siblings falls back to the end.
        if (insertAfter == kTreeFirst) {
            at = list.begin();
        } else if (insertAfter != kTreeLast && insertAfter) {
            at = std::find(list.begin(), list.end(), static_cast<Item*>(insertAfter));
            if (at != list.end()) ++at;
        }
        Item* raw = item.get();
        list.insert(at, raw);
        // Each item holding a node adds one to that node's count, which HeldByItems reports and
        // DeleteItem takes back.
        if (raw->data.node) ++holds_[raw->data.node.get()];
        items_.push_back(std::move(item));
        return raw;
    }
    const TreeItemData* ItemData(TreeItem item) const override {
        return item && item != kTreeRoot ? &static_cast<Item*>(item)->data : nullptr;
    }
    std::string ItemText(TreeItem item) const override {
        return item && item != kTreeRoot ? static_cast<Item*>(item)->text : std::string();
    }
    void SetItemText(TreeItem item, const std::string& text) override { static_cast<Item*>(item)->text = text; }
    TreeItem ParentItem(TreeItem item) const override {
        return item && item != kTreeRoot ? static_cast<Item*>(item)->parent : nullptr;
    }
    TreeItem FirstChild(TreeItem item) const override {
        const Item* under = item && item != kTreeRoot ? static_cast<Item*>(item) : &root_;
        return under->children.empty() ? nullptr : under->children.front();
    }
    TreeItem NextSibling(TreeItem item) const override {
        const Item* self = static_cast<Item*>(item);
        const auto& list = self->parent ? self->parent->children : root_.children;
        auto at = std::find(list.begin(), list.end(), self);
        // A linear search of the sibling list; the last sibling, or an item not found there, gives
        // null.
        return at == list.end() || at + 1 == list.end() ? nullptr : *(at + 1);
    }
    void DeleteItem(TreeItem item) override {
        Item* self = static_cast<Item*>(item);
        while (!self->children.empty()) DeleteItem(self->children.back());
        auto& list = self->parent ? self->parent->children : root_.children;
        list.erase(std::find(list.begin(), list.end(), self));
        // A count that reaches zero removes its map entry, so HeldByItems reads 0 from the entry
        // being absent.
        if (self->data.node && --holds_[self->data.node.get()] == 0) holds_.erase(self->data.node.get());
        // Clearing the selection keeps SelectedItem from returning a destroyed item.
        if (selected_ == self) selected_ = nullptr;
        // Dropping the owning pointer destroys the item, so self must not be used after this step.
        items_.remove_if([self](const std::unique_ptr<Item>& p) { return p.get() == self; });
    }
    // Expansion keeps no state here.
    void ExpandItem(TreeItem) override {}
    void SelectItem(TreeItem item) override { selected_ = static_cast<Item*>(item); }
    TreeItem SelectedItem() const override { return selected_; }
    int HeldByItems(const YvNode* node) const override {
        auto it = holds_.find(node);
        return it == holds_.end() ? 0 : it->second;
    }

    // Every item's text, two blanks of indent per level, one per line.
    std::string Dump() const {
        std::string out;
        DumpUnder(root_, 0, out);
        return out;
    }
    // The top-level items' texts.
    std::vector<std::string> TopTexts() const {
        std::vector<std::string> texts;
        for (const Item* i : root_.children) texts.push_back(i->text);
        return texts;
    }
    // The first item (depth first) whose text is text; null when none.
    Item* Find(const std::string& text) const { return FindUnder(root_, text); }
    // Counts items at every depth, since each added item stays in items_ until it is deleted.
    size_t Count() const { return items_.size(); }

private:
    static void DumpUnder(const Item& under, int depth, std::string& out) {
        for (const Item* i : under.children) {
            out += std::string(size_t(depth) * 2, ' ') + i->text + "\n";
            DumpUnder(*i, depth + 1, out);
        }
    }
    static Item* FindUnder(const Item& under, const std::string& text) {
        for (Item* i : under.children) {
            if (i->text == text) return i;
            // Depth first: an item's whole subtree is searched before its next sibling.
            if (Item* found = FindUnder(*i, text)) return found;
        }
        return nullptr;
    }

    // Holds only the top-level items as children; it is never in items_ and no method hands it out
    // as a handle.
    Item root_;
    std::list<std::unique_ptr<Item>> items_;
    // Keyed by the node's address, so two items holding the same node share one count.
    std::map<const YvNode*, int> holds_;
    Item* selected_ = nullptr;
};
