#include "app/DConsoleDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

// Messages are UTF-8; bytes that are not (a file name in another encoding)
// are shown as Latin-1 rather than dropped.
wxString ToWx(const std::string& text) {
    wxString shown = wxString::FromUTF8(text);
    if (shown.empty() && !text.empty()) shown = wxString(text.c_str(), wxConvISO8859_1);
    return shown;
}

}  // namespace

DConsoleDialog::DConsoleDialog(wxWindow* parent, wxWindow* view)
    : wxDialog(parent, wxID_ANY, "tovel console", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      view_(view) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Long messages (a path and the line that failed) wrap, so that all of
    // them can be read without scrolling sideways.
    text_ = new wxTextCtrl(this, kText, "", wxDefaultPosition, wxSize(480, 240),
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_BESTWRAP);
    top->Add(text_, 1, wxEXPAND | wxALL, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kCopy, "Copy"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, kClear, "Clear"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, kHide, "Hide"), 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, kClose, "Close"), 0);
    top->Add(buttons, 0, wxALL, 6);
    SetSizerAndFit(top);
    SetEscapeId(kClose);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CopyText(); }, kCopy);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClearText(); }, kClear);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { HideByUser(); }, kHide);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseWindow(); }, kClose);
    // The window's close box only hides it: the console lives as long as the view.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CloseWindow(); });
    // A window manager may put a new dialog over the middle of its parent,
    // whatever place the dialog asks for, and there the console would hide
    // the world whose messages it shows: where the manager moves it at its
    // first showing, it goes back to its own place. From then on, and once
    // the user has taken it, it stays where it is put.
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        e.Skip();
        if (!placing_ || !IsShown()) return;
        placing_ = false;
        if (GetPosition() != place_) Move(place_);
    });
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
        e.Skip();
        if (e.GetActive()) placing_ = false;
    });
}

void DConsoleDialog::Append(const char* message) {
    if (log_.Append(message)) {
        text_->SetValue(ToWx(log_.text));
    } else {
        text_->AppendText(ToWx(ConsoleLog::Block(message)));
    }
    text_->SetInsertionPointEnd();
    text_->ShowPosition(text_->GetLastPosition());
    if (!log_.hiddenByUser && !IsShown()) {
        // Each showing places it anew: the main window may have moved or
        // changed its size since.
        place_ = PlaceNow();
        Move(place_);
        placing_ = true;
        ShowWithoutActivating();
        // A modal box the user must answer stays in front of the console.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog != this && dialog->IsModal())
                dialog->Raise();
    }
}

wxPoint DConsoleDialog::PlaceFor(const wxRect& screen, const wxRect& frame, const wxRect& view,
                                 const wxSize& console) {
    const int top = std::clamp(frame.y, screen.y, std::max(screen.y, screen.GetBottom() + 1 - console.y));
    if (frame.GetRight() + 1 + console.x <= screen.GetRight() + 1) return {frame.GetRight() + 1, top};
    if (frame.x - console.x >= screen.x) return {frame.x - console.x, top};
    return {view.x + kPlaceX, view.y + kPlaceY};
}

wxPoint DConsoleDialog::PlaceNow() const {
    wxWindow* frame = GetParent();
    if (!frame) return {kPlaceX, kPlaceY};
    const int display = wxDisplay::GetFromWindow(frame);
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    const wxRect frameRect = frame->GetScreenRect();
    return PlaceFor(screen, frameRect, view_ ? view_->GetScreenRect() : frameRect, GetSize());
}

void DConsoleDialog::ClearText() {
    log_.Clear();
    text_->Clear();
}

bool DConsoleDialog::CopyText() {
    wxClipboardLocker locker;
    if (!locker) return false;
    const bool copied = wxTheClipboard->SetData(new wxTextDataObject(ToWx(log_.text)));
    text_->SetInsertionPointEnd();
    text_->ShowPosition(text_->GetLastPosition());
    return copied;
}

void DConsoleDialog::HideByUser() {
    log_.hiddenByUser = 1;
    Hide();
}
