/*
 * Builds the Create new node dialog around a sorted combo of the type names from nodecommand, and
 * writes the combo's text into the caller's string on OK. The dialog holds that string by
 * reference, so it must outlive the dialog.
 */
#include "app/DNewNodeDialog.h"

#include <wx/arrstr.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "edit/NodeCommands.h"

DNewNode::DNewNode(wxWindow* parent, std::string& typeName)
    : wxDialog(parent, wxID_ANY, "Create new node"), typeName_(typeName) {
    wxArrayString names;
    for (const std::string& name : nodecommand::NewNodeTypeNames()) names.Add(wxString::FromUTF8(name));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Node Type"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    // The combo starts with the caller's current name, which need not be in the list.
    combo_ = new wxComboBox(this, kTypeName, wxString::FromUTF8(typeName), wxDefaultPosition, wxSize(240, -1), names,
                            wxCB_DROPDOWN | wxCB_SORT);
    top->Add(combo_, 0, wxALL | wxEXPAND, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
}

bool DNewNode::TransferDataFromWindow() {
    // Whatever the combo holds is taken, including text that is not in the list. Since this never
    // returns false, OK always closes the dialog.
    typeName_ = combo_->GetValue().utf8_string();
    return true;
}

void DNewNode::SetTypeName(const std::string& typeName) { combo_->SetValue(wxString::FromUTF8(typeName)); }
