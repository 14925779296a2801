// The program's view: it owns the browser object, hosts it, keeps the status
// line, reads and writes the settings, loads the start world on the first draw
// with its ".bak" rule, drives the idle-time frame loop and keeps the URL list.
//
// Drawing, the browser's world loading by request (YView::ReadUrl) and the
// device start-up belong to the browser object; until it has them the view
// reads local VRML files itself and draws nothing (see the "Waits for the
// browser" notes in the source).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/OpenUrlValues.h"
#include "app/ReporterView.h"
#include "app/ViewHost.h"
#include "app/ViewSettings.h"
#include "core/Ymodel.h"
#include "platform/MessageQueue.h"

class CMainFrame;
class ViewCanvas;
class DOpenUrlDialog;
class Settings;

class CRulkView : public ReporterViewHost {
public:
    CRulkView(CMainFrame* frame, ViewCanvas* canvas, Settings& settings);
    ~CRulkView() override;
    CRulkView(const CRulkView&) = delete;
    CRulkView& operator=(const CRulkView&) = delete;

    // Creation: the browser and the settings read; the message window.
    int OnCreate();
    // Once, after the frame is shown: the message sink, the graphics and the
    // initial settings. False when graphics cannot start (the caller ends the
    // program with -1 after the warning).
    bool OnInitialUpdate();
    // The first call loads the start world; later calls draw a frame.
    void OnDraw();
    // One idle step; true while more idle calls are wanted.
    bool OnIdleStep(int count);
    // Window closing: settings, entries.txt, history. Then the browser goes.
    void OnDestroy();

    // Loading (see the source for what waits for the browser).
    int ReadFile(const std::string& path);
    int OpenUrl(const std::string& url, int reload);
    // The URL bar's text to the world's "mWUserWorldInterface" node.
    void SendToWorldInterface(const std::string& text);
    void ShowOpenUrlDialog();
    void ResetView();
    void Abort();
    void Reload();

    // ReporterViewHost and the host's status operations.
    void SetStatusText(const char* text, int level) override;
    void SetFrameStatusText(const char* text) override;
    bool AppendToConsole(const char*) override { return false; }  // the console comes with its dialog
    const std::string& GetStatusText() const { return status.text; }
    int GetStatusLevel() const { return status.level; }
    Reporter* GetReporter() const;
    void Invalidate();

    // Set while the start world waits for the first draw (one per process).
    static bool startPending;
    static std::string startWorldPath;
    // The command line's file or URL, opened after the start world.
    std::string pendingArgument;

    YvRef<YView> browser;
    NavigationState nav;
    StatusState status;
    ViewSettings viewSettings;
    BrowserSettings browserSettings;
    std::vector<std::string> urlList;  // the URL bar's list, kept in entries.txt
    std::unique_ptr<ReporterView> reporterView;
    Reporter* savedReporter = nullptr;
    DOpenUrlDialog* openUrlDialog = nullptr;
    WindowHandle completionWindow = 0;
    int slowFrame = 0;
    int spinning = 0;

private:
    // Stand-in for the browser's world loading: reads a local VRML file into a
    // new scene and makes it the world. Result as ReadVrmlFile.
    int ReadWorldNow(const std::string& path);
    void OnMessage(const PostedMessage& message);

    CMainFrame* frame_;
    ViewCanvas* canvas_;
    Settings& settings_;
};
