#include "app/DStringDialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

DStringDialog::DStringDialog(const std::string& prompt, std::string& value, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "String Dialog"), value_(value) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, kPrompt, wxString::FromUTF8(prompt)), 0, wxALL, 8);
    text_ = new wxTextCtrl(this, kText, wxString::FromUTF8(value), wxDefaultPosition, wxSize(320, -1));
    top->Add(text_, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
    // The value takes the keys from the start, all of it selected: typing
    // replaces it and Enter gives OK with what was typed.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown()) return;
        text_->SetFocus();
        text_->SelectAll();
    });
}

bool DStringDialog::TransferDataFromWindow() {
    value_ = text_->GetValue().utf8_string();
    return true;
}

void DStringDialog::SetText(const std::string& text) { text_->SetValue(wxString::FromUTF8(text)); }
