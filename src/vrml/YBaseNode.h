// The engine's own small scene graph below YNode: named groups (YGroup) holding
// child groups, geometry and attributes; attributes (YAttribute) that push state
// elements when applied; geometry leaves (YGeometry) that may carry attributes of
// their own; instances (YInstance) that walk another group; styles (YStyle) that
// apply another group's attributes. The group database YWorld builds on it.
#pragma once

#include <cstdint>

#include "base/Box3.h"
#include "base/Matrix4.h"
#include "base/Point3.h"
#include "vrml/YNode.h"

class YAttribute;

// Attribute kinds: the sort key of attribute lists.
enum YAttributeKind : int32_t {
    kYAttrInstance = 2,
    kYAttrStyle = 3,
    kYAttrMatrix = 4,
    kYAttrBBox = 5,
    kYAttrFaceColor = 6,
};

// Change bits: bit 0 on an attribute means its value changed, bit 1 that the
// contents of a node changed.
enum : uint32_t { kYChangedValue = 0x1, kYChangedContents = 0x2 };

class YBaseNode : public YNode {
    RT_DECLARE_TYPE()
public:
    virtual int IsAttribute() const { return 0; }
    virtual int IsGeometry() const { return 0; }
    virtual int IsGroup() const { return 0; }
    virtual int SetChanged(uint32_t bits);

    int32_t kind = 0;
    uint32_t changeFlags = 0;
};

// A node with a list of attributes sorted by ascending kind, at most one per kind.
class YAttributeNode : public YBaseNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Reason { kAdded = 5, kRemoved = 6, kReplaced = 7 };

    YAttributeNode() = default;
    ~YAttributeNode() override;

    virtual int OnAttributeChanged(int reason, YAttribute* attribute);
    // Takes ownership. An attribute of a kind already present gives its value to
    // the present one and is deleted.
    int AddAttribute(YAttribute* attribute);
    int RemoveAttribute(int32_t kind);
    YAttribute* FindAttribute(int32_t kind) const;
    int ApplyAttributes(YTraversal& t, int end);
    void DeleteAttributes();
    YAttribute* FirstAttribute() const { return attributes; }
    int io(AStream& s) override;

protected:
    YAttribute* attributes = nullptr;
};

class YAttribute : public YBaseNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    int IsAttribute() const override { return 1; }
    // Hands the attribute to the traversal: Do(this), or EndDo(this) with end set.
    // Returns 1.
    virtual int Do(YTraversal& t, int end);
    // Takes the value of an attribute of the same kind; 0 here.
    virtual int CopyFrom(YAttribute* other);

    YAttribute* next = nullptr;
};

class YGroup;

class YGeometry : public YAttributeNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    int IsGeometry() const override { return 1; }
    // Walks the geometry: without own attributes hands it to the traversal at
    // once; otherwise applies them at a level of their own around it.
    virtual int Traverse(YTraversal& t);
    bool MoveTo(YGroup* group);

    YGeometry* next = nullptr;
    YGroup* group = nullptr;  // not owning
};

class YGroup : public YAttributeNode {
    RT_DECLARE_TYPE()
public:
    YGroup() = default;
    ~YGroup() override;

    int IsGroup() const override { return 1; }
    // Changes rise to the root.
    int SetChanged(uint32_t bits) override;
    int io(AStream& s) override;

    int Traverse(YTraversal& t);
    // Copies `length` characters of text (all of it for -1); null clears the name.
    void SetName(const char* text, int length = -1);
    const char* Name() const { return name; }
    bool AddChild(YGroup* child);
    bool RemoveChild(YGroup* child);
    bool MoveTo(YGroup* newParent);
    bool AddGeometry(YGeometry* geometry);
    bool RemoveGeometry(YGeometry* geometry);
    bool DeleteGeometry(YGeometry* geometry);
    YGeometry* FindGeometry(int32_t kind) const;
    void DeleteChildren();
    void DeleteGeometries();
    // Follows a "/"-separated path from `start` ("." stays, "^" goes up, another
    // segment selects the first child whose name begins with it). With create,
    // missing groups are made. Null when a segment is not found, at an empty
    // segment, or when "^" leaves the root.
    static YGroup* FindPath(YGroup* start, const char* path, int length, bool create);

    YGroup* nextSibling = nullptr;
    YGroup* firstChild = nullptr;  // owned
    YGroup* parent = nullptr;
    YGeometry* geometries = nullptr;  // owned

private:
    char* name = nullptr;
};

// A geometry that walks another group (not owned).
class YInstance : public YGeometry {
    RT_DECLARE_TYPE()
public:
    YInstance() { kind = kYAttrInstance; }
    int Traverse(YTraversal& t) override;
    int io(AStream& s) override;

    YGroup* instanced = nullptr;
};

// An attribute that applies the attributes of another group (not owned).
class YStyle : public YAttribute {
    RT_DECLARE_TYPE()
public:
    using YAttribute::Do;
    YStyle() { kind = kYAttrStyle; }
    int Do(YTraversal& t, int end) override;
    int io(AStream& s) override;

    YGroup* style = nullptr;
};

// Pushes a model-matrix element: the current matrix times this matrix.
class YMatrix : public YAttribute {
    RT_DECLARE_TYPE()
public:
    using YAttribute::Do;
    YMatrix() {
        kind = kYAttrMatrix;
        matrix.SetIdentity();
    }
    int Do(YTraversal& t) override;
    int CopyFrom(YAttribute* other) override;
    int io(AStream& s) override;

    Matrix4 matrix;
};

// Pushes a face-colour element with its colour; 0 when the traversal has none.
class YFaceColor : public YAttribute {
    RT_DECLARE_TYPE()
public:
    using YAttribute::Do;
    YFaceColor() { kind = kYAttrFaceColor; }
    int Do(YTraversal& t) override;
    int io(AStream& s) override;

    Point3 color{0, 0, 0};
};

class YBBox : public YAttribute {
    RT_DECLARE_TYPE()
public:
    using YAttribute::Do;
    YBBox() {
        kind = kYAttrBBox;
        box.SetEmpty();
    }
    int CopyFrom(YAttribute* other) override;
    int io(AStream& s) override;

    Box3 box;
};
