// YWorld: a database of named YGroups organised like a file system. A root group,
// an open group that relative names start from, and a stack of the groups that
// were open before, so that an importer can open a group, add attributes and
// geometry, open a sub-group, close it again and so on.
//
// Errors are printed to standard output as "Error:" and the message, without a
// line break of their own, and leave the database unchanged (except that opening a
// path may already have created groups on its way).
#pragma once

#include "base/YArray.h"
#include "vrml/YBaseNode.h"

class YWorld {
public:
    YWorld();
    ~YWorld();
    YWorld(const YWorld&) = delete;
    YWorld& operator=(const YWorld&) = delete;

    // Opens the group at path ("/..." from the root, else from the open group),
    // creating missing groups; an empty path makes a new unnamed child of the open
    // group. Null after an error.
    YGroup* OpenGroup(const char* path);
    // The previous open group becomes current again.
    void CloseGroup();
    void OpenByKey(YBaseNode* group);
    // Unlinks and deletes a group (with its contents) or a geometry.
    void DeleteByKey(YBaseNode* object);
    // Moves a group or a geometry under another group.
    void MoveByKey(YBaseNode* object, YGroup* group);
    // Writes the world file; the stream status, -1 when the file cannot be opened.
    int Write(const char* path);

    static bool IsGroupKey(const YBaseNode* object) { return object && object->IsGroup(); }
    static bool IsGeometryKey(const YBaseNode* object) { return object && object->IsGeometry(); }
    static void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Builds a small database and prints its root group to standard output.
    static void SelfCheck();

    YGroup* Root() { return &root; }
    YGroup* Current() { return current; }
    int OpenDepth() const { return openStack.count; }

private:
    void PushOpen(YGroup* group);

    YGroup root;
    YArray<YGroup*> openStack;
    YGroup* current = nullptr;
};
