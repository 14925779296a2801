// The main frame: menus built from the command table, a hidden toolbar, the URL
// bar over the view's GL canvas, a hidden chat bar that the user may dock at
// the top or the bottom or float, and a status bar of three panes. It
// remembers its size in the settings and drives the idle-time frame loop.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include "app/LoadMeter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxAuiManager;
class wxComboBox;
class wxFileHistory;
class wxPanel;
class BitmapStatusBar;
class CRulkView;
class Settings;
class ViewCanvas;

// The frame's starting size from tovel/WinSizeX and WinSizeY: above 2048 wide
// it starts maximised; otherwise a width of 320 or more and a height of 240 or
// more replace the default (-1) one by one. Its place, when both of
// tovel/WinPosX and WinPosY are stored.
struct FrameSize {
    int width = -1;
    int height = -1;
    bool maximised = false;
    // tovel/WinPosX and WinPosY, written with the size: where the frame was.
    bool placed = false;
    int x = 0, y = 0;
};
FrameSize FrameSizeFromSettings(const Settings& settings);

class wxMenu;
enum class MenuId;
// A new menu of the command table's entries of one menu-bar menu (the
// right-button menu takes Camera, Render and Tools this way).
wxMenu* CreateCommandMenu(MenuId menu);

// The command whose menu entry shows the key (a wx key code with wxMOD_*
// modifiers) as its accelerator; 0 when no entry does. Such a key runs the
// command wherever the focus is, before any window's own key handling.
int MenuAcceleratorCommand(int keyCode, int modifiers);

class CMainFrame : public wxFrame {
public:
    explicit CMainFrame(Settings& settings);
    ~CMainFrame() override;

    CRulkView* View() const { return view_.get(); }
    ViewCanvas* Canvas() const { return canvas_; }
    wxPanel* UrlBar() const { return urlBar_; }
    wxPanel* ChatBar() const { return chatBar_; }
    wxComboBox* UrlCombo() const { return urlCombo_; }
    wxComboBox* ChatCombo() const { return chatCombo_; }
    wxFileHistory* RecentFiles() const { return recent_.get(); }
    // The window's own size, without the frame the window manager draws
    // around it: what tovel/WinSizeX and WinSizeY store and the next start
    // gives the window again.
    wxSize InsideSize() const;
    // The top-left corner of the window manager's frame around the window,
    // as the display server has it: the place the next start gives the window.
    wxPoint FramePlace() const;

    // Pane 0, repainted at once; an empty text shows the idle text "Ok".
    void SetStatusText(const wxString& text, int number = 0) override;
    void SetStatusText(const std::string& text) { SetStatusText(wxString::FromUTF8(text)); }
    void ShowChatBar(bool show);
    bool ChatBarShown() const;
    // Full screen shows the view alone: the URL and chat bars go, and come
    // back as they were.
    void HideBarsForFullScreen();
    void RestoreBarsAfterFullScreen();
    // A line at the end of the chat bar's list.
    void AddChatLine(const std::string& text);
    // The chat combo box's edit text to the end of its drop-down list.
    void AppendChatEditText();
    void SetUrlList(const std::vector<std::string>& urls);
    void AddRecentFile(const std::string& path);
    // The URL bar's text becomes address, the address of the world now shown.
    void ShowWorldAddress(const std::string& address);

    // Ends the program at once with code, without the closing work (settings,
    // saved world): used after the start world was restored.
    void EndProgram(int code);
    // Receives the exit code of EndProgram, and 0 after a normal close.
    std::function<void(int)> onEnd;

    // One idle step: posted messages, then the view's; false when nothing more
    // is wanted (also while the frame is hidden or minimised).
    bool IdleStep(int count);

    // The load meter's panes 1 (processor) and 2 (memory): the bitmap
    // resource each shows (224..231), the status bar's pane data. The meter's
    // thread hands new values to the user-interface thread, which alone sets them.
    int MeterPaneResource(int pane) const;
    void SetMeterPanes(int cpuResource, int memoryResource);
    void StopLoadMeter() { meter_.Stop(); }
    // Where a file dialog starts: the shown world's folder when it is a local
    // file, else the folder last chosen.
    wxString FileDialogFolder() const;

private:
    void DestroyAfterModalDialogs();
    void BuildMenus();
    void KeepExitLast();
    void BuildToolBar();
    void BuildBars();
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    void DoGiveHelp(const wxString& help, bool show) override;
    void StartLoadMeter();

    Settings& settings_;
    ViewCanvas* canvas_ = nullptr;
    // The frame's docking: the view (URL bar over canvas) in the middle, the
    // chat bar docked at the top or the bottom or floating.
    std::unique_ptr<wxAuiManager> docking_;
    wxPanel* urlBar_ = nullptr;
    wxPanel* chatBar_ = nullptr;
    // The bars that full screen hid.
    bool urlBarHidden_ = false, chatBarHidden_ = false;
    wxComboBox* urlCombo_ = nullptr;
    wxComboBox* chatCombo_ = nullptr;
    std::unique_ptr<wxFileHistory> recent_;
    wxString lastFileFolder_;  // the folder last chosen in Read file or Save As
    std::unique_ptr<CRulkView> view_;
    int idleCount_ = 0;
    LoadMeter meter_;
    BitmapStatusBar* statusBar_ = nullptr;
    wxString lastHint_;  // the prompt pane 0 shows while a menu is open
    bool ended_ = false;
    // Runs the chat connection on the user-interface thread once a world
    // entered a chat room.
    wxTimer chatTimer_;
};
