/*
 * Tests for the node family: attribute nodes keep their attributes sorted by kind and merge a
 * second attribute of a present kind into the first, groups pass change flags up to the root and
 * resolve slash-separated paths, and a walk applies attributes before geometry before children
 * while counting levels. The helper classes stand in for real attributes, geometry and traversals
 * and log what the walk does to them, so each test compares that log with the expected order.
 */
#include "vrml/YBaseNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"

namespace {

// An attribute of a given kind that logs when it is applied.
class LogAttribute : public YAttribute {
public:
    using YAttribute::Do;
    // Sets the inherited kind field, which decides where the attribute sorts and how FindAttribute
    // finds it; log_ is borrowed and must outlive the attribute.
    LogAttribute(int k, std::vector<int>* log) : log_(log) { kind = k; }
    // Appends its kind to the shared log, so the log shows the order in which attributes were
    // applied.
    int Do(YTraversal&) override {
        log_->push_back(kind);
        return 1;
    }
    // Records the source instead of copying a value, so a merge of two attributes can be seen
    // without real data.
    int CopyFrom(YAttribute* other) override {
        copiedFrom = other;
        return 1;
    }
    YAttribute* copiedFrom = nullptr;

private:
    std::vector<int>* log_;
};

// A geometry that records the level it was drawn at.
class LevelGeometry : public YGeometry {
public:
    using YGeometry::Do;
    // Keeps the traversal's level at draw time; the distinct result 7 lets a test check that
    // Traverse passes the geometry's own result back.
    int Do(YTraversal& t) override {
        seenLevel = t.level;
        return 7;
    }
    int seenLevel = -1;
};

// Records the attribute and geometry calls of a walk.
class LogTraversal : public YGeometryTraversal {
public:
    // Logs and then delegates to the base class, so the normal application still happens.
    int Do(YAttribute* a) override {
        log.push_back("attr" + std::to_string(a->kind));
        return YGeometryTraversal::Do(a);
    }
    // Logged only when EndDo is called, which the YStyle test triggers by passing 1.
    int EndDo(YNode*) override {
        log.push_back("end");
        return 1;
    }
    int Do(YGeometry* g) override {
        log.push_back("geometry");
        return YGeometryTraversal::Do(g);
    }
    std::vector<std::string> log;
};

// Creates a named group and adds it under parent; AddChild prepends, which the FindPath cases rely
// on.
YGroup* NamedChild(YGroup* parent, const char* name) {
    auto* g = new YGroup();
    g->SetName(name);
    parent->AddChild(g);
    return g;
}

}  // namespace

// Attributes added as 5, 2, 4 are applied as 2, 4, 5, so the list is kept sorted by kind and not
// by insertion.
TEST(YAttributeNode, AttributesAreAppliedInKindOrder) {
    std::vector<int> applied;
    YAttributeNode n;
    for (int k : {5, 2, 4}) n.AddAttribute(new LogAttribute(k, &applied));
    YGeometryTraversal t;
    n.ApplyAttributes(t, 0);
    EXPECT_EQ(applied, (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(n.FindAttribute(4)->kind, 4);
    EXPECT_EQ(n.FindAttribute(3), nullptr);
}

TEST(YAttributeNode, SameKindReplacesTheValueOfThePresentAttribute) {
    std::vector<int> log;
    YGroup g;
    auto* first = new YMatrix();
    // The first attribute of a kind is linked in and AddAttribute reports 0.
    EXPECT_EQ(g.AddAttribute(first), 0);
    auto* second = new YMatrix();
    second->matrix.SetTranslationXYZ(3, 0, 0);
    // Flags are cleared so the check below sees only what the second AddAttribute sets.
    g.changeFlags = 0;
    g.AddAttribute(second);  // deleted; its value goes to `first`
    // The node keeps the first object, now holding the translation of 3, and no second entry.
    EXPECT_EQ(g.FindAttribute(kYAttrMatrix), first);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_FLOAT_EQ(first->matrix.m[12], 3);
    // The value change (bit 0) reaches the owner together with a contents change.
    EXPECT_EQ(g.changeFlags, kYChangedValue | kYChangedContents);

    // Removing by kind reports 1 while an attribute of that kind is present and 0 once it is gone.
    EXPECT_EQ(g.RemoveAttribute(kYAttrMatrix), 1);
    EXPECT_EQ(g.RemoveAttribute(kYAttrMatrix), 0);
}

TEST(YGroup, ChangesRiseToTheRoot) {
    YGroup root;
    YGroup* a = NamedChild(&root, "a");
    YGroup* b = NamedChild(a, "b");
    YGroup* c = NamedChild(b, "c");
    // A flag set on the deepest group marks each ancestor with the same bit, up to the root.
    c->SetChanged(kYChangedContents);
    for (YGroup* g : {c, b, a, &root}) EXPECT_EQ(g->changeFlags, kYChangedContents);
}

TEST(YGroup, FindPath) {
    struct Case {
        const char* name;
        const char* path;
        bool create;
        const char* expected;  // name of the group reached, or null
    };
    // Each path is resolved from a fresh root holding a (with child b) and abc; a segment matches
    // a child whose name starts with it, "." stays, "^" goes to the parent, an empty segment ends
    // the walk and a leading one fails it.
    const Case cases[] = {
        {"two levels", "a/b", false, "b"},
        {"prefix of a name", "ab", false, "abc"},
        {"dot stays", "a/./b", false, "b"},
        {"caret goes up", "a/b/^", false, "a"},
        {"caret above the root", "^", false, nullptr},
        {"leading empty segment", "/a", false, nullptr},
        {"empty segment inside ends the walk", "a//b", false, "a"},
        {"trailing slash", "a/", false, "a"},
        {"trailing slash with create", "a/x/", true, "x"},
        {"empty path", "", false, nullptr},
        {"missing without create", "a/x", false, nullptr},
        {"missing with create", "a/x/y", true, "y"},
    };
    for (const Case& c : cases) {
        YGroup root;
        NamedChild(&root, "abc");
        YGroup* a = NamedChild(&root, "a");  // prepended: the list is a, abc
        NamedChild(a, "b");
        // A length of -1 takes the whole string; create makes the missing groups along the way.
        YGroup* found = YGroup::FindPath(&root, c.path, -1, c.create);
        if (!c.expected) {
            EXPECT_EQ(found, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_STREQ(found->Name(), c.expected) << c.name;
    }
}

TEST(YGroup, FindPathWithCreateBuildsTheChain) {
    YGroup root;
    // Without create a missing chain yields null and builds nothing, so the following call with
    // create makes both a and b.
    EXPECT_EQ(YGroup::FindPath(&root, "a/b", -1, false), nullptr);
    YGroup* b = YGroup::FindPath(&root, "a/b", -1, true);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->parent, nullptr);
    EXPECT_STREQ(b->parent->Name(), "a");
    EXPECT_EQ(b->parent->parent, &root);
    // A length of 3 reads only "a/b", so any text after it is ignored.
    EXPECT_EQ(YGroup::FindPath(&root, "a/b", 3, false), b);
    EXPECT_EQ(YGroup::FindPath(&root, "a/bXYZ", 3, false), b);  // length limits the path
}

TEST(YGroup, TraverseAppliesAttributesThenGeometryThenChildren) {
    YGroup root;
    YGroup* child = NamedChild(&root, "child");
    std::vector<int> applied;
    root.AddAttribute(new LogAttribute(4, &applied));
    auto* geometry = new LevelGeometry();
    root.AddGeometry(geometry);
    auto* inner = new LevelGeometry();
    child->AddGeometry(inner);

    LogTraversal t;
    t.InitElements();
    EXPECT_EQ(root.Traverse(t), 1);
    // The root's attribute comes first, then its own geometry, then the child's; no end call is
    // logged during a plain Traverse.
    EXPECT_EQ(t.log, (std::vector<std::string>{"attr4", "geometry", "geometry"}));
    EXPECT_EQ(geometry->seenLevel, 1);
    EXPECT_EQ(inner->seenLevel, 2);
    EXPECT_EQ(t.level, 0);
}

TEST(YGeometry, OwnAttributesGetALevelOfTheirOwn) {
    LogTraversal t;
    t.InitElements();
    LevelGeometry bare;
    // A geometry without attributes returns its own result 7 and is drawn at the caller's level.
    EXPECT_EQ(bare.Traverse(t), 7);
    EXPECT_EQ(bare.seenLevel, 0);  // handed over without a level change

    LevelGeometry dressed;
    auto* m = new YMatrix();
    m->matrix.SetTranslationXYZ(2, 0, 0);
    dressed.AddAttribute(m);
    // With an attribute the geometry opens a level of its own, applies the matrix, draws at level
    // 1 and then undoes both.
    EXPECT_EQ(dressed.Traverse(t), 7);
    EXPECT_EQ(dressed.seenLevel, 1);
    EXPECT_EQ(t.level, 0);
    EXPECT_EQ(t.UndoHead(), nullptr);  // the matrix pushed for it is taken back
}

TEST(YStyle, AppliesTheStyleGroupsAttributes) {
    std::vector<int> applied;
    YGroup styleGroup;
    styleGroup.AddAttribute(new LogAttribute(4, &applied));
    styleGroup.AddAttribute(new LogAttribute(6, &applied));
    YStyle style;
    style.style = &styleGroup;
    LogTraversal t;
    // Passing 0 applies the style group's attributes in kind order and returns 1; passing 1 ends
    // the style through the traversal's EndDo.
    EXPECT_EQ(style.Do(t, 0), 1);
    EXPECT_EQ(applied, (std::vector<int>{4, 6}));
    style.Do(t, 1);
    EXPECT_EQ(t.log.back(), "end");
}

TEST(YGeometry, MoveToTellsBothGroups) {
    YGroup from, to;
    auto* g = new YGeometry();
    from.AddGeometry(g);
    // Both flag words are cleared so each shows only the contents change from the move.
    from.changeFlags = to.changeFlags = 0;
    EXPECT_TRUE(g->MoveTo(&to));
    EXPECT_EQ(g->group, &to);
    EXPECT_EQ(from.geometries, nullptr);
    EXPECT_EQ(to.geometries, g);
    EXPECT_EQ(from.changeFlags, kYChangedContents);
    EXPECT_EQ(to.changeFlags, kYChangedContents);
}

TEST(YNode, TypeRecordsOfTheFamily) {
    struct Case {
        const char* name;
        const RtType* parent;
        bool factory;
    };
    // Each type record is looked up by name; its first parent must match, and CreateInstance
    // returns an object only where factory is true, so YNode and YBaseNode give null.
    const Case cases[] = {
        {"YNode", &RtRoot::classType, false},       {"YBaseNode", &YNode::classType, false},
        {"YAttributeNode", &YBaseNode::classType, true}, {"YGroup", &YAttributeNode::classType, true},
        {"YAttribute", &YBaseNode::classType, true},  {"YGeometry", &YAttributeNode::classType, true},
        {"YInstance", &YGeometry::classType, true},    {"YStyle", &YAttribute::classType, true},
    };
    for (const Case& c : cases) {
        const RtType* t = RtType::FindByName(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->parents[0], c.parent) << c.name;
        RtRoot* made = t->CreateInstance();
        EXPECT_EQ(made != nullptr, c.factory) << c.name;
        delete made;
    }
    YInstance i;
    YStyle s;
    // These two subclasses carry the fixed kinds 2 and 3 and answer the geometry and attribute
    // type queries.
    EXPECT_EQ(i.kind, 2);
    EXPECT_EQ(s.kind, 3);
    EXPECT_TRUE(i.IsGeometry());
    EXPECT_TRUE(s.IsAttribute());
}

TEST(YTraceTraversal, PrintsTheWalkOfAGroup) {
    YGroup root;
    root.SetName("top");
    root.AddAttribute(new YMatrix());
    root.AddGeometry(new YGeometry());
    YTraceTraversal t;
    // The trace goes to stdout, so it is captured; object addresses change between runs, so only
    // the fixed text around them is matched.
    testing::internal::CaptureStdout();
    EXPECT_EQ(root.Traverse(t), 1);
    std::string out = testing::internal::GetCapturedStdout();
    // (Group top(<address>) / Attribute <address> YMatrix / Geometry ... / )
    EXPECT_EQ(out.rfind("(Group top(", 0), 0u) << out;
    EXPECT_NE(out.find(") \nAttribute "), std::string::npos) << out;
    EXPECT_NE(out.find(" YMatrix \nGeometry "), std::string::npos) << out;
    EXPECT_NE(out.find("Class = YGeometry \n)\n"), std::string::npos) << out;
    EXPECT_EQ(t.level, 0);
}
