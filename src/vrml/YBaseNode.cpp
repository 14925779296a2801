/*
 * Implements the owned scene graph declared alongside: groups own child groups, geometry and a
 * sorted attribute list, and geometry may own attributes of its own. Structural edits and
 * attribute changes call SetChanged, which on groups ORs the bits into every ancestor. A traversal
 * enters a group through Traverse, which applies the group's attributes in ascending kind, then
 * walks its geometries and child groups before popping the group. The io methods only write (a
 * stream being read is left alone) and emit a group's attributes, geometries and children inside
 * the stream's block characters.
 */
#include "vrml/YBaseNode.h"

#include <cstdlib>
#include <cstring>

#include "base/AStream.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"

RT_DEFINE_ABSTRACT_TYPE(YBaseNode, YNode);
RT_DEFINE_TYPE(YAttributeNode, YBaseNode);
RT_DEFINE_TYPE(YAttribute, YBaseNode);
RT_DEFINE_TYPE(YGeometry, YAttributeNode);
RT_DEFINE_TYPE(YGroup, YAttributeNode);
RT_DEFINE_TYPE(YInstance, YGeometry);
RT_DEFINE_TYPE(YStyle, YAttribute);
RT_DEFINE_TYPE(YMatrix, YAttribute);
RT_DEFINE_TYPE(YFaceColor, YAttribute);
RT_DEFINE_TYPE(YBBox, YAttribute);

namespace {
// Writes "(" keyword ")".
void WriteRecord(AStream& s, const char* keyword) {
    // Writes only the keyword; the group an instance or style refers to is not written.
    s.IoChar('(');
    s.IoConstWord(keyword);
    s.IoChar(')');
}
}  // namespace

// ---------------------------------------------------------------- YBaseNode

int YBaseNode::SetChanged(uint32_t bits) {
    changeFlags |= bits;
    return 0;
}

// ---------------------------------------------------------------- YAttributeNode

YAttributeNode::~YAttributeNode() { DeleteAttributes(); }

int YAttributeNode::OnAttributeChanged(int, YAttribute* a) {
    // The attribute keeps its own value bit; this node takes all of its bits but passes the value
    // bit upward as a contents change, so for f = 0x1 the node gets 0x1 and ancestors of a group
    // get 0x2.
    uint32_t f = a->changeFlags;
    if (f & kYChangedValue) {
        changeFlags |= f;
        SetChanged((f & ~kYChangedValue) | kYChangedContents);
    } else if (f) {
        SetChanged(f);
    }
    return 0;
}

int YAttributeNode::AddAttribute(YAttribute* a) {
    // Walks by link pointer so insertion at the head needs no special case; adding kind 4 to kinds
    // 3, 5 stops at the link holding 5 and inserts there.
    YAttribute** link = &attributes;
    while (*link && (*link)->kind < a->kind) link = &(*link)->next;
    if (*link && (*link)->kind == a->kind) {
        // The present attribute keeps its place in the list and receives the new value through
        // CopyFrom; the argument is then deleted, so the caller must not use it afterwards.
        YAttribute* present = *link;
        present->CopyFrom(a);
        delete a;
        return OnAttributeChanged(kReplaced, present);
    }
    a->next = *link;
    *link = a;
    return OnAttributeChanged(kAdded, a);
}

int YAttributeNode::RemoveAttribute(int32_t k) {
    // The list is sorted by kind, so the walk stops at the first kind greater than k.
    for (YAttribute** link = &attributes; *link && (*link)->kind <= k; link = &(*link)->next) {
        if ((*link)->kind == k) {
            YAttribute* a = *link;
            // The handler runs while the attribute is still linked and alive; it is unlinked and
            // deleted only afterwards.
            OnAttributeChanged(kRemoved, a);
            *link = a->next;
            delete a;
            return 1;
        }
    }
    return 0;
}

YAttribute* YAttributeNode::FindAttribute(int32_t k) const {
    for (YAttribute* a = attributes; a && a->kind <= k; a = a->next)
        if (a->kind == k) return a;
    return nullptr;
}

int YAttributeNode::ApplyAttributes(YTraversal& t, int end) {
    // Applies in list order, which is ascending kind: style, then matrix, then box, then face
    // colour.
    for (YAttribute* a = attributes; a; a = a->next) a->Do(t, end);
    return 1;
}

void YAttributeNode::DeleteAttributes() {
    while (attributes) {
        YAttribute* a = attributes;
        attributes = a->next;
        delete a;
    }
}

int YAttributeNode::io(AStream& s) {
    if (s.IsWriting())
        for (YAttribute* a = attributes; a; a = a->next) a->io(s);
    return s.status;
}

// ---------------------------------------------------------------- YAttribute

int YAttribute::Do(YTraversal& t, int end) {
    if (end) t.EndDo(this);
    else t.Do(this);
    return 1;
}

int YAttribute::CopyFrom(YAttribute*) { return 0; }

// ---------------------------------------------------------------- YGeometry

int YGeometry::Traverse(YTraversal& t) {
    // Without attributes no level is raised, so nothing needs restoring.
    if (!attributes) return t.Do(this);
    ++t.level;
    ApplyAttributes(t, 0);
    int result = t.Do(this);
    // RestoreLevel runs before the level is lowered, the reverse order of the raise and apply
    // steps above.
    t.RestoreLevel();
    --t.level;
    return result;
}

bool YGeometry::MoveTo(YGroup* target) {
    // A null target leaves the geometry in its current group.
    if (!target) return false;
    // Detaching first keeps the geometry in at most one group's list.
    if (group) group->RemoveGeometry(this);
    return target->AddGeometry(this);
}

// ---------------------------------------------------------------- YGroup

YGroup::~YGroup() {
    // Children are deleted first, and each child's destructor deletes its own subtree.
    DeleteChildren();
    DeleteGeometries();
    DeleteAttributes();
    // free matches the malloc in SetName.
    std::free(name);
}

int YGroup::SetChanged(uint32_t bits) {
    changeFlags |= bits;
    // Recursion up the parent chain: each ancestor receives the same bits.
    if (parent) parent->SetChanged(bits);
    return 0;
}

int YGroup::Traverse(YTraversal& t) {
    // A refused push returns 0 with nothing applied and no Pop.
    if (!t.Push(this)) return 0;
    ApplyAttributes(t, 0);
    for (YGeometry* g = geometries; g; g = g->next) g->Traverse(t);
    for (YGroup* c = firstChild; c; c = c->nextSibling) c->Traverse(t);
    t.Pop(this);
    return 1;
}

void YGroup::SetName(const char* text, int length) {
    std::free(name);
    name = nullptr;
    if (!text) return;
    // Exactly n bytes are copied and terminated, so ("abc/def", 3) stores "abc"; the text need not
    // be terminated when length is given.
    size_t n = length < 0 ? std::strlen(text) : size_t(length);
    name = static_cast<char*>(std::malloc(n + 1));
    std::memcpy(name, text, n);
    name[n] = '\0';
}

bool YGroup::AddChild(YGroup* child) {
    if (!child) return false;
    // Prepends, so the newest child is walked and written first; a former parent's list is not
    // touched, which is why MoveTo removes it first.
    child->nextSibling = firstChild;
    firstChild = child;
    child->parent = this;
    return true;
}

bool YGroup::RemoveChild(YGroup* child) {
    for (YGroup** link = &firstChild; *link; link = &(*link)->nextSibling) {
        if (*link == child) {
            *link = child->nextSibling;
            child->nextSibling = nullptr;
            child->parent = nullptr;
            return true;
        }
    }
    return false;
}

bool YGroup::MoveTo(YGroup* newParent) {
    if (!newParent) return false;
    if (parent) parent->RemoveChild(this);
    return newParent->AddChild(this);
}

bool YGroup::AddGeometry(YGeometry* g) {
    if (!g) return false;
    g->next = geometries;
    geometries = g;
    g->group = this;
    SetChanged(kYChangedContents);
    return true;
}

bool YGroup::RemoveGeometry(YGeometry* g) {
    for (YGeometry** link = &geometries; *link; link = &(*link)->next) {
        if (*link == g) {
            *link = g->next;
            g->next = nullptr;
            g->group = nullptr;
            SetChanged(kYChangedContents);
            return true;
        }
    }
    return false;
}

bool YGroup::DeleteGeometry(YGeometry* g) {
    // Deletes g whether or not it was found in this group.
    bool found = RemoveGeometry(g);
    delete g;
    return found;
}

YGeometry* YGroup::FindGeometry(int32_t k) const {
    for (YGeometry* g = geometries; g; g = g->next)
        if (g->kind == k) return g;
    return nullptr;
}

void YGroup::DeleteChildren() {
    while (firstChild) {
        YGroup* c = firstChild;
        // RemoveChild clears the child's parent and sibling links before the child is deleted.
        RemoveChild(c);
        delete c;
    }
}

void YGroup::DeleteGeometries() {
    while (geometries) {
        YGeometry* g = geometries;
        // Unlinked directly, without RemoveGeometry, so no change bit is raised.
        geometries = g->next;
        delete g;
    }
}

// Trace for "a/^/b": the first child whose name starts with "a" is reached, "^" returns to its
// parent, then the first child starting with "b" is returned; with create, a missing "a" is made
// and added as the first child.
YGroup* YGroup::FindPath(YGroup* start, const char* path, int length, bool create) {
    if (!path) return nullptr;
    const char* p = path;
    const char* end = path + (length < 0 ? std::strlen(path) : size_t(length));
    YGroup* g = start;
    // The group the segments walked so far reached: an empty segment ends the
    // walk there, so a trailing or doubled "/" keeps what came before it and a
    // leading one reaches nothing.
    YGroup* reached = nullptr;
    while (g) {
        const char* seg = p;
        while (p < end && *p != '/') ++p;
        size_t n = size_t(p - seg);
        if (n == 0) return reached;
        if (n == 1 && seg[0] == '.') {
            // stays
        } else if (n == 1 && seg[0] == '^') {
            g = g->parent;
            if (!g) return nullptr;
        } else {
            YGroup* c = g->firstChild;
            while (c && !(c->name && std::strncmp(c->name, seg, n) == 0)) c = c->nextSibling;
            if (!c) {
                if (!create) return nullptr;
                c = new YGroup();
                c->SetName(seg, int(n));
                g->AddChild(c);
            }
            g = c;
        }
        reached = g;
        if (p >= end) return g;
        ++p;  // the "/"
    }
    return nullptr;
}

int YGroup::io(AStream& s) {
    if (!s.IsWriting()) return s.status;
    s.NewLine();
    s.IoConstWord("Group");
    // An unnamed group is written with an empty string.
    s.IoString(name ? name : const_cast<char*>(""), 0);
    s.IoChar(s.blockOpen);
    YAttributeNode::io(s);
    for (YGeometry* g = geometries; g; g = g->next) g->io(s);
    for (YGroup* c = firstChild; c; c = c->nextSibling) c->io(s);
    s.IoChar(s.blockClose);
    return s.status;
}

// ---------------------------------------------------------------- YInstance, YStyle

int YInstance::Traverse(YTraversal& t) { return instanced ? instanced->Traverse(t) : 0; }

int YInstance::io(AStream& s) {
    if (s.IsWriting()) WriteRecord(s, "Include");
    return s.status;
}

int YStyle::Do(YTraversal& t, int end) {
    // Passes end through, so the style group's attributes are applied or ended together with this
    // attribute; a null style does nothing and still returns 1.
    if (style) style->ApplyAttributes(t, end);
    return 1;
}

int YStyle::io(AStream& s) {
    if (s.IsWriting()) WriteRecord(s, "Style");
    return s.status;
}

// ---------------------------------------------------------------- YMatrix, YFaceColor, YBBox

int YMatrix::Do(YTraversal& t) {
    auto* c = static_cast<YMatrixStack*>(t.GetElement(YMatrixStack::Kind()));
    if (!c) return 0;
    // A new element is filled and replaces c rather than c being written into.
    auto* n = static_cast<YMatrixStack*>(c->NewInstance());
    n->matrix = MatrixProduct(c->matrix, matrix);
    t.ReplaceElement(YMatrixStack::Kind(), n);
    return 1;
}

int YMatrix::CopyFrom(YAttribute* other) {
    // The kind check guards the static_cast below; a mismatch leaves the value unchanged and
    // returns 0.
    if (!other || other->kind != kind) return 0;
    matrix = static_cast<YMatrix*>(other)->matrix;
    SetChanged(kYChangedValue);
    return 1;
}

int YMatrix::io(AStream& s) {
    if (!s.IsWriting()) return s.status;
    s.NewLine();
    s.IoConstWord("Matrix");
    return matrix.Io(s);
}

int YFaceColor::Do(YTraversal& t) {
    auto* c = static_cast<YFaceColorStack*>(t.GetElement(YFaceColorStack::Kind()));
    if (!c) return 0;
    auto* n = static_cast<YFaceColorStack*>(c->NewInstance());
    n->color = color;
    t.ReplaceElement(YFaceColorStack::Kind(), n);
    return 1;
}

int YFaceColor::io(AStream& s) {
    if (!s.IsWriting()) return s.status;
    s.NewLine();
    s.IoConstWord("FaceColor");
    return color.Io(s);
}

int YBBox::CopyFrom(YAttribute* other) {
    if (!other || other->kind != kind) return 0;
    // Unlike YMatrix, no change bit is raised.
    box = static_cast<YBBox*>(other)->box;
    return 1;
}

int YBBox::io(AStream& s) {
    if (!s.IsWriting()) return s.status;
    s.IoChar('(');
    s.IoConstWord("Bbox");
    box.Io(s);
    s.IoChar(')');
    return s.status;
}
