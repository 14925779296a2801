/*
 * Brings the program up and down. OnInit sends the engine's message boxes to wx, prepares the data
 * folder and calls StartProgram, which builds the frame, reads the start world and starts the
 * view. OnExit removes the hooks that OnInit and StartProgram installed and returns the code that
 * the frame's onEnd stored. The start-failure helpers run earlier, before wx starts, when there is
 * no display to open.
 */
#include "app/TovelApp.h"

#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <cstdio>
#include <filesystem>

#include "app/CommandLine.h"
#include "app/DataSeeding.h"
#include "app/DLoaderDialogs.h"
#include "app/DTipDialog.h"
#include "app/MainFrame.h"
#include "app/RulkView.h"
#include "app/StartWorld.h"
#include "app/ViewHost.h"
#include "app/ViewCanvas.h"
#include "base/Reporter.h"
#include "platform/DataRoot.h"
#include "platform/FileReplace.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Settings.h"
#include "platform/Spawn.h"
#include "platform/d3d/DxObjects.h"
#include "vrml/YvNodeTypeTable.h"

void InstallWindowMessageBoxes() {
    platform::SetMessageBoxHandler([](platform::BoxKind kind, const char* text) {
        // Other threads print and get Ok at once instead of opening a box off the main thread.
        if (!wxIsMainThread()) {
            std::fprintf(stderr, "%s\n", text);
            return platform::BoxAnswer::Ok;
        }
        // Any kind other than Error, Warning or Question shows the information icon.
        const long icon = kind == platform::BoxKind::Error      ? wxICON_ERROR
                          : kind == platform::BoxKind::Warning  ? wxICON_WARNING
                          : kind == platform::BoxKind::Question ? wxICON_QUESTION
                                                                : wxICON_INFORMATION;
        const platform::BoxButtons buttons = platform::ShownBoxButtons();
        // Any button set other than YesNo or Ok shows OK with Cancel.
        const long style = buttons == platform::BoxButtons::YesNo ? wxYES_NO
                           : buttons == platform::BoxButtons::Ok  ? wxOK
                                                                  : wxOK | wxCANCEL;
        // The top window is the parent when the app exists, so the box is modal over the frame;
        // both texts are read as UTF-8.
        int answer = wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(platform::BoxCaption()),
                                  style | icon, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        switch (answer) {
            case wxOK: return platform::BoxAnswer::Ok;
            case wxYES: return platform::BoxAnswer::Yes;
            case wxNO: return platform::BoxAnswer::No;
            // Closing the box, or any other answer, counts as Cancel.
            default: return platform::BoxAnswer::Cancel;
        }
    });
    SetShowMessageHandler([](const std::string& text) {
        if (!wxIsMainThread()) {
            std::fprintf(stderr, "%s\n", text.c_str());
            return wxOK;
        }
        // Returns wx's own answer code, not a BoxAnswer; the caption is fixed.
        return wxMessageBox(wxString::FromUTF8(text), "tovel", wxOK, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    });
}

std::string MissingDisplayText(const char* display, const char* waylandDisplay) {
    // A non-empty DISPLAY wins even when WAYLAND_DISPLAY is also set; an empty variable counts as
    // unset.
    if (display && *display) return {};
    if (waylandDisplay && *waylandDisplay)
        return "tovel cannot open its window: no DISPLAY is set, so XWayland, the X server of this Wayland "
               "desktop (" +
               std::string(waylandDisplay) +
               "), is not reachable, and tovel draws its 3D view through X11. Start XWayland (the desktop's "
               "X11 support, Debian package \"xwayland\") so that DISPLAY is set, then start tovel again.";
    return "tovel cannot open its window: no display is set (neither DISPLAY nor WAYLAND_DISPLAY). Start it "
           "on a desktop, or set DISPLAY to an X server.";
}

void AnnounceStartFailure(const std::string& text, bool stderrIsTerminal) {
    std::fprintf(stderr, "%s\n", text.c_str());
    // On a terminal the standard error text is already seen, so nothing else is launched.
    if (stderrIsTerminal) return;
    ProcessLauncher& launcher = TheProcessLauncher();
    // Any non-zero result from notify-send falls back to logger.
    if (launcher.Launch({"notify-send", "--app-name=tovel", "--urgency=critical", "tovel cannot start", text}) != 0)
        launcher.Launch({"logger", "--tag", "tovel", "--priority", "user.err", "--", text});
}

CMainFrame* StartProgram(const std::vector<std::string>& args, Settings& settings, int& exitCode) {
    platform::IgnoreFileSizeSignal();
    CommandLineScan scan = ScanCommandLine(args, theReporter);
    // The view's static start state is reset before the frame and view are made.
    CRulkView::startPending = true;
    CRulkView::startWorldPath.clear();
    // The settings are saved only when the version was actually raised.
    if (RaiseSettingsVersion(settings)) settings.Save();
    // A post from any thread wakes the idle loop, which drains the queue.
    MessageQueue::Instance().SetWakeHandler([] { wxWakeUpIdle(); });

    auto* frame = new CMainFrame(settings);
    // exitCode is captured by reference, so it must outlive the frame; OnInit passes its member
    // exitCode_.
    frame->onEnd = [&exitCode](int code) { exitCode = code; };
    CRulkView* view = frame->View();
    // A start world that is not there is left out (the default scene shows):
    // asking the user for the program's own file would help nobody.
    const std::string startWorld = ChooseStartWorld(settings);
    std::error_code missing;
    // The world is read before the frame is shown; a failed existence check also leaves it out.
    if (std::filesystem::exists(startWorld, missing)) view->ReadFile(startWorld);
    frame->Show();
    // The keys belong to the view from the start, not to the URL bar that
    // comes first in the frame.
    frame->Canvas()->SetFocus();
    // The canvas's device context is handed over before OnInitialUpdate runs; OnExit clears it
    // again.
    DxSystem::Default().SetContext(frame->Canvas()->DeviceContext());
    if (!view->OnInitialUpdate()) {
        // EndProgram(-1) sets the exit code through onEnd, so OnExit later returns -1.
        frame->EndProgram(-1);
        return nullptr;
    }
    // The command line's file is only stored here, after the start world was read.
    view->pendingArgument = scan.file;
    return frame;
}

bool CRulkApp::OnInit() {
    SetAppName("tovel");
    // The node tables and the state-element lock exist before any node is made.
    initVrmlLibrary();
    InstallWindowMessageBoxes();
    // Static so that the question stays alive while it is registered; OnExit unregisters it.
    static FileNotFoundDialogQuestion fileNotFound;
    SetFileNotFoundQuestion(&fileNotFound);
    std::vector<std::string> args;
    // argv[0], the program itself, is skipped.
    for (int i = 1; i < argc; ++i) args.push_back(argv[i].utf8_string());
    Settings& settings = AppSettings();
    const std::string program = wxStandardPaths::Get().GetExecutablePath().utf8_string();
    // A non-empty result names the missing data: it is shown as a warning, and start-up continues
    // anyway.
    const std::string missing =
        PrepareDataFolder(std::filesystem::path(program).parent_path().string(), ThemeFolder(settings) + "world.wrl");
    if (!missing.empty()) platform::ShowMessageBox(platform::BoxKind::Warning, missing.c_str(), platform::BoxButtons::Ok);
    CMainFrame* frame = StartProgram(args, settings, exitCode_);
    if (!frame) return false;
    SetTopWindow(frame);
    // Without the tips (reported above with the rest of the missing data)
    // the start-up tip would only say that they are missing.
    std::error_code noTips;
    if (ShowTipsAtStartup(settings) && std::filesystem::exists(platform::DataPath(TipReader::kPath), noTips))
        ShowTipOfTheDay(frame, settings);
    return true;
}

int CRulkApp::OnExit() {
    // The hooks into the window system are cleared before wxApp::OnExit, so later posts, boxes and
    // questions no longer reach wx.
    MessageQueue::Instance().SetWakeHandler(nullptr);
    DxSystem::Default().SetContext(nullptr);
    platform::SetMessageBoxHandler(nullptr);
    SetShowMessageHandler(nullptr);
    SetFileNotFoundQuestion(nullptr);
    wxApp::OnExit();
    return exitCode_;
}
