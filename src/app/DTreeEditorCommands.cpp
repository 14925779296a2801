// The tree editor's node, file and field commands: New, Rename, Insert File,
// Save As and field editing. The scene work is done by edit/NodeCommands;
// here are the dialogs, the staging in the clipboard and the placement.
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <string>
#include <vector>

#include "app/ChooseColor.h"
#include "app/DAboutDialog.h"
#include "app/DNewNodeDialog.h"
#include "app/DStringDialog.h"
#include "app/DTreeEditor.h"
#include "app/RulkView.h"
#include "app/TreeEditorCommands.h"
#include "base/Reporter.h"
#include "edit/NodeCommands.h"
#include "edit/NodeOperations.h"
#include "edit/YNodeClipboard.h"
#include "platform/MessageBox.h"
#include "vrml/YvField.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvSFNode.h"

using namespace nodecommand;
using namespace nodeops;

namespace {

// Filter for the insert dialog: VRML files, a list of image types, or any file; the chosen path
// goes unchanged to InsertFileAt and from there to NodesForFile.
const char* const kInsertFilter =
    "VRML-Files (*.wrl)|*.wrl|Image-Files (*.bmp;*.dib;*.rgb;*.jpg;*.jpeg;*.gif;*.tga;*.ppm;*.png)|"
    "*.bmp;*.dib;*.rgb;*.jpg;*.jpeg;*.gif;*.tga;*.ppm;*.png|All Files (*.*)|*.*";
const char* const kSaveFilter = "VRML-Files (*.wrl;*.vrml)|*.wrl";

// Pastes the clipboard's content at the selection as Paste does; true when
// placed (the caller counts the edit).
bool PasteContent(DTreeEditor& editor, bool replace) {
    // A missing or empty clipboard only warns and stops before the selection is read, so the tree
    // is left as it was.
    if (!editor.clipboard || editor.clipboard->Count() == 0) {
        ReportWarning(editor.GetReporter(), "%s", kNothingToPaste);
        return false;
    }
    TreeItemInfo item, parent;
    // The result is not checked: PasteAt is left to refuse a place it cannot use, and that refusal
    // is reported here as an error.
    editor.ReadSelection(item, parent);
    // A null node makes PasteAt place the staged clipboard content, and false replace inserts
    // beside the selection instead of overwriting it.
    if (!editor.PasteAt(parent, item, nullptr, replace)) {
        ReportError(editor.GetReporter(), "%s", kCantPaste);
        return false;
    }
    return true;
}

// The selected item, when it is a node item, with all its fields.
void ShowAllFieldsOfSelection(DTreeEditor& editor) {
    TreeItemInfo item, parent;
    // Only a node item is refilled; true asks ExpandNode for every field, not only the ones
    // normally listed.
    if (editor.ReadSelection(item, parent)) editor.RefillNode(item, true);
}

// The dialog fills typeName; Cancel or a missing clipboard ends here before any node is made.
void NewNode(DTreeEditor& editor) {
    std::string typeName;
    DNewNode dialog(&editor, typeName);
    if (RunModal(dialog) != wxID_OK || !editor.clipboard) return;
    YvNodeRef node = MakeNodeOfType(typeName, editor.Browser(), editor.GetReporter());
    if (!node) return;
    // setValue makes the new node the clipboard's only content, dropping whatever was staged
    // before.
    editor.clipboard->content.setValue(node.get());
    if (!PasteContent(editor, false)) return;
    editor.NoteEdit();
    // Runs only after a successful paste, on the selection as PasteAt left it.
    ShowAllFieldsOfSelection(editor);
}

void Rename(DTreeEditor& editor) {
    TreeItemInfo item, parent;
    editor.ReadSelection(item, parent);
    if (!item.IsNodeItem()) {
        ReportError(editor.GetReporter(), "%s", kCantRename);
        return;
    }
    YvNodeRef node = item.node;  // the old item goes before the new one is selected
    std::string name = node->getName().getString();
    DStringDialog dialog("New Node Name", name, &editor);
    if (RunModal(dialog) != wxID_OK) return;
    RenameNode(*node, name);
    TreeItem made = nullptr;
    // The item is rebuilt rather than retitled: a fresh traversal inserted after the old item,
    // under the same parent, keeps the renamed node in its place among its siblings.
    editor.AddNodeItems(editor.ParentItem(item.item), item.item, node.get(), made);
    editor.DeleteItem(item.item);
    if (made) editor.SelectItem(made);
}

// Whether a file may be inserted at the selection: a node-valued field item,
// or a node item at a known place of a VRML 1.0 group or a node-valued field.
bool CanInsertFileAt(const TreeItemInfo& item, const TreeItemInfo& parent) {
    // A field item qualifies only when it holds nodes. A node item needs a known index under a
    // group. Under a field, an SFNode parent accepts any index, while an MFNode parent needs index
    // >= 0. So a node with index -1 passes under an SFNode field but fails under an MFNode field.
    if (item.IsFieldItem()) return item.IsSFNodeField() || item.IsMFNodeField();
    if (!item.IsNodeItem()) return false;
    if (parent.kind == kItemGroup) return item.index >= 0;
    if (!parent.IsFieldItem()) return false;
    return parent.IsSFNodeField() || (parent.IsMFNodeField() && item.index >= 0);
}

// Reports the refusal itself. InsertFileAt repeats this check because it is declared outside this
// namespace and can be called without going through InsertFile.
bool CheckInsertFileSelection(DTreeEditor& editor) {
    TreeItemInfo item, parent;
    editor.ReadSelection(item, parent);
    if (CanInsertFileAt(item, parent)) return true;
    ReportError(editor.GetReporter(), "%s", kCantInsertFile);
    return false;
}

void InsertFile(DTreeEditor& editor) {
    if (!CheckInsertFileSelection(editor)) return;
    // The start folder comes from the view when there is one; otherwise an empty wxString lets
    // wxWidgets choose.
    wxFileDialog dialog(&editor, "Insert VRML node from File", editor.view ? editor.view->FileDialogFolder() : wxString(),
                        "", kInsertFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (RunModal(dialog) != wxID_OK) return;
    InsertFileAt(editor, dialog.GetPath().utf8_string());
}

bool CheckSaveSelection(DTreeEditor& editor) {
    TreeItemInfo item, parent;
    editor.ReadSelection(item, parent);
    if (item.IsNodeItem()) return true;
    ReportWarning(editor.GetReporter(), "%s", kSaveNeedsNode);
    return false;
}

void SaveNode(DTreeEditor& editor) {
    if (!CheckSaveSelection(editor)) return;
    wxFileDialog dialog(&editor, "Write node to 3D file", editor.view ? editor.view->FileDialogFolder() : wxString(),
                        "", kSaveFilter, wxFD_SAVE);
    if (RunModal(dialog) != wxID_OK) return;
    // A name typed without an extension gets the dialog's ".wrl".
    wxFileName name(dialog.GetPath());
    if (!name.HasExt()) name.SetExt("wrl");
    // A typed "scene" becomes "scene.wrl", while "scene.vrml" keeps its extension.
    SaveNodeTo(editor, name.GetFullPath().utf8_string());
}

}  // namespace

bool InsertFileAt(DTreeEditor& editor, const std::string& path) {
    // A missing clipboard returns false without any message.
    if (!CheckInsertFileSelection(editor) || !editor.clipboard) return false;
    InsertedFile made;
    {
        // The busy cursor lasts only while the file is read, because its scope closes before the
        // paste.
        wxBusyCursor wait;
        made = NodesForFile(path, editor.Browser(), editor.GetReporter());
    }
    if (!made.ok()) return false;
    // A single made node is handed to Add. Otherwise the read nodes become the whole content
    // through setValues, which takes a raw array; made keeps them referenced until then.
    if (made.made) {
        editor.clipboard->Add(made.made.get());
    } else {
        std::vector<YvNode*> nodes;
        for (const YvRef<YvNode>& node : made.read) nodes.push_back(node.get());
        editor.clipboard->content.setValues(int32_t(nodes.size()), nodes.data());
    }
    TreeItemInfo item, parent;
    editor.ReadSelection(item, parent);
    // A failed paste returns false without a report here, unlike PasteContent.
    if (!editor.PasteAt(parent, item, nullptr, false)) return false;
    editor.NoteEdit();
    return true;
}

bool SaveNodeTo(DTreeEditor& editor, const std::string& path) {
    if (!CheckSaveSelection(editor)) return false;
    TreeItemInfo item, parent;
    editor.ReadSelection(item, parent);
    // The reference keeps the node alive through the write and through the later paste that may
    // replace its item.
    YvNodeRef node = item.node;
    {
        wxBusyCursor wait;
        // A failed write returns false before the Inline question is asked.
        if (!WriteNodeFile(*node, path, editor.Browser(), editor.GetReporter())) return false;
    }
    const std::string question = ReplaceByInlineQuestion(path);
    // After a successful write, No or a missing clipboard still returns true, because the file was
    // saved.
    if (platform::ShowMessageBox(platform::BoxKind::Question, question.c_str(), platform::BoxButtons::YesNo) !=
            platform::BoxAnswer::Yes ||
        !editor.clipboard)
        return true;
    // A failed copy is reported, but the steps continue with whatever the clipboard already holds.
    if (!editor.CopyItem(parent, item)) ReportError(editor.GetReporter(), "%s", kCantCopy);
    const YvMFNode& content = editor.clipboard->content;
    // The children are taken as raw pointers before setValue overwrites the content they come
    // from.
    std::vector<YvNode*> children(content.getValues(), content.getValues() + content.getNum());
    YvNodeRef inlined = MakeInlineFor(path, children, editor.Browser());
    editor.clipboard->content.setValue(inlined.get());
    // replace is true, so the Inline takes the saved node's place. True is returned even when this
    // paste fails.
    if (PasteContent(editor, true)) {
        editor.NoteEdit();
        ShowAllFieldsOfSelection(editor);
    }
    return true;
}

void DTreeEditor::EditField(int mode) {
    TreeItemInfo item, parent;
    ReadSelection(item, parent);
    // The field comes from a field item, or from the holder of an element item. The element index
    // is used only for element items; otherwise it is -1, meaning the whole field.
    YvField* field = item.IsFieldItem() ? item.field : item.kind == kItemElement ? item.holder : nullptr;
    const int element = item.kind == kItemElement ? item.index : -1;
    // Called even with a null field; a null field and a non-editable result both end in kCantEdit.
    const FieldEdit edit = BeginFieldEdit(field, element, mode);
    if (!field || !edit.editable) {
        ReportError(GetReporter(), "%s", kCantEdit);
        return;
    }
    std::string text = edit.text;
    // The mode returned by BeginFieldEdit, not the requested one, decides whether the colour
    // chooser opens.
    if (edit.mode == 2) {
        float rgb[3];
        // Seeds rgb from the field and its text so the chooser opens on the current colour; Cancel
        // leaves the field untouched.
        StartColour(field, text, rgb);
        if (!ChooseColorRgb(this, rgb)) return;
        text = ColourText(rgb);
    } else {
        DStringDialog dialog(edit.prompt, text, this);
        if (RunModal(dialog) != wxID_OK) return;
    }
    // A failed store returns before any item is changed or the edit is counted.
    if (!StoreFieldEdit(*field, element, text, GetReporter())) return;
    // An element item gets its own text back. The owning node item is then refilled with its usual
    // fields so the field's summary updates.
    if (element >= 0) SetItemText(item.item, ElementItemText(*field, element));
    if (parent.IsNodeItem()) RefillNode(parent, false);
    NoteEdit();
}

// Returns false for any other id, so the caller can offer it to its other handlers.
bool DTreeEditor::OnNodeCommand(int id) {
    switch (id) {
    case kNew: NewNode(*this); return true;
    case kRename: Rename(*this); return true;
    case kInsertFile: InsertFile(*this); return true;
    case kSaveNode: SaveNode(*this); return true;
    case kEdit: EditField(0); return true;
    case kEditString: EditField(1); return true;
    case kEditColor: EditField(2); return true;
    default: return false;
    }
}
