/*
 * A floating tool window that shows a VRML scene graph as a wxWidgets tree and edits it with cut,
 * copy, paste, drag and drop and menu commands. Each tree item owns a TreeEditorItemData holding a
 * typed TreeItemData record, and a record with a node adds one to the editor's itemHolds_ count
 * for that node, so HeldByItems tells how many items show it. Node items are filled lazily: the
 * expanding event calls FillBeforeExpanding, which lists fields through ExpandNode and child nodes
 * through YDisplayTreeTraversal. Edit commands read the selection and its parent into TreeItemInfo
 * records, change the scene through node and field calls, patch the affected items in place, then
 * call NoteEdit. Menu and update-UI events translate wx ids with cmd::FromWxId and pass them to
 * DoCommand and UpdateCommand.
 */
#include "app/DTreeEditor.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/imaglist.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <cstdio>

#include "app/Commands.h"
#include "app/RulkView.h"
#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "edit/NodeCommands.h"
#include "edit/NodeOperations.h"
#include "edit/YDisplayTreeTraversal.h"
#include "edit/YNodeClipboard.h"
#include "platform/DataRoot.h"
#include "script/YvScript.h"
#include "nodes/grouping/YvExternProto.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvProto.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvRoute.h"
#include "vrml/YvScene.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvString.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvGroup.h"
#include "nodes/grouping/YvViewpoint.h"

// The data of one item: its typed record, and the count of the items that
// hold each node kept up to date for the editor.
class TreeEditorItemData : public wxTreeItemData {
public:
    // Only records with a node are counted; the count rises by one for each item made for the same
    // node, so two items showing one node give a count of 2.
    TreeEditorItemData(TreeItemData d, DTreeEditor& editor) : data(std::move(d)), editor_(editor) {
        if (data.node) ++editor_.itemHolds_[data.node.get()];
    }
    // Undoes the constructor's count. When the count for the node falls to zero its entry is
    // erased, so HeldByItems finds nothing and returns 0, and the map never keeps nodes that no
    // item shows.
    ~TreeEditorItemData() override {
        if (!data.node) return;
        auto it = editor_.itemHolds_.find(data.node.get());
        if (it != editor_.itemHolds_.end() && --it->second <= 0) editor_.itemHolds_.erase(it);
    }
    TreeItemData data;

private:
    // The editor must outlive every item; the editor's destructor deletes all items before its own
    // members go, so this reference is still valid while they are destroyed.
    DTreeEditor& editor_;
};

namespace {

using namespace nodeops;
using nodecommand::kNotSupported;

// Serves as the image list's initial count, as the minimum number of 16-pixel cells the strip must
// hold, and as the number of fallback squares.
constexpr int kImageCount = 8;

// The item images: the program's strip of 16-pixel images when it can be
// read, else plain squares of one colour per image.
wxImageList* MakeImageList() {
    // 16 by 16 images with masks enabled, so the white set as mask colour below is drawn as
    // transparent.
    auto* list = new wxImageList(16, 16, true, kImageCount);
    wxImage strip;
    const std::string path = platform::DataRoot() + "mWstuff/TreeItems.png";
    // Suppresses wx log messages while this object is in scope, so a missing or unreadable image
    // file shows no error box and simply leads to the fallback squares.
    wxLogNull quiet;
    // The PNG handler is registered only when none is present, so calling this again does not add
    // a second handler.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    // The strip is accepted only when it is exactly 16 pixels high and at least kImageCount cells
    // wide, that is at least 128 pixels.
    if (wxFileExists(path) && strip.LoadFile(path, wxBITMAP_TYPE_PNG) && strip.GetHeight() == 16 &&
        strip.GetWidth() >= 16 * kImageCount) {
        strip.SetMaskColour(255, 255, 255);
        // Every whole 16-pixel cell becomes one image: a strip 160 pixels wide gives 10 images,
        // while one 135 pixels wide gives 8, since integer division drops the partial cell.
        for (int i = 0; i < strip.GetWidth() / 16; ++i) list->Add(wxBitmap(strip.GetSubImage(wxRect(i * 16, 0, 16, 16))));
        return list;
    }
    static const unsigned char colours[kImageCount][3] = {{128, 128, 128}, {0, 0, 200}, {0, 0, 0},   {0, 0, 128},
                                                          {128, 96, 0},    {200, 150, 0}, {0, 128, 0}, {0, 200, 0}};
    for (const auto& c : colours) {
        wxImage square(16, 16);
        square.SetRGB(wxRect(0, 0, 16, 16), c[0], c[1], c[2]);
        list->Add(wxBitmap(square));
    }
    return list;
}

// TreeItem is the raw id value of a wx item; this turns it back into a wxTreeItemId for the
// control's calls.
wxTreeItemId Id(TreeItem item) { return wxTreeItemId(item); }

// Scripts and PROTO definitions list every field, as their interface.
bool ListsAllFields(YvNode* node) {
    // A node that casts to YvExternProto is excluded even when it also casts to YvProto, so only
    // scripts and local PROTO definitions list every field.
    return dynamic_cast<YvScript*>(node) || (dynamic_cast<YvProto*>(node) && !dynamic_cast<YvExternProto*>(node));
}

// Whether a node item lists the field: every field with showAll, else the
// fields that differ from their defaults and the events that are routed.
bool ListsField(int kind, const YvField* field, bool showAll) {
    if (showAll) return true;
    // Without showAll an eventIn is never listed, and neither is a missing field value or one
    // still at its default.
    if (kind == kYvMethodEventIn || !field || field->isDefault()) return false;
    // Plain and exposed fields are listed once they differ from their default; any other kind is
    // listed only when getConnections returns nonzero.
    return kind == kYvField || kind == kYvExposedField || field->getConnections();
}

void AppendItems(wxMenu* menu, std::initializer_list<std::pair<int, const char*>> items) {
    // Ids are mapped to wx ids with cmd::ToWxId, which OnMenu reverses with cmd::FromWxId; an
    // ampersand in a caption marks the mnemonic letter.
    for (const auto& [id, caption] : items) menu->Append(cmd::ToWxId(id), wxString::FromUTF8(caption));
}

// Each call builds a new menu, so the menu bar and every context menu get their own copy, owned by
// whatever it is appended to.
wxMenu* EditMenu() {
    auto* menu = new wxMenu;
    AppendItems(menu, {{DTreeEditor::kCut, "Cu&t"},
                       {DTreeEditor::kCopy, "&Copy"},
                       {DTreeEditor::kPaste, "&Paste"},
                       {DTreeEditor::kPasteClone, "Paste &Clone"},
                       {DTreeEditor::kPasteInto, "Paste &into"},
                       {DTreeEditor::kDelete, "&Delete"}});
    return menu;
}

wxMenu* NodeMenu() {
    auto* menu = new wxMenu;
    AppendItems(menu, {{DTreeEditor::kNew, "&New ..."},
                       {DTreeEditor::kRename, "&Rename"},
                       {DTreeEditor::kInsertFile, "&Insert File ..."},
                       {DTreeEditor::kSaveNode, "Save As ..."},
                       {DTreeEditor::kExpandAllFields, "&Expand all fields"}});
    auto* convert = new wxMenu;
    AppendItems(convert, {{DTreeEditor::kConvertAnchor, "Anchor"}, {DTreeEditor::kConvertTransform, "Transform"}});
    menu->AppendSubMenu(convert, "Convert To ...");
    auto* operations = new wxMenu;
    AppendItems(operations, {{DTreeEditor::kUpdateGroupBox, "Update Group Bounding Box"},
                             {DTreeEditor::kExpandGroupBox, "Expand Group Bounding Box"},
                             {DTreeEditor::kCombine, "Combine to IndexedFaceSet"},
                             {DTreeEditor::kTransformIt, "Transform it"},
                             {DTreeEditor::kNormalize, "Transform normalize to bounding box"},
                             {DTreeEditor::kOptimizeTree, "Optimize and Rebuild Scene Tree"},
                             {DTreeEditor::kConvexHull, "Build convex hull IndexedFaceSet"},
                             {DTreeEditor::kCheckNode, "Check Node properties"}});
    menu->AppendSubMenu(operations, "Operations");
    return menu;
}

wxMenu* FieldMenu() {
    auto* menu = new wxMenu;
    AppendItems(menu, {{DTreeEditor::kEdit, "&Edit"},
                       {DTreeEditor::kEditString, "Edit as &String"},
                       {DTreeEditor::kEditColor, "Edit as &Color"},
                       {DTreeEditor::kEditFilename, "Edit as &Filename"},
                       {DTreeEditor::kDragValue, "&Drag value with mouse"}});
    // These two entries stay disabled here as well as in UpdateCommand; DoCommand only reports
    // them as not supported.
    menu->Enable(cmd::ToWxId(DTreeEditor::kEditFilename), false);
    menu->Enable(cmd::ToWxId(DTreeEditor::kDragValue), false);
    return menu;
}

// The text of a single value, or of every value of a list.
std::string FieldText(const YvField* field) {
    YvString text;
    // A negative result from get means the value could not be turned into text, and an empty
    // string is returned.
    if (!field || field->get(text) < 0) return std::string();
    return text.getString();
}

std::string ElementText(const YvMField* field, int32_t index) {
    YvString text;
    // The result of get1 is not checked, so the index must be below getNum; MakeElementItems keeps
    // it in range.
    field->get1(text, index);
    return text.getString();
}

// " [ ....]" or " " + the values, for an item text.
std::string ListPart(const YvMField* list, bool blankBeforeMarker) {
    // More than four values are shown as a marker instead of their text: a list of 5 values gives
    // " [ ....]" or "[ ....]", while a list of 3 gives a blank and the three values.
    if (list->getNum() > 4) return blankBeforeMarker ? " [ ....]" : "[ ....]";
    return " " + FieldText(list);
}

}  // namespace

// Builds the menu bar, a single-selection tree control under a hidden root, and the item images,
// then binds the window, tree and mouse events.
DTreeEditor::DTreeEditor(wxWindow* parent, CRulkView* owningView)
    : wxFrame(parent, wxID_ANY, "VRML Tree Editor", wxDefaultPosition, wxSize(580, 540),
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW),
      view(owningView) {
    SetMenuBar(MakeMenuBar());
    tree = new wxTreeCtrl(this, kTreeControl, wxDefaultPosition, wxDefaultSize,
                          wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE);
    // The hidden root holds every top-level item; the tree interface maps a null item or kTreeRoot
    // to it and never returns it to callers.
    tree->AddRoot("");
    // SetImageList does not give ownership to the control, so the list is deleted in the
    // destructor.
    imageList = MakeImageList();
    tree->SetImageList(imageList);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tree, 1, wxEXPAND);
    SetSizer(sizer);
    // Escape closes the editor, except while one of its menus is open: there
    // it closes that menu alone.
    Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
        // Counts open menus so the Escape handler can tell whether a menu is showing.
        ++openMenus_;
        e.Skip();
    });
    Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& e) {
        // The count never drops below zero, even if a close arrives without a matching open.
        if (openMenus_ > 0) --openMenus_;
        e.Skip();
    });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        // Only a plain Escape with no menu open runs kExit, which hides the window; anything else
        // is passed on.
        if (e.GetKeyCode() == WXK_ESCAPE && e.GetModifiers() == wxMOD_NONE && openMenus_ == 0) DoCommand(kExit);
        else e.Skip();
    });

    Bind(wxEVT_MENU, &DTreeEditor::OnMenu, this);
    Bind(wxEVT_UPDATE_UI, &DTreeEditor::OnUpdateMenu, this);
    Bind(wxEVT_CLOSE_WINDOW, &DTreeEditor::OnClose, this);
    tree->Bind(wxEVT_TREE_SEL_CHANGED, &DTreeEditor::OnSelChanged, this);
    tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, &DTreeEditor::OnActivated, this);
    // Fills a node item with its fields and children just before it opens for the first time.
    tree->Bind(wxEVT_TREE_ITEM_EXPANDING, [this](wxTreeEvent& event) { FillBeforeExpanding(event.GetItem().GetID()); });
    tree->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &DTreeEditor::OnRightClick, this);
    tree->Bind(wxEVT_TREE_BEGIN_DRAG, &DTreeEditor::OnBeginDrag, this);
    tree->Bind(wxEVT_TREE_KEY_DOWN, &DTreeEditor::OnKeyDown, this);
    // The drag is handled by hand with mouse capture, so motion and button release on the tree
    // drive the drop highlight and the drop.
    tree->Bind(wxEVT_MOTION, &DTreeEditor::OnMouseMove, this);
    tree->Bind(wxEVT_LEFT_UP, &DTreeEditor::OnLeftUp, this);
    // Right double clicks carry no tree item, so the item under the pointer is found by hit
    // testing.
    tree->Bind(wxEVT_RIGHT_DCLICK, [this](wxMouseEvent& event) {
        int flags = 0;
        const wxTreeItemId item = tree->HitTest(event.GetPosition(), flags);
        if (item.IsOk()) OnItemRightDoubleClick(item.GetID());
    });
    // The selection record reads items through this editor.
    selection.tree = this;
}

DTreeEditor::~DTreeEditor() {
    // The items hold nodes and count them in this object: they go first.
    if (tree) tree->DeleteAllItems();
    // The control itself is a child window and is destroyed by wx; only the pointer is cleared.
    tree = nullptr;
    delete imageList;
    dragImage.reset();
}

// ---------------------------------------------------------------------------
// The tree interface over the control.

TreeItem DTreeEditor::AddItem(TreeItem parent, const std::string& text, TreeItemData data, TreeItem insertAfter,
                              bool expand, int kind) {
    // TreeItemImages picks the normal and selected image indices from the item kind.
    int image = 0, selected = 0;
    TreeItemImages(kind, image, selected);
    const wxTreeItemId under = !parent || parent == kTreeRoot ? tree->GetRootItem() : Id(parent);
    // A node item is filled when it is first opened, but shows its arrow
    // from the start when opening it will list something.
    const bool arrow = (data.kind == kItemNode || data.kind == kItemGroup) && NodeHasItems(data.node.get());
    // The control owns this data from now on; when the item is deleted its destructor lowers the
    // node's count.
    auto* itemData = new TreeEditorItemData(std::move(data), *this);
    const wxString label = wxString::FromUTF8(text);
    wxTreeItemId item;
    // kTreeFirst prepends, kTreeLast or a null value appends, and any other value inserts after
    // that sibling.
    if (insertAfter == kTreeFirst)
        item = tree->PrependItem(under, label, image, selected, itemData);
    else if (insertAfter == kTreeLast || !insertAfter)
        item = tree->AppendItem(under, label, image, selected, itemData);
    else
        item = tree->InsertItem(under, Id(insertAfter), label, image, selected, itemData);
    if (arrow) tree->SetItemHasChildren(item, true);
    if (expand) tree->Expand(item);
    return item.GetID();
}

// The hidden root has no record. The returned pointer lives inside the item's data and is valid
// only while that item exists.
const TreeItemData* DTreeEditor::ItemData(TreeItem item) const {
    if (!item || item == kTreeRoot) return nullptr;
    auto* data = static_cast<TreeEditorItemData*>(tree->GetItemData(Id(item)));
    return data ? &data->data : nullptr;
}

std::string DTreeEditor::ItemText(TreeItem item) const {
    if (!item || item == kTreeRoot) return std::string();
    return tree->GetItemText(Id(item)).utf8_string();
}

void DTreeEditor::SetItemText(TreeItem item, const std::string& text) {
    if (item && item != kTreeRoot) tree->SetItemText(Id(item), wxString::FromUTF8(text));
}

TreeItem DTreeEditor::ParentItem(TreeItem item) const {
    if (!item || item == kTreeRoot) return nullptr;
    const wxTreeItemId parent = tree->GetItemParent(Id(item));
    // Top-level items return null instead of the hidden root, which keeps the root out of callers'
    // hands.
    return parent.IsOk() && parent != tree->GetRootItem() ? parent.GetID() : nullptr;
}

TreeItem DTreeEditor::FirstChild(TreeItem item) const {
    const wxTreeItemId under = !item || item == kTreeRoot ? tree->GetRootItem() : Id(item);
    // The cookie holds the state of wx's child iteration; only the first child is needed here.
    wxTreeItemIdValue cookie;
    const wxTreeItemId child = tree->GetFirstChild(under, cookie);
    return child.IsOk() ? child.GetID() : nullptr;
}

TreeItem DTreeEditor::NextSibling(TreeItem item) const {
    if (!item || item == kTreeRoot) return nullptr;
    const wxTreeItemId next = tree->GetNextSibling(Id(item));
    return next.IsOk() ? next.GetID() : nullptr;
}

void DTreeEditor::DeleteItem(TreeItem item) {
    if (!item || item == kTreeRoot) return;
    // The drag ids are cleared before the item goes, so the drag handlers never act on a deleted
    // item.
    if (dragItem.IsOk() && dragItem.GetID() == item) dragItem.Unset();
    if (dropItem.IsOk() && dropItem.GetID() == item) dropItem.Unset();
    tree->Delete(Id(item));
}

void DTreeEditor::ExpandItem(TreeItem item) {
    // Items without children are not expanded, so calling this on an empty item has no effect.
    if (item && item != kTreeRoot && tree->ItemHasChildren(Id(item))) tree->Expand(Id(item));
}

void DTreeEditor::SelectItem(TreeItem item) {
    if (!item || item == kTreeRoot) return;
    tree->SelectItem(Id(item));
    tree->EnsureVisible(Id(item));
    // The selection record is read at once, not only when the selection-changed event arrives.
    selection.Read(item);
}

TreeItem DTreeEditor::SelectedItem() const {
    const wxTreeItemId item = tree->GetSelection();
    return item.IsOk() && item != tree->GetRootItem() ? item.GetID() : nullptr;
}

// Nodes that no item shows are not in the map and give 0.
int DTreeEditor::HeldByItems(const YvNode* node) const {
    auto it = itemHolds_.find(node);
    return it == itemHolds_.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------
// Filling.

YView* DTreeEditor::Browser() { return view ? view->browser.get() : nullptr; }

// Without an owning view, messages go to theReporter.
Reporter* DTreeEditor::GetReporter() { return view ? view->GetReporter() : theReporter; }

// With a shown scene or in flat-group mode the traversal runs straight on shownScene; otherwise
// the browser drives it. Returns 0 when there is no browser.
int DTreeEditor::Fill(YvPtrDict* dictionary) {
    YDisplayTreeTraversal t(this, Browser(), dictionary);
    t.mode = displayMode;
    if (shownScene || flatGroups) return t.Run(shownScene.get());
    YView* browser = Browser();
    return browser ? browser->Traverse(&t) : 0;
}

// A null parent means the hidden root. The traversal's last made item is returned through item, so
// callers can select what they just added.
int DTreeEditor::AddNodeItems(TreeItem parent, TreeItem insertAfter, YvNode* node, TreeItem& item) {
    YDisplayTreeTraversal t(this, Browser());
    t.parentItem = parent ? parent : kTreeRoot;
    t.insertAfter = insertAfter;
    const int result = t.Run(node);
    item = t.lastItem;
    return result;
}

void DTreeEditor::ExpandRoot() {
    // Scrolls so the first top-level item is in view.
    if (TreeItem first = FirstChild(kTreeRoot)) tree->EnsureVisible(Id(first));
}

// Rebuilds the children of a node item from scratch: listed fields first, each with any nodes it
// holds, then instance, PROTO or group contents. Returns how many field and text items were made,
// not counting nested node items.
int DTreeEditor::ExpandNode(TreeItem item, YvNode* node, bool showAll) {
    if (!item || !node) return 0;
    DeleteChildren(item);
    if (!node->getFieldData()) return 0;
    // Scripts and local PROTO definitions list every field whatever the caller asked.
    if (ListsAllFields(node)) showAll = true;
    // In flat-group mode a VRML 2 group hides its node-list fields and shows its children straight
    // under its own item.
    const bool flat = flatGroups && IsVrml2Group(node);
    int made = 0;
    // Each field item becomes the insertion point of the next, so fields keep their declared
    // order.
    TreeItem after = kTreeFirst;
    // The nodes below a node-valued field item: an MFNode shares the editor's
    // dictionary, an SFNode gets a fresh one.
    auto listNodes = [this](TreeItem under, YvField* field) {
        const bool single = dynamic_cast<YvSFNode*>(field) != nullptr;
        YDisplayTreeTraversal(this, Browser(), single ? nullptr : names.get()).TraverseFieldUnder(under, field);
    };
    const int count = node->getNumFields();
    for (int i = 0; i < count; ++i) {
        YvFieldEntry* entry = node->getFieldEntry(i);
        if (!entry) continue;
        YvField* field = node->getField(i);
        const int kind = entry->kind;
        if (!ListsField(kind, field, showAll)) continue;
        const std::string kindName = entry->getKindName();
        const std::string typeName = entry->getTypeName();
        const std::string name = entry->name.getString();
        std::string text;
        YvField* below = nullptr;
        // With no value, or for an eventIn, the item shows the declaration: kind, type and name,
        // followed by the default value when one exists.
        if (!field || kind == kYvMethodEventIn) {
            text = kindName + " " + typeName + " " + name;
            if (const YvField* value = entry->defaultValue) {
                if (auto* list = dynamic_cast<const YvMField*>(value))
                    text += ListPart(list, true);
                else
                    text += " " + FieldText(value);
                // Only list-of-nodes defaults get node items under the declaration.
                if (dynamic_cast<const YvMFNode*>(value)) below = entry->defaultValue;
            }
        } else {
            auto* list = dynamic_cast<YvMField*>(field);
            const bool nodes = dynamic_cast<YvMFNode*>(field) != nullptr;
            // Skipped because nodesUnder lists these children directly under the group item.
            if (flat && nodes) continue;
            text = name;
            if (!list)
                text += " " + FieldText(field);
            else if (!nodes)
                text += ListPart(list, false);
            // A value item reads as name, value, then a "#" comment with kind and type, for
            // example a field named size with value 2 shows "size 2 # " and its kind and type.
            text += " # " + kindName + " " + typeName;
            if (nodes || dynamic_cast<YvSFNode*>(field)) below = field;
        }
        after = AddItem(item, text, TreeItemData::Field(node, field), after, false, kItemField);
        ++made;
        // Nodes held by the field are listed under its new item.
        if (below) listNodes(after, below);
    }
    // Text items are appended after all field items. A null field gives a plain text item with no
    // node, which the Read calls on TreeItemInfo do not treat as a field or node item.
    auto textItem = [&](const std::string& text, YvField* field) {
        TreeItemData data = TreeItemData::Field(field ? node : nullptr, field);
        ++made;
        return AddItem(item, text, std::move(data), kTreeLast, false, field ? kItemField : kItemText);
    };
    auto nodesUnder = [this](TreeItem under, YvNode* owner) {
        YDisplayTreeTraversal(this, Browser(), names.get()).TraverseUnder(under, owner);
    };
    if (flat) {
        nodesUnder(item, node);
    } else if (auto* instance = dynamic_cast<YvProtoInstance*>(node)) {
        // A PROTO instance shows its body field with the nodes in it, then a PROTO item holding
        // the whole definition.
        listNodes(textItem("instance", &instance->body), &instance->body);
        TreeItem proto = textItem("PROTO ", nullptr);
        if (YvProto* definition = instance->getProtoNode()) {
            // The item made for the definition is not needed here.
            TreeItem made1 = nullptr;
            AddNodeItems(proto, kTreeLast, definition, made1);
        }
    } else if (auto* external = dynamic_cast<YvExternProto*>(node)) {
        textItem("URL " + FieldText(&external->url), &external->url);
        TreeItem defining = textItem("DEFINING PROTO", nullptr);
        if (external->proto) {
            TreeItem made1 = nullptr;
            AddNodeItems(defining, kTreeLast, external->proto.get(), made1);
        }
    } else if (dynamic_cast<YvGroup*>(node)) {
        nodesUnder(item, node);
    }
    // After a refill the arrow reflects what was actually made, replacing the guess AddItem took
    // from NodeHasItems.
    tree->SetItemHasChildren(Id(item), HasChildren(item));
    return made;
}

// Follows ExpandNode's rules without building anything, so AddItem can show an arrow only on items
// that will list something when opened.
bool DTreeEditor::NodeHasItems(YvNode* node) const {
    if (!node || !node->getFieldData()) return false;
    // ExpandNode always adds text items for these two kinds, so they always have something to
    // show.
    if (dynamic_cast<YvProtoInstance*>(node) || dynamic_cast<YvExternProto*>(node)) return true;
    const bool showAll = ListsAllFields(node);
    const bool flat = flatGroups && IsVrml2Group(node);
    for (int i = 0, count = node->getNumFields(); i < count; ++i) {
        const YvFieldEntry* entry = node->getFieldEntry(i);
        YvField* field = node->getField(i);
        if (!entry || !ListsField(entry->kind, field, showAll)) continue;
        if (flat && dynamic_cast<YvMFNode*>(field)) continue;
        return true;
    }
    // With no listed field, only groups, or VRML 2 groups in flat mode, with at least one child
    // show something.
    return (flat || dynamic_cast<YvGroup*>(node)) && node->getNumChildren() > 0;
}

void DTreeEditor::FillBeforeExpanding(TreeItem handle) {
    // An item that already has children is left as it is, so opening it again keeps its items; a
    // forced refill goes through ExpandNode directly.
    if (HasChildren(handle)) return;
    TreeItemInfo item(this);
    if (item.Read(handle) && item.IsNodeItem()) ExpandNode(handle, item.node, false);
}

// Replaces the element items under a list field item with one item per value, keeping its other
// children. At most 1002 are made: a list of 5000 values gives items numbered #1 to #1002, and the
// count made is returned.
int DTreeEditor::MakeElementItems(TreeItem item, YvMField* field) {
    // The next sibling is read before deleting, since the deleted item can no longer be asked for
    // it.
    for (TreeItem child = FirstChild(item); child;) {
        TreeItem next = NextSibling(child);
        const TreeItemData* data = ItemData(child);
        if (data && data->kind == kItemElement) DeleteItem(child);
        child = next;
    }
    const TreeItemData* owner = ItemData(item);
    YvNode* node = owner ? owner->node.get() : nullptr;
    const int32_t count = std::min<int32_t>(field->getNum(), 1002);
    TreeItem after = kTreeLast;
    char number[32];
    for (int32_t i = 0; i < count; ++i) {
        // Numbers start at 1, so the value at index 0 shows " #1".
        std::snprintf(number, sizeof number, " #%d", i + 1);
        after = AddItem(item, ElementText(field, i) + number, TreeItemData::Element(node, field, i), after, false,
                        kItemElement);
    }
    return count;
}

TreeItem DTreeEditor::FindPathChild(TreeItem current, const YvNodePathEntry* entries, int next, bool& advanced) {
    advanced = false;
    for (TreeItem child = FirstChild(current); child; child = NextSibling(child)) {
        TreeItemInfo c(this);
        c.Read(child);
        if (c.IsFieldItem() && next > 0 && c.field == entries[next - 1].field) return child;
        if (c.IsNodeItem() && c.node == entries[next].node.get()) {
            advanced = true;
            return child;
        }
    }
    return nullptr;
}

// Walks the tree from the root along the path, filling lazy node items as it goes. For a two-entry
// path A then B, where B sits in a field of A: root to A (next 1), A to the field item of
// entries[0].field (next stays 1), field to B (next 2), and B is selected.
bool DTreeEditor::SelectPath(const YvNodePathEntry* entries, int count) {
    TreeItem current = kTreeRoot;
    int next = 0;
    while (entries && next < count) {
        TreeItemInfo info(this);
        info.Read(current);
        ExpandItem(current);
        // Items are filled lazily, so a node item that was never opened must be filled before its
        // children can be searched.
        if (info.IsNodeItem() && !HasChildren(current)) {
            ExpandNode(current, info.node, false);
            ExpandItem(current);
        }
        bool advanced = false;
        TreeItem found = FindPathChild(current, entries, next, advanced);
        if (!found) return false;
        // Succeeds only when the last entry's node item is found; it is then selected.
        if (advanced && ++next == count) {
            SelectItem(found);
            return true;
        }
        current = found;
    }
    return false;
}

// Like SelectPath, but fills nothing on the way and stops once an item has no children; when the
// last node is reached its item is rebuilt with its fields and opened.
bool DTreeEditor::ExpandPath(const YvNodePathEntry* entries, int count) {
    TreeItem current = kTreeRoot;
    int next = 0;
    while (entries && next < count && HasChildren(current)) {
        ExpandItem(current);
        bool advanced = false;
        TreeItem found = FindPathChild(current, entries, next, advanced);
        if (!found) return false;
        if (advanced && ++next == count) {
            ExpandNode(found, entries[count - 1].node.get(), false);
            ExpandItem(found);
            return true;
        }
        current = found;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Editing.

void DTreeEditor::NoteEdit() {
    // Counts edits and asks the owning view to redraw the changed scene.
    ++editCount;
    if (view) view->Invalidate();
}

// Both records are reset first, so nothing from an earlier read is left in them. Returns false
// with an empty parent when nothing is selected; otherwise the selection record is also updated.
bool DTreeEditor::ReadSelection(TreeItemInfo& item, TreeItemInfo& parent) {
    item = TreeItemInfo(this);
    parent = TreeItemInfo(this);
    if (!item.Read(SelectedItem())) return false;
    parent.ReadParent(item);
    selection = item;
    return true;
}

// Does nothing for items that are not node items.
void DTreeEditor::RefillNode(const TreeItemInfo& item, bool showAll) {
    if (!item.IsNodeItem()) return;
    ExpandNode(item.item, item.node, showAll);
    ExpandItem(item.item);
}

// The reference is released first, so it is null whenever this returns false. One clipboard node
// is used as it is; several are placed, in order, as children of a new Yv2Group, so a clipboard of
// 3 nodes gives a group with 3 children.
bool DTreeEditor::StageContent(YvNodeRef& node) {
    node.release();
    if (!clipboard || clipboard->Count() == 0) return false;
    if (clipboard->Count() == 1) {
        node = clipboard->content.get1Value(0);
        return true;
    }
    auto* group = new Yv2Group;
    node = group;
    for (int32_t i = 0; i < clipboard->Count(); ++i) group->children.append(clipboard->content.get1Value(i));
    // Change notification is sent once, after all children are in.
    group->children.sendChanged();
    return true;
}

// A node item is added to the clipboard and removed from the group or field that holds it; a field
// item has its value moved to the clipboard or emptied. Returns false when the holder cannot be
// worked out.
bool DTreeEditor::CutItem(TreeItemInfo& parent, TreeItemInfo& item) {
    if (!clipboard) return false;
    if (item.IsNodeItem()) {
        YvNodeRef node = item.node;  // the item may go before the work is done
        clipboard->Add(node.get());
        YView* browser = Browser();
        if (auto* route = dynamic_cast<YvRoute*>(node.get())) {
            // A cut route is taken out of the scene's routes as well.
            if (browser && browser->GetScene()) browser->GetScene()->removeRoute(route);
        }
        // Cutting a viewpoint asks the browser for fresh scene information.
        if (browser && dynamic_cast<YvViewpoint*>(node.get())) browser->RequestSceneInfo();
        // Under a group item the child is removed by its index; the parent is selected before the
        // item is deleted so the selection never rests on a deleted item.
        if (parent.kind == kItemGroup) {
            if (item.index < 0) return false;
            static_cast<YvGroup*>(parent.node)->removeChild(item.index);
            SelectItem(parent.item);
            DeleteItem(item.item);
            return true;
        }
        // The item's own holder field comes first; otherwise the parent field item's field is
        // used.
        YvField* holder = item.holder ? item.holder : parent.IsFieldItem() ? parent.field : nullptr;
        // The node must sit under a field item, or under a node item with a known holder field.
        if (!parent.IsFieldItem() && !(parent.IsNodeItem() && item.holder)) return false;
        if (auto* single = dynamic_cast<YvSFNode*>(holder)) {
            single->setValue(nullptr);
            DeleteItem(item.item);
            return true;
        }
        if (auto* list = dynamic_cast<YvMFNode*>(holder)) {
            // The index is checked against the list before removal.
            if (item.index < 0 || item.index >= list->getNum()) return false;
            list->removeAt(item.index);
            // Marking the field as no longer default keeps ListsField listing it.
            list->setDefault(false);
            list->sendChanged();
            SelectItem(parent.item);
            DeleteItem(item.item);
            return true;
        }
        return false;
    }
    // For a field item: a single node value goes to the clipboard and is cleared, a node list is
    // copied into the clipboard content and emptied, and any other list is emptied without
    // touching the clipboard.
    if (item.IsFieldItem()) {
        if (auto* single = dynamic_cast<YvSFNode*>(item.field)) {
            clipboard->Add(single->getValue());
            single->setValue(nullptr);
        } else if (auto* nodes = dynamic_cast<YvMFNode*>(item.field)) {
            clipboard->content.copyFrom(*nodes);
            nodes->removeAll();
            nodes->setDefault(false);
            nodes->sendChanged();
        } else if (auto* list = dynamic_cast<YvMField*>(item.field)) {
            list->setNum(0);
            list->setDefault(false);
            list->sendChanged();
        } else {
            return false;
        }
        // The parent node's items are rebuilt because the field's text has changed.
        if (parent.IsNodeItem()) RefillNode(parent, false);
        return true;
    }
    return false;
}

// Puts the selected node, a single node field's value or a node list's content on the clipboard;
// the scene and tree are not changed. The parent record is not used.
bool DTreeEditor::CopyItem(TreeItemInfo&, TreeItemInfo& item) {
    if (!clipboard) return false;
    if (item.IsNodeItem()) {
        clipboard->Add(item.node);
        return true;
    }
    if (auto* single = dynamic_cast<YvSFNode*>(item.IsFieldItem() ? item.field : nullptr)) {
        clipboard->Add(single->getValue());
        return true;
    }
    if (auto* nodes = dynamic_cast<YvMFNode*>(item.IsFieldItem() ? item.field : nullptr)) {
        clipboard->content.copyFrom(*nodes);
        return true;
    }
    return false;
}

// Places a node, given or staged from the clipboard, according to the kinds of the item and its
// parent, then adds items for it and selects them. With replace the node takes the item's place
// and the old item is deleted.
bool DTreeEditor::PasteAt(TreeItemInfo& parent, TreeItemInfo& item, YvNode* given, bool replace) {
    YvNodeRef node = given;
    if (!given && !StageContent(node)) return false;
    TreeItem under = nullptr, after = kTreeLast, old = nullptr;
    bool place = node != nullptr;  // an empty value changes fields, makes no item
    // Inside a group the node goes right after the item, at index + 1, or at the item's own index
    // when replacing: after child 2 it becomes child 3.
    if (item.IsNodeItem() && parent.kind == kItemGroup && item.index >= 0) {
        auto* group = static_cast<YvGroup*>(parent.node);
        if (replace) group->removeChild(item.index);
        if (node) group->insertChild(replace ? item.index : item.index + 1, node.get());
        under = parent.item;
        after = item.item;
        if (replace) old = item.item;
    } else if (item.IsNodeItem() && parent.IsFieldItem() && parent.IsSFNodeField()) {
        static_cast<YvSFNode*>(parent.field)->setValue(node.get());
        if (TreeItem first = FirstChild(parent.item)) DeleteItem(first);
        under = parent.item;
        after = kTreeFirst;
    } else if (item.IsNodeItem() && parent.IsFieldItem() && parent.IsMFNodeField() && item.index >= 0) {
        auto* list = static_cast<YvMFNode*>(parent.field);
        // Bare geometry is wrapped in a new Shape whose appearance comes from the clipboard's
        // appearance slot; the Shape is also added to the clipboard.
        if (dynamic_cast<YvNodeShell*>(node.get())) {
            auto* shape = new YvShape;
            // The reference keeps the new Shape alive after node is reassigned to it.
            YvNodeRef wrapped = shape;
            shape->geometry.setValue(node.get());
            shape->appearance.setValue(clipboard ? clipboard->appearanceSlot.getValue() : nullptr);
            if (clipboard) clipboard->Add(shape);
            node = wrapped;
        }
        if (replace) {
            list->set1Value(item.index, node.get());
        } else {
            list->insert(item.index + 1, node.get());
            list->setDefault(false);
            list->sendChanged();
        }
        under = parent.item;
        after = item.item;
        if (replace) old = item.item;
    } else if (item.kind == kItemGroup) {
        if (node) static_cast<YvGroup*>(item.node)->addChild(node.get());
        under = item.item;
    } else if (item.IsNodeItem() && IsVrml2Group(item.node)) {
        YvMFNode* children = ChildListOf(item.node);
        // A node already among the group's children is not added again, and no item is made for
        // it.
        place = node && children->find(node.get()) < 0;
        if (place) {
            if (auto* group = dynamic_cast<Yv2Group*>(item.node))
                group->addChild(node.get());
            else
                static_cast<YvScene*>(item.node)->addChild(node.get());
        }
        under = item.item;
    } else if (item.IsFieldItem() && item.IsSFNodeField()) {
        static_cast<YvSFNode*>(item.field)->setValue(node.get());
        if (TreeItem first = FirstChild(item.item)) DeleteItem(first);
        under = item.item;
        after = kTreeFirst;
    } else if (item.IsFieldItem() && item.IsMFNodeField()) {
        auto* list = static_cast<YvMFNode*>(item.field);
        list->insert(0, node.get());
        list->setDefault(false);
        list->sendChanged();
        under = item.item;
        after = kTreeFirst;
    } else {
        return false;
    }
    if (place) {
        TreeItem made = nullptr;
        AddNodeItems(under, after, node.get(), made);
        if (made) SelectItem(made);
    }
    // The old item goes only after the new one is made, so its position after the old item was
    // still valid.
    if (old) DeleteItem(old);
    return true;
}

// ---------------------------------------------------------------------------
// Commands.

void DTreeEditor::RefreshTree() {
    // Each refresh starts a new name dictionary and removes every item before the tree is filled
    // again.
    names = std::make_unique<YvPtrDict>(YDisplayTreeTraversal::kNameBuckets);
    tree->DeleteChildren(tree->GetRootItem());
    wxBusyCursor wait;
    Fill(names.get());
    ExpandRoot();
}

// Also runs for Delete, so a deleted node goes to the clipboard. NoteEdit runs only when the cut
// worked.
void DTreeEditor::OnCutCommand() {
    TreeItemInfo item, parent;
    ReadSelection(item, parent);
    if (!CutItem(parent, item)) {
        ReportError(GetReporter(), "%s", kCantCut);
        return;
    }
    NoteEdit();
}

// A clone is made only for a single clipboard node, as a new instance with its fields copied;
// several nodes are pasted as the staged group.
void DTreeEditor::OnPasteCommand(bool clone) {
    if (!clipboard || clipboard->Count() == 0) {
        ReportWarning(GetReporter(), "%s", kNothingToPaste);
        return;
    }
    TreeItemInfo item, parent;
    ReadSelection(item, parent);
    YvNodeRef node;
    StageContent(node);
    if (clone && clipboard->Count() == 1 && node) {
        YvNodeRef copy = node->newInstance();
        if (copy) copy->copyFieldsFrom(node.get());
        node = copy;
    }
    if (!PasteAt(parent, item, node.get(), false)) {
        ReportError(GetReporter(), "%s", kCantPaste);
        return;
    }
    NoteEdit();
}

// Puts the clipboard content inside the selection: a single node field gets it as its value, a
// node list gets it at the end, a group item gets it as a last child, and any other node item
// hands it to the clipboard's PasteInto.
void DTreeEditor::OnPasteInto() {
    if (!clipboard || clipboard->Count() == 0) {
        ReportWarning(GetReporter(), "%s", kNothingToPaste);
        return;
    }
    TreeItemInfo item, parent;
    ReadSelection(item, parent);
    YvNodeRef node;
    StageContent(node);
    auto showUnder = [this, &node](TreeItem under, TreeItem after) {
        TreeItem made = nullptr;
        if (node) AddNodeItems(under, after, node.get(), made);
        if (made) SelectItem(made);
    };
    bool done = false;
    if (item.IsFieldItem()) {
        if (auto* single = dynamic_cast<YvSFNode*>(item.field)) {
            single->setValue(node.get());
            if (TreeItem first = FirstChild(item.item)) DeleteItem(first);
            showUnder(item.item, kTreeFirst);
            done = true;
        } else if (auto* list = dynamic_cast<YvMFNode*>(item.field)) {
            list->append(node.get());
            list->sendChanged();
            showUnder(item.item, kTreeLast);
            done = true;
        }
    } else if (item.kind == kItemGroup) {
        if (node) static_cast<YvGroup*>(item.node)->addChild(node.get());
        showUnder(item.item, kTreeLast);
        done = true;
    } else if (item.IsNodeItem()) {
        done = clipboard->PasteInto(item.node, node.get());
        TreeItemInfo again(this);
        // The item is read again and rebuilt with every field shown, so the fields PasteInto
        // changed are visible.
        if (again.Read(item.item)) RefillNode(again, true);
    }
    if (!done) {
        ReportError(GetReporter(), "%s", kCantPasteInto);
        return;
    }
    NoteEdit();
}

// Moves the dragged item onto the drop item, or copies it when copy is set. Parent records are
// read only when both are node items; otherwise they stay empty.
void DTreeEditor::DropItem(TreeItem dragged, TreeItem drop, bool copy) {
    if (!dragged || !drop || dragged == drop) return;
    TreeItemInfo item(this), target(this), itemParent(this), targetParent(this);
    item.Read(dragged);
    target.Read(drop);
    if (item.IsNodeItem() && target.IsNodeItem()) {
        itemParent.ReadParent(item);
        targetParent.ReadParent(target);
    }
    bool done = false, cut = false;
    if (copy) {
        done = CopyItem(itemParent, item) && PasteAt(targetParent, target, nullptr, false);
    } else if (CutItem(itemParent, item)) {
        cut = true;
        // The cut has changed the tree and the indices, so the target is read again: dragging
        // child 1 of a group onto child 3 finds the target at index 2 after the removal.
        if (target.IsNodeItem()) {
            targetParent = TreeItemInfo(this);
            target.Read(drop);
            targetParent.ReadParent(target);
        }
        done = PasteAt(targetParent, target, nullptr, false);
    }
    // The highlight is cleared only when the drop item still has a parent.
    if (tree->GetItemParent(Id(drop)).IsOk()) tree->SetItemDropHighlight(Id(drop), false);
    if (done || cut) NoteEdit();  // a cut whose paste failed stays done
    if (!done) ReportError(GetReporter(), "%s", kCantMove);
}

// A node item is filled with its fields unless its first child is already a field item, then
// opened. A list field with exactly one value is edited; with any other count it is opened into
// element items. Node lists are ignored, other single values and element items are edited.
void DTreeEditor::OnItemDoubleClick(TreeItem handle) {
    TreeItemInfo item(this);
    if (!item.Read(handle)) return;
    if (item.IsNodeItem()) {
        const TreeItemData* first = ItemData(FirstChild(handle));
        if (!first || first->kind != kItemField) ExpandNode(handle, item.node, false);
        ExpandItem(handle);
        return;
    }
    // The edit command is posted, so it runs after the current event has finished.
    auto postEdit = [this] {
        wxCommandEvent edit(wxEVT_MENU, cmd::ToWxId(kEdit));
        wxPostEvent(this, edit);
    };
    if (item.IsFieldItem()) {
        if (auto* list = dynamic_cast<YvMField*>(item.field)) {
            if (dynamic_cast<YvMFNode*>(list)) return;
            if (list->getNum() == 1)
                postEdit();
            else {
                MakeElementItems(handle, list);
                ExpandItem(handle);
            }
        } else if (!dynamic_cast<YvSFNode*>(item.field)) {
            postEdit();
        }
        return;
    }
    TreeItemInfo parent(this);
    parent.ReadParent(item);
    if (item.kind == kItemElement) postEdit();
}

// Always rebuilds the node item's children, even when it was already filled, then opens it.
void DTreeEditor::OnItemRightDoubleClick(TreeItem handle) {
    TreeItemInfo item(this);
    if (!item.Read(handle) || !item.IsNodeItem()) return;
    ExpandNode(handle, item.node, false);
    ExpandItem(handle);
}

wxMenuBar* DTreeEditor::MakeMenuBar() {
    auto* bar = new wxMenuBar;
    auto* file = new wxMenu;
    AppendItems(file, {{kExit, "&Exit"}});
    bar->Append(file, "&File");
    auto* viewMenu = new wxMenu;
    viewMenu->Append(cmd::ToWxId(kRefresh), "&Refresh");
    // Their check marks come from UpdateCommand's check value for the current display mode.
    viewMenu->AppendCheckItem(cmd::ToWxId(kTree), "&Tree");
    viewMenu->AppendCheckItem(cmd::ToWxId(kDefObjects), "DEF'ed &objects");
    viewMenu->AppendCheckItem(cmd::ToWxId(kReferences), "&References");
    bar->Append(viewMenu, "&View");
    bar->Append(EditMenu(), "&Edit");
    bar->Append(NodeMenu(), "&Node");
    bar->Append(FieldMenu(), "&Field");
    auto* settings = new wxMenu;
    AppendItems(settings, {{kOptimizerSettings, "Optimizer ..."}});
    bar->Append(settings, "Settings");
    return bar;
}

// Returns a new menu the caller owns, or null for items that are neither node nor field items.
wxMenu* DTreeEditor::MakeContextMenu(TreeItem handle) {
    TreeItemInfo item(this);
    item.Read(handle);
    if (item.IsNodeItem()) {
        auto* menu = new wxMenu;
        AppendItems(menu, {{kRename, "&Rename"}, {kSaveNode, "Save As ..."}, {kExpandAllFields, "&Expand fields"}});
        menu->AppendSubMenu(EditMenu(), "Edit");
        menu->AppendSubMenu(NodeMenu(), "Node");
        return menu;
    }
    if (item.IsFieldItem()) {
        auto* menu = new wxMenu;
        AppendItems(menu, {{kEdit, "&Edit"}, {kEditString, "Edit as &String"}, {kEditColor, "Edit as &Color"}});
        menu->AppendSubMenu(FieldMenu(), "Field");
        return menu;
    }
    return nullptr;
}

// Returns true for every id it handles, so OnMenu skips the event only for ids it does not know.
bool DTreeEditor::DoCommand(int id) {
    switch (id) {
    case kCut:
    case kDelete: OnCutCommand(); return true;
    case kCopy: {
        TreeItemInfo item, parent;
        ReadSelection(item, parent);
        if (!CopyItem(parent, item)) ReportError(GetReporter(), "%s", kCantCopy);
        return true;
    }
    case kPaste: OnPasteCommand(false); return true;
    case kPasteClone: OnPasteCommand(true); return true;
    case kPasteInto: OnPasteInto(); return true;
    case kExpandAllFields: {
        TreeItemInfo item, parent;
        ReadSelection(item, parent);
        RefillNode(item, true);
        return true;
    }
    case kRefresh: RefreshTree(); return true;
    case kTree:
    case kDefObjects:
    case kReferences: {
        // Tree, DEF'ed objects and References map to display modes 0, 1 and 2; the tree is rebuilt
        // only when the mode changes.
        const int mode = id == kTree ? 0 : id == kDefObjects ? 1 : 2;
        if (displayMode != mode) {
            displayMode = mode;
            RefreshTree();
        }
        return true;
    }
    case kEditFilename:
    case kDragValue:
    case kConvertIndexedFaceSet:
    case kWriteInlines:
    case kUpdateInlineBoxes:
    case kExpandInlines:
    case kSaveAsFile: ReportWarning(GetReporter(), "%s", kNotSupported); return true;
    // Exit only hides the window, keeping it and its tree for the next time it is shown.
    case kExit: Hide(); return true;
    case kNew:
    case kRename:
    case kInsertFile:
    case kSaveNode:
    case kEdit:
    case kEditString:
    case kEditColor: OnNodeCommand(id); return true;
    case kConvertSeparator:
    case kConvertAnchor:
    case kConvertTransform:
    case kExpandGroupBox:
    case kUpdateGroupBox:
    case kCombine:
    case kTransformIt:
    case kNormalize:
    case kOperation32912:
    case kOptimizeTree:
    case kConvexHull:
    case kCheckNode:
    case kOptimizerSettings: OnNodeOperation(id); return true;
    default: return false;
    }
}

// Sets enabled and check for ids it knows and returns true; a check of -1 leaves the check mark
// alone.
bool DTreeEditor::UpdateCommand(int id, bool& enabled, int& check) {
    enabled = true;
    check = -1;
    // The record is read afresh: the item it was read from may be gone.
    selection = TreeItemInfo(this);
    selection.Read(SelectedItem());
    switch (id) {
    case kPaste:
    case kPasteClone:
    case kPasteInto: enabled = clipboard && clipboard->Count() > 0; return true;
    case kConvertIndexedFaceSet:
        // Needs a selection whose kind is ranked above element items and whose node is a
        // YvNodeShell.
        enabled = selection.kind > kItemElement && dynamic_cast<YvNodeShell*>(selection.node);
        return true;
    case kConvertSeparator: enabled = selection.IsNodeItem(); return true;
    case kTree: check = displayMode == 0; return true;
    case kDefObjects: check = displayMode == 1; return true;
    case kReferences: check = displayMode == 2; return true;
    case kEditFilename:
    case kDragValue: enabled = false; return true;
    case kOptimizeRebuild:
    case kSpatialSort:
    case kCombine161:
    case kLodEdit: return false;
    default: return false;
    }
}

// ---------------------------------------------------------------------------
// Window events.

void DTreeEditor::OnMenu(wxCommandEvent& event) {
    // Unknown ids are skipped so other handlers can take them.
    if (!DoCommand(cmd::FromWxId(event.GetId()))) event.Skip();
}

void DTreeEditor::OnUpdateMenu(wxUpdateUIEvent& event) {
    bool enabled = true;
    int check = -1;
    if (!UpdateCommand(cmd::FromWxId(event.GetId()), enabled, check)) {
        event.Skip();
        return;
    }
    event.Enable(enabled);
    // The check mark is set only when UpdateCommand gave a value.
    if (check >= 0) event.Check(check != 0);
}

// A fresh record is read for each change, and it stays empty when the event carries no item.
void DTreeEditor::OnSelChanged(wxTreeEvent& event) {
    selection = TreeItemInfo(this);
    const wxTreeItemId item = event.GetItem();
    if (item.IsOk()) selection.Read(item.GetID());
}

void DTreeEditor::OnActivated(wxTreeEvent& event) { OnItemDoubleClick(event.GetItem().GetID()); }

// The clicked item is selected first, so the menu's commands act on it. PopupMenu returns once the
// menu has closed, and the menu is then deleted.
void DTreeEditor::OnRightClick(wxTreeEvent& event) {
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk()) return;
    tree->SelectItem(item);
    std::unique_ptr<wxMenu> menu(MakeContextMenu(item.GetID()));
    if (menu) PopupMenu(menu.get());
}

// Starts a hand-made drag: remembers the dragged item, shows a hand cursor and a drag image, and
// captures the mouse.
void DTreeEditor::OnBeginDrag(wxTreeEvent& event) {
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk()) return;
    tree->SelectItem(item);
    dragItem = item;
    dropItem.Unset();
    dragging = true;
    tree->SetCursor(wxCursor(wxCURSOR_HAND));
    // The item's picture follows the pointer, held where it was grabbed on
    // the item's text.
    wxTreeItemId grabbed = item;
    dragImage = std::make_unique<wxDragImage>(*tree, grabbed);
    wxRect text;
    const wxPoint at = event.GetPoint();
    // The hot spot is the pointer's offset into the item's text: a pointer at (50, 20) over text
    // starting at (40, 16) gives (10, 4). Without a text rectangle (0, 0) is used.
    const wxPoint hotSpot = tree->GetBoundingRect(item, text, true) ? at - text.GetPosition() : wxPoint(0, 0);
    if (dragImage->BeginDrag(hotSpot, tree)) {
        dragImage->Move(at);
        dragImage->Show();
    } else {
        // Without a working drag image the drag goes on with the highlight alone.
        dragImage.reset();
    }
    // Capture sends motion and release to the tree even when the pointer leaves it.
    if (!tree->HasCapture()) tree->CaptureMouse();
}

void DTreeEditor::OnMouseMove(wxMouseEvent& event) {
    // The event is passed on, so the tree still handles ordinary motion.
    event.Skip();
    if (!dragging) return;
    int flags = 0;
    const wxTreeItemId hit = tree->HitTest(event.GetPosition(), flags);
    // The image is hidden while the highlight changes, so that it does not
    // leave traces in the tree's drawing.
    if (dragImage) dragImage->Hide();
    // The old highlight is removed only when the pointer has moved to another item or off all
    // items.
    if (dropItem.IsOk() && dropItem != hit) tree->SetItemDropHighlight(dropItem, false);
    if (hit.IsOk()) {
        dropItem = hit;
        tree->SetItemDropHighlight(hit, true);
    } else {
        dropItem.Unset();
    }
    if (dragImage) {
        // The tree repaints the highlight change before the image is shown again.
        tree->Update();
        dragImage->Move(event.GetPosition());
        dragImage->Show();
    }
}

// Ends the drag and drops only on a different, valid item; holding Ctrl on release copies instead
// of moving.
void DTreeEditor::OnLeftUp(wxMouseEvent& event) {
    event.Skip();
    if (!dragging) return;
    dragging = false;
    if (dragImage) {
        dragImage->Hide();
        dragImage->EndDrag();
        dragImage.reset();
    }
    if (tree->HasCapture()) tree->ReleaseMouse();
    tree->SetCursor(wxNullCursor);
    // Both ids are copied and cleared before the drop, since DropItem can delete items.
    const wxTreeItemId dragged = dragItem, drop = dropItem;
    dragItem.Unset();
    dropItem.Unset();
    if (dragged.IsOk() && drop.IsOk() && dragged != drop) DropItem(dragged.GetID(), drop.GetID(), event.ControlDown());
}

// The Delete key runs the same cut as Delete in the menu.
void DTreeEditor::OnKeyDown(wxTreeEvent& event) {
    if (event.GetKeyCode() == WXK_DELETE) {
        DoCommand(kDelete);
        return;
    }
    event.Skip();
}

// A close that can be vetoed only hides the window; when it cannot be vetoed the default handling
// destroys it.
void DTreeEditor::OnClose(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    event.Skip();
}
