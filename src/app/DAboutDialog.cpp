/*
 * Sends every modal dialog through one replaceable handler and builds the About and
 * acknowledgements dialogs on it. SetModalDialogHandler swaps in a new handler and hands back the
 * previous one so that a caller can restore it. RunModal asks the handler when one is set and
 * otherwise calls ShowModal.
 */
#include "app/DAboutDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

ModalDialogHandler& Handler() {
    // Because the handler is a function-local static, it exists on first use whatever the static
    // initialisation order.
    static ModalDialogHandler handler;
    return handler;
}

}  // namespace

ModalDialogHandler SetModalDialogHandler(ModalDialogHandler handler) {
    // The old handler is moved out before the new one is stored.
    ModalDialogHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

int RunModal(wxDialog& dialog) {
    // A copy: the handler may run further dialogs, and replace itself.
    if (ModalDialogHandler handler = Handler()) return handler(dialog);
    return dialog.ShowModal();
}

DAboutDialog::DAboutDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "About tovel") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "tovel 2.05"), 0, wxALL, 10);
    top->Add(new wxStaticText(this, wxID_ANY, "A browser of 3D worlds in VRML 1.0 and VRML 97."), 0,
             wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, kAcknowledgements, "Acknowledgements..."), 0);
    top->Add(buttons, 0, wxALL, 10);
    SetSizerAndFit(top);
    // The acknowledgements dialog also goes through RunModal, so an installed handler answers it
    // as well.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        DAcknowledgementsDialog thanks(this);
        RunModal(thanks);
    }, kAcknowledgements);
}

DAcknowledgementsDialog::DAcknowledgementsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Acknowledgements") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The same notices are installed beside the program's documentation.
    top->Add(new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(kThirdPartyNotices), wxDefaultPosition,
                            wxSize(600, 400), wxTE_MULTILINE | wxTE_READONLY),
             1, wxEXPAND | wxALL, 10);
    top->Add(new wxButton(this, wxID_OK, "OK"), 0, wxLEFT | wxRIGHT | wxBOTTOM | wxALIGN_RIGHT, 10);
    SetSizerAndFit(top);
}
