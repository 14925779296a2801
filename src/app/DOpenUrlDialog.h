// The Open Url dialog (resource 133): an address, the URL history, "Load"
// hands the address to the view; modeless, kept for the view's life.
#pragma once

#include <wx/dialog.h>

#include "app/OpenUrlValues.h"

class wxCheckBox;
class wxListBox;
class wxStaticText;
class wxTextCtrl;
class CRulkView;
class Settings;

class DOpenUrlDialog : public wxDialog {
public:
    enum { kLoad = wxID_OK, kCancel = wxID_CANCEL, kUrl = 298, kList = 299, kStatus = 300, kAddFiles = 302,
           kClear = 329, kSave = 312 };

    // History is loaded from and saved to settings.
    DOpenUrlDialog(wxWindow* parent, CRulkView* owner, Settings& settings);

    void LoadHistory(const Settings& settings);
    void SaveHistory(Settings& settings);
    void SetUrlText(const std::string& text);
    const OpenUrlValues& Values() const { return values_; }

private:
    void ToControls();
    void OnLoad(wxCommandEvent&);
    void OnSelect(wxCommandEvent&);
    void OnDoubleClick(wxCommandEvent&);
    void OnUrlChanged(wxCommandEvent&);

    CRulkView* owner_;
    Settings& settings_;
    OpenUrlValues values_;
    wxTextCtrl* url_;
    wxListBox* list_;
    wxStaticText* status_;
    wxCheckBox* addFiles_;
    bool filling_ = false;
};
