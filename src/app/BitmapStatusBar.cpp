/*
 * Draws panes 1 and 2 from PNG files chosen by each pane's stored number and leaves the other
 * panes to wxStatusBar. SetPaneData stores the number and repaints the pane, painting reaches
 * DrawField, and DrawItem turns the number into a path through BitmapPath, then loads and copies
 * the picture.
 */
#include "app/BitmapStatusBar.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>

#include <algorithm>

#include "platform/DataRoot.h"

BitmapStatusBar::BitmapStatusBar(wxWindow* parent, wxWindowID id) : wxStatusBar(parent, id, wxSTB_DEFAULT_STYLE) {
    // DrawItem loads every picture as PNG, so the handler is registered once if wxImage has none
    // yet.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
}

void BitmapStatusBar::SetPaneData(int pane, uintptr_t data) {
    if (!IsOwnerDrawn(pane)) return;
    // Pane 1 uses slot 0 and pane 2 slot 1; the IsOwnerDrawn check keeps the index in range.
    paneData_[pane - 1] = data;
    wxRect rect;
    if (GetFieldRect(pane, rect)) RefreshRect(rect);
}

uintptr_t BitmapStatusBar::GetPaneData(int pane) const { return IsOwnerDrawn(pane) ? paneData_[pane - 1] : 0; }

std::string BitmapStatusBar::BitmapPath(uintptr_t data) {
    // Only the low 16 bits name the file: data 0x10005 gives 5.png.
    return platform::DataRoot() + "mWstuff/bitmaps/" + std::to_string(data & 0xffff) + ".png";
}

void BitmapStatusBar::DrawPane(wxDC& dc, int pane) {
    // DrawPane takes any index from its caller, so the index is checked against the field count
    // first.
    if (pane < 0 || pane >= int(GetFieldsCount())) return;
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    DrawField(dc, pane, dc.GetCharHeight());
}

void BitmapStatusBar::DrawField(wxDC& dc, int i, int textHeight) {
    if (!IsOwnerDrawn(i)) {
        wxStatusBar::DrawField(dc, i, textHeight);
        return;
    }
    wxRect rect;
    if (GetFieldRect(i, rect) && rect.width > 0 && rect.height > 0) DrawItem(dc, i, rect);
}

void BitmapStatusBar::DrawItem(wxDC& dc, int pane, const wxRect& rect) const {
    const std::string path = BitmapPath(GetPaneData(pane));
    if (!wxFileName::FileExists(wxString::FromUTF8(path))) return;
    wxImage image;
    {
        // A broken file leaves the pane empty instead of raising a log window.
        wxLogNull quiet;
        if (!image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG) || !image.IsOk()) return;
    }
    wxBitmap bitmap(image);
    wxMemoryDC source(bitmap);
    // The copy is cut to the smaller size in each direction: a 40x20 picture in a 30x24 pane shows
    // 30x20.
    const int width = std::min(rect.width, bitmap.GetWidth());
    const int height = std::min(rect.height, bitmap.GetHeight());
    dc.Blit(rect.x, rect.y, width, height, &source, 0, 0);
    // The bitmap is deselected before the memory DC and the bitmap go out of scope.
    source.SelectObject(wxNullBitmap);
}
