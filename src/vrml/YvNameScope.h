// DEF and PROTO names of one scope, with a link to the enclosing scope, and the
// global name dictionary that lists every named node under its name.
#pragma once

#include <vector>

#include "vrml/YvAtom.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvPtrDict.h"

class YvNode;

class YvNameScope {
public:
    YvNameScope();
    YvNameScope(const YvNameScope&) = delete;
    YvNameScope& operator=(const YvNameScope&) = delete;
    ~YvNameScope();

    // DEF names. The scope holds no reference: findNode returns a node only
    // while it is alive and still bears the name (it checks the global name
    // dictionary, which node destruction keeps up to date), so a name whose
    // node was deleted finds nothing.
    bool addNode(const YvAtom& name, YvNode* node);
    bool removeNode(const YvAtom& name);
    // Removes the name only when it maps to exactly this node.
    bool removeNodeIf(const YvAtom& name, YvNode* node);
    // This scope only, never the outer ones.
    YvNode* findNode(const YvAtom& name);

    // PROTO and EXTERNPROTO names. The scope holds one reference to each PROTO
    // added; a later PROTO of the same name replaces the earlier in the lookup.
    void addProto(const YvAtom& name, YvNode* proto);
    YvNode* findProto(const YvAtom& name, bool searchOuter) const;
    int getNumProtos() const { return static_cast<int>(protoList_.size()); }
    YvNode* getProto(int index) const { return protoList_[index].get(); }

    // "%s_%d" of base and the next counter value that is not a DEF name here.
    YvAtom makeUniqueName(const char* base);

    YvNameScope* getOuter() const { return outer_; }
    void setOuter(YvNameScope* outer) { outer_ = outer; }
    // A scope whose own names stay inside it while it sees those of the scope
    // around it (the default values of a PROTO interface).
    bool seesOuter() const { return seesOuter_; }
    void setSeesOuter(bool on) { seesOuter_ = on; }

private:
    YvPtrDict defs_;
    YvPtrDict protos_;
    std::vector<YvNodeRef> protoList_;
    int uniqueCounter_ = 0;
    YvNameScope* outer_ = nullptr;
    bool seesOuter_ = false;
};

// "%s_%d" of base and the first n from 1 whose name the dictionary lacks.
YvAtom makeUniqueDictName(const YvPtrDict& dictionary, const char* base);

// The global name dictionary: interned name -> the nodes bearing it, in the
// order they received it. One lock guards it, since readers on worker threads
// name the nodes they create.
namespace YvNameDictionary {
// Creates the dictionary when it does not exist.
void create();
bool exists();
// Appends node to the list of name (creating the dictionary when missing).
void add(YvNode* node, const YvAtom& name);
// Removes node from the list of name; false when it is not listed there.
bool remove(YvNode* node, const YvAtom& name);
// Whether node is listed under name.
bool holds(const YvAtom& name, const YvNode* node);
// A copy of the list of name.
std::vector<YvNode*> nodesNamed(const YvAtom& name);
}  // namespace YvNameDictionary
