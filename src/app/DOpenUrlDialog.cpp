/*
 * Shows an address edit, a history list, a status line and an add-to-history switch, all backed by
 * values_. ToControls refills every control from values_. Picking a list entry copies it to the
 * address, a double click also loads it, and typing in the address drops the list selection. Load
 * hides the dialog and passes the address, with the home folder expanded, to the owning view.
 */
#include "app/DOpenUrlDialog.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/RulkView.h"
#include "platform/Settings.h"

DOpenUrlDialog::DOpenUrlDialog(wxWindow* parent, CRulkView* owner, Settings& settings)
    : wxDialog(parent, wxID_ANY, "Open Url"), owner_(owner), settings_(settings) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Url"), 0, wxLEFT | wxTOP, 8);
    url_ = new wxTextCtrl(this, kUrl, "", wxDefaultPosition, wxSize(420, -1));
    top->Add(url_, 0, wxEXPAND | wxALL, 8);
    list_ = new wxListBox(this, kList, wxDefaultPosition, wxSize(420, 160));
    top->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* statusRow = new wxBoxSizer(wxHORIZONTAL);
    statusRow->Add(new wxStaticText(this, wxID_ANY, "Status"), 0, wxRIGHT, 8);
    status_ = new wxStaticText(this, kStatus, "");
    statusRow->Add(status_, 1);
    top->Add(statusRow, 0, wxEXPAND | wxALL, 8);
    addFiles_ = new wxCheckBox(this, kAddFiles, "Add Files to History");
    top->Add(addFiles_, 0, wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* load = new wxButton(this, kLoad, "Load");
    buttons->Add(load, 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, kCancel, "Cancel"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, kClear, "Clear"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, kSave, "Save"), 0);
    top->Add(buttons, 0, wxALL, 8);
    SetSizerAndFit(top);
    // Return in the address presses Load: the toolkit's default button.
    load->SetDefault();
    // With kCancel as the escape id, both Escape and the Cancel button close the dialog through
    // wxDialog's own button handling.
    SetEscapeId(kCancel);

    Bind(wxEVT_BUTTON, &DOpenUrlDialog::OnLoad, this, kLoad);
    Bind(wxEVT_LISTBOX, &DOpenUrlDialog::OnSelect, this, kList);
    Bind(wxEVT_LISTBOX_DCLICK, &DOpenUrlDialog::OnDoubleClick, this, kList);
    Bind(wxEVT_TEXT, &DOpenUrlDialog::OnUrlChanged, this, kUrl);
    // Clear empties the list alone: the address and the switch stay as the
    // user left them.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        values_.Clear();
        list_->Clear();
    }, kClear);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Save writes to the settings given at construction; SaveHistory reads the switch from the
        // check box first.
        SaveHistory(settings_);
    }, kSave);
}

void DOpenUrlDialog::ToControls() {
    // While filling_ is set, OnUrlChanged ignores text events, so a refill never counts as the
    // user editing the address.
    filling_ = true;
    url_->ChangeValue(wxString::FromUTF8(values_.url));
    list_->Clear();
    for (const std::string& item : values_.history) list_->Append(wxString::FromUTF8(item));
    // A negative selection leaves the list with none selected, because Clear already dropped the
    // old one.
    if (values_.selection >= 0) list_->SetSelection(values_.selection);
    addFiles_->SetValue(values_.addToHistory != 0);
    status_->SetLabel(wxString::FromUTF8(values_.statusText));
    filling_ = false;
}

void DOpenUrlDialog::LoadHistory(const Settings& settings) {
    values_.LoadHistory(settings);
    ToControls();
}

void DOpenUrlDialog::SaveHistory(Settings& settings) {
    // The check box has no handler of its own, so values_ learns the switch only here and in
    // OnLoad.
    values_.addToHistory = addFiles_->GetValue();
    values_.SaveHistory(settings);
}

void DOpenUrlDialog::SetUrlText(const std::string& text) {
    values_.SetUrlText(text);
    ToControls();
}

void DOpenUrlDialog::OnLoad(wxCommandEvent&) {
    // The address comes from the edit rather than values_, so typed text counts without any list
    // pick. getenv gives null when HOME is unset, and that null is passed on as is.
    values_.url = ExpandHomeFolder(url_->GetValue().utf8_string(), std::getenv("HOME"));
    values_.addToHistory = addFiles_->GetValue();
    // The dialog is hidden first and then the view opens the address. With no owner, Load only
    // hides.
    Hide();
    if (owner_) owner_->OpenTypedAddress(values_.url);
}

void DOpenUrlDialog::OnSelect(wxCommandEvent&) {
    values_.Select(list_->GetSelection());
    // Only the address follows: refilling the list here would undo the first
    // click of a double click, which then never arrives.
    if (values_.selection >= 0) url_->ChangeValue(wxString::FromUTF8(values_.url));
}

void DOpenUrlDialog::OnDoubleClick(wxCommandEvent& event) {
    // A double click selects first, and only a real entry (selection 0 or more) goes on to load.
    OnSelect(event);
    if (values_.selection >= 0) {
        // A blank event is enough, because OnLoad ignores its argument.
        wxCommandEvent load;
        OnLoad(load);
    }
}

void DOpenUrlDialog::OnUrlChanged(wxCommandEvent&) {
    // Refills, and edits made while no entry is selected, leave the state alone.
    if (filling_ || values_.selection < 0) return;
    // Typing over a chosen entry drops the selection in both values_ and the list, so the address
    // no longer stands for that entry.
    values_.UrlEdited();
    list_->SetSelection(wxNOT_FOUND);
}
