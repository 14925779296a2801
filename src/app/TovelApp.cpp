#include "app/TovelApp.h"

#include <wx/msgdlg.h>

#include <cstdio>

#include "app/CommandLine.h"
#include "app/DLoaderDialogs.h"
#include "app/DTipDialog.h"
#include "app/MainFrame.h"
#include "app/RulkView.h"
#include "app/StartWorld.h"
#include "app/ViewHost.h"
#include "app/ViewCanvas.h"
#include "base/Reporter.h"
#include "platform/FileReplace.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Settings.h"
#include "platform/d3d/DxObjects.h"

void InstallWindowMessageBoxes() {
    platform::SetMessageBoxHandler([](platform::BoxKind kind, const char* text) {
        if (!wxIsMainThread()) {
            std::fprintf(stderr, "%s\n", text);
            return platform::BoxAnswer::Ok;
        }
        const long icon = kind == platform::BoxKind::Error      ? wxICON_ERROR
                          : kind == platform::BoxKind::Warning  ? wxICON_WARNING
                          : kind == platform::BoxKind::Question ? wxICON_QUESTION
                                                                : wxICON_INFORMATION;
        const platform::BoxButtons buttons = platform::ShownBoxButtons();
        const long style = buttons == platform::BoxButtons::YesNo ? wxYES_NO
                           : buttons == platform::BoxButtons::Ok  ? wxOK
                                                                  : wxOK | wxCANCEL;
        int answer = wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(platform::BoxCaption()),
                                  style | icon, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        switch (answer) {
            case wxOK: return platform::BoxAnswer::Ok;
            case wxYES: return platform::BoxAnswer::Yes;
            case wxNO: return platform::BoxAnswer::No;
            default: return platform::BoxAnswer::Cancel;
        }
    });
    SetShowMessageHandler([](const std::string& text) {
        if (!wxIsMainThread()) {
            std::fprintf(stderr, "%s\n", text.c_str());
            return wxOK;
        }
        return wxMessageBox(wxString::FromUTF8(text), "tovel", wxOK, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    });
}

CMainFrame* StartProgram(const std::vector<std::string>& args, Settings& settings, int& exitCode) {
    platform::IgnoreFileSizeSignal();
    CommandLineScan scan = ScanCommandLine(args, theReporter);
    CRulkView::startPending = true;
    CRulkView::startWorldPath.clear();
    if (RaiseSettingsVersion(settings)) settings.Save();
    // A post from any thread wakes the idle loop, which drains the queue.
    MessageQueue::Instance().SetWakeHandler([] { wxWakeUpIdle(); });

    auto* frame = new CMainFrame(settings);
    frame->onEnd = [&exitCode](int code) { exitCode = code; };
    CRulkView* view = frame->View();
    view->ReadFile(ChooseStartWorld(settings));
    frame->Show();
    DxSystem::Default().SetContext(frame->Canvas()->DeviceContext());
    if (!view->OnInitialUpdate()) {
        frame->EndProgram(-1);
        return nullptr;
    }
    view->pendingArgument = scan.file;
    return frame;
}

bool CRulkApp::OnInit() {
    SetAppName("tovel");
    InstallWindowMessageBoxes();
    static FileNotFoundDialogQuestion fileNotFound;
    SetFileNotFoundQuestion(&fileNotFound);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(argv[i].utf8_string());
    Settings& settings = AppSettings();
    CMainFrame* frame = StartProgram(args, settings, exitCode_);
    if (!frame) return false;
    SetTopWindow(frame);
    if (ShowTipsAtStartup(settings)) ShowTipOfTheDay(frame, settings);
    return true;
}

int CRulkApp::OnExit() {
    MessageQueue::Instance().SetWakeHandler(nullptr);
    DxSystem::Default().SetContext(nullptr);
    platform::SetMessageBoxHandler(nullptr);
    SetShowMessageHandler(nullptr);
    SetFileNotFoundQuestion(nullptr);
    wxApp::OnExit();
    return exitCode_;
}
