// The "Getting Started" dialog: one tip at a time from mWstuff/tips.txt. It
// remembers where it stopped in the file (Tip/FilePos), starts again from the
// top when the file changes (Tip/TimeStamp) and can be switched off at start-up
// (Tip/StartUp).
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>

#include <cstdio>
#include <string>

#include "platform/DataRoot.h"

class Settings;
class wxMenuBar;
class wxStaticText;
class wxCheckBox;

// The tips file: one tip per line; lines beginning with a tab, a line break, a
// blank or ';' are skipped.
class TipReader {
public:
    static constexpr const char* kPath = "mWstuff/tips.txt";
    static constexpr const char* kMissing = "Tips-Datei ist im vorgeschriebenen Verzeichnis nicht vorhanden";
    static constexpr const char* kReadFailed = "Probleme beim Lesen der Tips-Datei";

    // Opens the file and goes to the stored place (the top when the file's
    // time changed); `tip` is the first tip to show, or kMissing.
    TipReader(Settings& settings, const std::string& path = platform::DataPath(kPath));
    // Stores the place reached in Tip/FilePos.
    ~TipReader();
    TipReader(const TipReader&) = delete;
    TipReader& operator=(const TipReader&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    // Reads the next tip into `tip`, going round to the top at the end. A file
    // without a single tip gives kMissing after one pass.
    void Next();

    std::string tip;

private:
    Settings& settings_;
    FILE* file_ = nullptr;
};

// The file time in the classic 24-character form ("Sun Dec 13 19:12:16 2026").
std::string TipFileTime(const std::string& path);

class DTipDialog : public wxDialog {
public:
    enum { kTipText = 1004, kShowAtStartup = 1001, kNextTip = 1002, kHeadingFrame = 1000 };
    // The pictures of the data folder's mWstuff/bitmaps: the bulb beside the
    // heading and the dialog's icon.
    static constexpr int kHeadingPicture = 196, kIconPicture = 223;
    static constexpr const char* kHeading = "Please Note...";
    DTipDialog(wxWindow* parent, Settings& settings);

    int showAtStartup = 1;
    TipReader reader;
    // A picture of mWstuff/bitmaps by number (the number of the resource it
    // stands for); not IsOk when it cannot be read.
    static wxBitmap DataBitmap(int number);

private:
    static constexpr int kTipWidth = 420;
    void OnNextTip(wxCommandEvent&);
    void OnClose(wxCommandEvent&);
    // The current tip in the text box, wrapped to the box's width.
    void ShowTip();
    void PaintHeading(wxWindow& area);
    wxBitmap heading_;
    Settings& settings_;
    wxStaticText* text_ = nullptr;
    wxCheckBox* check_ = nullptr;
};

// Command 282 and its menu text.
constexpr int kTipsCommand = 282;
constexpr const char* kTipsMenuText = "Ti&ps und Tricks...";
// Puts the tips command and a separator at the top of the "&?" menu, once.
void EnsureTipsMenuEntry(wxMenuBar* bar);
// Shows the dialog modally (through RunModal).
void ShowTipOfTheDay(wxWindow* parent, Settings& settings);
// True when the tips are to be shown at start-up (Tip/StartUp is not 1).
bool ShowTipsAtStartup(const Settings& settings);
