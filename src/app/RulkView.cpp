#include "app/RulkView.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include <wx/combobox.h>
#include <wx/cursor.h>
#include <wx/statusbr.h>

#include "app/DConsoleDialog.h"
#include "app/DOpenUrlDialog.h"
#include "app/MainFrame.h"
#include "core/NavigationPanel.h"
#include "app/DTimeDialog.h"
#include "app/DTransformSheet.h"
#include "app/StartWorld.h"
#include "app/ViewCanvas.h"
#include "base/Reporter.h"
#include "edit/YNodeClipboard.h"
#include "core/YvSceneInfo.h"
#include "geometry/YParameter.h"
#include "media/FileTypes.h"
#include "media/PictureDecoder.h"
#include "media/YFile.h"
#include "media/YUrlCache.h"
#include "nodes/mWstuff/mWUserWorldInterface.h"
#include "platform/Clock.h"
#include "platform/DataRoot.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"
#include "vrml/YvAtom.h"
#include "vrml/YvScene.h"

bool CRulkView::startPending = true;
std::string CRulkView::startWorldPath;

namespace {

float NowSeconds() { return float(TheClock().NowMilliseconds()) / 1000.0f; }

}  // namespace

CRulkView::CRulkView(CMainFrame* frame, ViewCanvas* canvas, Settings& settings)
    : lastActivityTime(NowSeconds()), frame_(frame), canvas_(canvas), settings_(settings) {}

CRulkView::~CRulkView() {
    if (reporterView) {
        theReporter = savedReporter;
        reporterView.reset();
        savedReporter = nullptr;
    }
}

int CRulkView::OnCreate() {
    browser = YvRef<YView>(new YView());
    browser->host = this;
    clipboard = std::make_unique<YNodeClipboard>(browser.get());
    ReadSettings(settings_, viewSettings, &browserSettings, nav);
    ApplyBrowserSettings(browserSettings, *browser);
    settings_.GetInt("tovel", "Zbuffer16", 0);  // read, without effect
    completionWindow = MessageQueue::Instance().CreateWindow([this](const PostedMessage& m) { OnMessage(m); });
    TheLoader().mainViewWindow = completionWindow;
    // The window keeps drawing while large pictures decode: textures show
    // their default until their picture arrives.
    browser->renderState->picturesOffFrame = true;
    browser->hwnd = completionWindow;
    browser->worldFile->requesterWindow = completionWindow;
    return 0;
}

bool CRulkView::OnInitialUpdate() {
    savedReporter = theReporter;
    reporterView = std::make_unique<ReporterView>(this);
    theReporter = reporterView.get();
    int verbose = 0;
    if (ProfileReadInt(settings_, "General", "verbose", verbose)) reporterView->verbose = verbose;
    if (!consoleDialog && frame_) consoleDialog = new DConsoleDialog(frame_, canvas_);

    YDeviceRequest& request = browser->deviceRequest;
    request.driverName = settings_.GetString("Direct3D", "driver", "");
    request.displayMode = settings_.GetString("Direct3D", "fullscreenMode", "");
    int value = -1;
    if (ProfileReadInt(settings_, "Direct3D", "onlySystemMemory", value)) request.systemMemoryOnly = value != 0;
    if (ProfileReadInt(settings_, "Direct3D", "bOnlyEmulation", value)) {
        request.emulationOnly = value != 0;
        request.hardwareAllowed = value == 0;
    }
    if (!canvas_ || !canvas_->HasGlContext() || !InitializeOnCanvas()) {
        // The program ends at once: the warning needs its box, not the console
        // that goes with the program.
        if (consoleDialog) {
            consoleDialog->Destroy();
            consoleDialog = nullptr;
        }
        ReportWarning(theReporter, "Can\u00b4t initialize graphics, terminating.");
        return false;
    }
    if (!request.displayMode.empty()) browser->device->SelectDisplayMode(request.displayMode.c_str());
    ApplyInitialSettings(settings_, viewSettings);
    ApplyInitialBrowserSettings(settings_, *browser);
    // Without its images (missing data is reported once at start-up) the
    // panel would report each of them again.
    std::error_code noPanel;
    if (std::filesystem::is_directory(platform::DataPath("panel"), noPanel)) CreateNavigationPanel();
    deviceMade = true;
    return true;
}

bool CRulkView::InitializeOnCanvas() {
    YDeviceRequest& request = browser->deviceRequest;
    std::string error;
    // A manager may take a few seconds on a busy machine; a canvas that is not
    // on screen by then gets its device tried all the same.
    canvas_->WaitUntilOnScreen(firstWaitMs);
    // The first attempt keeps the device's messages back: when the canvas was
    // not ready after all, the device is made once more after a further wait,
    // and only what that attempt says reaches the user. Questions still go
    // to the user at once.
    std::vector<std::pair<std::string, std::string>> held;  // caption, text
    platform::MessageBoxHandler shown = platform::SetMessageBoxHandler(nullptr);
    platform::SetMessageBoxHandler([&](platform::BoxKind kind, const char* text) {
        if (kind == platform::BoxKind::Information) {
            held.emplace_back(platform::BoxCaption(), text);
            return platform::BoxAnswer::Ok;
        }
        if (shown) return shown(kind, text);
        return platform::ShownBoxButtons() == platform::BoxButtons::YesNo ? platform::BoxAnswer::No
                                                                           : platform::BoxAnswer::Ok;
    });
    const int first = browser->Initialize(canvas_, request.driverName.c_str(), &error);
    platform::SetMessageBoxHandler(shown);
    if (first >= 0) {
        // The device came up (on a fallback driver, perhaps): what it said on
        // the way is news for the user.
        for (const auto& [caption, text] : held)
            platform::ShowMessageBox(platform::BoxKind::Information, text.c_str(), caption.c_str());
        return true;
    }
    canvas_->WaitUntilOnScreen(secondWaitMs);
    return browser->Initialize(canvas_, request.driverName.c_str(), &error) >= 0;
}

void CRulkView::OnDraw() {
    if (!deviceMade) return;
    if (startPending) {
        startPending = false;
        if (!startWorldPath.empty()) {
            int before = reporterView ? reporterView->Reported() : 0;
            const bool session = startWorldPath == ThemeFolder(settings_) + "saved.wrl";
            const std::string netOrigin = session ? SessionNetOrigin(startWorldPath, settings_) : std::string();
            addToRecentFiles = false;
            int result = netOrigin.empty() ? ReadFile(startWorldPath, false) : ReadSession(startWorldPath, netOrigin);
            addToRecentFiles = true;
            bool reported = result < 0 || (reporterView && reporterView->Reported() != before);
            // With the device down, what was reported may be the drawing
            // side's: the session file is neither blamed nor kept as the backup.
            const StartWorldOutcome outcome = browser->DeviceReady()
                                                  ? SettleStartWorld(startWorldPath, reported, theReporter)
                                                  : StartWorldOutcome::RunOn;
            if (outcome == StartWorldOutcome::Restored) {
                ShowMessage("%s", kStartWorldRestoredText);
                frame_->EndProgram(0);
                return;
            }
            if (session) ShowRestoredSession(startWorldPath);
        }
        urlCompletion.urls = ReadUrlList(platform::DataPath(kUrlListPath));
        frame_->SetUrlList(urlCompletion.urls);
        urlCompletion.Install(frame_->UrlCombo());
        if (!pendingArgument.empty()) {
            std::string argument = std::move(pendingArgument);
            pendingArgument.clear();
            // A path on the command line names a file from the working folder,
            // not from the start world's folder.
            std::error_code ec;
            if (IsRemoteUrl(argument))
                OpenUrl(argument, 0);
            else if (std::filesystem::path absolute = std::filesystem::absolute(argument, ec); !ec)
                ReadFile(absolute.string());
            else
                ReadFile(argument);
        }
        return;
    }
    if (!browser) return;
    invalidated = false;
    browser->Redraw();
    if (showUpdateRate && updateRateTime == 0) updateRateTime = TheClock().NowMilliseconds();
    if (showUpdateRate && ++updateCount >= 6) {
        const int64_t now = TheClock().NowMilliseconds();
        const double seconds = double(now - updateRateTime) / 1000.0;
        const double frameMs = double(browser->frameTimeMs);
        SetStatusText(FormatText("Updates per sec %.2f (%.2f) \n", seconds > 0 ? updateCount / seconds : 0.0,
                                 frameMs > 0 ? 1000.0 / frameMs : 0.0)
                          .c_str(),
                      4);
        updateCount = 0;
        updateRateTime = now;
    }
    frameSeconds = float(browser->frameTimeMs) / 1000.0f;
    slowFrame = frameSeconds > slowFrameLimit;
    if (viewSettings.printTime && !showUpdateRate && TheLoader().runningDownloads == 0) {
        const float fps = frameSeconds > 0 ? 1.0f / frameSeconds : 0.0f;
        std::string text = browser->clock.animating
                               ? FormatText("T = %.2f,Time: %.2f sec, (FPS=%.4f)", browser->clock.animationTime,
                                            frameSeconds, fps)
                               : FormatText("Time: %.2f sec, (FPS=%.3f)", frameSeconds, fps);
        SetStatusText(text.substr(0, 80).c_str(), 0);
    }
    if (browser->loadsCompleted > 0 && browser->loadsFailed == 0)
        ReportStatus(theReporter, "tovel 2.05 sucessfully loaded");
    // The new world's first frame is over: later frames cull and publish the
    // viewpoint only when it changes.
    if (browser->sceneReset) {
        browser->sceneReset = 0;
        OfferTexturesForNewWorld();
    }
}

// A world that arrives with texturing off (a script's replaceWorld, a
// command's scene) and needs textures gets them as Vrml/initialTextureMode
// says: 0 leaves texturing alone, 1 asks first, 2 switches it on.
void CRulkView::OfferTexturesForNewWorld() {
    const int mode = browserSettings.initialTextureMode;
    if (mode <= 0 || !browser->HasTexturesOrBackground()) return;
    if (mode == 1 && !browser->GetTexturing() &&
        platform::ShowMessageBox(platform::BoxKind::Question, "Load textures for scene now ?",
                                 platform::BoxButtons::YesNo) != platform::BoxAnswer::Yes)
        return;
    if (!browser->GetTexturing()) {
        browser->SetTexturing(1);
        Invalidate();
    }
}

bool CRulkView::OnIdleStep(int count) {
    if (!browser) return false;
    YView& b = *browser;
    bool more = true;
    bool draw = false;
    YAnimationClock& clock = b.clock;
    if (clock.animating && !clock.animationPaused) {
        clock.Advance(b.realTime ? frameSeconds : clock.timeStep);
        if (timeDialog) timeDialog->RefreshTime();
        if (b.UpdateTime() && b.sceneChanged) {
            draw = true;
        } else if (const YvSceneInfo* info = b.sceneInfo.get()) {
            // Nodes that animate by the clock alone (Morph, Rotor and the
            // like) change the picture on every step too.
            draw = info->timeSensors.getNum() > 0 || info->movies.getNum() > 0 || info->animatedNode ||
                   b.activeTouchSensors.getNum() > 0;
        }
    } else {
        more = draw;
    }
    if (invalidated || b.sceneChanged || b.inlinesPending || loadRequest) draw = true;
    // The world's own download shows its progress while it runs.
    if (loadRequest) loadRequest->FlushReports();
    b.ProcessPendingRequests();
    // A script load held back by the interval between loads is tried again.
    if (b.loadUrlPending) more = true;
    // Viewpoint transitions and tours advance here, one step per idle call.
    if (b.viewpointAnimation) {
        // The Viewpoints dialog shows where a transition ended.
        if (b.AnimateViewpoint() == 2 || !b.viewpointAnimation) RefreshViewpointsDialog();
        draw = more = true;
    } else if (b.thirdPersonActive && b.followFraction < 1.0f) {
        // The third-person camera catches up with the viewer over the next
        // frames, with no further input. Its fraction only advances while the
        // view is on, so a view switched off half way asks for nothing.
        draw = more = true;
    }
    const float now = NowSeconds();
    if (spinning) {
        AutoSpinStep();
        OnDraw();
    } else if (viewSettings.autoSpin) {
        if (count < 3) {
            lastActivityTime = now;
        } else if (autoSpinAllowed && !slowFrame && nav.mouseMode != 1 && now - lastActivityTime >= autoSpinDelay) {
            spinning = 1;
            AutoSpinStep();
            lastActivityTime = spinStartTime = now;
            more = true;
            OnDraw();
        } else if (draw) {
            OnDraw();
        }
    } else if (draw) {
        OnDraw();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return more;
}

void CRulkView::RestoreCursor() {
    if (canvas_) canvas_->RestoreCursor();
}

void CRulkView::SetLinkCursor(bool on) {
    if (canvas_) canvas_->SetCursor(wxCursor(on ? wxCURSOR_HAND : wxCURSOR_ARROW));
}

// The navigation panel at start-up unless General/panel is 0; without its
// pictures there is no panel.
void CRulkView::CreateNavigationPanel() {
    if (settings_.GetInt("General", "panel", -1) == 0) return;
    auto panel = std::make_unique<NavigationPanel>(platform::DataRoot() + "panel");
    if (panel->bitmaps[NavigationPanel::kBackgroundSlot].rgba.empty()) return;
    int width = 0, height = 0;
    if (canvas_) canvas_->GetClientSize(width, height);
    panel->Layout(width, height);
    panel->SetMode(nav.navigationMode);
    browser->navigationPanel = std::move(panel);
}

void CRulkView::NoteUserAction() { lastActivityTime = NowSeconds(); }

void CRulkView::AutoSpinStep() {
    if (browser && browser->camera) browser->camera->Orbit(0.31415927f, 0.094247781f, false);
    Invalidate();
}

void CRulkView::OnSize(int width, int height) {
    if (!browser) return;
    // The world hears of the new size as an event of its own.
    browser->SendMouseEvent(0xffff, "size", float(width), float(height), 0);
    browser->OnSize(0, width, height);
    Invalidate();
}

void CRulkView::OnDestroy() {
    if (loadRequest) {
        loadRequest->kill();
        loadRequest.reset();
    }
    browserSettings.driver = browser && browser->device ? browser->device->currentDriverRecord.name : "";
    browserSettings.fullscreenMode.clear();
    if (browser && browser->device) browser->device->GetDisplayModeText(browserSettings.fullscreenMode);
    WriteSettings(settings_, viewSettings, &browserSettings);
    if (completionWindow) {
        if (TheLoader().mainViewWindow == completionWindow) TheLoader().mainViewWindow = 0;
        YFile::KillAllForWindow(completionWindow);
        MessageQueue::Instance().DestroyWindow(completionWindow);
        completionWindow = 0;
    }
    if (openUrlDialog) openUrlDialog->SaveHistory(settings_);
    CloseSceneDialogs();
    CloseGeometryDialogs(false);
    CloseTransformSheet();
    CloseTreeEditors();
    clipboard.reset();  // its nodes go while their browser is still there
    if (consoleDialog) {
        consoleDialog->Destroy();
        consoleDialog = nullptr;
    }
    if (settings_.GetInt("Themes", "saveonshutdown", 1)) SaveSession();
    WriteUrlList(platform::DataPath(kUrlListPath), urlCompletion.urls);
    if (browser) {
        browser->Term();
        browser->host = nullptr;
        browser->hwnd = 0;
        browser = YvRef<YView>();
    }
}

// ---------------------------------------------------------------------------
// Opening files and URLs.

int CRulkView::ReadFile(const std::string& path, bool userStarted) {
    if (startPending) {
        startWorldPath = path;
        return 1;
    }
    return Load(LoadKind::File, path, 0, userStarted);
}

int CRulkView::ReadSession(const std::string& path, const std::string& netOrigin) {
    SetStatusText(("Reading file " + path + " ...").c_str(), 4);
    // The file stands for the world at netOrigin: it is named by that address,
    // its names resolve against it and what it loads is under the net's rules.
    YFileRef request(new YFile());
    request->flags = YFile::kReportErrors;
    request->requesterWindow = completionWindow;
    request->SetUrl(netOrigin);
    request->SetLocalFileName(path, 1);
    const int result = ReadLoaded(LoadKind::File, request.get(), path);
    if (status.level == 4) SetStatusText("", 0);
    return result;
}

int CRulkView::OpenUrl(const std::string& url, int reload, bool userStarted, const std::string& origin, bool clicked) {
    return Load(LoadKind::Url, url, reload, userStarted, origin, clicked);
}

int CRulkView::Load(LoadKind kind, const std::string& name, int reload, bool userStarted, const std::string& origin,
                    bool clicked) {
    if (YFile::IsBusy(true)) return -1;
    CloseModelessDialogs();
    if (kind == LoadKind::File)
        SetStatusText(("Reading file " + name + " ...").c_str(), 4);
    else
        ReportStatus(theReporter, "URL %s ...", name.c_str());
    // A new load gives up the one still pending: its completion then loads nothing.
    loadRequest.reset();
    YLoaderGlobals& loader = TheLoader();
    loader.stopCount = 0;
    auto* request = new YFile();
    request->threaded = loader.threadedDownloads;
    loadRequest = YFileRef(request);
    YFile::ResetCounters();
    request->flags = YFile::kReportErrors | YFile::kHandOff | (reload ? YFile::kReload : 0u) |
                     (userStarted ? YFile::kUserStarted : 0u) | (clicked ? YFile::kClicked : 0u);
    request->requesterWindow = completionWindow;
    request->referrerUrl = origin;
    // Relative names resolve against the world shown now.
    if (YFile* world = browser ? browser->worldFile.get() : nullptr) {
        request->localDirectory = world->localDirectory;
        if (kind == LoadKind::Url) request->urlDirectory = world->urlDirectory;
    }
    if (kind == LoadKind::Url) request->minTime = TheUrlCache().GetExpiryTime();
    request->SetUrl(name, 0, true);
    int result = request->Load();
    if (result == YFile::kPending) return result;
    if (result >= 0) result = ReadLoaded(kind, request, name);
    loadRequest.reset();
    // The dialogs left open show the world now current (also one that read
    // only in part): they must not go on showing (and holding) the old
    // world's nodes.
    ReloadWorldDialogs();
    if (kind == LoadKind::File && status.level == 4) SetStatusText("", 0);
    return result;
}

int CRulkView::ReadLoaded(LoadKind kind, YFile* request, const std::string& name) {
    if (request->fileToRead.empty() || !browser) return 0;
    const YvScene* sceneBefore = browser->scene.get();
    const YObject* objectBefore = browser->object.get();
    int result = browser->ReadUrl(request);
    // A world that read with errors is shown all the same (in part, or
    // empty): it is named in the URL bar and the recent files like any other,
    // so that the user sees what is shown and can open it again once mended.
    if (result < 0 && browser->scene.get() == sceneBefore && browser->object.get() == objectBefore) return result;
    spinning = 0;
    Invalidate();
    std::string shown = name;
    if (kind == LoadKind::Url) {
        shown = request->url.empty() ? request->fileToRead : request->url;
        if (result >= 0) SetStatusText(("Url " + shown).c_str(), 0);
    }
    if (addToRecentFiles) frame_->AddRecentFile(shown);
    // The URL bar names the world now shown, however it was opened.
    const char* address = browser->GetWorldUrl();
    frame_->ShowWorldAddress(address && *address ? address : shown);
    // The new world's keys go to the view, wherever it was opened from.
    if (canvas_) canvas_->SetFocus();
    slowFrame = 1;
    return result;
}

int CRulkView::OnReadFileCompleted(intptr_t, YFile* file) {
    if (!file) {
        ReportWarning(theReporter, "OnReadFileCompleted : Bad File notification");
        return 1;
    }
    if (file->RefCount() <= 0) return 1;
    file->ReceiveCompletion();
    if (file == loadRequest.get()) {
        file->threadStarted = false;
        int result = file->CompleteLoad(file->status);
        if (result != YFile::kPending) {
            if (result >= 0) result = ReadLoaded(LoadKind::Url, file, file->GetUrl());
            loadRequest.reset();
        }
        ReloadWorldDialogs();
    } else if (browser) {
        // A file that a createVrmlFromURL of the current world waits for.
        if (!browser->CompleteCreateVrmlFromUrls() && file->RefCount() > 1) browser->sceneChanged = 1;
        if (TheLoader().runningDownloads == 0) browser->inlinesPending = 1;
    }
    // Last: the reference that the message carried.
    file->Release();
    return 1;
}

void CRulkView::OnMessage(const PostedMessage& message) {
    if (message.message == YFile::kCompletionMessage) {
        OnReadFileCompleted(message.wParam, static_cast<YFile*>(message.lParam));
        return;
    }
    if (message.message == kPictureReadMessage) {
        // A texture's picture was read off the frame loop: the next frame takes it.
        if (browser) browser->sceneChanged = 1;
        return;
    }
    if (message.message == DTransformSheet::kClosedMessage) {
        OnTransformSheetClosed(message.lParam);
        return;
    }
    if (message.release && message.lParam) message.release(message.lParam);
}

int CRulkView::LoadUrl(const char*, const YvMFString& urls, const YvMFString& parameters, const char* baseUrl) {
    auto opened = [](int result) { return result >= 0 ? 1 : 0; };
    // Script loads never count as a person's: they never reach the desktop's opener.
    const char* first = urls.getNum() > 0 ? urls.getString(0) : nullptr;
    if (first && std::strncmp(first, "OnEvent", 7) == 0) {
        for (int32_t i = 0; i < parameters.getNum(); ++i)
            if (std::strncmp(parameters.getString(i), "target=", 7) == 0) return 0;
        return opened(OpenUrl(first, 0, false, baseUrl ? baseUrl : ""));
    }
    if (!first || !*first) return 0;
    if (first[0] == '#' && browser && browser->GoToViewpoint(first + 1, browser->viewpointAnimationOn != 0)) return 1;
    // The base may name the world's file or its folder.
    std::string resolved = ResolveRelativeUrl(BaseUrlOf(baseUrl ? baseUrl : "", nullptr), first);
    return opened(OpenUrl(resolved, 0, false, baseUrl ? baseUrl : ""));
}

namespace {
// The node under the DEF name "mWUserWorldInterface" in the current world's
// top-level scene, or null.
mWUserWorldInterface* WorldInterfaceOf(YView* browser) {
    YvScene* scene = browser ? browser->GetScene() : nullptr;
    YvNode* node = scene ? scene->findNode(YvAtom("mWUserWorldInterface")) : nullptr;
    return node && node->IsA(&mWUserWorldInterface::classType) ? static_cast<mWUserWorldInterface*>(node) : nullptr;
}

// As WorldInterfaceOf; without the node the user is told.
mWUserWorldInterface* FindWorldInterface(YView* browser) {
    mWUserWorldInterface* node = WorldInterfaceOf(browser);
    if (!node) ShowMessage("severe: no mWUWI");
    return node;
}
}  // namespace

void CRulkView::SendToWorldInterface(const std::string& text) {
    mWUserWorldInterface* node = FindWorldInterface(browser.get());
    if (!node) return;
    YvSFString value(text.c_str());
    node->guiStringIn(&value);
    RememberUrl(text);
}

void CRulkView::OpenFromUrlBar(const std::string& typed) {
    const std::string text = ExpandHomeFolder(typed, std::getenv("HOME"));
    if (WorldInterfaceOf(browser.get())) {
        SendToWorldInterface(text);
        return;
    }
    // A world the user opened has no interface node of its own to take the
    // address: the bar opens it as Open Url does, so that it keeps working
    // after the first world.
    RememberUrl(text);
    OpenTypedAddress(text);
}

int CRulkView::OpenTypedAddress(const std::string& typed) {
    const std::string text = ExpandHomeFolder(typed, std::getenv("HOME"));
    // A path of this computer is the user's own file, whatever world is shown:
    // it is not a path on the server of a world from the net.
    if (TypedAddressIsLocalFile(text)) return ReadFile(text);
    return OpenUrl(text, 0);
}

void CRulkView::RememberUrl(const std::string& text) {
    std::vector<std::string>& urls = urlCompletion.urls;
    if (std::find(urls.begin(), urls.end(), text) != urls.end()) return;
    urls.push_back(text);
    frame_->SetUrlList(urls);
}

void CRulkView::SendChatToWorldInterface(const std::string& text) {
    if (mWUserWorldInterface* node = FindWorldInterface(browser.get())) node->SendIRCMessage(text.c_str());
}

void CRulkView::ShowChatBar(bool show) {
    if (frame_) frame_->ShowChatBar(show);
}

void CRulkView::AppendChatEditText() {
    if (frame_) frame_->AppendChatEditText();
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
    if (browser && browser->viewpointAnimation) browser->StopViewpointTour();
    spinning = 0;
    if (browser) browser->ResetView();
    RefreshViewpointsDialog();
    Invalidate();
}

void CRulkView::Abort() {
    // The world request is given up at once: a download that stalls, or one
    // whose completion is already on its way, never becomes the world.
    if (loadRequest) {
        loadRequest->kill();
        loadRequest.reset();
        SetStatusText("", 0);
    }
    YFile::StopAll();
}

void CRulkView::Reload() {
    const char* url = browser ? browser->GetWorldUrl() : nullptr;
    if (url && *url) OpenUrl(url, 1);
}

// ---------------------------------------------------------------------------
// Host.

void CRulkView::SetStatusText(const char* text, int level) {
    if (!status.Set(text ? text : "", level, canvas_ && canvas_->IsFullScreen())) return;
    frame_->SetStatusText(status.text);
}

int CRulkView::GetStatusLevel() {
    wxStatusBar* bar = frame_ ? frame_->GetStatusBar() : nullptr;
    if (bar && bar->GetStatusText(0).utf8_string() != status.text) return 0;
    return status.level;
}

void CRulkView::EndStatusText(const char* text) {
    wxStatusBar* bar = frame_ ? frame_->GetStatusBar() : nullptr;
    if (bar && bar->GetStatusText(0).utf8_string() == text) SetStatusText("", 0);
}

void CRulkView::Trace(const char* text) {
    if (Reporter* r = GetReporter()) r->Trace(text);
}

void CRulkView::AddChatLine(const char* text) { frame_->AddChatLine(text ? text : ""); }

bool CRulkView::AppendToConsole(const char* text) {
    if (!consoleDialog) return false;
    consoleDialog->Append(text);
    return true;
}

// Everything that shows or edits the old world goes: the scene and geometry
// dialogs, the transform sheet and the tree and library editors. The object
// creation, font logo and Open Url dialogs stay, and the console is only
// hidden (it comes back with the next message).
void CRulkView::CloseModelessDialogs() {
    CloseSceneDialogs();
    CloseGeometryDialogs(false);
    CloseTransformSheet();
    CloseTreeEditors();
    if (consoleDialog) consoleDialog->Hide();
}

void CRulkView::SetFrameStatusText(const char* text) { frame_->SetStatusText(std::string(text ? text : "")); }

Reporter* CRulkView::GetReporter() { return reporterView ? reporterView.get() : theReporter; }

void CRulkView::Invalidate() {
    // The idle loop draws the next frame even when no paint event follows.
    invalidated = true;
    if (canvas_) canvas_->Refresh(false);
}

int CRulkView::SetNavigationMode(int mode) {
    nav.SetNavigationMode(mode);
    if (browser && browser->navigationPanel) browser->navigationPanel->SetMode(mode);
    return mode;
}

int CRulkView::SetNavigationModeByName(const char* name) {
    const int mode = nav.SetNavigationModeByName(name ? name : "");
    if (mode && browser && browser->navigationPanel) browser->navigationPanel->SetMode(nav.navigationMode);
    return mode;
}

bool CRulkView::ReadRegistryInt(const char* name, int* value) {
    return name && value && ::ReadRegistryInt(settings_, name, *value);
}

bool CRulkView::ReadRegistryString(const char* name, std::string* value) {
    return name && value && ::ReadRegistryString(settings_, name, *value);
}
