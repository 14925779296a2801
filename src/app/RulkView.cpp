#include "app/RulkView.h"

#include <chrono>
#include <thread>

#include "app/DOpenUrlDialog.h"
#include "app/MainFrame.h"
#include "app/StartWorld.h"
#include "app/ViewCanvas.h"
#include "base/Reporter.h"
#include "mWstuff/nodes/mWUserWorldInterface.h"
#include "media/ReadVrmlFile.h"
#include "media/YFile.h"
#include "platform/Settings.h"
#include "vrml/YvAtom.h"
#include "vrml/YvScene.h"

bool CRulkView::startPending = true;
std::string CRulkView::startWorldPath;

CRulkView::CRulkView(CMainFrame* frame, ViewCanvas* canvas, Settings& settings)
    : frame_(frame), canvas_(canvas), settings_(settings) {}

CRulkView::~CRulkView() {
    if (reporterView) {
        theReporter = savedReporter;
        reporterView.reset();
        savedReporter = nullptr;
    }
}

int CRulkView::OnCreate() {
    browser = YvRef<YView>(new YView());
    ReadSettings(settings_, viewSettings, &browserSettings, nav);
    settings_.GetInt("tovel", "Zbuffer16", 0);  // read, without effect
    completionWindow = MessageQueue::Instance().CreateWindow([this](const PostedMessage& m) { OnMessage(m); });
    TheLoader().mainViewWindow = completionWindow;
    browser->hwnd = completionWindow;
    return 0;
}

bool CRulkView::OnInitialUpdate() {
    savedReporter = theReporter;
    reporterView = std::make_unique<ReporterView>(this);
    theReporter = reporterView.get();
    int verbose = 0;
    if (ProfileReadInt(settings_, "General", "verbose", verbose)) reporterView->verbose = verbose;
    // Waits for the browser: YView::Initialize starts the device on the
    // canvas's GL context. Until then the context itself must be had.
    if (!canvas_ || !canvas_->HasGlContext()) {
        ReportWarning(theReporter, "Can\u00b4t initialize graphics, terminating.");
        return false;
    }
    ApplyInitialSettings(settings_, viewSettings);
    return true;
}

void CRulkView::OnDraw() {
    if (startPending) {
        startPending = false;
        if (!startWorldPath.empty()) {
            int before = reporterView ? reporterView->Reported() : 0;
            int result = ReadFile(startWorldPath);
            bool reported = result < 0 || (reporterView && reporterView->Reported() != before);
            StartWorldOutcome outcome = SettleStartWorld(startWorldPath, reported, theReporter);
            if (outcome == StartWorldOutcome::Restored) {
                ShowMessage("%s", kStartWorldRestoredText);
                frame_->EndProgram(0);
                return;
            }
        }
        urlList = ReadUrlList(kUrlListPath);
        frame_->SetUrlList(urlList);
        if (!pendingArgument.empty()) {
            std::string argument = std::move(pendingArgument);
            pendingArgument.clear();
            if (argument.find("://") != std::string::npos)
                OpenUrl(argument, 0);
            else
                ReadFile(argument);
        }
        return;
    }
    // Waits for the browser: YView::Redraw draws and presents the frame.
}

bool CRulkView::OnIdleStep(int count) {
    bool more = false;
    bool draw = browser && browser->sceneChanged;
    if (draw) browser->sceneChanged = 0;
    // Waits for the browser: viewpoint transitions, the animation clock
    // (YAnimationClock::Advance), UpdateTime, pending requests and AutoSpin.
    if (draw) OnDraw();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    (void)count;
    return more;
}

void CRulkView::OnDestroy() {
    WriteSettings(settings_, viewSettings, &browserSettings);
    if (completionWindow) {
        if (TheLoader().mainViewWindow == completionWindow) TheLoader().mainViewWindow = 0;
        YFile::KillAllForWindow(completionWindow);
        MessageQueue::Instance().DestroyWindow(completionWindow);
        completionWindow = 0;
    }
    if (openUrlDialog) openUrlDialog->SaveHistory(settings_);
    // Waits for the browser: SaveSession writes saved.wrl when
    // Themes/saveonshutdown is set.
    WriteUrlList(kUrlListPath, urlList);
    if (browser) {
        browser->SetScene(nullptr);
        browser = YvRef<YView>();
    }
}

int CRulkView::ReadWorldNow(const std::string& path) {
    YvRef<YvScene> scene(new YvScene());
    scene->worldUrl.setValue(path.c_str());
    scene->baseUrl.setValue(path.c_str());
    int result = ReadVrmlFile(path.c_str(), theReporter, scene.get(), 0);
    if (result == -1) ReportError(theReporter, "Can't open file %s", path.c_str());
    if (result != -1 && browser) {
        browser->SetScene(scene.get());
        browser->worldUrl.setValue(path.c_str());  // the Browser field
        browser->sceneChanged = 1;
    }
    return result;
}

int CRulkView::ReadFile(const std::string& path) {
    if (startPending) {
        startWorldPath = path;
        return 1;
    }
    if (YFile::IsBusy(1)) return -1;
    SetStatusText(("Reading file " + path + " ...").c_str(), 4);
    // Waits for the browser: a YFile request (flags 17) read by YView::ReadUrl.
    int result = ReadWorldNow(path);
    if (result >= 0) {
        spinning = 0;
        Invalidate();
        frame_->AddRecentFile(path);
        slowFrame = 1;
    }
    if (status.level == 4) SetStatusText("", 0);
    return result;
}

int CRulkView::OpenUrl(const std::string& url, int reload) {
    if (YFile::IsBusy(1)) return -1;
    ReportStatus(theReporter, "URL %s ...", url.c_str());
    // Waits for the browser: a YFile request (flags 17, 19 to reload) with the
    // world's base, downloads finishing as message 0x464. Until then only local
    // files open.
    (void)reload;
    int result = ReadWorldNow(url);
    if (result >= 0) {
        spinning = 0;
        Invalidate();
        SetStatusText(("Url " + url).c_str(), 0);
        frame_->AddRecentFile(url);
        slowFrame = 1;
    }
    return result;
}

void CRulkView::OnMessage(const PostedMessage& message) {
    // Waits for the browser: 0x464 completes world loads (OnReadFileCompleted);
    // the reference the message carries is given back once handled.
    if (message.release && message.lParam) message.release(message.lParam);
}

void CRulkView::SendToWorldInterface(const std::string& text) {
    YvScene* scene = browser ? browser->GetScene() : nullptr;
    YvNode* node = scene ? scene->findNode(YvAtom("mWUserWorldInterface")) : nullptr;
    if (!node || !node->IsA(&mWUserWorldInterface::classType)) {
        ShowMessage("severe: no mWUWI");
        return;
    }
    YvSFString value(text.c_str());
    static_cast<mWUserWorldInterface*>(node)->guiStringIn(&value);
    for (const std::string& url : urlList)
        if (url == text) return;
    urlList.push_back(text);
    frame_->SetUrlList(urlList);
}

void CRulkView::ShowOpenUrlDialog() {
    if (!openUrlDialog) {
        openUrlDialog = new DOpenUrlDialog(frame_, this, settings_);
        openUrlDialog->LoadHistory(settings_);
    }
    const char* url = browser ? browser->GetWorldUrl() : nullptr;
    openUrlDialog->SetUrlText(url ? url : "");
    openUrlDialog->Show();
}

void CRulkView::ResetView() {
    spinning = 0;
    // Waits for the browser: YView::ResetView.
    Invalidate();
}

void CRulkView::Abort() { YFile::StopAll(); }

void CRulkView::Reload() {
    const char* url = browser ? browser->GetWorldUrl() : nullptr;
    if (url && *url) OpenUrl(url, 1);
}

void CRulkView::SetStatusText(const char* text, int level) {
    // Waits for the browser: nothing changes in full-screen mode.
    if (!status.Set(text ? text : "", level, false)) return;
    frame_->SetStatusText(status.text);
}

void CRulkView::SetFrameStatusText(const char* text) { frame_->SetStatusText(std::string(text ? text : "")); }

Reporter* CRulkView::GetReporter() const { return reporterView ? reporterView.get() : theReporter; }

void CRulkView::Invalidate() {
    if (canvas_) canvas_->Refresh(false);
}
