// Undo and redo of child moves, insertions, removals and field values, the
// three kinds of child container, and the clipboards.
#include <gtest/gtest.h>

#include <string>

#include "vrml/YvCommandHistory.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/YvGroup.h"

namespace {

// A scene holding three fixture nodes labelled a, b and c. The YvNodeRef keeps the scene, and
// through it the children, alive.
struct Children {
    Children() : scene(new YvScene) {
        for (const char* name : {"a", "b", "c"}) {
            auto* n = new YvFieldFixtureNode;
            n->label = name;
            static_cast<YvScene*>(scene.get())->addChild(n);
        }
    }
    // Joins the labels in list order, with "-" for a null element, so the starting state reads
    // "abc".
    std::string order() const {
        std::string s;
        for (int i = 0; i < list().getNum(); ++i) {
            YvNode* n = list().get1Value(i);
            s += n ? static_cast<YvFieldFixtureNode*>(n)->label : "-";
        }
        return s;
    }
    YvMFNode& list() const { return static_cast<YvScene*>(scene.get())->children; }
    YvNodeRef scene;
};

// Truncates each component to int, so values can be compared as text such as "1 2 3".
std::string Vec(const YvSFVec3f& v) {
    return std::to_string(int(v.x)) + " " + std::to_string(int(v.y)) + " " + std::to_string(int(v.z));
}

}  // namespace

// Each case starts from a fresh scene and history. It applies its change, undoes everything, then
// redoes everything, checking the order after each stage.
TEST(YvCommandHistory, UndoAndRedoOfListChanges) {
    struct Case {
        const char* name;
        bool (*change)(YvCommandHistory&, Children&);
        const char* changed;
    };
    const Case cases[] = {
        {"remove 1", [](YvCommandHistory& h, Children& c) { return h.removeChild(c.scene.get(), &c.list(), 1); },
         "ac"},
        {"move 0 to 2",
         [](YvCommandHistory& h, Children& c) {
             // Taking a from index 0 leaves "bc", and inserting it at 2 gives "bca".
             return h.moveChild(c.scene.get(), &c.list(), 0, c.scene.get(), &c.list(), 2);
         },
         "bca"},
        {"cut 2 and paste at 0",
         [](YvCommandHistory& h, Children& c) {
             // c is cut from the end and then pasted in front, giving "cab". This records more
             // than one history entry, which the undo and redo loops handle.
             return h.cutChild(c.scene.get(), &c.list(), 2) && h.pasteChild(c.scene.get(), &c.list(), 0);
         },
         "cab"},
    };
    for (const Case& k : cases) {
        Children c;
        YvCommandHistory history;
        ASSERT_TRUE(k.change(history, c)) << k.name;
        EXPECT_EQ(c.order(), k.changed) << k.name;
        while (history.canUndo()) EXPECT_TRUE(history.undo()) << k.name;
        EXPECT_EQ(c.order(), "abc") << k.name;
        while (history.canRedo()) EXPECT_TRUE(history.redo()) << k.name;
        EXPECT_EQ(c.order(), k.changed) << k.name;
    }
}

TEST(YvCommandHistory, FieldValuesUndoWithAnEventAndPaste) {
    YvRef<YvFieldFixtureNode> node(new YvFieldFixtureNode);
    YvCommandHistory history;
    // With an empty history, undo fails. With an empty field clipboard, paste fails.
    EXPECT_FALSE(history.undo());
    EXPECT_FALSE(history.pasteFieldValue(&node->translation));
    EXPECT_TRUE(history.setFieldFromText(node.get(), &node->translation, "1 2 3"));
    EXPECT_EQ(Vec(node->translation), std::string("1 2 3"));
    int before = node->changes;
    // Undoing the text set restores 0 0 0 and raises exactly one change on the node.
    EXPECT_TRUE(history.undo());
    EXPECT_EQ(Vec(node->translation), std::string("0 0 0"));
    EXPECT_EQ(node->changes, before + 1);

        history.copyFieldValue(&node->translation);
    node->translation.setValue(5, 5, 5);
    // The second copy replaces the first, so the paste gives 5 5 5. Undoing the paste brings back
    // 0 0 1.
    history.copyFieldValue(&node->translation);
    node->translation.setValue(0, 0, 1);
    EXPECT_TRUE(history.pasteFieldValue(&node->translation));
    EXPECT_EQ(Vec(node->translation), std::string("5 5 5"));
    EXPECT_TRUE(history.undo());
    EXPECT_EQ(Vec(node->translation), std::string("0 0 1"));
}

TEST(YvCommandHistory, ChildPositionsByContainer) {
    YvRef<YvFieldFixtureNode> parent(new YvFieldFixtureNode);
    YvNodeRef a(new YvFieldFixtureNode), b(new YvFieldFixtureNode);
    // SFNode: position 0 only; the value keeps its parent list in step.
    EXPECT_FALSE(yvInsertChildAt(parent.get(), &parent->child, 1, a.get()));
    EXPECT_TRUE(yvInsertChildAt(parent.get(), &parent->child, 0, a.get()));
    EXPECT_EQ(a->getNumParents(), 1);
    // Inserting b at 0 replaces a, so a loses its only parent. Reading at any index, 5 here, still
    // gives b.
    EXPECT_TRUE(yvInsertChildAt(parent.get(), &parent->child, 0, b.get()));
    EXPECT_EQ(a->getNumParents(), 0);
    EXPECT_EQ(yvGetChildAt(parent.get(), &parent->child, 5), b.get());

    // MFNode: taking beyond the end succeeds with nothing; the history then
    // records the insertion of a null element.
    Children c;
    YvNodeRef holder;
    EXPECT_TRUE(yvTakeChildAt(c.scene.get(), &c.list(), 7, holder));
    EXPECT_FALSE(holder);
    YvCommandHistory history;
    EXPECT_TRUE(history.removeChild(c.scene.get(), &c.list(), 7));
    EXPECT_TRUE(history.canUndo());
    EXPECT_FALSE(history.undo());  // inserting at 7 is out of range
    // The undo that failed still drops the entry, and the list keeps its three children.
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(c.list().getNum(), 3);

    // VRML 1.0 group: removing at -1 fails, inserting at -1 appends.
    YvRef<YvGroup> group(new YvGroup);
    group->addChild(new YvFieldFixtureNode);
    EXPECT_FALSE(yvRemoveChildAt(group.get(), nullptr, -1));
    EXPECT_TRUE(yvInsertChildAt(group.get(), nullptr, -1, a.get()));
    // The new child is appended after the existing one at index 0.
    EXPECT_EQ(group->getChild(1), a.get());
    // A null child is refused.
    EXPECT_FALSE(yvInsertChildAt(group.get(), nullptr, 0, nullptr));
    // Neither a node field nor a group.
    EXPECT_FALSE(yvInsertChildAt(parent.get(), &parent->number, 0, a.get()));
}
