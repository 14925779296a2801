// The tree editor's node operations in the program's window under a virtual
// display: an item is selected in the real editor and its command run.
#include "WindowFixture.h"

#include <cmath>

#include <wx/notebook.h>

#include "app/DTransformSheet.h"
#include "app/DTreeEditor.h"
#include "edit/NodeOperations.h"
#include "edit/OptimizerSettings.h"
#include "nodes/interaction/YvInterpolator.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Transform.h"

namespace {

using namespace windowtest;

// The item of node below under (depth first), or null.
TreeItem FindNodeItem(DTreeEditor& editor, TreeItem under, const YvNode* node) {
    // Searches the filled items in preorder and returns the first whose node is the same pointer;
    // a node used twice yields its first item. Item kinds other than node and group never match,
    // but their subtrees are still searched.
    for (TreeItem child = editor.FirstChild(under); child; child = editor.NextSibling(child)) {
        const TreeItemData* data = editor.ItemData(child);
        if (data && (data->kind == kItemNode || data->kind == kItemGroup) && data->node.get() == node) return child;
        if (TreeItem found = FindNodeItem(editor, child, node)) return found;
    }
    return nullptr;
}

// The item of a field of an expanded node item, or null.
TreeItem FindFieldItem(DTreeEditor& editor, TreeItem nodeItem, const YvField* field) {
    // Looks only at the direct children of nodeItem, so the node item must already be expanded;
    // Select does that for the last node of its path.
    for (TreeItem child = editor.FirstChild(nodeItem); child; child = editor.NextSibling(child)) {
        const TreeItemData* data = editor.ItemData(child);
        if (data && data->kind == kItemField && data->field == field) return child;
    }
    return nullptr;
}

// Open must run first in each test: Select, Named and ChildOf all go through the editor and world
// it sets.
class WindowTreeEditorOperations : public WindowTest {
protected:
    // Starts on the world and opens its tree editor.
    void Open(const std::string& body) {
        // The VRML 2.0 header is prepended, so the tests pass only the nodes.
        WriteWorld("world.wrl", "#VRML V2.0 utf8\n" + body);
        Start();
        Command(cmd::kTreeEditor);
        editor = frame->View()->treeEditor;
        ASSERT_NE(editor, nullptr);
        // The scene is read after Start has loaded the world; Named looks up DEF names in it.
        world = frame->View()->browser->GetScene();
        ASSERT_NE(world, nullptr);
    }
    YvNode* Named(const char* name) const { return world->findNode(YvAtom(name)); }
    // Expands the items of the world and of the nodes of the path in turn and
    // selects the item of the last one; false when one is not found.
    bool Select(std::initializer_list<const char*> path) {
        // The search for each node starts below the item found for the previous one, and every
        // item is expanded before the next search, since unfilled items have no children to find.
        // A name with no DEF'ed node, or a node with no item under the previous one, makes the
        // call return false.
        TreeItem item = FindNodeItem(*editor, kTreeRoot, world);
        if (!item) return false;
        editor->ExpandNode(item, world, false);
        for (const char* name : path) {
            YvNode* node = Named(name);
            // The depth-first search steps over the field items between two nodes, such as the
            // children field of a group.
            item = node ? FindNodeItem(*editor, item, node) : nullptr;
            if (!item) return false;
            editor->ExpandNode(item, node, false);
        }
        editor->SelectItem(item);
        return true;
    }
    // Selects the field item of a node of the path.
    bool SelectField(std::initializer_list<const char*> path, const YvField* field) {
        if (!Select(path)) return false;
        // The selected item is the last node's item, which Select has just expanded.
        TreeItem item = FindFieldItem(*editor, editor->SelectedItem(), field);
        if (item) editor->SelectItem(item);
        return item != nullptr;
    }
    // How often the console shows text.
    int Reported(const std::string& text) const {
        const std::string log = Console();
        int n = 0;
        // The next search starts one past the last match, so overlapping matches count: "aa" is
        // found twice in "aaa".
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    YvNode* ChildOf(const char* group, int index) const {
        // The named node is cast to a group without a check, so it must be a group.
        return static_cast<Yv2Group*>(Named(group))->children.get1Value(index);
    }

    DTreeEditor* editor = nullptr;
    YvScene* world = nullptr;
};

TEST_F(WindowTreeEditorOperations, ConvertToTransformAndAnchorTakeTheNodesPlace) {
    Open("DEF G Group { children [ DEF A Shape { geometry Box {} } DEF B Shape { geometry Sphere {} } ] }");
    // The count is taken before the conversion, so the conversion is expected to count as exactly
    // one edit.
    const int edits = editor->editCount;
    ASSERT_TRUE(Select({"G", "B"}));
    editor->DoCommand(DTreeEditor::kConvertTransform);
    // The new Transform takes B's place at index 1 and holds B as its only child, while A stays at
    // index 0.
    YvNode* made = ChildOf("G", 1);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getTypeName(), "Transform");
    EXPECT_EQ(static_cast<Yv2Group*>(made)->children.get1Value(0), Named("B"));
    EXPECT_EQ(ChildOf("G", 0), Named("A"));
    EXPECT_EQ(editor->editCount, edits + 1);

    ASSERT_TRUE(Select({"G", "A"}));
    editor->DoCommand(DTreeEditor::kConvertAnchor);
    EXPECT_STREQ(ChildOf("G", 0)->getTypeName(), "Anchor");
    EXPECT_TRUE(boxes.empty());

    ASSERT_TRUE(Select({"G", "A"}));
    // A's place now holds the Anchor from the step above, and converting it to a separator is
    // refused with one console report.
    editor->DoCommand(DTreeEditor::kConvertSeparator);
    EXPECT_EQ(Reported(nodeops::kCantConvertToSeparator), 1);
}

TEST_F(WindowTreeEditorOperations, CombineAndHullReplaceTheSelectedNode) {
    Open("DEF G Group { children [ DEF T Transform { translation 0.123456 0 0 scale 2 1 1 children [ "
         "Shape { geometry Box {} } Transform { translation 3 0 0 children Shape { geometry Box {} } } ] } "
         "DEF S Shape { geometry Box {} } ] }");
    OptimizerSettings& settings = CurrentOptimizerSettings();
    // The settings are global, so they are copied and restored right after the command to keep the
    // rounding out of later tests.
    const OptimizerSettings saved = settings;
    settings.roundCoordinates = true;
    ASSERT_TRUE(Select({"G", "T"}));
    editor->DoCommand(DTreeEditor::kCombine);
    settings = saved;
    auto* shape = static_cast<YvShape*>(ChildOf("G", 0));
    ASSERT_STREQ(shape->getTypeName(), "Shape");
    auto& set = static_cast<Yv2IndexedFaceSet&>(*shape->geometry.getValue());
    ASSERT_STREQ(set.getTypeName(), "IndexedFaceSet");
    const YvMFVec3f& points = static_cast<YvCoordinate*>(set.coord.getValue())->point;
    Box3 box;
    ASSERT_TRUE(points.getBBox(box));
    // A default Box spans x from -1 to 1, and T maps x to 2x + 0.123456. The first box gives
    // -1.876544, rounded to -1.876. The second box sits at 3 ± 1, giving 4.123456 to 8.123456, and
    // its maximum rounds to 8.123.
    EXPECT_NEAR(box.min.x, -1.876, 1e-4) << "the transform is in the coordinates, rounded toward zero";
    EXPECT_NEAR(box.max.x, 8.123, 1e-4);
    for (int32_t i = 0; i < points.getNum(); ++i)
        EXPECT_NEAR(points.get1Value(i).x * 1000, std::round(points.get1Value(i).x * 1000), 1e-2) << i;

    ASSERT_TRUE(Select({"G", "S"}));
    editor->DoCommand(DTreeEditor::kConvexHull);
    auto* hullShape = static_cast<YvShape*>(ChildOf("G", 1));
    ASSERT_STREQ(hullShape->getTypeName(), "Shape");
    YvNode* hull = hullShape->geometry.getValue();
    ASSERT_NE(hull, nullptr);
    EXPECT_STREQ(hull->getName().getString(), "_ConvexHull");
    // G still has two children, so the hull replaced S's place rather than adding a node.
    EXPECT_EQ(static_cast<Yv2Group*>(Named("G"))->children.getNum(), 2);
    EXPECT_TRUE(boxes.empty());

    ASSERT_TRUE(Select({"G"}));
    editor->DoCommand(DTreeEditor::kNormalize);
    // Normalizing is refused on a plain Group, which is not a Transform.
    EXPECT_EQ(Reported(nodeops::kNeedTransform), 1);
}

TEST_F(WindowTreeEditorOperations, OptimizeAFieldReplacesItsNodes) {
    Open("DEF G Group { children [ Transform { translation 1 0 0 children Shape { geometry Box {} } } "
         "Group { children Shape { geometry Sphere {} } } ] }");
    // With the field item selected, the optimization works on every node of the field, not on a
    // single node.
    ASSERT_TRUE(SelectField({"G"}, &static_cast<Yv2Group*>(Named("G"))->children));
    editor->DoCommand(DTreeEditor::kOptimizeTree);
    const YvMFNode& children = static_cast<Yv2Group*>(Named("G"))->children;
    ASSERT_EQ(children.getNum(), 1) << "the two results pasted as one group";
    auto* results = static_cast<Yv2Group*>(children.get1Value(0));
    ASSERT_EQ(results->children.getNum(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_STREQ(results->children.get1Value(i)->getTypeName(), "Shape");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTreeEditorOperations, CheckNodeRepairsAsksAndRefuses) {
    // The key has two entries but keyValue has three, so the check rebuilds the key with three
    // evenly spaced entries: 0, 0.5 and 1.
    Open("DEF G Group { children [ DEF I PositionInterpolator { key [0 1] keyValue [0 0 0, 1 0 0, 2 0 0] } ] }");
    const int edits = editor->editCount;
    ASSERT_TRUE(Select({"G", "I"}));
    editor->DoCommand(DTreeEditor::kCheckNode);
    const YvMFFloat& key = static_cast<YvInterpolator*>(Named("I"))->key;
    ASSERT_EQ(key.getNum(), 3);
    EXPECT_FLOAT_EQ(key.getValues()[1], 0.5f);
    // The boxes of the test answer OK: no conversion is chosen.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Convert PositionInterpolator to NurbsPositionInterpolator ? ",
                                               "Convert PositionInterpolator to NurbsCurve ? ",
                                               "Convert PositionInterpolator to IndexedLineSet ? "}));
    EXPECT_EQ(static_cast<Yv2Group*>(Named("G"))->children.getNum(), 1);
    EXPECT_GT(editor->editCount, edits);

    ASSERT_TRUE(Select({"G"}));
    // Checking a Group has nothing to convert and reports kCantConvert once.
    editor->DoCommand(DTreeEditor::kCheckNode);
    EXPECT_EQ(Reported(nodeops::kCantConvert), 1);
}

TEST_F(WindowTreeEditorOperations, TransformItOpensTheSheetWithThreePages) {
    Open("DEF G Group {}");
    // The command is run with no item selected.
    editor->DoCommand(DTreeEditor::kTransformIt);
    DTransformSheet* sheet = frame->View()->transformSheet;
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->IsShown());
    EXPECT_EQ(sheet->GetTitle().utf8_string(), "Transform");
    EXPECT_EQ(sheet->Pages()->GetPageCount(), 3u);
    // The second run must show the same sheet again rather than build a new one.
    editor->DoCommand(DTreeEditor::kTransformIt);
    EXPECT_EQ(frame->View()->transformSheet, sheet) << "shown again, not made again";
}

}  // namespace
