// Reading a 3D file of any supported type into one node.
#pragma once

class Reporter;
class YvNode;

// Reads the first node of a VRML file (no header check) into node: 0 when a
// node came back, -2 otherwise, -1 when the file cannot be opened.
int ReadVrmlObject(const char* path, Reporter* reporter, YvNode*& node);
// Reads an object file (type 3) into a new shell-holding node (reference count 0):
// 0, -100 for any other type, or the object reader's negative result.
int ReadObjectFile(const char* path, int fileType, YvNode*& node);
// Reads the file by the type of its extension into node (reference count 0).
// The reader's status; -1 with a warning for a type that has no reader here,
// -200 for types that are not 3D files.
int ReadFile(const char* path, Reporter* reporter, YvNode*& node);
