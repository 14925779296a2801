/*
 * Implements the loader's file-not-found dialog and question, and the Internet configuration
 * dialog with its link to the loader's thread limit. FileNotFoundDialogQuestion::Ask shows the
 * dialog with the name that failed and, on Retry, returns the edited text in the same string. The
 * configuration runs in three steps: InternetConfigFromLoader, then the modal dialog, then
 * ApplyInternetConfig on OK. Only the thread count reaches the loader; the proxy texts travel in
 * the values but are not applied.
 */
#include "app/DLoaderDialogs.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include <cstdlib>

#include "app/DAboutDialog.h"
#include "app/DialogBinder.h"
#include "app/ViewHost.h"
#include "media/YFile.h"

DFileNotFoundDialog::DFileNotFoundDialog(wxWindow* parent, const std::string& url)
    : wxDialog(parent, wxID_ANY, "Error: File not found") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Change filename or enter absolute URL"), 0, wxALL, 8);
    url_ = new wxTextCtrl(this, kUrl, wxString::FromUTF8(url), wxDefaultPosition, wxSize(360, -1));
    top->Add(url_, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    top->Add(new wxStaticText(this, kNote, ""), 0, wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* retry = new wxButton(this, wxID_OK, "Retry");
    // Retry is the default button, so pressing Return in the name edit retries.
    retry->SetDefault();
    buttons->Add(retry, 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, kIgnoreAll, "Ignore All"));
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnIgnoreAll(); }, kIgnoreAll);
}

std::string DFileNotFoundDialog::Url() const { return url_->GetValue().utf8_string(); }

void DFileNotFoundDialog::SetUrl(const std::string& url) { url_->SetValue(wxString::FromUTF8(url)); }

bool FileNotFoundDialogQuestion::Ask(std::string& name) {
    // A modal dialog needs the main thread, so a loader thread asking gets false, as if Cancel
    // were pressed, and name is left unchanged.
    if (!wxIsMainThread()) return false;
    DFileNotFoundDialog dialog(nullptr, name);
    if (RunModal(dialog) != wxID_OK) return false;
    // name is written only on Retry; Cancel or closing the dialog leaves the caller's string as it
    // was.
    name = dialog.Url();
    return true;
}

InternetConfigValues InternetConfigFromLoader() {
    InternetConfigValues v;
    v.threads = TheLoader().maxThreads;
    return v;
}

// Zero and negative counts become 1, so the loader always keeps at least one thread: 0 gives 1, -3
// gives 1, 8 stays 8.
void ApplyInternetConfig(const InternetConfigValues& values) { TheLoader().maxThreads = values.threads > 0 ? values.threads : 1; }

DInternetConfigDialog::DInternetConfigDialog(wxWindow* parent, const InternetConfigValues& values)
    : wxDialog(parent, wxID_ANY, "Internet Configuration"), values_(values) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* access = new wxStaticBoxSizer(wxVERTICAL, this, "Access Type");
    // wxRB_GROUP starts a group, so the two access buttons exclude each other.
    access->Add(new wxRadioButton(this, 1007, "Preconfig (Registry)", wxDefaultPosition, wxDefaultSize, wxRB_GROUP));
    access->Add(new wxRadioButton(this, 1008, "Use Proxy"));
    top->Add(access, 0, wxALL | wxEXPAND, 8);
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    auto edit = [&](int id, const char* label, const std::string& text) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* control = new wxTextCtrl(this, id, wxString::FromUTF8(text), wxDefaultPosition, wxSize(220, -1));
        grid->Add(control, 1, wxEXPAND);
        return control;
    };
    server_ = edit(1004, "Proxy &Server:", values.proxyServer);
    bypass_ = edit(1005, "Proxy &Bypass", values.proxyBypass);
    threads_ = edit(1006, "&Num Threads", std::to_string(values.threads));
    top->Add(grid, 0, wxALL | wxEXPAND, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
}

InternetConfigValues DInternetConfigDialog::Values() const {
    // Starts from the values the dialog was made with, so fields without a control, such as
    // accessType, come back unchanged.
    InternetConfigValues v = values_;
    v.proxyServer = server_->GetValue().utf8_string();
    v.proxyBypass = bypass_->GetValue().utf8_string();
    // atoi stops at the first non-digit and gives 0 for text with no leading number. After OK,
    // this text has already been accepted by ParseInt.
    v.threads = std::atoi(threads_->GetValue().utf8_string().c_str());
    return v;
}

bool DInternetConfigDialog::TransferDataFromWindow() {
    long threads = 0;
    // Only the thread text is checked, and the parsed number is thrown away; Values parses the
    // text again.
    if (ParseInt(threads_->GetValue(), threads)) return wxDialog::TransferDataFromWindow();
    ShowMessage("Please enter an integer.");
    threads_->SetFocus();
    // Focus and selection go to the refused text, so typing replaces it.
    threads_->SelectAll();
    return false;
}

void DInternetConfigDialog::SetThreadsText(const std::string& text) { threads_->SetValue(wxString::FromUTF8(text)); }

void RunInternetConfig(wxWindow* parent) {
    DInternetConfigDialog dialog(parent, InternetConfigFromLoader());
    // Cancel changes nothing in the loader.
    if (RunModal(dialog) == wxID_OK) ApplyInternetConfig(dialog.Values());
}
