// The tree editor in the program's window under a virtual display: opening
// and re-showing, lazy filling and item texts, the clipboard commands and the
// placement rules, drag and drop, the display modes, the menus, and items
// that outlive the world they were made from.
#include "WindowFixture.h"

#include <wx/uiaction.h>

#include <wx/menu.h>

#include "app/DTreeEditor.h"
#include "edit/YNodeClipboard.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvBox.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvGroup.h"

namespace {

using namespace windowtest;

const char* const kEditWorld =
    "#VRML V2.0 utf8\n"
    "DEF T Transform { translation 0 1 0 children [ DEF A Shape { } DEF B Shape { } ] }\n"
    "DEF look Appearance { }\n"
    "DEF G Group { }\n"
    "DEF P Coordinate { point [ 0 0 1, 0 0 2, 0 0 3, 0 0 4, 0 0 5 ] }\n";

void DumpUnder(TreeItemTree& tree, TreeItem under, int depth, std::string& out) {
    for (TreeItem i = tree.FirstChild(under); i; i = tree.NextSibling(i)) {
        out += std::string(size_t(depth) * 2, ' ') + tree.ItemText(i) + "\n";
        DumpUnder(tree, i, depth + 1, out);
    }
}

std::string Dump(TreeItemTree& tree, TreeItem under = kTreeRoot) {
    std::string out;
    DumpUnder(tree, under, 0, out);
    return out;
}

// The first item below under (depth first) whose text is text.
TreeItem Find(TreeItemTree& tree, const std::string& text, TreeItem under = kTreeRoot) {
    for (TreeItem i = tree.FirstChild(under); i; i = tree.NextSibling(i)) {
        if (tree.ItemText(i) == text) return i;
        if (TreeItem found = Find(tree, text, i)) return found;
    }
    return nullptr;
}

const char* const kChildren = "children # exposedField MFNode";

class WindowTreeEditor : public WindowTest {
protected:
    // Starts on the world and opens the world's editor with the scene's
    // children and T's fields filled.
    void Open(const char* world = kEditWorld) {
        WriteWorld("world.wrl", world);
        Start();
        view = frame->View();
        Command(cmd::kTreeEditor);
        editor = view->treeEditor;
        ASSERT_NE(editor, nullptr);
        scene = view->browser->GetScene();
        ASSERT_NE(scene, nullptr);
        TreeItem root = editor->FirstChild(kTreeRoot);
        ASSERT_NE(root, nullptr);
        editor->OnItemDoubleClick(root);
        if (TreeItem t = Find(*editor, "T Transform")) editor->OnItemDoubleClick(t);
    }
    void Select(const std::string& text, TreeItem under = kTreeRoot) {
        TreeItem item = Find(*editor, text, under);
        ASSERT_NE(item, nullptr) << text << "\n" << Dump(*editor);
        editor->SelectItem(item);
    }
    TreeItem Item(const std::string& text, TreeItem under = kTreeRoot) { return Find(*editor, text, under); }
    YvNode* Node(const char* name) { return scene->findNode(YvAtom(name)); }
    YvMFNode& ChildrenOf(const char* name) { return static_cast<Yv2Group*>(Node(name))->children; }
    // T's children field item.
    TreeItem TChildren() { return Item(kChildren, Item("T Transform")); }

    CRulkView* view = nullptr;
    DTreeEditor* editor = nullptr;
    YvScene* scene = nullptr;
};

}  // namespace

TEST_F(WindowTreeEditor, OpensLazilyAndIsShownAgainUnrefilled) {
    Open();
    EXPECT_TRUE(editor->IsShown());
    EXPECT_EQ(editor->clipboard, view->clipboard.get());
    EXPECT_EQ(view->clipboard->editor, editor);
    const std::string filled = Dump(*editor);
    EXPECT_NE(filled.find("  children # exposedField MFNode\n    T Transform\n"), std::string::npos) << filled;
    EXPECT_NE(filled.find("      translation 0 1 0 # exposedField SFVec3f\n"), std::string::npos) << filled;
    EXPECT_NE(filled.find("      children # exposedField MFNode\n        A Shape\n        B Shape\n"),
              std::string::npos)
        << filled;
    EXPECT_NE(filled.find("    P Coordinate\n"), std::string::npos) << filled;
    // A VRML 2.0 group lists no children until it is opened.
    EXPECT_EQ(Dump(*editor, Item("G Group")), "");

    // More than four values show as "[ ....]"; a double click lists them.
    editor->OnItemDoubleClick(Item("P Coordinate"));
    TreeItem points = Item("point[ ....] # exposedField MFVec3f");
    ASSERT_NE(points, nullptr) << Dump(*editor);
    editor->OnItemDoubleClick(points);
    EXPECT_EQ(Dump(*editor, points), "0 0 1 #1\n0 0 2 #2\n0 0 3 #3\n0 0 4 #4\n0 0 5 #5\n");

    // Exit hides; F7 shows the same window again with the same items.
    const std::string shown = Dump(*editor);
    TreeItem top = editor->FirstChild(kTreeRoot);
    editor->DoCommand(DTreeEditor::kExit);
    EXPECT_FALSE(editor->IsShown());
    ChildrenOf("T").removeAt(0);
    Command(cmd::kTreeEditor);
    EXPECT_EQ(view->treeEditor, editor);
    EXPECT_TRUE(editor->IsShown());
    EXPECT_EQ(editor->FirstChild(kTreeRoot), top);
    EXPECT_EQ(Dump(*editor), shown);
}

// A node item shows its arrow before it is filled when opening it will list
// something, and the arrow (here the Right key on the item) fills it.
TEST_F(WindowTreeEditor, UnfilledItemsShowTheirArrowAndItFillsThem) {
    Open();
    wxTreeCtrl* tree = editor->tree;
    auto arrow = [&](const char* text) {
        TreeItem item = Item(text);
        EXPECT_NE(item, nullptr) << text << "\n" << Dump(*editor);
        return item && tree->ItemHasChildren(wxTreeItemId(item));
    };
    EXPECT_TRUE(arrow("P Coordinate"));
    EXPECT_FALSE(arrow("G Group")) << "nothing to list";
    EXPECT_FALSE(arrow("look Appearance")) << "nothing to list";
    EXPECT_EQ(Dump(*editor, Item("P Coordinate")), "") << "filled only when opened";

    Select("P Coordinate");
    ASSERT_TRUE(FocusByPointer(tree));
    wxUIActionSimulator simulator;
    simulator.Char(WXK_RIGHT);
    EXPECT_TRUE(Pump([&] { return tree->IsExpanded(wxTreeItemId(Item("P Coordinate"))); }));
    EXPECT_EQ(Dump(*editor, Item("P Coordinate")), "point[ ....] # exposedField MFVec3f\n");
}

TEST_F(WindowTreeEditor, ElementItemsStopAfterIndex1001) {
    std::string world = "#VRML V2.0 utf8\nDEF P Coordinate { point [";
    for (int i = 0; i < 1500; ++i) world += " 0 0 " + std::to_string(i);
    world += " ] }\n";
    Open(world.c_str());
    editor->OnItemDoubleClick(Item("P Coordinate"));
    TreeItem points = Item("point[ ....] # exposedField MFVec3f");
    ASSERT_NE(points, nullptr);
    editor->OnItemDoubleClick(points);
    int count = 0;
    TreeItem last = nullptr;
    for (TreeItem i = editor->FirstChild(points); i; i = editor->NextSibling(i)) ++count, last = i;
    EXPECT_EQ(count, 1002);
    EXPECT_EQ(editor->ItemText(last), "0 0 1001 #1002");
}

TEST_F(WindowTreeEditor, CutAndPastePlaceByTheSelection) {
    Open();
    YvNode* a = Node("A");
    // Cut of a node in `children`, then Paste with the field item selected:
    // at the front; with a node item selected: after that node.
    Select("A Shape");
    editor->DoCommand(DTreeEditor::kCut);
    EXPECT_EQ(ChildrenOf("T").getNum(), 1);
    EXPECT_EQ(view->clipboard->content.get1Value(0), a);
    EXPECT_EQ(editor->editCount, 1);
    editor->SelectItem(TChildren());
    editor->DoCommand(DTreeEditor::kPaste);
    EXPECT_EQ(ChildrenOf("T").get1Value(0), a);
    EXPECT_EQ(editor->ItemText(editor->SelectedItem()), "A Shape");
    Select("B Shape");
    editor->DoCommand(DTreeEditor::kPaste);
    ASSERT_EQ(ChildrenOf("T").getNum(), 3);
    EXPECT_EQ(ChildrenOf("T").get1Value(2), a);
    EXPECT_EQ(Dump(*editor, TChildren()), "A Shape\nB Shape\nA Shape\n") << "pasted items use a fresh dictionary";
    EXPECT_EQ(editor->editCount, 3);

    // The Delete key cuts the selection like Cut.
    Select("B Shape", TChildren());
    YvNode* b = Node("B");
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_DELETE;
    wxTreeEvent press(wxEVT_TREE_KEY_DOWN, editor->tree);
    press.SetKeyEvent(key);
    editor->tree->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(ChildrenOf("T").find(b), -1);
    EXPECT_EQ(view->clipboard->content.get1Value(0), b);
    editor->SelectItem(TChildren());
    editor->DoCommand(DTreeEditor::kPaste);
    EXPECT_EQ(ChildrenOf("T").get1Value(0), b);

    // A Box pasted beside a node is wrapped in a Shape with the remembered
    // Appearance, which becomes the content; on the field item it goes in bare.
    view->clipboard->Add(Node("look"));
    YvNodeRef box = new YvBox;
    view->clipboard->Add(box.get());
    Select("B Shape");
    editor->DoCommand(DTreeEditor::kPaste);
    auto* wrapper = dynamic_cast<YvShape*>(ChildrenOf("T").get1Value(ChildrenOf("T").find(Node("B")) + 1));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->geometry.getValue(), box.get());
    EXPECT_EQ(wrapper->appearance.getValue(), Node("look"));
    EXPECT_EQ(view->clipboard->content.get1Value(0), wrapper);
    view->clipboard->Add(box.get());
    editor->SelectItem(TChildren());
    editor->DoCommand(DTreeEditor::kPaste);
    EXPECT_EQ(ChildrenOf("T").get1Value(0), box.get());

    // A copied field of several nodes pastes as one Group holding them.
    const int count = ChildrenOf("T").getNum();
    editor->SelectItem(TChildren());
    editor->DoCommand(DTreeEditor::kCopy);
    EXPECT_EQ(view->clipboard->Count(), count);
    const int before = editor->editCount;
    editor->SelectItem(Item(kChildren));
    editor->DoCommand(DTreeEditor::kPaste);
    auto* group = dynamic_cast<Yv2Group*>(scene->children.get1Value(0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->children.getNum(), count);
    EXPECT_EQ(group->children.get1Value(1), ChildrenOf("T").get1Value(1));
    EXPECT_EQ(editor->editCount, before + 1);
}

TEST_F(WindowTreeEditor, PasteCloneSharesTheChildren) {
    Open();
    Select("T Transform");
    editor->DoCommand(DTreeEditor::kCopy);
    Select("G Group");
    editor->DoCommand(DTreeEditor::kPasteClone);
    Select("G Group");
    editor->DoCommand(DTreeEditor::kPasteClone);
    const int g = scene->children.find(Node("G"));
    auto* first = dynamic_cast<Yv2Group*>(scene->children.get1Value(g + 1));
    auto* second = dynamic_cast<Yv2Group*>(scene->children.get1Value(g + 2));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_NE(static_cast<YvNode*>(first), Node("T"));
    EXPECT_TRUE(first->getName().isEmpty());
    EXPECT_EQ(first->children.get1Value(0), Node("A"));
    EXPECT_EQ(second->children.get1Value(0), Node("A"));
}

TEST_F(WindowTreeEditor, PasteIntoAndRefusals) {
    Open();
    // An empty clipboard: the paste commands warn and change nothing.
    const int size = scene->children.getNum();
    Select("G Group");
    editor->DoCommand(DTreeEditor::kPaste);
    editor->DoCommand(DTreeEditor::kPasteInto);
    EXPECT_EQ(scene->children.getNum(), size);
    EXPECT_NE(Console().find("Nothing to paste"), std::string::npos) << Console();

    // Paste into a group node: into its children, the item refilled with all
    // its fields; into an MFNode field item: at its end.
    Select("A Shape");
    editor->DoCommand(DTreeEditor::kCopy);
    TreeItem g = Item("G Group");
    editor->SelectItem(g);
    editor->DoCommand(DTreeEditor::kPasteInto);
    EXPECT_EQ(ChildrenOf("G").get1Value(0), Node("A"));
    EXPECT_NE(Dump(*editor, g).find("bboxSize -1 -1 -1 # exposedField SFVec3f\n"), std::string::npos) << Dump(*editor, g);
    editor->SelectItem(TChildren());
    editor->DoCommand(DTreeEditor::kPasteInto);
    EXPECT_EQ(ChildrenOf("T").get1Value(2), Node("A"));

    // A Material cannot go into a Coordinate; a single-value field takes no node.
    view->clipboard->Add(Node("look"));
    Select("P Coordinate");
    editor->DoCommand(DTreeEditor::kPasteInto);
    Select("translation 0 1 0 # exposedField SFVec3f");
    editor->DoCommand(DTreeEditor::kPasteInto);
    editor->DoCommand(DTreeEditor::kCut);
    const std::string console = Console();
    EXPECT_NE(console.find("Can\xC2\xB4t do paste into operation on this object"), std::string::npos) << console;
    EXPECT_NE(console.find("Can\xC2\xB4t do cut operation on this object"), std::string::npos) << console;
    EXPECT_TRUE(boxes.empty() || boxes.front().find("Can") != std::string::npos);

    // The commands that this version does not carry say so.
    editor->DoCommand(DTreeEditor::kWriteInlines);
    EXPECT_NE(Console().find("Operation not supported in this version"), std::string::npos);
}

TEST_F(WindowTreeEditor, DragAndDrop) {
    Open();
    YvNode* a = Node("A");
    // Onto itself: nothing.
    const int edits = editor->editCount;
    editor->DropItem(Item("A Shape"), Item("A Shape"), false);
    EXPECT_EQ(editor->editCount, edits);
    EXPECT_EQ(ChildrenOf("T").getNum(), 2);

    // With Ctrl: a copy after the drop item.
    editor->DropItem(Item("A Shape"), Item("B Shape"), true);
    ASSERT_EQ(ChildrenOf("T").getNum(), 3);
    EXPECT_EQ(ChildrenOf("T").get1Value(0), a);
    EXPECT_EQ(ChildrenOf("T").get1Value(2), a);

    // Without: a move, after a node in a list, or into the scene's own item.
    editor->DropItem(Item("B Shape"), Item("G Group"), false);
    EXPECT_EQ(ChildrenOf("T").find(Node("B")), -1);
    EXPECT_EQ(scene->children.find(Node("B")), scene->children.find(Node("G")) + 1);
    editor->DropItem(Item("A Shape"), editor->FirstChild(kTreeRoot), false);
    EXPECT_EQ(ChildrenOf("T").getNum(), 1) << "only the first occurrence was cut";
    EXPECT_EQ(scene->children.get1Value(scene->children.getNum() - 1), a);
    EXPECT_EQ(editor->editCount, edits + 3);
}

TEST_F(WindowTreeEditor, DisplayModesAndPaths) {
    Open();
    editor->DoCommand(DTreeEditor::kDefObjects);
    EXPECT_EQ(editor->displayMode, 1);
    EXPECT_EQ(Dump(*editor), "A Shape\nB Shape\nlook Appearance\nP Coordinate\n");
    bool enabled = false;
    int check = -1;
    ASSERT_TRUE(editor->UpdateCommand(DTreeEditor::kDefObjects, enabled, check));
    EXPECT_EQ(check, 1);
    editor->DoCommand(DTreeEditor::kReferences);
    EXPECT_EQ(Dump(*editor), "");
    editor->DoCommand(DTreeEditor::kTree);
    EXPECT_EQ(Dump(*editor), "Scene\n");

    // SelectPath fills what it passes and selects the last node.
    YvNodePathEntry path[3];
    path[0].node = scene;
    path[0].field = &scene->children;
    path[1].node = Node("T");
    path[1].field = &ChildrenOf("T");
    path[2].node = Node("B");
    EXPECT_TRUE(editor->SelectPath(path, 3));
    EXPECT_EQ(editor->ItemText(editor->SelectedItem()), "B Shape");
    EXPECT_EQ(editor->selection.node, Node("B"));
    // ExpandPath walks filled items and fills the last one with its fields.
    TreeItem t = Item("T Transform");
    editor->DeleteChildren(t);
    EXPECT_FALSE(editor->ExpandPath(path, 3)) << "T has no items left to walk";
    EXPECT_TRUE(editor->ExpandPath(path, 2));
    EXPECT_NE(Item("translation 0 1 0 # exposedField SFVec3f", t), nullptr);
}

TEST_F(WindowTreeEditor, ItemsOutliveTheirWorld) {
    Open();
    TreeItem old = Item("A Shape");
    ASSERT_NE(old, nullptr);
    WriteFile(work / "other.wrl", "#VRML V2.0 utf8\nDEF Z Transform { }\n");
    // The world changes beneath the editor (as a script's replaceWorld does):
    // the editor is not refreshed.
    ASSERT_GE(view->browser->ReadFile((work / "other.wrl").c_str()), 0);
    Pump([this] { return view->browser->GetScene() && view->browser->GetScene() != scene; });
    ASSERT_NE(view->browser->GetScene(), scene);
    // The old items still hold their nodes.
    editor->OnItemDoubleClick(old);
    editor->OnItemDoubleClick(Item("T Transform"));
    editor->DoCommand(DTreeEditor::kRefresh);
    TreeItem root = editor->FirstChild(kTreeRoot);
    ASSERT_NE(root, nullptr);
    editor->OnItemDoubleClick(root);
    EXPECT_NE(Item("Z Transform"), nullptr) << Dump(*editor);
    EXPECT_EQ(Item("T Transform"), nullptr);
}

TEST_F(WindowTreeEditor, MenusCarryTheStoredCaptions) {
    Open();
    wxMenuBar* bar = editor->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const std::pair<int, const char*> items[] = {
        {DTreeEditor::kExit, "&Exit"},
        {DTreeEditor::kRefresh, "&Refresh"},
        {DTreeEditor::kTree, "&Tree"},
        {DTreeEditor::kDefObjects, "DEF'ed &objects"},
        {DTreeEditor::kReferences, "&References"},
        {DTreeEditor::kCut, "Cu&t"},
        {DTreeEditor::kCopy, "&Copy"},
        {DTreeEditor::kPaste, "&Paste"},
        {DTreeEditor::kPasteClone, "Paste &Clone"},
        {DTreeEditor::kPasteInto, "Paste &into"},
        {DTreeEditor::kDelete, "&Delete"},
        {DTreeEditor::kNew, "&New ..."},
        {DTreeEditor::kRename, "&Rename"},
        {DTreeEditor::kInsertFile, "&Insert File ..."},
        {DTreeEditor::kSaveNode, "Save As ..."},
        {DTreeEditor::kExpandAllFields, "&Expand all fields"},
        {DTreeEditor::kConvertAnchor, "Anchor"},
        {DTreeEditor::kConvertTransform, "Transform"},
        {DTreeEditor::kUpdateGroupBox, "Update Group Bounding Box"},
        {DTreeEditor::kExpandGroupBox, "Expand Group Bounding Box"},
        {DTreeEditor::kCombine, "Combine to IndexedFaceSet"},
        {DTreeEditor::kTransformIt, "Transform it"},
        {DTreeEditor::kNormalize, "Transform normalize to bounding box"},
        {DTreeEditor::kOptimizeTree, "Optimize and Rebuild Scene Tree"},
        {DTreeEditor::kConvexHull, "Build convex hull IndexedFaceSet"},
        {DTreeEditor::kCheckNode, "Check Node properties"},
        {DTreeEditor::kEdit, "&Edit"},
        {DTreeEditor::kEditString, "Edit as &String"},
        {DTreeEditor::kEditColor, "Edit as &Color"},
        {DTreeEditor::kEditFilename, "Edit as &Filename"},
        {DTreeEditor::kDragValue, "&Drag value with mouse"},
        {DTreeEditor::kOptimizerSettings, "Optimizer ..."},
    };
    for (const auto& [id, caption] : items) {
        wxMenuItem* item = bar->FindItem(cmd::ToWxId(id));
        ASSERT_NE(item, nullptr) << caption;
        EXPECT_EQ(item->GetItemLabel().utf8_string(), caption) << id;
    }
    EXPECT_FALSE(bar->FindItem(cmd::ToWxId(DTreeEditor::kEditFilename))->IsEnabled());

    // Context menus: node items and field items only.
    std::unique_ptr<wxMenu> nodeMenu(editor->MakeContextMenu(Item("A Shape")));
    ASSERT_NE(nodeMenu, nullptr);
    EXPECT_EQ(nodeMenu->FindItem(cmd::ToWxId(DTreeEditor::kExpandAllFields))->GetItemLabel(), "&Expand fields");
    EXPECT_NE(nodeMenu->FindItem(cmd::ToWxId(DTreeEditor::kCheckNode)), nullptr);
    EXPECT_NE(nodeMenu->FindItem(cmd::ToWxId(DTreeEditor::kPasteInto)), nullptr);
    std::unique_ptr<wxMenu> fieldMenu(editor->MakeContextMenu(TChildren()));
    ASSERT_NE(fieldMenu, nullptr);
    EXPECT_NE(fieldMenu->FindItem(cmd::ToWxId(DTreeEditor::kEditColor)), nullptr);
    EXPECT_EQ(fieldMenu->FindItem(cmd::ToWxId(DTreeEditor::kCut)), nullptr);
    editor->OnItemDoubleClick(Item("P Coordinate"));
    editor->OnItemDoubleClick(Item("point[ ....] # exposedField MFVec3f"));
    TreeItem element = Item("0 0 1 #1");
    ASSERT_NE(element, nullptr);
    std::unique_ptr<wxMenu> none(editor->MakeContextMenu(element));
    EXPECT_EQ(none, nullptr);

    // Paste entries follow the clipboard.
    bool enabled = true;
    int check = -1;
    view->clipboard->content.setNum(0);
    ASSERT_TRUE(editor->UpdateCommand(DTreeEditor::kPaste, enabled, check));
    EXPECT_FALSE(enabled);
    view->clipboard->Add(Node("A"));
    editor->UpdateCommand(DTreeEditor::kPasteInto, enabled, check);
    EXPECT_TRUE(enabled);
}

TEST_F(WindowTreeEditor, LibraryShowsFlatGroupsOnTheSameClipboard) {
    WriteFile(work / "lib.wrl",
              "#VRML V2.0 utf8\nDEF Objects Group { children [ DEF chair Shape { } DEF table Shape { } ] }\n");
    Open();
    ASSERT_TRUE(view->browser->LoadObjectLibrary((work / "lib.wrl").c_str()));
    Command(cmd::kLibrary);
    DTreeEditor* library = view->libraryEditor;
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library, editor);
    EXPECT_TRUE(library->flatGroups);
    EXPECT_EQ(library->clipboard, view->clipboard.get());
    EXPECT_EQ(view->clipboard->editor, editor);
    TreeItem root = library->FirstChild(kTreeRoot);
    ASSERT_NE(root, nullptr);
    library->OnItemDoubleClick(root);
    TreeItem objects = Find(*library, "Objects Group");
    ASSERT_NE(objects, nullptr) << Dump(*library);
    library->OnItemDoubleClick(objects);
    EXPECT_EQ(Dump(*library, objects), "chair Shape\ntable Shape\n") << "no children field, the children directly";

    // Copied from the library, pasted into the world.
    library->SelectItem(Find(*library, "chair Shape"));
    library->DoCommand(DTreeEditor::kCopy);
    editor->SelectItem(TChildren());
    editor->DoCommand(DTreeEditor::kPaste);
    EXPECT_EQ(std::string(ChildrenOf("T").get1Value(0)->getName().getString()), "chair");

    // A drop that cannot be placed after a cut that could: the node stays cut.
    YvNode* chair = view->clipboard->content.get1Value(0);
    auto* group = dynamic_cast<Yv2Group*>(view->browser->GetObjectLibraryScene()->findNode(YvAtom("Objects")));
    ASSERT_NE(group, nullptr);
    library->DropItem(Find(*library, "chair Shape"), Find(*library, "table Shape"), false);
    EXPECT_EQ(group->children.find(chair), -1);
    EXPECT_EQ(view->clipboard->content.get1Value(0), chair);
    EXPECT_NE(Console().find("Can\xC2\xB4t do move operation on this object"), std::string::npos) << Console();
}

TEST_F(WindowTreeEditor, ReplaceTakesThePlaceOfTheSelectedNode) {
    Open();
    // In an MFNode field: the element is set and the old item goes.
    TreeItemInfo item(editor), parent(editor);
    ASSERT_TRUE(item.Read(Item("A Shape")));
    parent.ReadParent(item);
    YvNodeRef box = new YvBox;
    ASSERT_TRUE(editor->PasteAt(parent, item, box.get(), true));
    auto* wrapper = dynamic_cast<YvShape*>(ChildrenOf("T").get1Value(0));
    ASSERT_NE(wrapper, nullptr) << "geometry is wrapped in a Shape";
    EXPECT_EQ(wrapper->geometry.getValue(), box.get());
    EXPECT_EQ(ChildrenOf("T").getNum(), 2);
    EXPECT_EQ(Dump(*editor, TChildren()), "Shape\nB Shape\n");
    EXPECT_EQ(editor->ItemText(editor->SelectedItem()), "Shape");

    // An SFNode field: the node below it is replaced, first under the field.
    editor->OnItemDoubleClick(editor->SelectedItem());
    TreeItem geometry = Item("geometry Box{ } # exposedField SFNode");
    ASSERT_NE(geometry, nullptr) << Dump(*editor);
    ASSERT_TRUE(item.Read(editor->FirstChild(geometry)));
    parent.ReadParent(item);
    YvNodeRef other = new YvBox;
    ASSERT_TRUE(editor->PasteAt(parent, item, other.get(), false));
    EXPECT_EQ(wrapper->geometry.getValue(), other.get());
    EXPECT_EQ(Dump(*editor, geometry), "Box\n");
}

TEST_F(WindowTreeEditor, Vrml1GroupsTakePastesAmongTheirChildren) {
    Open("#VRML V1.0 ascii\nSeparator { DEF c Cube { } DEF k Cone { } }\n");
    TreeItem separator = Item("Separator");
    ASSERT_NE(separator, nullptr) << Dump(*editor);
    EXPECT_EQ(Dump(*editor, separator), "c Cube\nk Cone\n");
    TreeItemInfo info(editor);
    info.Read(separator);
    auto* sep = dynamic_cast<YvGroup*>(info.node);
    ASSERT_NE(sep, nullptr);
    Select("c Cube");
    editor->DoCommand(DTreeEditor::kCopy);
    Select("k Cone");
    editor->DoCommand(DTreeEditor::kPaste);
    ASSERT_EQ(sep->getNumChildren(), 3);
    EXPECT_EQ(sep->getChild(2), Node("c"));
    // Paste into the group item appends; Paste puts it after the group; a cut
    // takes the child out.
    editor->SelectItem(separator);
    editor->DoCommand(DTreeEditor::kPasteInto);
    EXPECT_EQ(sep->getNumChildren(), 4);
    editor->SelectItem(separator);
    editor->DoCommand(DTreeEditor::kPaste);
    // Beside a node of an MFNode field a geometry node comes wrapped in a Shape.
    auto* wrapped = dynamic_cast<YvShape*>(scene->children.get1Value(scene->children.find(sep) + 1));
    ASSERT_NE(wrapped, nullptr) << Dump(*editor);
    EXPECT_EQ(wrapped->geometry.getValue(), Node("c"));
    Select("k Cone");
    editor->DoCommand(DTreeEditor::kCut);
    EXPECT_EQ(sep->findChild(Node("k")), -1);
    EXPECT_EQ(Dump(*editor, separator), "c Cube\nc Cube\nc Cube\n");
}

// A drag with the mouse: the item's picture follows the pointer while it is
// dragged, and letting go over another item moves the node there.
TEST_F(WindowTreeEditor, DragWithTheMouseShowsTheItemsPicture) {
    Open();
    editor->Raise();
    wxTreeCtrl* tree = editor->tree;
    // Both items shown, and laid out (the tree does that when idle).
    tree->EnsureVisible(wxTreeItemId(Item("B Shape")));
    tree->EnsureVisible(wxTreeItemId(Item("G Group")));
    ASSERT_TRUE(Pump([&] {
        wxRect b, g;
        return tree->GetBoundingRect(wxTreeItemId(Item("B Shape")), b, true) &&
               tree->GetBoundingRect(wxTreeItemId(Item("G Group")), g, true) && b.y != g.y;
    }));
    // The window manager may still be placing the editor's window, which moves
    // the tree on the screen: measure once it has stayed put for a while.
    wxPoint last = tree->ClientToScreen(wxPoint(0, 0));
    for (int still = 0, tries = 0; still < 3 && tries < 50; ++tries) {
        Pump([] { return false; }, 100);
        const wxPoint now = tree->ClientToScreen(wxPoint(0, 0));
        still = now == last ? still + 1 : 0;
        last = now;
    }
    auto centre = [tree](TreeItem item) {
        wxRect r;
        EXPECT_TRUE(tree->GetBoundingRect(wxTreeItemId(item), r, true));
        return tree->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    };
    const wxPoint from = centre(Item("B Shape")), to = centre(Item("G Group"));
    wxUIActionSimulator simulator;
    simulator.MouseMove(from);
    Pump([] { return false; }, 100);
    simulator.MouseDown();
    Pump([] { return false; }, 100);
    for (int step = 1; step <= 8; ++step) {
        simulator.MouseMove(from + (to - from) * step / 8);
        Pump([] { return false; }, 30);
    }
    EXPECT_TRUE(Pump([this] { return editor->dragging && editor->dragImage != nullptr; })) << "dragging with a picture";
    simulator.MouseUp();
    EXPECT_TRUE(Pump([this] { return !editor->dragging; }));
    EXPECT_EQ(editor->dragImage, nullptr);
    EXPECT_EQ(ChildrenOf("T").find(Node("B")), -1);
    EXPECT_EQ(scene->children.find(Node("B")), scene->children.find(Node("G")) + 1);
}

// Escape in an open menu of the editor closes that menu and leaves the editor
// open; Escape in the tree then closes the editor.
TEST_F(WindowTreeEditor, EscapeInAnOpenMenuClosesOnlyTheMenu) {
    Open();
    ASSERT_TRUE(FocusByPointer(editor->tree));
    bool opened = false, closed = false, clicked = false;
    editor->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        opened = true;
        e.Skip();
    });
    editor->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& e) {
        closed = true;
        e.Skip();
    });
    wxUIActionSimulator sim;
    // The menu bar's first title, File, opens with a click.
    const wxRect bar = editor->GetMenuBar()->GetScreenRect();
    sim.MouseMove(bar.GetLeft() + 12, bar.GetTop() + bar.GetHeight() / 2);
    sim.MouseClick();
    ASSERT_TRUE(Pump([&] { return opened; }));
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(Pump([&] { return closed; }));
    // A click into the tree comes after the key: once it has arrived, the key
    // has been handled.
    editor->tree->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& e) {
        clicked = true;
        e.Skip();
    });
    const wxRect tree = editor->tree->GetScreenRect();
    sim.MouseMove(tree.GetLeft() + tree.GetWidth() / 2, tree.GetBottom() - 10);
    sim.MouseClick();
    ASSERT_TRUE(Pump([&] { return clicked || !editor->IsShown(); }));
    EXPECT_TRUE(editor->IsShown());

    ASSERT_TRUE(FocusByPointer(editor->tree));
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(Pump([&] { return !editor->IsShown(); }));
}
