// The console window (dialog 238, "tovel console"): a read-only text of the
// browser's messages with "Copy", "Clear", "Hide" and "Close". Modeless, made
// once by the view and fed by its message sink.
#pragma once

#include <wx/dialog.h>

#include "app/ConsoleLog.h"

class wxTextCtrl;

class DConsoleDialog : public wxDialog {
public:
    enum { kText = 259, kCopy = 224, kClear = 329, kHide = 0, kClose = wxID_OK };

    // view: the 3D view of the main window (parent), which the console is
    // placed against.
    explicit DConsoleDialog(wxWindow* parent, wxWindow* view = nullptr);

    // Appends message as a block of lines and keeps the newest line in view;
    // then shows the window without taking the focus, unless the user hid it.
    void Append(const char* message);
    void ClearText();
    // The whole text to the clipboard; false when the clipboard cannot be opened.
    bool CopyText();
    // "Hide": no more showing by itself. "Close": hidden until the next message.
    void HideByUser();
    void CloseWindow() { Hide(); }

    const ConsoleLog& Log() const { return log_; }

    // Where the console opens on the screen (the work area `screen`): beside
    // the main window `frame` where the screen has room for `console` there,
    // else kPlaceX, kPlaceY inside the view `view`; so never over the main
    // window's menu and URL bar.
    static wxPoint PlaceFor(const wxRect& screen, const wxRect& frame, const wxRect& view, const wxSize& console);
    static constexpr int kPlaceX = 200, kPlaceY = 10;

private:
    // The place for the window as the main window stands now.
    wxPoint PlaceNow() const;

    wxWindow* view_;
    wxPoint place_;
    ConsoleLog log_;
    wxTextCtrl* text_;
    // Until the window manager has placed the console at its first showing
    // (or the user has taken it).
    bool placing_ = true;
};
