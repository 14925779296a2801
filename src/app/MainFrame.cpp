#include "app/MainFrame.h"

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/aui/framemanager.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <cstring>
#include <filesystem>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "app/BitmapStatusBar.h"
#include "app/Commands.h"
#include "app/DAboutDialog.h"
#include "app/DTipDialog.h"
#include "app/FileTypes.h"
#include "app/RulkView.h"
#include "app/SceneDialogCommands.h"
#include "app/ViewCanvas.h"
#include "app/ViewHost.h"
#include "nodes/mWstuff/ChatContainerDlg.h"
#include "media/FileTypes.h"
#include "media/YFile.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Settings.h"

namespace {

// The hidden toolbar's buttons in order; 0 is a separator.
const int kToolBarIds[] = {32820, 57664, 0,     32782, 32784, 32785, 32796, 0,     32779, 32777, 32778,
                           32780, 32781, 32773, 0,     32844, 0,     32832, 0,     32849, 32899};
const char* const kToolTips[] = {"Read file",   "About",          "Wireframe", "Flat Shading",
                                 "Smooth Shading", "Textured",    "Rotate camera", "Zoom camera",
                                 "Move",        "Turn camera",    "Walk",      "Reset camera",
                                 "Animate",     "Abort",          "TreeEditor", "Transform"};

const char* const kReadFileFilter =
    "all 3D-Files|*.3dv;*.geo;*.raw;*.obj;*.wrl;*.wrz;*.gz;*.url;*.vrl;*.bmp;*.dib;*.rgb;*.jpg;*.jpeg;*.gif;*.tga;"
    "*.ppm;*.png|3DV-Files (*.3dv)|*.3dv|VRML 1.0/2.0 Files (*.wrl)|*.wrl;*.vrml;*.wrl.gz;*.wrz;*.iv|"
    "WWW Url References (*.vrl,*.url)|*.vrl;*.url|Image-Files (*.bmp;*.dib;*.rgb;*.jpg;*.jpeg;*.gif;*.tga;*.ppm;"
    "*.png)|*.bmp;*.dib;*.rgb;*.jpg;*.jpeg;*.gif;*.tga;*.ppm;*.png|All Files (*.*)|*.*";
const char* const kSaveAsFilter =
    "VRML-Files (*.wrl;*.vrml)|*.wrl|3DV-Files (*.3dv)|*.3dv|3DW-Files (*.3dw)|*.3dw";

// What pane 0 shows when nothing else is to be said.
const char* const kIdleText = "Ok";

std::string ReplaceQuestion(const std::string& path) {
    return path + " already exists.\nDo you want to replace it?";
}

}  // namespace

FrameSize FrameSizeFromSettings(const Settings& s) {
    FrameSize size;
    int x = s.GetInt("tovel", "WinSizeX", 0);
    int y = s.GetInt("tovel", "WinSizeY", 0);
    if (x > 2048) {
        size.maximised = true;
        return size;
    }
    if (x >= 320) size.width = x;
    if (y >= 240) size.height = y;
    size.placed = s.Has("tovel", "WinPosX") && s.Has("tovel", "WinPosY");
    if (size.placed) {
        size.x = s.GetInt("tovel", "WinPosX", 0);
        size.y = s.GetInt("tovel", "WinPosY", 0);
    }
    return size;
}

CMainFrame::CMainFrame(Settings& settings) : settings_(settings) {
    FrameSize size = FrameSizeFromSettings(settings);
    // The desktop's title bar stays: without it the window manager gives the
    // user no way to move or close the window.
    // Without a saved size the window takes three quarters of the desktop, as
    // a new top-level window does where the system places it; the toolkit's
    // own default is too small to use.
    const wxRect desktop = wxGetClientDisplayRect();
    const wxSize initial(size.width > 0 ? size.width : desktop.width * 3 / 4,
                         size.height > 0 ? size.height : desktop.height * 3 / 4);
    // A stored place counts while a corner of the title bar is on a display
    // (a display taken away since would leave the window out of reach).
    const bool placed = size.placed && wxDisplay::GetFromPoint(wxPoint(size.x + 16, size.y + 8)) != wxNOT_FOUND;
    Create(nullptr, wxID_ANY, "tovel 2.05", placed ? wxPoint(size.x, size.y) : wxDefaultPosition, initial);
    // The toolkit takes a size as the outer one and subtracts the window
    // manager's frame when it knows it already (a window before this one in
    // the process): the stored size is the inside one, and it is given whole.
    if (const wxSize inside = InsideSize(); inside != initial) SetSize(initial + (GetSize() - inside));
    // The toolkit would hold the first show back until the window manager has
    // told it the size of its decorations, and then lay the frame out from a
    // one-pixel allocation, which the menu bar cannot fit into (GTK complains
    // at every start). Shown at once, the frame is laid out at its own size;
    // the decorations are taken into account when the manager reports them.
    m_deferShow = false;
    if (!placed && (size.width <= 0 || size.height <= 0)) Centre();
    if (size.maximised) Maximize(true);
    BuildMenus();
    BuildToolBar();
    BuildBars();
    statusBar_ = new BitmapStatusBar(this);
    statusBar_->SetFieldsCount(3);
    SetStatusBar(statusBar_);
    wxStatusBar* status = statusBar_;
    const int widths[] = {-1, 12, 12};
    const int styles[] = {wxSB_FLAT, wxSB_FLAT, wxSB_FLAT};
    status->SetStatusWidths(3, widths);
    status->SetStatusStyles(3, styles);
    SetStatusText(wxString());
    StartLoadMeter();

    view_ = std::make_unique<CRulkView>(this, canvas_, settings_);
    canvas_->SetView(view_.get());
    view_->OnCreate();

    DragAcceptFiles(true);
    Bind(wxEVT_MENU, &CMainFrame::OnCommand, this);
    Bind(wxEVT_BUTTON, &CMainFrame::OnCommand, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateCommand, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
    chatTimer_.SetOwner(this);
    Bind(wxEVT_TIMER, [](wxTimerEvent&) { PollChat(); }, chatTimer_.GetId());
    // The browser's device follows where the window is and gets its palette
    // back when the window is activated.
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        e.Skip();
        if (view_ && view_->browser) view_->browser->OnMove(e.GetPosition().x, e.GetPosition().y);
    });
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
        e.Skip();
        if (e.GetActive() && view_ && view_->browser) view_->browser->OnActivate();
    });
    // Enter in a bar's combo box: the URL goes to the world as with Go!, the
    // chat text to "Talk!". The URL bar takes Enter before its text does, so
    // an open completion list cannot swallow it.
    urlCombo_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        const int key = e.GetKeyCode();
        if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || e.HasAnyModifiers()) {
            e.Skip();
            return;
        }
        wxCommandEvent go(wxEVT_BUTTON, cmd::kUrlGo);
        GetEventHandler()->ProcessEvent(go);
    });
    urlCombo_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
        canvas_->SetFocus();
        view_->OpenFromUrlBar(urlCombo_->GetValue().utf8_string());
    });
    chatCombo_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        wxCommandEvent talk(wxEVT_BUTTON, cmd::kChatTalk);
        wxPostEvent(this, talk);
    });
    wxAcceleratorEntry keys[] = {{wxACCEL_CTRL, 'K', cmd::ToWxId(cmd::kSendVemka)}};
    SetAcceleratorTable(wxAcceleratorTable(1, keys));
}

CMainFrame::~CMainFrame() {
    meter_.Stop();
    chatTimer_.Stop();
    if (docking_) docking_->UnInit();
}

wxMenu* CreateCommandMenu(MenuId id) {
    auto* menu = new wxMenu;
    for (size_t i = 0; i < kCommandCount; ++i) {
        const CommandEntry& e = kCommands[i];
        if (e.menu != id) continue;
        if (e.separatorBefore && menu->GetMenuItemCount() > 0) menu->AppendSeparator();
        menu->Append(cmd::ToWxId(e.id), e.label, e.prompt, e.check ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    return menu;
}

int MenuAcceleratorCommand(int keyCode, int modifiers) {
    if (keyCode >= 'a' && keyCode <= 'z') keyCode += 'A' - 'a';
    int flags = 0;
    if (modifiers & wxMOD_CONTROL) flags |= wxACCEL_CTRL;
    if (modifiers & wxMOD_ALT) flags |= wxACCEL_ALT;
    if (modifiers & wxMOD_SHIFT) flags |= wxACCEL_SHIFT;
    for (size_t i = 0; i < kCommandCount; ++i) {
        const char* tab = std::strchr(kCommands[i].label, '\t');
        if (!tab) continue;
        wxAcceleratorEntry entry;
        if (entry.FromString(wxString::FromUTF8(tab + 1)) && entry.GetKeyCode() == keyCode && entry.GetFlags() == flags)
            return kCommands[i].id;
    }
    return 0;
}

void CMainFrame::BuildMenus() {
    auto* bar = new wxMenuBar;
    wxMenu* menus[static_cast<size_t>(MenuId::Count)];
    for (size_t i = 0; i < static_cast<size_t>(MenuId::Count); ++i) {
        menus[i] = new wxMenu;
        bar->Append(menus[i], kMenuTitles[i]);
    }
    recent_ = std::make_unique<wxFileHistory>(4, cmd::ToWxId(cmd::kRecentFile1));
    for (size_t i = 0; i < kCommandCount; ++i) {
        const CommandEntry& e = kCommands[i];
        wxMenu* menu = menus[static_cast<size_t>(e.menu)];
        if (e.separatorBefore) menu->AppendSeparator();
        menu->Append(cmd::ToWxId(e.id), e.label, e.prompt, e.check ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    SetMenuBar(bar);
    EnsureTipsMenuEntry(bar);
    for (int i = 4; i >= 1; --i) {
        std::string file = settings_.GetString("Recent File List", "File" + std::to_string(i), "");
        if (!file.empty()) recent_->AddFileToHistory(wxString::FromUTF8(file));
    }
    KeepExitLast();
}

// The File menu ends with the recent files, each named by its whole path or
// address, between two separators, and Exit below them. The entries are made
// here from the history, which keeps no menu of its own: its own entries name
// a file beside the newest one by its bare name and come in after Exit.
void CMainFrame::KeepExitLast() {
    wxMenu* file = GetMenuBar()->GetMenu(static_cast<int>(MenuId::File));
    for (int i = 0; i < 4; ++i)
        if (wxMenuItem* entry = file->FindChildItem(cmd::ToWxId(cmd::kRecentFile1 + i))) file->Destroy(entry);
    wxMenuItem* exit = file->Remove(cmd::ToWxId(cmd::kAppExit));
    if (!exit) return;
    auto lastIsSeparator = [file] {
        const size_t count = file->GetMenuItemCount();
        return count > 0 && file->FindItemByPosition(count - 1)->IsSeparator();
    };
    while (lastIsSeparator()) file->Destroy(file->FindItemByPosition(file->GetMenuItemCount() - 1));
    if (recent_->GetCount() > 0) file->AppendSeparator();
    for (size_t i = 0; i < recent_->GetCount(); ++i) {
        wxString name = recent_->GetHistoryFile(i);
        name.Replace("&", "&&");
        file->Append(cmd::ToWxId(cmd::kRecentFile1 + int(i)), wxString::Format("&%d %s", int(i + 1), name));
    }
    file->AppendSeparator();
    file->Append(exit);
}

void CMainFrame::BuildToolBar() {
    wxToolBar* tools = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
    size_t tip = 0;
    for (int id : kToolBarIds) {
        if (id == 0) {
            tools->AddSeparator();
            continue;
        }
        const CommandEntry* e = FindCommand(id);
        tools->AddTool(cmd::ToWxId(id), kToolTips[tip], wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_TOOLBAR, wxSize(16, 15)),
                       kToolTips[tip], wxITEM_NORMAL);
        if (e) tools->SetToolLongHelp(cmd::ToWxId(id), e->prompt);
        ++tip;
    }
    tools->Realize();
    // No menu command shows it.
    tools->Hide();
}

void CMainFrame::BuildBars() {
    // The view: the URL bar, which stays at the top, over the canvas.
    auto* view = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    urlBar_ = new wxPanel(view, cmd::kUrlBar);
    auto* url = new wxBoxSizer(wxHORIZONTAL);
    urlCombo_ = new wxComboBox(urlBar_, cmd::kUrlCombo, "", wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxTE_PROCESS_ENTER);
    url->Add(urlCombo_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    url->Add(new wxButton(urlBar_, cmd::kUrlGo, "Go!"), 0, wxALL, 2);
    url->Add(new wxButton(urlBar_, cmd::kUrlHome, "Home"), 0, wxALL, 2);
    urlBar_->SetSizer(url);
    top->Add(urlBar_, 0, wxEXPAND);
    canvas_ = new ViewCanvas(view);
    top->Add(canvas_, 1, wxEXPAND);
    view->SetSizer(top);

    chatBar_ = new wxPanel(this, cmd::kChatBar);
    auto* chat = new wxBoxSizer(wxHORIZONTAL);
    chat->Add(new wxButton(chatBar_, cmd::kChatTalk, "Talk!"), 0, wxALL, 2);
    const wxString greetings[] = {"hi everybody!", "all your base are belong to us!"};
    chatCombo_ = new wxComboBox(chatBar_, cmd::kChatCombo, "", wxDefaultPosition, wxDefaultSize, 2, greetings,
                                wxTE_PROCESS_ENTER);
    chat->Add(chatCombo_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    chatBar_->SetSizer(chat);

    docking_ = std::make_unique<wxAuiManager>(this);
    docking_->AddPane(view, wxAuiPaneInfo().Name("view").CenterPane().PaneBorder(false));
    // The chat bar docks at the bottom, hidden. Its gripper drags it to the
    // top or the bottom, or out into a window of its own. A minimum size
    // (its natural one) lets it stretch along the frame when docked.
    const wxSize chatSize = chatBar_->GetBestSize();
    docking_->AddPane(chatBar_, wxAuiPaneInfo()
                                    .Name("chat")
                                    .ToolbarPane()
                                    .Bottom()
                                    .LeftDockable(false)
                                    .RightDockable(false)
                                    .PaneBorder(false)
                                    .BestSize(chatSize)
                                    .MinSize(chatSize)
                                    .FloatingSize(wxSize(chatSize.x * 2, chatSize.y + 8))
                                    .Hide());
    docking_->Update();
}

void CMainFrame::SetStatusText(const wxString& text, int number) {
    wxFrame::SetStatusText(number == 0 && text.empty() ? wxString(kIdleText) : text, number);
    if (GetStatusBar()) GetStatusBar()->Update();
}

// A menu entry's or a tool's prompt while it is highlighted; when the menu
// closes the idle text comes back, unless a command wrote its own text since.
void CMainFrame::DoGiveHelp(const wxString& help, bool show) {
    if (!GetStatusBar()) return;
    if (show) {
        lastHint_ = help;
        SetStatusText(help);
        return;
    }
    const wxString shown = GetStatusBar()->GetStatusText(0);
    if (shown == lastHint_ || (lastHint_.empty() && shown == kIdleText)) SetStatusText(wxString());
    lastHint_.clear();
}

void CMainFrame::ShowChatBar(bool show) {
    docking_->GetPane(chatBar_).Show(show);
    docking_->Update();
}

bool CMainFrame::ChatBarShown() const { return docking_->GetPane(chatBar_).IsShown(); }

void CMainFrame::HideBarsForFullScreen() {
    urlBarHidden_ = urlBar_->IsShown();
    chatBarHidden_ = ChatBarShown();
    urlBar_->Hide();
    canvas_->GetParent()->Layout();
    if (chatBarHidden_) ShowChatBar(false);
}

void CMainFrame::RestoreBarsAfterFullScreen() {
    if (urlBarHidden_) urlBar_->Show();
    canvas_->GetParent()->Layout();
    if (chatBarHidden_) ShowChatBar(true);
    urlBarHidden_ = chatBarHidden_ = false;
}

void CMainFrame::AddChatLine(const std::string& text) { chatCombo_->Append(wxString::FromUTF8(text)); }

void CMainFrame::AppendChatEditText() { chatCombo_->Append(chatCombo_->GetValue()); }

void CMainFrame::SetUrlList(const std::vector<std::string>& urls) {
    wxString text = urlCombo_->GetValue();
    urlCombo_->Clear();
    for (const std::string& u : urls) urlCombo_->Append(wxString::FromUTF8(u));
    urlCombo_->ChangeValue(text);
}

void CMainFrame::AddRecentFile(const std::string& path) {
    recent_->AddFileToHistory(wxString::FromUTF8(path));
    KeepExitLast();
}

void CMainFrame::ShowWorldAddress(const std::string& address) { urlCombo_->ChangeValue(wxString::FromUTF8(address)); }

void CMainFrame::EndProgram(int code) {
    meter_.Stop();
    chatTimer_.Stop();
    ended_ = true;
    if (onEnd) onEnd(code);
    DestroyAfterModalDialogs();
}

// A modal dialog of the frame (the tip of the day at start-up, say) may be
// running on its caller's stack with this frame as its parent: destroying the
// frame under it would delete that dialog a second time. Such dialogs are
// ended first, and the frame goes once their loops have given control back.
void CMainFrame::DestroyAfterModalDialogs() {
    bool modal = false;
    for (wxWindow* child : GetChildren()) {
        if (auto* dialog = dynamic_cast<wxDialog*>(child); dialog && dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
            modal = true;
        }
    }
    if (modal)
        CallAfter([this] { DestroyAfterModalDialogs(); });
    else
        Destroy();
}

bool CMainFrame::IdleStep(int count) {
    if (ended_ || !IsShown() || IsIconized()) return false;
    MessageQueue::Instance().DispatchPending();
    if (ended_) return false;
    // The chat connection runs from the first room a world entered on.
    if (!chatTimer_.IsRunning() && view_->browser && view_->browser->chatDialog) chatTimer_.Start(50);
    if (CRulkView::startPending) {
        view_->OnDraw();
        return !ended_;
    }
    return view_->OnIdleStep(count);
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
    bool more = IdleStep(idleCount_);
    idleCount_ = more ? idleCount_ + 1 : 0;
    if (more) event.RequestMore();
    event.Skip();
}

void CMainFrame::OnCommand(wxCommandEvent& event) {
    const int id = cmd::FromWxId(event.GetId());
    if (view_->OnCommand(id)) return;
    if (HandleSceneDialogCommand(*view_, id)) return;
    if (view_->HandleGeometryCommand(id)) return;
    if (id >= cmd::kRecentFile1 && id < cmd::kRecentFile1 + 4) {
        view_->ReadFile(recent_->GetHistoryFile(static_cast<size_t>(id - cmd::kRecentFile1)).utf8_string());
        return;
    }
    switch (id) {
    case kTipsCommand:
        ShowTipOfTheDay(this, settings_);
        return;
    case cmd::kRegisterFileTypes:
        OnRegisterFileTypes(this);
        return;
    case cmd::kFileOpen:
    case cmd::kReadFile: {
        wxFileDialog dialog(this, "Read 3D Object from File", FileDialogFolder(), "", kReadFileFilter,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK) return;
        lastFileFolder_ = dialog.GetDirectory();
        view_->ReadFile(dialog.GetPath().utf8_string());
        return;
    }
    case cmd::kSaveAs: {
        // The session is saved first, whatever the dialog gives.
        view_->SaveSession();
        wxFileDialog dialog(this, "Write object to 3D file", FileDialogFolder(), "", kSaveAsFilter, wxFD_SAVE);
        if (RunModal(dialog) != wxID_OK) return;
        lastFileFolder_ = dialog.GetDirectory();
        wxFileName name(dialog.GetPath());
        if (!name.HasExt()) name.SetExt("wrl");
        // Asked once the name has its extension, as a save dialog asks
        // before it replaces a file that is there.
        const std::string path = name.GetFullPath().utf8_string();
        if (name.FileExists() && platform::ShowMessageBox(platform::BoxKind::Question, ReplaceQuestion(path).c_str(),
                                                          platform::BoxButtons::YesNo) != platform::BoxAnswer::Yes)
            return;
        view_->SaveAs(path);
        return;
    }
    case cmd::kAppAbout:
    case cmd::kAbout: {
        DAboutDialog about(this);
        // Only the menu's About says so when the box cannot be made.
        if (RunModal(about) == -1 && id == cmd::kAbout) ShowMessage("Dialog box could not be created!");
        return;
    }
    case cmd::kAppExit: Close(); return;
    case cmd::kOpenUrl: view_->ShowOpenUrlDialog(); return;
    case cmd::kReload: view_->Reload(); return;
    case cmd::kAbort: view_->Abort(); return;
    case cmd::kUrlBar: return;  // the view takes it and does nothing
    case cmd::kChatBar: ShowChatBar(!ChatBarShown()); return;
    case cmd::kResetCamera:
    case cmd::kUrlHome:
        view_->ResetView();
        canvas_->SetFocus();
        return;
    case cmd::kUrlGo: {
        std::string text = urlCombo_->GetValue().utf8_string();
        if (!text.empty()) {
            canvas_->SetFocus();
            view_->OpenFromUrlBar(text);
        }
        return;
    }
    case cmd::kSendVemka: view_->SendToWorldInterface("vemka"); return;
    case cmd::kChatTalk: view_->SendChatToWorldInterface(chatCombo_->GetValue().utf8_string()); return;
    default: event.Skip();
    }
}

// The folder of the world shown when it is a local file (what the user most
// likely wants next), else the folder last chosen in a file dialog.
wxString CMainFrame::FileDialogFolder() const {
    const char* url = view_->browser ? view_->browser->GetWorldUrl() : nullptr;
    if (url && *url && !IsRemoteUrl(url)) {
        const std::filesystem::path folder = std::filesystem::path(FileUrlToLocalPath(url)).parent_path();
        std::error_code ec;
        if (!folder.empty() && std::filesystem::is_directory(folder, ec)) return wxString::FromUTF8(folder.string());
    }
    return lastFileFolder_;
}

void CMainFrame::OnUpdateCommand(wxUpdateUIEvent& event) {
    const int id = cmd::FromWxId(event.GetId());
    bool enabled = true;
    int check = -1;
    if (view_->UpdateCommand(id, enabled, check)) {
        event.Enable(enabled);
        if (check >= 0) event.Check(check != 0);
        return;
    }
    if (view_->UpdateGeometryCommand(id, enabled, check)) {
        event.Enable(enabled);
        if (check >= 0) event.Check(check != 0);
        return;
    }
    bool checked = false;
    if (UpdateSceneDialogCommand(*view_, id, checked)) {
        event.Enable(true);
        event.Check(checked);
        return;
    }
    if (id == cmd::kUrlBar)
        event.Check(urlBar_->IsShown());
    else if (id == cmd::kChatBar)
        event.Check(ChatBarShown());
    else if (id == cmd::kReadFile)
        event.Enable(!YFile::IsBusy(false));
    else
        event.Skip();
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
    for (int i = 0; i < event.GetNumberOfFiles(); ++i) view_->ReadFile(event.GetFiles()[i].utf8_string());
}

// The toolkit's own position is the last configure event's, less a frame size
// it caches per kind of window; where that cache does not (yet) hold this
// window's frame it is the inside's origin, and storing it moves the window
// down by the title bar at every start. The server knows the frame itself.
wxPoint CMainFrame::FramePlace() const {
#ifdef __WXGTK__
    if (GdkWindow* window = gtk_widget_get_window(m_widget); window && gtk_widget_get_mapped(m_widget)) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(window, &frame);
        return wxPoint(frame.x, frame.y);
    }
#endif
    return GetPosition();
}

wxSize CMainFrame::InsideSize() const {
#ifdef __WXGTK__
    wxSize inside;
    GTKDoGetSize(&inside.x, &inside.y);
    return inside;
#else
    return GetSize();
#endif
}

void CMainFrame::OnClose(wxCloseEvent&) {
    meter_.Stop();
    chatTimer_.Stop();
    if (settings_.GetInt("tovel", "saveWindowSize", 1) && !IsIconized() && !IsMaximized()) {
        const wxSize size = InsideSize();
        settings_.SetInt("tovel", "WinSizeX", size.x);
        settings_.SetInt("tovel", "WinSizeY", size.y);
        const wxPoint place = FramePlace();
        settings_.SetInt("tovel", "WinPosX", place.x);
        settings_.SetInt("tovel", "WinPosY", place.y);
    }
    view_->OnDestroy();
    for (size_t i = 0; i < 4; ++i) {
        std::string file = i < recent_->GetCount() ? recent_->GetHistoryFile(i).utf8_string() : std::string();
        settings_.SetString("Recent File List", "File" + std::to_string(i + 1), file);
    }
    settings_.Save();
    ended_ = true;
    if (onEnd) onEnd(0);
    Destroy();
}

// ---------------------------------------------------------------------------
// The load meter in status-bar panes 1 and 2.

void CMainFrame::StartLoadMeter() {
    for (int pane = 1; pane <= 2; ++pane) statusBar_->SetPaneData(pane, uintptr_t(MeterResource(0)));
    // The thread never touches a window: its values reach the panes as calls
    // queued to this frame, which the frame's destruction discards.
    meter_.Start([this](int cpu, int memory) { CallAfter([this, cpu, memory] { SetMeterPanes(cpu, memory); }); });
}

int CMainFrame::MeterPaneResource(int pane) const { return int(statusBar_->GetPaneData(pane)); }

void CMainFrame::SetMeterPanes(int cpuResource, int memoryResource) {
    const int resources[2] = {cpuResource, memoryResource};
    for (int pane = 1; pane <= 2; ++pane)
        if (MeterPaneResource(pane) != resources[pane - 1])
            statusBar_->SetPaneData(pane, uintptr_t(resources[pane - 1]));
}
