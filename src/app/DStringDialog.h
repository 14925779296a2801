// The prompt-and-edit dialog (dialog 145 "String Dialog", modal): a prompt
// over an edit that starts with the caller's string; OK copies the edited
// text back into it.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

class DStringDialog : public wxDialog {
public:
    enum { kPrompt = 349, kText = 350 };
    DStringDialog(const std::string& prompt, std::string& value, wxWindow* parent);
    bool TransferDataFromWindow() override;
    void SetText(const std::string& text);

private:
    std::string& value_;
    wxTextCtrl* text_;
};
