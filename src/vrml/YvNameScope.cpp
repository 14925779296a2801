/*
 * Keeps one scope's DEF and PROTO names in pointer-keyed dictionaries, and a lock-guarded global
 * dictionary from each name to the nodes bearing it. findNode checks the scope's entry against
 * that global dictionary before trusting it. The global dictionary is built on first create or
 * add, and every access takes its mutex.
 */
#include "vrml/YvNameScope.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "vrml/YvNode.h"
#include "vrml/YvPtrList.h"

namespace {

// Keys are the atom's string pointer, so lookups depend on equal names sharing one interned
// string.
const void* keyOf(const YvAtom& name) { return name.getString(); }

// For example base "Box" and n 3 give "Box_3"; a null base gives "_3".
YvAtom numberedName(const char* base, int n) {
    std::string text = std::string(base ? base : "") + "_" + std::to_string(n);
    return YvAtom(text.c_str());
}

}  // namespace

YvNameScope::YvNameScope() = default;
YvNameScope::~YvNameScope() = default;

bool YvNameScope::addNode(const YvAtom& name, YvNode* node) { return defs_.enter(keyOf(name), node); }

bool YvNameScope::removeNode(const YvAtom& name) { return defs_.remove(keyOf(name)); }

bool YvNameScope::removeNodeIf(const YvAtom& name, YvNode* node) {
    void* value;
    // Removes nothing when the name has since been bound to another node.
    if (!defs_.find(keyOf(name), value) || value != node) return false;
    return defs_.remove(keyOf(name));
}

YvNode* YvNameScope::findNode(const YvAtom& name) {
    void* value;
    if (!defs_.find(keyOf(name), value) || !value) return nullptr;
    YvNode* node = static_cast<YvNode*>(value);
    // The node may have been deleted since it was defined; only a node still
    // listed under the name (or under the form setName rewrote it to) is alive.
    // The pointer is compared, never followed, until it is known to be alive.
    if (YvNameDictionary::holds(name, node) ||
        YvNameDictionary::holds(YvNode::makeValidName(name, true), node) ||
        YvNameDictionary::holds(YvNode::makeValidName(name, false), node))
        return node;
    // Drops the stale entry, so later lookups of the name skip the dictionary checks.
    defs_.remove(keyOf(name));
    return nullptr;
}

void YvNameScope::addProto(const YvAtom& name, YvNode* proto) {
    // The list keeps every PROTO alive, including one whose name a later PROTO took over.
    protoList_.emplace_back(proto);
    protos_.enter(keyOf(name), proto);
}

YvNode* YvNameScope::findProto(const YvAtom& name, bool searchOuter) const {
    // With searchOuter the walk follows outer_ until a scope has the name, so the nearest scope
    // wins.
    for (const YvNameScope* scope = this; scope; scope = searchOuter ? scope->outer_ : nullptr) {
        if (void* proto = scope->protos_.lookup(keyOf(name))) return static_cast<YvNode*>(proto);
    }
    return nullptr;
}

YvAtom YvNameScope::makeUniqueName(const char* base) {
    for (;;) {
        // The counter is pre-incremented and never reset, so the first name is base_1 and later
        // calls continue from the last number.
        YvAtom name = numberedName(base, ++uniqueCounter_);
        if (!defs_.lookup(keyOf(name))) return name;  // a null node counts as free
    }
}

YvAtom makeUniqueDictName(const YvPtrDict& dictionary, const char* base) {
    for (int n = 1;; ++n) {
        YvAtom name = numberedName(base, n);
        if (!dictionary.contains(keyOf(name))) return name;
    }
}

namespace YvNameDictionary {
namespace {

std::mutex& lock() {
    static std::mutex m;
    return m;
}

// Lives until the process ends; values are owned YvPtrLists.
YvPtrDict*& dictionary() {
    // Never deleted.
    static YvPtrDict* d = nullptr;
    return d;
}

YvPtrList* listOf(const YvAtom& name) {
    YvPtrDict* d = dictionary();
    // Callers must already hold lock().
    return d ? static_cast<YvPtrList*>(d->lookup(keyOf(name))) : nullptr;
}

}  // namespace

void create() {
    std::lock_guard<std::mutex> guard(lock());
    if (!dictionary()) dictionary() = new YvPtrDict(YvPtrDict::kDefaultBuckets);
}

bool exists() {
    std::lock_guard<std::mutex> guard(lock());
    return dictionary() != nullptr;
}

void add(YvNode* node, const YvAtom& name) {
    std::lock_guard<std::mutex> guard(lock());
    // add works without a prior create.
    if (!dictionary()) dictionary() = new YvPtrDict(YvPtrDict::kDefaultBuckets);
    YvPtrList* list = listOf(name);
    if (!list) {
        list = new YvPtrList;
        dictionary()->enter(keyOf(name), list);
    }
    list->append(node);
}

bool remove(YvNode* node, const YvAtom& name) {
    std::lock_guard<std::mutex> guard(lock());
    YvPtrList* list = listOf(name);
    if (!list || list->find(node) < 0) return false;
    // An emptied list stays in the dictionary.
    list->removeItem(node);
    return true;
}

bool holds(const YvAtom& name, const YvNode* node) {
    std::lock_guard<std::mutex> guard(lock());
    YvPtrList* list = listOf(name);
    // Compares pointers only; node is never dereferenced.
    return list && list->find(const_cast<YvNode*>(node)) >= 0;
}

std::vector<YvNode*> nodesNamed(const YvAtom& name) {
    std::lock_guard<std::mutex> guard(lock());
    std::vector<YvNode*> nodes;
    // Copied under the lock, so callers can walk the result without holding it.
    if (YvPtrList* list = listOf(name))
        for (int i = 0; i < list->getLength(); ++i) nodes.push_back(static_cast<YvNode*>((*list)[i]));
    return nodes;
}

}  // namespace YvNameDictionary
