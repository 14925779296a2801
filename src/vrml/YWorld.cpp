/*
 * Keeps a tree of groups under a root and tracks which group is open. OpenGroup and OpenByKey save
 * the previous open group on openStack and make the new one current; CloseGroup restores the saved
 * one, so each successful open needs one close. DeleteByKey and MoveByKey take groups or geometry
 * as keys and check which kind they are before casting. Deleting a group sets current and any
 * stack entries inside that subtree to null. Write and SelfCheck print the whole tree from the
 * root through an AStream.
 */
#include "vrml/YWorld.h"

#include <cstdarg>
#include <cstdio>

#include "base/AStream.h"

YWorld::YWorld() = default;
YWorld::~YWorld() = default;

// The prefix and message are printed with no newline, so two calls in a row run together on one
// line.
void YWorld::Error(const char* format, ...) {
    std::fputs("Error:", stdout);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

// The saved entry may be null, meaning no group was open; CloseGroup later restores exactly that.
void YWorld::PushOpen(YGroup* group) {
    openStack.Append(current);
    current = group;
}

YGroup* YWorld::OpenGroup(const char* path) {
    const char* p = path ? path : "";
    YGroup* group = nullptr;
    if (*p) {
        YGroup* start = current;
        // An absolute path starts at the root and skips the slash; a relative path starts at
        // current, so it needs an open group.
        if (*p == '/') {
            start = &root;
            ++p;
        } else if (!current) {
            Error("No open group for %s", path);
            Error("Can't open group %s", path);
            return nullptr;
        }
        group = YGroup::FindPath(start, p, -1, true);
    } else {
        // A null or empty path creates a fresh child, which needs an open group to attach to.
        if (!current) {
            Error("No open group for creating new unnamed segment");
            Error("Can't open group %s", p);
            return nullptr;
        }
        group = new YGroup();
        current->AddChild(group);
    }
    // After a failed lookup nothing is pushed, so OpenDepth stays the same.
    if (!group) {
        Error("Can't open group %s", path ? path : "");
        return nullptr;
    }
    PushOpen(group);
    return group;
}

void YWorld::CloseGroup() {
    if (!current) {
        Error("No open group can't close");
        return;
    }
    // The last saved entry is read before the count drops. For example, opening one group with
    // none open gives depth 1, and closing it returns current to the saved null with depth 0.
    current = openStack.count > 0 ? openStack[openStack.count - 1] : nullptr;
    if (openStack.count > 0) --openStack.count;
}

void YWorld::OpenByKey(YBaseNode* group) {
    if (!IsGroupKey(group)) {
        Error("OpenByKey:Unknown key type (%p)", static_cast<void*>(group));
        return;
    }
    // This push works like OpenGroup's, so it also needs a matching CloseGroup.
    PushOpen(static_cast<YGroup*>(group));
}

namespace {
// True when g is `ancestor` or lies below it.
bool IsWithin(const YGroup* g, const YGroup* ancestor) {
    // Follows parent links upward; a null g gives false.
    for (; g; g = g->parent)
        if (g == ancestor) return true;
    return false;
}
}  // namespace

void YWorld::DeleteByKey(YBaseNode* object) {
    if (IsGroupKey(object)) {
        auto* g = static_cast<YGroup*>(object);
        // root is a member of the world, not a child that can be unlinked, so it is refused.
        if (g == &root) {
            Error("Can't delete the root group");
            return;
        }
        // Open groups inside the deleted subtree are forgotten: they count as no
        // open group from now on.
        if (IsWithin(current, g)) current = nullptr;
        // Entries are set to null rather than removed, so the stack depth is kept and a later
        // CloseGroup can bring back a null current.
        for (YGroup*& open : openStack)
            if (IsWithin(open, g)) open = nullptr;
        // The group is unlinked from its parent before deletion, so the parent keeps no pointer to
        // freed memory.
        if (g->parent) g->parent->RemoveChild(g);
        delete g;
    } else if (IsGeometryKey(object)) {
        auto* g = static_cast<YGeometry*>(object);
        if (g->group) g->group->RemoveGeometry(g);
        delete g;
    } else {
        Error("Unknown key type in DeleteByKey (%p)", static_cast<void*>(object));
    }
}

void YWorld::MoveByKey(YBaseNode* object, YGroup* group) {
    // A null target group sends even a valid key to the error branch.
    if (IsGroupKey(object) && group) {
        auto* g = static_cast<YGroup*>(object);
        // The root and a move below the group's own subtree would make a cycle.
        if (g == &root || IsWithin(group, g)) {
            Error("Can't move group %p below itself", static_cast<void*>(g));
            return;
        }
        g->MoveTo(group);
    } else if (IsGeometryKey(object) && group) {
        static_cast<YGeometry*>(object)->MoveTo(group);
    } else {
        Error("Unknown key type in MoveByKey (%p)", static_cast<void*>(object));
    }
}

int YWorld::Write(const char* path) {
    AStream s(path, "w");
    if (!s.file) return s.status;
    s.blockOpen = '{';
    s.blockClose = '}';
    s.WriteComment("Vorlix Version 1.1 World");
    // Blocks are written with braces; the header comment comes before the tree.
    root.io(s);
    return s.status;
}

// A private world is used, so the caller's open group and stack are untouched. Absolute paths
// reopen groups created earlier, so the attributes land on those groups.
void YWorld::SelfCheck() {
    YWorld w;
    w.OpenGroup("/test/1 /2 /3");
    w.OpenGroup("a");
    w.CloseGroup();
    w.OpenGroup("b");
    w.CloseGroup();
    w.OpenGroup("/test/b");
    auto* m = new YMatrix();
    m->matrix.SetTranslationXYZ(10, 0, 0);
    w.current->AddAttribute(m);
    w.CloseGroup();
    w.OpenGroup("/test/1");
    w.current->AddAttribute(new YBBox());
    w.CloseGroup();
    AStream out(nullptr, "w");
    w.root.io(out);
}
