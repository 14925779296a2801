/*
 * Builds the pages of the "Transform" sheet and the sheet that holds them in a notebook. The
 * Position page and the pages derived from it (Scale, Rotation, New Object) keep their control
 * values in members. When one of them becomes active it creates a pointer handler, configures it
 * from those members and installs it in the browser; when it stops being active it takes the
 * handler back out. The sheet makes sure one page at most is active: notebook events, SelectPage
 * and closing all deactivate the old page before a new one is activated. The Selection Mode page
 * reads and writes the process-wide selection settings instead of installing a handler.
 */
#include "app/DTransformSheet.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <vector>

#include <gtk/gtk.h>

#include "app/RulkView.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvScene.h"

namespace {

// Built-in types get item data 0 in the object-type combo, which separates them from library nodes
// (data i + 1).
const char* const kBuiltInTypes[] = {"Box", "Cone", "Cylinder", "Sphere"};

// Gives false when the page has no checkbox with that id.
bool Checked(wxWindow* page, int id) {
    auto* box = dynamic_cast<wxCheckBox*>(page->FindWindow(id));
    return box && box->GetValue();
}

void SetChecked(wxWindow* page, int id, bool on) {
    if (auto* box = dynamic_cast<wxCheckBox*>(page->FindWindow(id))) box->SetValue(on);
}

// The width a notebook needs to show every one of its tabs, which its best
// size leaves out (the toolkit scrolls tabs that do not fit behind arrows).
// The toolkit's own answer: the width the notebook asks for with its tabs all
// laid out side by side.
int NotebookTabsWidth(wxNotebook* book) {
    // Turns scrolling off for a moment so the size request covers every tab, then puts the
    // previous setting back before returning.
    GtkNotebook* notebook = GTK_NOTEBOOK(book->GetHandle());
    const gboolean scrollable = gtk_notebook_get_scrollable(notebook);
    gtk_notebook_set_scrollable(notebook, FALSE);
    gint minimum = 0, natural = 0;
    gtk_widget_get_preferred_width(GTK_WIDGET(notebook), &minimum, &natural);
    gtk_notebook_set_scrollable(notebook, scrollable);
    return minimum;
}

// The order of a sorted combo box: letters without regard to case first.
bool SortsBefore(const wxString& a, const wxString& b) {
    // Case decides only between names that are equal apart from case: "box" and "Box" compare
    // equal without case, then Cmp puts "Box" first because 'B' sorts before 'b'.
    const int c = a.CmpNoCase(b);
    return c != 0 ? c < 0 : a.Cmp(b) < 0;
}

// The editable combo of the selection-mode names (id mode) and, in a group
// box, the check "inside inlines" (id inside).
void AddSelectionModeControls(wxWindow* page, wxSizer* sizer, int mode, int inside) {
    wxArrayString names;
    // One name for each mode from 0 through kSelectBottomShapeSingle; the combo starts out showing
    // the first name.
    for (int i = 0; i <= kSelectBottomShapeSingle; ++i) names.Add(TransformSelectModeName(i));
    sizer->Add(new wxComboBox(page, mode, names[0], wxDefaultPosition, wxDefaultSize, names, wxCB_DROPDOWN), 0,
               wxALL | wxEXPAND, 4);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, page, "");
    group->Add(new wxCheckBox(page, inside, "inside inlines"), 0, wxALL, 2);
    sizer->Add(group, 0, wxALL | wxEXPAND, 4);
}

}  // namespace

DTransformPage::DTransformPage(wxWindow* parent, CRulkView& view) : wxPanel(parent, wxID_ANY), view_(view) {}

// ---------------------------------------------------------------------------
// Position and the tool pages built on it.

DTransformPosition::DTransformPosition(wxWindow* parent, CRulkView& view, const YTreeEditorFollower& follower,
                                       bool buildControls)
    : DTransformPage(parent, view), follower_(follower) {
    // When buildControls is false, the derived constructor builds its own layout and calls its own
    // LoadValues once its extra controls exist.
    if (buildControls) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        AddCommonControls(sizer, false);
        SetSizer(sizer);
        LoadValues();
    }
    // Enter anywhere in the page hands the value text over; the key goes no further.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Both Enter keys are consumed; Skip passes every other key on.
        if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
            OnEnter();
        else
            event.Skip();
    });
    // All three radio buttons and all three axis checks lead to the same update, so the installed
    // handler always gets the current space and axis mask.
    for (int id : {kScreen, kWorld, kLocal})
        Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnSpaceOrAxis(); }, id);
    for (int id : {kX, kY, kZ})
        Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSpaceOrAxis(); }, id);
}

// Takes the handler back if it is still installed, so the browser does not keep a handler whose
// page is gone.
DTransformPosition::~DTransformPosition() { DropHandler(); }

void DTransformPosition::AddCommonControls(wxSizer* sizer, bool axisBox) {
    sizer->Add(new wxTextCtrl(this, kValue, ""), 0, wxALL | wxEXPAND, 4);
    auto* spaces = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a group, which makes the three space buttons exclusive.
    spaces->Add(new wxRadioButton(this, kScreen, "Screen", wxDefaultPosition, wxDefaultSize, wxRB_GROUP), 0, wxALL, 2);
    spaces->Add(new wxRadioButton(this, kWorld, "World"), 0, wxALL, 2);
    spaces->Add(new wxRadioButton(this, kLocal, "Local"), 0, wxALL, 2);
    sizer->Add(spaces, 0, wxALL, 2);
    wxBoxSizer* axes = axisBox ? new wxStaticBoxSizer(wxHORIZONTAL, this, "Axis") : new wxBoxSizer(wxHORIZONTAL);
    axes->Add(new wxCheckBox(this, kX, "x"), 0, wxALL, 2);
    axes->Add(new wxCheckBox(this, kY, "y"), 0, wxALL, 2);
    axes->Add(new wxCheckBox(this, kZ, "z"), 0, wxALL, 2);
    sizer->Add(axes, 0, wxALL, 2);
}

void DTransformPosition::SaveValues() {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kValue))) valueText = edit->GetValue().utf8_string();
    const int ids[] = {kScreen, kWorld, kLocal};
    for (int i = 0; i < 3; ++i)
        if (auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(ids[i])); radio && radio->GetValue()) space = i;
    x = Checked(this, kX);
    y = Checked(this, kY);
    z = Checked(this, kZ);
}

void DTransformPosition::LoadValues() {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kValue))) edit->ChangeValue(wxString::FromUTF8(valueText));
    const int ids[] = {kScreen, kWorld, kLocal};
    // An out-of-range space leaves the radio buttons as they are.
    if (space >= 0 && space <= 2)
        if (auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(ids[space]))) radio->SetValue(true);
    SetChecked(this, kX, x);
    SetChecked(this, kY, y);
    SetChecked(this, kZ, z);
}

YTransformPathHandler* DTransformPosition::MakeHandler() {
    return new YMoveTransformHandler(view_.browser.get());
}

void DTransformPosition::Configure(YTransformPathHandler& h) {
    h.fieldSelector = YTransformPathHandler::FIELD_TRANSLATION;
    h.uniformScale = false;
}

void DTransformPosition::OnSetActive() {
    YView* browser = view_.browser.get();
    // Does nothing without a browser or while a handler is already installed, so a repeated
    // activation keeps the existing handler.
    if (!browser || handler) return;
    YvRef<YTransformPathHandler> made(MakeHandler());
    // The space is applied before Configure, so a derived Configure could still override it.
    if (space >= 0 && space <= 2) made->mapMode = space;
    made->axisMask = AxisMask();
    // Links the handler to this page; DropHandler removes the link before the handler is given up.
    made->ownerPage = this;
    made->treeEditor = follower_;
    Configure(*made);
    handler = made;
    view_.SetStatusText(StatusText(), 0);
    // Installs the handler only after it is fully configured.
    browser->SetEventHandler(made.get());
}

void DTransformPosition::OnKillActive() {
    // Saves the controls first so the next activation and the next handler start from what the
    // user left.
    SaveValues();
    DropHandler();
}

void DTransformPosition::DropHandler() {
    if (!handler) return;
    // The local reference keeps the handler alive after the member is cleared, through the browser
    // check below.
    YvRef<YTransformPathHandler> dropped = handler;
    handler = nullptr;
    dropped->ownerPage = nullptr;
    // Only our own handler is taken out of the browser's slot: a world load or
    // a sensor drag may have replaced it meanwhile.
    YView* browser = view_.browser.get();
    if (browser && browser->activeHandler.get() == dropped.get()) {
        // The handler taken out of the browser's slot is released.
        if (YEventHandler* taken = browser->TakeEventHandler()) taken->Release();
    }
    view_.SetStatusText("", 0);
}

void DTransformPosition::OnSpaceOrAxis() {
    SaveValues();
    if (!handler) return;
    // Only the live handler changes; the field selector and other settings wait for the next
    // activation.
    handler->mapMode = space;
    handler->axisMask = AxisMask();
}

void DTransformPosition::OnEnter() {
    SaveValues();
    if (!handler) return;
    // SaveValues runs first, so the handler receives the text now in edit 350 rather than an older
    // one.
    handler->SetValueFromString(valueText.c_str());
    handler->mapMode = space;
    handler->axisMask = AxisMask();
}

void DTransformPosition::ShowValueText(const std::string& text) {
    valueText = text;
    // ChangeValue updates the edit without sending a text-change event.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kValue))) edit->ChangeValue(wxString::FromUTF8(text));
}

DTransformScale::DTransformScale(wxWindow* parent, CRulkView& view, const YTreeEditorFollower& follower)
    : DTransformPosition(parent, view, follower, false) {
    // The base constructor was told not to build controls, so this layout is the only one on the
    // page.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    AddCommonControls(sizer, false);
    sizer->Add(new wxCheckBox(this, kUniform, "Uniform"), 0, wxALL, 4);
    SetSizer(sizer);
    LoadValues();
}

void DTransformScale::SaveValues() {
    DTransformPosition::SaveValues();
    uniform = Checked(this, kUniform);
}

void DTransformScale::LoadValues() {
    DTransformPosition::LoadValues();
    SetChecked(this, kUniform, uniform);
}

void DTransformScale::Configure(YTransformPathHandler& h) {
    h.fieldSelector = YTransformPathHandler::FIELD_SCALE;
    // Uniform scaling follows the check as saved; a change made while the page is active reaches
    // the handler at the next activation.
    h.uniformScale = uniform;
}

DTransformRotation::DTransformRotation(wxWindow* parent, CRulkView& view, const YTreeEditorFollower& follower)
    : DTransformPosition(parent, view, follower, false) {
    // Clears x and y before LoadValues, so the Rotation page starts with only z checked (axis mask
    // 4).
    x = false;
    y = false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    AddCommonControls(sizer, true);
    sizer->Add(new wxCheckBox(this, kTrackball, "Trackball"), 0, wxALL, 4);
    SetSizer(sizer);
    LoadValues();
    // Unlike Uniform, the trackball check reaches the installed handler at once through
    // OnTrackball.
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnTrackball(); }, kTrackball);
}

void DTransformRotation::SaveValues() {
    DTransformPosition::SaveValues();
    trackball = Checked(this, kTrackball);
}

void DTransformRotation::LoadValues() {
    DTransformPosition::LoadValues();
    SetChecked(this, kTrackball, trackball);
}

void DTransformRotation::Configure(YTransformPathHandler& h) {
    h.fieldSelector = YTransformPathHandler::FIELD_ROTATION;
    h.trackball = trackball;
}

void DTransformRotation::OnTrackball() {
    SaveValues();
    if (handler) handler->trackball = trackball;
}

DTransformNewObject::DTransformNewObject(wxWindow* parent, CRulkView& view, const YTreeEditorFollower& follower)
    : DTransformPosition(parent, view, follower, false) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    AddCommonControls(sizer, false);
    sizer->Add(new wxCheckBox(this, kShare, "Share instances"), 0, wxALL, 4);
    // Read-only, so only listed entries can be chosen and each selection carries item data.
    types_ = new wxComboBox(this, kObjectType, "", wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    sizer->Add(types_, 0, wxALL | wxEXPAND, 4);
    SetSizer(sizer);
    // The list is filled before LoadValues, so SetStringSelection can find the stored objectType.
    FillObjectTypes();
    LoadValues();
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnShare(); }, kShare);
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnObjectTypeChanged(); }, kObjectType);
}

void DTransformNewObject::FillObjectTypes() {
    struct Entry {
        wxString text;
        intptr_t data;
    };
    std::vector<Entry> entries;
    for (const char* type : kBuiltInTypes) entries.push_back({type, 0});
    YView* browser = view_.browser.get();
    if (YvMFNode* library = browser ? browser->GetObjectLibrary() : nullptr) {
        for (int32_t i = 0; i < library->getNum(); ++i) {
            YvNode* node = library->get1Value(i);
            // Null nodes are skipped, but i still counts library positions, so item data stays
            // equal to position + 1.
            if (!node) continue;
            // The entry text is the node's name, a blank and its type name.
            const std::string text = std::string(node->getName().getString()) + " " + node->getTypeName();
            entries.push_back({wxString::FromUTF8(text), intptr_t(i) + 1});
        }
    }
    // A stable sort keeps entries that compare equal in the order they were added.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return SortsBefore(a.text, b.text); });
    types_->Clear();
    // The integer is stored as the item's client pointer and converted back in ApplyObjectType.
    for (const Entry& e : entries) types_->Append(e.text, reinterpret_cast<void*>(e.data));
}

void DTransformNewObject::SaveValues() {
    DTransformPosition::SaveValues();
    share = Checked(this, kShare);
}

void DTransformNewObject::LoadValues() {
    DTransformPosition::LoadValues();
    SetChecked(this, kShare, share);
    types_->SetStringSelection(wxString::FromUTF8(objectType));
}

YTransformPathHandler* DTransformNewObject::MakeHandler() { return new YNewObjectHandler(view_.browser.get()); }

void DTransformNewObject::Configure(YTransformPathHandler& h) {
    // The static_cast depends on MakeHandler of this class, which always creates a
    // YNewObjectHandler.
    auto& inserter = static_cast<YNewObjectHandler&>(h);
    h.fieldSelector = YTransformPathHandler::FIELD_TRANSLATION;
    YView* browser = view_.browser.get();
    inserter.targetGroup = browser ? browser->GetScene() : nullptr;
    // Sharing and copying are opposites: share true turns copyInstances off.
    inserter.copyInstances = !share;
    ApplyObjectType(inserter);
}

void DTransformNewObject::ApplyObjectType(YNewObjectHandler& h) {
    const int selected = types_->GetSelection();
    if (selected == wxNOT_FOUND) {
        // With nothing selected, the handler gets the stored type name.
        h.SetObjectType(objectType.c_str());
        return;
    }
    const intptr_t data = reinterpret_cast<intptr_t>(types_->GetClientData(unsigned(selected)));
    // A positive value marks a library node. For example, data 3 means library position 2, and it
    // is looked up only while 3 does not exceed the library's size.
    if (data > 0) {
        YView* browser = view_.browser.get();
        YvMFNode* library = browser ? browser->GetObjectLibrary() : nullptr;
        YvNode* node = library && data <= library->getNum() ? library->get1Value(int32_t(data - 1)) : nullptr;
        // The template is assigned only when it differs from the handler's current one.
        if (node && h.templateNode.get() != node) h.templateNode = node;
        return;
    }
    // A built-in type is remembered in objectType, so LoadValues can select it again later.
    objectType = types_->GetString(unsigned(selected)).utf8_string();
    h.SetObjectType(objectType.c_str());
}

void DTransformNewObject::OnObjectTypeChanged() {
    // Without an installed handler nothing changes here; the choice still reaches the next handler
    // through Configure.
    if (auto* inserter = dynamic_cast<YNewObjectHandler*>(handler.get())) ApplyObjectType(*inserter);
}

void DTransformNewObject::OnShare() {
    share = Checked(this, kShare);
    if (auto* inserter = dynamic_cast<YNewObjectHandler*>(handler.get())) inserter->copyInstances = !share;
}

// ---------------------------------------------------------------------------
// Selection Mode.

DTransformMode::DTransformMode(wxWindow* parent, CRulkView& view) : DTransformPage(parent, view) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    AddSelectionModeControls(this, sizer, kMode, kInsideInlines);
    SetSizer(sizer);
}

void DTransformMode::OnSetActive() {
    const YTransformSelection& selection = TransformSelection();
    // A mode without a name leaves the combo empty.
    const char* name = TransformSelectModeName(selection.mode);
    if (auto* combo = dynamic_cast<wxComboBox*>(FindWindow(kMode))) combo->SetValue(name ? name : "");
    SetChecked(this, kInsideInlines, selection.insideInlines);
}

void DTransformMode::OnKillActive() {
    YTransformSelection& selection = TransformSelection();
    if (auto* combo = dynamic_cast<wxComboBox*>(FindWindow(kMode))) {
        // A name that is not known gives a negative mode, which leaves the stored mode alone;
        // insideInlines is stored in every case.
        const int mode = TransformSelectModeFromName(combo->GetValue().utf8_string());
        if (mode >= 0) selection.mode = mode;
    }
    selection.insideInlines = Checked(this, kInsideInlines);
}

// ---------------------------------------------------------------------------
// Select and the tab dialog.

DTransformSelect::DTransformSelect(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxTextCtrl(this, kText, ""), 0, wxALL | wxEXPAND, 4);
    // Report view, given a fixed height of 80 and a stretch factor of 1 in the sizer.
    list_ = new wxListCtrl(this, kList, wxDefaultPosition, wxSize(-1, 80), wxLC_REPORT);
    sizer->Add(list_, 1, wxALL | wxEXPAND, 4);
    AddSelectionModeControls(this, sizer, kMode, kInsideInlines);
    SetSizer(sizer);
}

bool DTransformSelect::TransferDataToWindow() {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kText))) edit->ChangeValue(wxString::FromUTF8(text));
    if (auto* combo = dynamic_cast<wxComboBox*>(FindWindow(kMode))) combo->SetValue(wxString::FromUTF8(modeText));
    SetChecked(this, kInsideInlines, insideInlines);
    // Reports success whether or not the controls were found.
    return true;
}

bool DTransformSelect::TransferDataFromWindow() {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kText))) text = edit->GetValue().utf8_string();
    if (auto* combo = dynamic_cast<wxComboBox*>(FindWindow(kMode))) modeText = combo->GetValue().utf8_string();
    insideInlines = Checked(this, kInsideInlines);
    return true;
}

DTransformTabDialog::DTransformTabDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Transform") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    tabs_ = new wxNotebook(this, kTabs, wxDefaultPosition, wxSize(240, 160));
    top->Add(tabs_, 1, wxALL | wxEXPAND, 6);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 6);
    // The dialog takes its size from the notebook's requested 240 by 160 plus the buttons.
    SetSizerAndFit(top);
}

// ---------------------------------------------------------------------------
// The sheet.

DTransformSheet::DTransformSheet(wxWindow* parent, CRulkView& view, int pages, const YTreeEditorFollower& follower)
    : wxDialog(parent, wxID_ANY, "Transform", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      view_(view),
      pageSet_(pages & kAllPages) {
    pages_ = new wxNotebook(this, wxID_ANY);
    // Pages are added in bit order; Page() depends on this to turn a kind into a notebook index.
    if (pageSet_ & kPosition) pages_->AddPage(new DTransformPosition(pages_, view, follower), "Position");
    if (pageSet_ & kScale) pages_->AddPage(new DTransformScale(pages_, view, follower), "Scale");
    if (pageSet_ & kRotation) pages_->AddPage(new DTransformRotation(pages_, view, follower), "Rotation");
    if (pageSet_ & kSelectionMode) pages_->AddPage(new DTransformMode(pages_, view), "Selection Mode");
    if (pageSet_ & kNewObject) pages_->AddPage(new DTransformNewObject(pages_, view, follower), "New Object");

    // The old page is deactivated before the notebook switches, so its handler is gone before the
    // new page installs one.
    pages_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent& event) {
        Deactivate();
        event.Skip();
    });
    pages_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        // Activates only when nothing is active, so a page that SelectPage or the constructor has
        // already activated is not activated twice.
        if (active_ < 0 && event.GetSelection() >= 0) {
            active_ = event.GetSelection();
            if (DTransformPage* page = ActivePage()) page->OnSetActive();
        }
        event.Skip();
    });
    // Every close goes through OnClose, which hides the sheet and posts kClosedMessage.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnClose(); });
    // The Close button and Escape close the sheet as its title bar does.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, wxID_CLOSE);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Escape with any modifier key held passes on to other handlers.
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers())
            Close();
        else
            event.Skip();
    });

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(pages_, 1, wxALL | wxEXPAND, 6);
    top->Add(new wxButton(this, wxID_CLOSE, "Close"), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizerAndFit(top);
    // The sheet is made wide enough to show all its tabs. Inside sizes: the
    // outer ones count the window manager's frame once the toolkit knows it.
    const wxSize fitted = GetClientSize();
    // The margins around the notebook are added to the tab width. For example, a client width of
    // 300 with a 288-wide notebook and tabs needing 400 gives 412.
    const int width = std::max(fitted.x, NotebookTabsWidth(pages_) + (fitted.x - pages_->GetSize().x));
    SetClientSize(width, fitted.y);
    // The minimum client size keeps every tab visible when the user resizes the sheet.
    SetMinClientSize(wxSize(width, fitted.y));
    // The notebook handlers were bound after the pages were added, so the first page is activated
    // here by hand.
    if (pages_->GetPageCount() > 0) {
        active_ = 0;
        ActivePage()->OnSetActive();
    }
}

// Deactivating takes the active page's handler out of the browser before the pages are destroyed.
DTransformSheet::~DTransformSheet() { Deactivate(); }

DTransformPage* DTransformSheet::Page(int kind) const {
    if (!(pageSet_ & kind)) return nullptr;
    int index = 0;
    // The index is the number of present page bits below kind. For example, with pageSet_ 21
    // (Position, Rotation, New Object), kNewObject counts bits 1 and 4 and gives index 2.
    for (int bit = 1; bit < kind; bit <<= 1)
        if (pageSet_ & bit) ++index;
    return static_cast<DTransformPage*>(pages_->GetPage(size_t(index)));
}

DTransformPage* DTransformSheet::ActivePage() const {
    // Also gives null when active_ points past the notebook's pages.
    if (active_ < 0 || size_t(active_) >= pages_->GetPageCount()) return nullptr;
    return static_cast<DTransformPage*>(pages_->GetPage(size_t(active_)));
}

void DTransformSheet::Deactivate() {
    DTransformPage* page = ActivePage();
    // active_ is cleared before OnKillActive runs, so anything reached from it finds no active
    // page.
    active_ = -1;
    if (page) page->OnKillActive();
}

void DTransformSheet::SelectPage(int index) {
    // Selecting the page that is already active does nothing, so its handler is kept.
    if (index < 0 || size_t(index) >= pages_->GetPageCount() || index == active_) return;
    Deactivate();
    // ChangeSelection sends no page-change events, so activation is done here instead of in the
    // notebook handlers.
    pages_->ChangeSelection(size_t(index));
    active_ = index;
    ActivePage()->OnSetActive();
}

void DTransformSheet::OnClose() {
    // A second close while the first is under way is ignored.
    if (closing_) return;
    closing_ = true;
    Deactivate();
    Hide();
    PostedMessage message;
    message.window = view_.completionWindow;
    message.message = kClosedMessage;
    // The message carries the sheet itself, so the view can tell which sheet closed.
    message.lParam = this;
    MessageQueue::Instance().Post(message);
}
