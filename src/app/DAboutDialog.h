// The About box (dialog 100) and the acknowledgements it opens (dialog 162),
// both modal. Modal dialogs run through RunModal, so that tests answer them
// without a modal loop.
#pragma once

#include <wx/dialog.h>

#include <functional>

// Runs dialog modally and returns its result: ShowModal, or the installed
// handler's answer. -1 stands for a dialog that could not be created.
using ModalDialogHandler = std::function<int(wxDialog& dialog)>;
ModalDialogHandler SetModalDialogHandler(ModalDialogHandler handler);
int RunModal(wxDialog& dialog);

class DAboutDialog : public wxDialog {
public:
    enum { kAcknowledgements = 375 };
    explicit DAboutDialog(wxWindow* parent);
};

// The credits of the libraries the program uses, with their licences: the text
// of dist/NOTICES, built into the program.
extern const char* const kThirdPartyNotices;

class DAcknowledgementsDialog : public wxDialog {
public:
    explicit DAcknowledgementsDialog(wxWindow* parent);
};
