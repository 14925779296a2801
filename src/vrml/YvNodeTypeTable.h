// The table from built-in node type names to node classes, and the library
// initialisation. A type name maps to the class it names ("Yv" + name, with a
// few exceptions); while a class does not exist in this program, its type is
// created as a placeholder (YvUnknownNode) carrying the type name, so that
// every file reads.
#pragma once

#include "vrml/YvAtom.h"

class YvNode;

namespace YvNodeTypeTable {

// Fills the table (once; later calls do nothing).
void build();
bool isBuilt();
// The class name a built-in type name maps to in VRML 2.0 (vrml2) or 1.0
// files; null when the name is no built-in type of that version.
const char* className(const char* typeName, bool vrml2);
// Empties the table and releases every node class's field table; the next
// look-up builds the type table again, and each class's next constructor its
// field table. Only for program end: no node may live on.
void clear();
// The maker of the placeholder node of a type this program has no class for,
// set by that node's class at static initialisation. Without one such a type
// makes no node.
using UnknownNodeFactory = YvNode* (*)(const YvAtom& typeName);
void SetUnknownNodeFactory(UnknownNodeFactory factory);
YvNode* newUnknownNode(const YvAtom& typeName);

}  // namespace YvNodeTypeTable

// Run once at start-up: the state-element pool lock and the node type table.
void initVrmlLibrary();
void initVrmlNodeTables();
void termVrmlLibrary();
void termVrmlNodeTables();
