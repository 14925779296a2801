// The program's window under a real (virtual) display for the window tests:
// the program started on its settings in a temporary folder, boxes and
// messages recorded, commands posted as menu events and the event loop pumped.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/wx.h>

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "AppFixtures.h"
#include "app/MainFrame.h"
#include "app/Commands.h"
#include "app/DAboutDialog.h"
#include "app/DConsoleDialog.h"
#include "app/RulkView.h"
#include "app/TovelApp.h"
#include "app/ViewCanvas.h"
#include "app/ViewHost.h"
#include "geometry/ObjectFile.h"
#include "geometry/ShellBuilders.h"
#include "geometry/YShell.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/d3d/GlContext.h"
#include "render/YD3Device.h"
#include "support/TestHttpServer.h"
#include "vrml/YvMFString.h"

namespace windowtest {

// Counts what GTK and GLib log at warning level or worse while it lives.
class GtkComplaints {
public:
    GtkComplaints() {
        for (const char* domain : kDomains)
            ids_.push_back(g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                                             &GtkComplaints::Count, this));
    }
    ~GtkComplaints() {
        for (size_t i = 0; i < ids_.size(); ++i) g_log_remove_handler(kDomains[i], ids_[i]);
    }
    std::vector<std::string> texts;

private:
    static void Count(const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
        static_cast<GtkComplaints*>(self)->texts.emplace_back(message ? message : "");
    }
    static constexpr const char* kDomains[] = {"Gtk", "Gdk", "GLib-GObject"};
    std::vector<guint> ids_;
};

const char* const kGoodWorld = "#VRML V2.0 utf8\nShape { geometry Box { } }\n";
const char* const kBrokenWorld = "#VRML V2.0 utf8\nShape { geometry Box { size 1 2 } \n";

// A world whose unlit box of one colour fills the view.
inline std::string BoxWorld(const char* color) {
    return std::string("#VRML V2.0 utf8\nViewpoint { position 0 0 1.5 description \"Near\" }\n"
                       "Viewpoint { position 0 0 500 description \"Far\" }\n"
                       "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor ") +
           color + " } } geometry Box { size 4 4 1 } }\n";
}

using PixelTest = bool (*)(const unsigned char* rgba);
inline bool IsRed(const unsigned char* p) { return p[0] > 200 && p[1] < 50 && p[2] < 50; }
inline bool IsGreen(const unsigned char* p) { return p[0] < 50 && p[1] > 200 && p[2] < 50; }

// The share of the pixels of the frame that the view's device last presented
// on the canvas that pass test.
inline double FrameShare(CMainFrame* frame, PixelTest test) {
    YView* browser = frame->View()->browser.get();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!browser || !browser->device || !browser->device->ReadFrontBuffer(rgba, w, h) || w <= 0 || h <= 0) return 0;
    int passed = 0;
    for (int i = 0; i < w * h; ++i) passed += test(rgba.data() + size_t(i) * 4);
    return double(passed) / (w * h);
}

// Every toolkit assertion fails the test that runs: in the program it would
// stop the user with a box (and end the program when the box is answered
// with Stop), so no window test may pass while one fires.
inline void FailOnToolkitAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                                   const wxString& msg) {
    ADD_FAILURE() << "toolkit assertion " << cond.utf8_string() << " failed in " << func.utf8_string() << " ("
                  << file.utf8_string() << ":" << line << "): " << msg.utf8_string();
}

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        wxSetAssertHandler(FailOnToolkitAssertion);
        static int argc = 1;
        static char name[] = "tovel_app_tests";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        up_ = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
    }
    static void TearDownTestSuite() {
        if (up_) {
            wxTheApp->OnExit();
            wxEntryCleanup();
        }
        up_ = false;
    }

    void SetUp() override {
        if (!up_) GTEST_SKIP() << "no display";
        previousBox_ = platform::SetMessageBoxHandler([this](platform::BoxKind, const char* text) {
            boxes.emplace_back(text);
            return platform::BoxAnswer::Ok;
        });
        previousMessage_ = SetShowMessageHandler([this](const std::string& text) {
            messages.push_back(text);
            return 1;
        });
        settings = std::make_unique<Settings>(work / "config/tovel.ini");
        settings->SetString("WWW", "CacheDirectory", work / "cache");
        // The navigation panel stays off unless a test asks for it: it covers
        // the bottom of the picture.
        settings->SetInt("General", "panel", 0);
    }
    void TearDown() override {
        if (!up_) return;
        if (frame && exitCode == kRunning) {
            frame->Close(true);
            Pump([this] { return exitCode != kRunning; });
        }
        Pump([] { return false; }, 100);
        platform::SetMessageBoxHandler(previousBox_);
        SetShowMessageHandler(previousMessage_);
    }

    void WriteWorld(const std::string& name, const std::string& text) {
        WriteFile(work / ("mWstuff/mWDefaultTheme/" + name), text);
    }
    std::string ThemeFile(const std::string& name) { return work / ("mWstuff/mWDefaultTheme/" + name); }
    // What the console collected: the view's errors, warnings and traces.
    std::string Console() const {
        DConsoleDialog* console = frame ? frame->View()->consoleDialog : nullptr;
        return console ? console->Log().text : std::string();
    }
    void Command(int id) {
        wxCommandEvent event(wxEVT_MENU, cmd::ToWxId(id));
        frame->GetEventHandler()->ProcessEvent(event);
    }

    // Puts the pointer over the middle of window and gives it the keyboard, as
    // a click there would; true once it has the focus.
    bool FocusByPointer(wxWindow* window) {
        wxUIActionSimulator sim;
        frame->Raise();
        const wxRect r = window->GetScreenRect();
        sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
        window->SetFocus();
        return Pump([window] { return wxWindow::FindFocus() == window || window->IsDescendant(wxWindow::FindFocus()); });
    }

    // A click on the "-" (minus) or the "+" of a spin button once it is on
    // the screen: side by side, "-" on the left, where the toolkit draws them
    // so, else one over the other, "+" on top.
    static void ClickSpinArrow(wxWindow* spin, bool minus) {
        ASSERT_NE(spin, nullptr);
        ASSERT_TRUE(Pump([spin] { return spin->IsShownOnScreen(); }));
        const wxRect r = spin->GetScreenRect();
        wxPoint at(r.x + r.width / 2, r.y + r.height / 2);
        if (r.width > r.height)
            at.x = minus ? r.x + r.width / 4 : r.GetRight() - r.width / 4;
        else
            at.y = minus ? r.GetBottom() - r.height / 4 : r.y + r.height / 4;
        wxUIActionSimulator sim;
        sim.MouseMove(at);
        sim.MouseClick();
    }

    void Start(const std::vector<std::string>& args = {}) {
        frame = StartProgram(args, *settings, exitCode);
        ASSERT_NE(frame, nullptr);
        Pump([] { return !CRulkView::startPending; });
    }

    // Closes the window as the user does, which saves the session in the
    // theme folder, and starts the program again.
    void CloseAndStartAgain() {
        frame->Close(true);
        ASSERT_TRUE(Pump([this] { return exitCode != kRunning; }));
        ASSERT_TRUE(std::filesystem::exists(ThemeFile("saved.wrl")));
        frame = nullptr;
        exitCode = kRunning;
        Start();
    }

    // Runs the event loop and idle time until done(); the bound only ends a
    // test that waits for something that never comes, and is generous because
    // the machine may be busy with other work.
    static bool Pump(const std::function<bool()>& done, int ms = 30000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            wxTheApp->Yield(true);
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    static constexpr int kRunning = 99;
    WorkingFolder work;
    std::unique_ptr<Settings> settings;
    CMainFrame* frame = nullptr;
    int exitCode = kRunning;
    std::vector<std::string> boxes, messages;

private:
    static inline bool up_ = false;
    platform::MessageBoxHandler previousBox_;
    ShowMessageHandler previousMessage_;
};

}  // namespace windowtest
