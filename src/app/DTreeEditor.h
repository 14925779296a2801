// The VRML tree editor (window 141, modeless, with menu 142): one tree control showing a
// scene as nodes and fields, and the commands that cut, copy, paste, move,
// create, rename, delete and edit nodes and field values of the live scene.
// The view opens two of them on its one node clipboard: the world's editor
// (F7) and the object library's editor (flat groups).
//
// The editor's own commands live in DTreeEditor.cpp; the node, file and field
// commands in DTreeEditorCommands.cpp (OnNodeCommand) and the node operations
// and conversions in DTreeEditorOperations.cpp (OnNodeOperation).
#pragma once

#include <wx/frame.h>
#include <wx/treectrl.h>
// After the headers that bring wx's build settings, which it needs.
#include <wx/dragimag.h>

#include <map>
#include <memory>
#include <string>

#include "edit/TreeItems.h"
#include "vrml/YvNodePath.h"
#include "vrml/YvNodeRef.h"

class CRulkView;
class Reporter;
class YNodeClipboard;
class YShell;
class YView;
class YvMField;
class YvPtrDict;
class wxImageList;
class wxMenu;
class wxMenuBar;

class DTreeEditor : public wxFrame, public TreeItemTree {
public:
    // Command ids of menus 142 and 161, as stored (the window ids are
    // cmd::ToWxId of them).
    enum Command : int {
        // File, View
        kExit = 32848,
        kRefresh = 32857,
        kTree = 32860,
        kDefObjects = 32861,
        kReferences = 32865,
        // Edit
        kCut = 57635,
        kCopy = 57634,
        kPaste = 57637,
        kPasteClone = 32892,
        kPasteInto = 32886,
        kDelete = 32846,
        // Node
        kNew = 32853,
        kRename = 32854,
        kInsertFile = 32855,
        kSaveNode = 32856,
        kExpandAllFields = 32858,
        kConvertAnchor = 32896,
        kConvertTransform = 32897,
        kExpandGroupBox = 32907,
        kUpdateGroupBox = 32908,
        kCombine = 32909,
        kTransformIt = 32910,
        kNormalize = 32911,
        kOperation32912 = 32912,
        kOptimizeTree = 32913,
        kConvexHull = 32972,
        kCheckNode = 32975,
        // Field
        kEdit = 32859,
        kEditString = 32885,
        kEditColor = 32867,
        kEditFilename = 32866,
        kDragValue = 32868,
        // Settings
        kOptimizerSettings = 32917,
        // Menu 161 only
        kConvertIndexedFaceSet = 32863,
        kConvertSeparator = 32864,
        kExpandInlines = 32871,
        kWriteInlines = 32869,
        kUpdateInlineBoxes = 32870,
        kSaveAsFile = 32818,
        kOptimizeRebuild = 32873,
        kSpatialSort = 32874,
        kCombine161 = 32875,
        kLodEdit = 32877,
    };
    static constexpr int kTreeControl = 348;

    DTreeEditor(wxWindow* parent, CRulkView* owningView);
    ~DTreeEditor() override;

    // ---- TreeItemTree over the tree control ----
    TreeItem AddItem(TreeItem parent, const std::string& text, TreeItemData data, TreeItem insertAfter, bool expand,
                     int kind) override;
    const TreeItemData* ItemData(TreeItem item) const override;
    std::string ItemText(TreeItem item) const override;
    void SetItemText(TreeItem item, const std::string& text) override;
    TreeItem ParentItem(TreeItem item) const override;
    TreeItem FirstChild(TreeItem item) const override;
    TreeItem NextSibling(TreeItem item) const override;
    void DeleteItem(TreeItem item) override;
    void ExpandItem(TreeItem item) override;
    void SelectItem(TreeItem item) override;
    TreeItem SelectedItem() const override;
    int HeldByItems(const YvNode* node) const override;

    // ---- Filling ----
    // Fills the tree from what the editor shows (the library scene, else the
    // browser's current world) with a traversal in the editor's display mode
    // and the given dictionary (null: one of the traversal's own).
    int Fill(YvPtrDict* dictionary);
    // A fresh display traversal (mode 0, own dictionary) over node; its item
    // in item. The traversal's result.
    int AddNodeItems(TreeItem parent, TreeItem insertAfter, YvNode* node, TreeItem& item);
    // Fills a node item with its field items; the number of items made.
    int ExpandNode(TreeItem item, YvNode* node, bool showAll);
    // Whether ExpandNode lists anything under the node: its item's arrow.
    bool NodeHasItems(YvNode* node) const;
    // A node item opened before it was filled (by its arrow, a key or a
    // path shown) is filled first.
    void FillBeforeExpanding(TreeItem item);
    // The element items of a multiple-value field item (at most 1002).
    int MakeElementItems(TreeItem item, YvMField* field);
    void ExpandRoot();
    // Show a node path: select the item of its last node, or fill it.
    bool SelectPath(const YvNodePathEntry* entries, int count);
    bool ExpandPath(const YvNodePathEntry* entries, int count);

    // ---- Editing ----
    bool CutItem(TreeItemInfo& parent, TreeItemInfo& item);
    bool CopyItem(TreeItemInfo& parent, TreeItemInfo& item);
    // Places node (null: the staged content) relative to item.
    bool PasteAt(TreeItemInfo& parent, TreeItemInfo& item, YvNode* node, bool replace);
    // The node to insert from the clipboard: false when it is empty; else the
    // single node, or a new Group of all content nodes.
    bool StageContent(YvNodeRef& node);
    // The selection and its parent read afresh; false without a selection.
    bool ReadSelection(TreeItemInfo& item, TreeItemInfo& parent);
    // A node item refilled with its fields (ExpandNode) and expanded.
    void RefillNode(const TreeItemInfo& item, bool showAll);
    // After a successful edit: the edit count and the view's repaint.
    void NoteEdit();
    // Field editing, mode 0 plain, 1 as string, 2 as colour.
    void EditField(int mode);
    // The merged shell of a node with the optimiser's settings (operations).
    bool BuildShellOf(YvNode* node, YvRef<YShell>& shell, bool& closed);
    // Scales and moves a Transform so that its children fill a cube of edge 2
    // around the origin; reports and returns false when it cannot.
    bool NormalizeTransform(YvNode* node, bool merge);

    // ---- Commands ----
    // Every command of the editor's menus; true when handled.
    bool DoCommand(int id);
    // False when id is none of the editor's commands.
    bool UpdateCommand(int id, bool& enabled, int& check);
    // The node, file and field commands; true when handled.
    bool OnNodeCommand(int id);
    // The node operations, conversions and optimiser settings.
    bool OnNodeOperation(int id);
    void RefreshTree();
    // Double clicks and the right double click on an item.
    void OnItemDoubleClick(TreeItem item);
    void OnItemRightDoubleClick(TreeItem item);
    // Drag and drop of dragged onto drop (Ctrl: copy).
    void DropItem(TreeItem dragged, TreeItem drop, bool copy);
    // The context menu of an item (null for other items); the caller owns it.
    wxMenu* MakeContextMenu(TreeItem item);
    // Menu 142.
    static wxMenuBar* MakeMenuBar();

    Reporter* GetReporter();
    YView* Browser();

    CRulkView* view = nullptr;
    YNodeClipboard* clipboard = nullptr;
    std::unique_ptr<YvPtrDict> names;  // made by Refresh
    int displayMode = 0;
    bool flatGroups = false;
    YvNodeRef shownScene;  // the library scene; null for the browser's world
    TreeItemInfo selection;
    wxImageList* imageList = nullptr;
    // The picture of the dragged item that follows the pointer while dragging.
    std::unique_ptr<wxDragImage> dragImage;
    wxTreeItemId dragItem, dropItem;
    bool dragging = false;
    int editCount = 0;
    wxTreeCtrl* tree = nullptr;

private:
    void OnMenu(wxCommandEvent& event);
    void OnUpdateMenu(wxUpdateUIEvent& event);
    void OnSelChanged(wxTreeEvent& event);
    void OnActivated(wxTreeEvent& event);
    void OnRightClick(wxTreeEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnKeyDown(wxTreeEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnPasteInto();
    void OnPasteCommand(bool clone);
    void OnCutCommand();

    // The child of current on the path's way: the field of entry next - 1 or
    // the node of entry next (advanced).
    TreeItem FindPathChild(TreeItem current, const YvNodePathEntry* entries, int next, bool& advanced);

    std::map<const YvNode*, int> itemHolds_;
    // Menus of the editor open now (a submenu counts too).
    int openMenus_ = 0;
    friend class TreeEditorItemData;
};
