// The main window's status bar: an ordinary status bar whose panes 1 and 2
// (the load meter's processor and memory panes) show a picture instead of
// text. Each of those panes carries a number as its data; the picture is the
// PNG file of that number in the data root's mWstuff/bitmaps/, read anew at
// every drawing and copied from its top-left corner, cut at the pane's edges.
// The other panes draw their text as usual.
#pragma once

#include <wx/statusbr.h>

#include <cstdint>
#include <string>

class BitmapStatusBar : public wxStatusBar {
public:
    BitmapStatusBar(wxWindow* parent, wxWindowID id = wxID_ANY);

    // The data of an owner-drawn pane (1 or 2); setting it repaints the pane.
    // Other panes hold none (0).
    void SetPaneData(int pane, uintptr_t data);
    uintptr_t GetPaneData(int pane) const;

    // Draws one pane onto dc the way painting the bar does.
    void DrawPane(wxDC& dc, int pane);

    // The picture file of a pane's data: its low 16 bits name it.
    static std::string BitmapPath(uintptr_t data);

protected:
    void DrawField(wxDC& dc, int i, int textHeight) override;

private:
    static bool IsOwnerDrawn(int pane) { return pane == 1 || pane == 2; }
    // Copies the pane's picture into rect; nothing when the file is missing
    // or not a picture.
    void DrawItem(wxDC& dc, int pane, const wxRect& rect) const;

    uintptr_t paneData_[2] = {0, 0};
};
