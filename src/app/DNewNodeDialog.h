// The "Create new node" dialog (dialog 153, modal): an editable, sorted list of
// node type names under the label "Node Type". Its value is the combo's text,
// so any type name may be typed.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxComboBox;

class DNewNode : public wxDialog {
public:
    enum { kTypeName = 365 };
    DNewNode(wxWindow* parent, std::string& typeName);
    bool TransferDataFromWindow() override;
    void SetTypeName(const std::string& typeName);

private:
    std::string& typeName_;
    wxComboBox* combo_;
};
