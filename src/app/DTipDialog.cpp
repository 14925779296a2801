/*
 * Shows one tip at a time from a text file, continuing where the last run stopped. TipReader keeps
 * the file open, seeks to the offset stored under Tip/FilePos, and stores the new offset when
 * destroyed. It restarts at 0 when the file's modification time differs from Tip/TimeStamp. Next
 * takes the next line that doesn't start with a blank, tab, line break or ';', wrapping round
 * once. DTipDialog owns a reader, paints a heading with an optional picture, and on Close saves
 * the start-up check under Tip/StartUp.
 */
#include "app/DTipDialog.h"

#include <sys/stat.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

#include <ctime>

#include "app/DAboutDialog.h"
#include "platform/DataRoot.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

namespace {

constexpr int kLineMax = 999;

bool Skipped(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ';'; }

}  // namespace

std::string TipFileTime(const std::string& path) {
    struct stat st {};
    // A file that cannot be stat'ed gives an empty stamp. Otherwise the text is weekday and month
    // names, day of month, time and year.
    if (stat(path.c_str(), &st) != 0) return {};
    struct tm when {};
    localtime_r(&st.st_mtime, &when);
    char text[64];
    strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &when);
    return text;
}

TipReader::TipReader(Settings& settings, const std::string& path) : settings_(settings) {
    // A missing file leaves tip at kMissing and file_ null, so the destructor stores no offset.
    long position = settings_.GetInt("Tip", "FilePos", 0);
    file_ = std::fopen(path.c_str(), "r");
    if (!file_) {
        tip = kMissing;
        return;
    }
    const std::string stamp = TipFileTime(path);
    if (stamp != settings_.GetString("Tip", "TimeStamp", "")) {
        settings_.SetString("Tip", "TimeStamp", stamp);
        // A different stamp means the file changed since the offset was saved, so reading starts
        // from its first line. The new stamp is stored at once.
        position = 0;
    }
    // A negative or unseekable offset shows kReadFailed and returns before Next, so this
    // constructor sets no tip.
    if (position < 0 || std::fseek(file_, position, SEEK_SET) != 0) {
        platform::ShowMessageBox(platform::BoxKind::Information, kReadFailed);
        return;
    }
    Next();
}

TipReader::~TipReader() {
    if (!file_) return;
    // The offset lies just past the last line read, so the next run's first Next shows the tip
    // after this one. It is narrowed to 32 bits for the settings.
    settings_.SetInt("Tip", "FilePos", int32_t(std::ftell(file_)));
    std::fclose(file_);
}

void TipReader::Next() {
    if (!file_) return;
    char line[kLineMax + 1];
    // Going round once more than a full pass finds a tip if the file has one.
    bool wrapped = false;
    for (;;) {
        // fgets reads at most kLineMax characters plus the terminator, and the line keeps its
        // newline.
        if (std::fgets(line, sizeof line, file_)) {
            if (!Skipped(line[0])) {
                tip = line;
                return;
            }
            continue;
        }
        if (wrapped) break;  // a whole pass without a tip
        // At end of file the reader rewinds once. A second end of file from offset 0 means no line
        // qualifies, for example a file of only ';' lines.
        if (std::fseek(file_, 0, SEEK_SET) != 0) {
            platform::ShowMessageBox(platform::BoxKind::Information, kReadFailed);
            return;
        }
        wrapped = true;
    }
    tip = kMissing;
}

DTipDialog::DTipDialog(wxWindow* parent, Settings& settings)
    : wxDialog(parent, wxID_ANY, "Getting Started"), reader(settings), settings_(settings) {
    showAtStartup = ShowTipsAtStartup(settings) ? 1 : 0;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // A frame holds the heading (the bulb and "Please Note..." on white) and
    // the tip below it; the tips icon stands left of the frame.
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    const wxBitmap icon = DataBitmap(kIconPicture);
    if (icon.IsOk()) body->Add(new wxStaticBitmap(this, wxID_ANY, icon), 0, wxALL, 8);
    auto* frame = new wxStaticBoxSizer(wxVERTICAL, this);
    heading_ = DataBitmap(kHeadingPicture);
    // The height is the heading picture's, but at least 24 pixels; the width is the fixed tip
    // width.
    auto* heading = new wxWindow(frame->GetStaticBox(), kHeadingFrame, wxDefaultPosition,
                                 wxSize(kTipWidth, std::max(heading_.IsOk() ? heading_.GetHeight() : 0, 24)));
    heading->SetBackgroundColour(*wxWHITE);
    heading->Bind(wxEVT_PAINT, [this, heading](wxPaintEvent&) { PaintHeading(*heading); });
    frame->Add(heading, 0, wxEXPAND);
    // The box keeps its size; each tip is wrapped to its width.
    text_ = new wxStaticText(frame->GetStaticBox(), kTipText, "", wxDefaultPosition, wxSize(kTipWidth, 120),
                             wxST_NO_AUTORESIZE);
    text_->SetBackgroundColour(*wxWHITE);
    ShowTip();
    frame->Add(text_, 1, wxEXPAND);
    body->Add(frame, 1, wxEXPAND | wxRIGHT | wxTOP, 8);
    sizer->Add(body, 1, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    check_ = new wxCheckBox(this, kShowAtStartup, "&Show Tips at Startup");
    check_->SetValue(showAtStartup != 0);
    row->Add(check_, 1, wxALIGN_CENTER_VERTICAL);
    auto* next = new wxButton(this, kNextTip, "&Next Tip");
    // Without an open file, Next Tip stays disabled.
    next->Enable(reader.IsOpen());
    row->Add(next, 0, wxLEFT, 8);
    auto* close = new wxButton(this, wxID_OK, "&Close");
    close->SetDefault();
    row->Add(close, 0, wxLEFT, 8);
    sizer->Add(row, 0, wxEXPAND | wxALL, 8);
    sizer->Add(new wxStaticText(this, wxID_ANY, "this software uses korvane technology"), 0, wxALL, 8);
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &DTipDialog::OnNextTip, this, kNextTip);
    Bind(wxEVT_BUTTON, &DTipDialog::OnClose, this, wxID_OK);
    // Esc leaves without "&Close": with no Cancel button the dialog would
    // otherwise take Esc for its Close button and store the choice.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE) {
            event.Skip();
            return;
        }
        if (IsModal())
            EndModal(wxID_CANCEL);
        else
            Hide();
    });
}

wxBitmap DTipDialog::DataBitmap(int number) {
    // The PNG handler is registered the first time it is needed.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const wxString path = wxString::FromUTF8(platform::DataRoot() + "mWstuff/bitmaps/" + std::to_string(number) + ".png");
    wxImage image;
    // A missing or broken picture leaves its place empty, without a log window.
    wxLogNull quiet;
    // Any failure returns an invalid bitmap, which callers test with IsOk and leave out.
    if (!wxFileName::FileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_PNG) || !image.IsOk()) return wxBitmap();
    return wxBitmap(image);
}

// White, the bulb at the top left and the heading on one line to its right,
// centred on the bulb's height.
void DTipDialog::PaintHeading(wxWindow& area) {
    wxPaintDC dc(&area);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // The text starts 4 pixels in. With a picture 32 wide it starts at 36 and is centred on the
    // picture's height instead of the area's.
    int x = 4, height = area.GetClientSize().GetHeight();
    if (heading_.IsOk()) {
        dc.DrawBitmap(heading_, 0, 0, true);
        x += heading_.GetWidth();
        height = heading_.GetHeight();
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    const wxSize text = dc.GetTextExtent(kHeading);
    dc.DrawText(kHeading, x, (height - text.GetHeight()) / 2);
}

void DTipDialog::OnNextTip(wxCommandEvent&) {
    reader.Next();
    ShowTip();
}

void DTipDialog::ShowTip() {
    text_->SetLabel(wxString::FromUTF8(reader.tip));
    text_->Wrap(kTipWidth - 8);
}

// Only "&Close" writes the start-up choice; Esc leaves it as it was.
void DTipDialog::OnClose(wxCommandEvent&) {
    showAtStartup = check_->GetValue() ? 1 : 0;
    // The choice is stored inverted: checked writes 0 and unchecked writes 1, which
    // ShowTipsAtStartup reads as off.
    settings_.SetInt("Tip", "StartUp", showAtStartup ? 0 : 1);
    if (IsModal()) EndModal(wxID_OK);
}

// Only a stored 1 turns tips off. A missing key reads as 0, so tips show by default.
bool ShowTipsAtStartup(const Settings& settings) { return settings.GetInt("Tip", "StartUp", 0) != 1; }

void ShowTipOfTheDay(wxWindow* parent, Settings& settings) {
    DTipDialog dialog(parent, settings);
    RunModal(dialog);
}

void EnsureTipsMenuEntry(wxMenuBar* bar) {
    if (!bar) return;
    const int at = bar->FindMenu("&?");
    wxMenu* help = at == wxNOT_FOUND ? nullptr : bar->GetMenu(size_t(at));
    // With no "&?" menu, a new one is appended holding just the tips entry.
    if (!help) {
        help = new wxMenu;
        help->Append(kTipsCommand, kTipsMenuText);
        bar->Append(help, "&?");
        return;
    }
    const wxMenuItemList& items = help->GetMenuItems();
    // If the entry is already first, a repeated call changes nothing.
    if (!items.empty() && items.front()->GetItemLabel() == kTipsMenuText) return;
    // Both inserts go to position 0, so the entry ends first, the separator second, and then the
    // old items.
    help->Insert(0, wxID_SEPARATOR);
    help->Insert(0, kTipsCommand, kTipsMenuText, "Zeigt einen der Tips und Tricks an.");
}
