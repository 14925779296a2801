// The loader's dialogs: "Error: File not found" (dialog 136), which lets the
// user change a name the loader cannot open, and the Internet configuration
// (dialog 146), which sets the number of download threads.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "platform/Questions.h"

class wxTextCtrl;

class DFileNotFoundDialog : public wxDialog {
public:
    enum { kUrl = 298, kNote = 300, kIgnoreAll = 340 };
    DFileNotFoundDialog(wxWindow* parent, const std::string& url);
    std::string Url() const;
    void SetUrl(const std::string& url);
    // "Ignore All": neither closes the dialog nor changes the name.
    void OnIgnoreAll() {}

private:
    wxTextCtrl* url_;
};

// The loader's question answered by the dialog: Retry gives the edited name.
// Asked off the user-interface thread, the answer is Cancel.
class FileNotFoundDialogQuestion : public FileNotFoundQuestion {
public:
    bool Ask(std::string& name) override;
};

struct InternetConfigValues {
    int accessType = -1;  // 0 "Preconfig (Registry)", 1 "Use Proxy"; not used
    std::string proxyServer;
    std::string proxyBypass;
    int threads = 5;
};

// The values the dialog starts with: the loader's thread limit.
InternetConfigValues InternetConfigFromLoader();
// OK: the loader's thread limit becomes threads, at least 1.
void ApplyInternetConfig(const InternetConfigValues& values);

class DInternetConfigDialog : public wxDialog {
public:
    DInternetConfigDialog(wxWindow* parent, const InternetConfigValues& values);
    InternetConfigValues Values() const;
    void SetThreadsText(const std::string& text);
    // OK: the thread count must be an integer ("Please enter an integer."
    // and the dialog stays open).
    bool TransferDataFromWindow() override;

private:
    InternetConfigValues values_;
    wxTextCtrl* server_;
    wxTextCtrl* bypass_;
    wxTextCtrl* threads_;
};

// Runs the Internet configuration and applies it on OK.
void RunInternetConfig(wxWindow* parent);
