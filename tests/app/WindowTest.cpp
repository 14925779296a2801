// The program's window under a real (virtual) display: start-up with the start
// world and its ".bak" rule, the frame's parts, presenting on the canvas, the
// command line's file, posted messages, and what is written at exit.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filedlg.h>
#include <wx/wx.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "AppFixtures.h"
#include "app/MainFrame.h"
#include "app/Commands.h"
#include "app/DAboutDialog.h"
#include "app/DConsoleDialog.h"
#include "app/DFloatSlider.h"
#include "app/DFogDialog.h"
#include "app/DMaterialDialog.h"
#include "app/DParametrizationDialog.h"
#include "app/DTextureOptionsDialog.h"
#include "app/DTimeDialog.h"
#include "app/DTipDialog.h"
#include "app/DViewpointsDialog.h"
#include "app/DialogControls.h"
#include "app/SceneDialogCommands.h"
#include "app/RulkView.h"
#include "app/TovelApp.h"
#include "app/ViewCanvas.h"
#include "app/ViewHost.h"
#include "core/YCamera.h"
#include "core/geometry/ObjectFile.h"
#include "core/geometry/YParameter.h"
#include "core/geometry/ShellBuilders.h"
#include "core/geometry/YShell.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/d3d/GlContext.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"
#include "support/TestHttpServer.h"
#include "vrml/YvMFString.h"

namespace {

const char* const kGoodWorld = "#VRML V2.0 utf8\nShape { geometry Box { } }\n";
const char* const kBrokenWorld = "#VRML V2.0 utf8\nShape { geometry Box { size 1 2 } \n";

// A world whose unlit box of one colour fills the view.
std::string BoxWorld(const char* color) {
    return std::string("#VRML V2.0 utf8\nViewpoint { position 0 0 1.5 description \"Near\" }\n"
                       "Viewpoint { position 0 0 500 description \"Far\" }\n"
                       "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor ") +
           color + " } } geometry Box { size 4 4 1 } }\n";
}

using PixelTest = bool (*)(const unsigned char* rgba);
bool IsRed(const unsigned char* p) { return p[0] > 200 && p[1] < 50 && p[2] < 50; }
bool IsGreen(const unsigned char* p) { return p[0] < 50 && p[1] > 200 && p[2] < 50; }

// The share of the pixels of the frame that the view's device last presented
// on the canvas that pass test.
double FrameShare(CMainFrame* frame, PixelTest test) {
    YView* browser = frame->View()->browser.get();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!browser || !browser->device || !browser->device->ReadFrontBuffer(rgba, w, h) || w <= 0 || h <= 0) return 0;
    int passed = 0;
    for (int i = 0; i < w * h; ++i) passed += test(rgba.data() + size_t(i) * 4);
    return double(passed) / (w * h);
}

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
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

    void Start(const std::vector<std::string>& args = {}) {
        frame = StartProgram(args, *settings, exitCode);
        ASSERT_NE(frame, nullptr);
        Pump([] { return !CRulkView::startPending; });
    }

    // Runs the event loop and idle time until done() or the time is up.
    static bool Pump(const std::function<bool()>& done, int ms = 5000) {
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

TEST_F(WindowTest, StartsOnTheStartWorldAndShowsTheFrame) {
    WriteWorld("world.wrl", kGoodWorld);
    const std::string longUrl = "http://host/" + std::string(200, 'p');
    WriteFile(work / "mWstuff/entries.txt", "http://a/\n" + longUrl);
    settings->SetInt("tovel", "WinSizeX", 800);
    settings->SetInt("tovel", "WinSizeY", 600);
    Start();
    EXPECT_EQ(ReadFile(ThemeFile("world.wrl.bak")), kGoodWorld);
    ASSERT_NE(frame->View()->browser->GetScene(), nullptr);
    EXPECT_STREQ(frame->View()->browser->GetWorldUrl(), "mWstuff/mWDefaultTheme/world.wrl");
    EXPECT_EQ(frame->UrlCombo()->GetCount(), 2u);
    EXPECT_EQ(frame->UrlCombo()->GetString(1).utf8_string(), longUrl);

    wxMenuBar* menus = frame->GetMenuBar();
    ASSERT_EQ(menus->GetMenuCount(), 8u);
    const char* titles[] = {"File", "View", "Options", "Camera", "Render", "World", "Tools", "?"};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(menus->GetMenuLabelText(i), titles[i]);
    EXPECT_FALSE(frame->GetToolBar()->IsShown());
    EXPECT_TRUE(frame->UrlBar()->IsShown());
    EXPECT_FALSE(frame->ChatBar()->IsShown());
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 3);
    EXPECT_EQ(frame->GetSize(), wxSize(800, 600));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Console(), "");
    ASSERT_NE(frame->View()->consoleDialog, nullptr);
    EXPECT_FALSE(frame->View()->consoleDialog->IsShown()) << "the console shows with its first message";

    frame->Close(true);
    ASSERT_TRUE(Pump([this] { return exitCode != kRunning; }));
    EXPECT_EQ(exitCode, 0);
    Settings written(work / "config/tovel.ini");
    ASSERT_TRUE(written.Load());
    EXPECT_EQ(written.GetInt("tovel", "Version", 0), 2050);
    EXPECT_EQ(written.GetInt("tovel", "WinSizeX", 0), 800);
    EXPECT_EQ(written.GetInt("tovel", "WinSizeY", 0), 600);
    EXPECT_TRUE(written.Has("Vrml", "inlinedepth"));
    EXPECT_EQ(ReadFile(work / "mWstuff/entries.txt"), "http://a/\n" + longUrl + "\n");
    EXPECT_EQ(ReadFile(ThemeFile("saved.wrl")).rfind("#VRML V2.0 utf8\n#written by tovel 2.05\n", 0), 0u)
        << "the session is saved at exit";
}

TEST_F(WindowTest, CanvasPresentsAFrameFromItsFramebuffer) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    ViewCanvas* canvas = frame->Canvas();
    GlContext* context = canvas->DeviceContext();
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(Pump([&] { return context->MakeCurrent(); }));
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    context->Present(canvas, framebuffer, 32, 32);
    glFinish();
    int w = 0, h = 0;
    canvas->GetClientSize(w, h);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // What the display shows in the canvas's place.
    wxScreenDC screen;
    wxBitmap shot(w, h, 24);
    wxMemoryDC memory(shot);
    int x = 0, y = 0;
    canvas->GetScreenOrigin(x, y);
    memory.Blit(0, 0, w, h, &screen, x, y);
    memory.SelectObject(wxNullBitmap);
    wxImage image = shot.ConvertToImage();
    const unsigned char* pixels = image.GetData();
    int red = 0;
    for (int i = 0; i < w * h; ++i)
        red += pixels[size_t(i) * 3] > 200 && pixels[size_t(i) * 3 + 1] < 50 && pixels[size_t(i) * 3 + 2] < 50;
    EXPECT_GT(red, w * h * 9 / 10) << "the frame covers the canvas";
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

TEST_F(WindowTest, BrokenStartWorldIsRestoredFromItsBackup) {
    WriteWorld("world.wrl", kBrokenWorld);
    WriteWorld("world.wrl.bak", kGoodWorld);
    frame = StartProgram({}, *settings, exitCode);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(Pump([this] { return exitCode != kRunning; }));
    EXPECT_EQ(exitCode, 0);
    frame = nullptr;
    EXPECT_EQ(messages, (std::vector<std::string>{"file read error. restoring previous session.\nplease start again."}));
    EXPECT_EQ(ReadFile(ThemeFile("world.wrl")), kGoodWorld);
    EXPECT_EQ(ReadFile(ThemeFile("world.wrl.bad")), kBrokenWorld);
    EXPECT_FALSE(std::filesystem::exists(work / "mWstuff/entries.txt")) << "the closing work is skipped";
}

TEST_F(WindowTest, BrokenStartWorldWithoutBackupRunsOn) {
    WriteWorld("world.wrl", kBrokenWorld);
    Start();
    EXPECT_NE(Console(), "") << "the read error and the missing backup are reported";
    EXPECT_TRUE(boxes.empty()) << "in the console, not in boxes";
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(exitCode, kRunning);
    EXPECT_EQ(ReadFile(ThemeFile("world.wrl")), kBrokenWorld);
    EXPECT_TRUE(frame->IsShown());
}

TEST_F(WindowTest, TheStartWorldIsDrawnOnTheCanvas) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsRed) > 0.8; })) << "the unlit red box fills the canvas";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(frame->View()->browser->sceneReset, 0) << "a drawn frame ends the new world's first frame";
    EXPECT_EQ(Console(), "");
}

TEST_F(WindowTest, TheDefaultWorldOfTheRepositoryShows) {
    std::filesystem::copy(std::string(TOVEL_SOURCE_DIR) + "/data/mWstuff", work / "mWstuff",
                          std::filesystem::copy_options::recursive);
    Start();
    ASSERT_TRUE(Pump([this] { return frame->View()->browser->frameCount > 0; }));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // The sky's colour around the shapes, the shapes' colours in the middle.
    auto sky = [](const unsigned char* p) { return std::abs(p[0] - 51) < 3 && std::abs(p[1] - 76) < 3 && std::abs(p[2] - 127) < 3; };
    const double skyShare = FrameShare(frame, sky);
    EXPECT_GT(skyShare, 0.2);
    EXPECT_LT(skyShare, 0.9);
    EXPECT_GT(FrameShare(frame, [](const unsigned char* p) { return p[0] > 100 && p[1] < 60 && p[2] < 60; }), 0.005)
        << "the red box";
}

TEST_F(WindowTest, CommandLineFileOpensAfterTheStartWorld) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    WriteFile(work / "green.wrl", BoxWorld("0 1 0"));
    Start({"-x", "green.wrl"});
    ASSERT_TRUE(Pump([this] {
        const char* url = frame->View()->browser->GetWorldUrl();
        return url && std::string(url) == work / "green.wrl";
    })) << "a relative path names a file of the working folder";
    EXPECT_EQ(ReadFile(ThemeFile("world.wrl.bak")), BoxWorld("1 0 0")) << "the start world came first";
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsGreen) > 0.8; }));
}

TEST_F(WindowTest, ADownloadedWorldArrivesThroughTheMessageLoop) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    TestHttpServer server;
    server.Add("/green.wrl", {200, "Content-Type: model/vrml\r\n", BoxWorld("0 1 0")});
    Start();
    CRulkView* view = frame->View();
    ASSERT_EQ(view->OpenUrl(server.Url("/green.wrl"), 0), YFile::kPending);
    ASSERT_TRUE(Pump([&] { return !view->loadRequest; })) << "the completion message ends the load";
    EXPECT_EQ(std::string(view->browser->GetWorldUrl()), server.Url("/green.wrl"));
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsGreen) > 0.8; }));
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).utf8_string(), "Url " + server.Url("/green.wrl"));
}

TEST_F(WindowTest, ASecondOpenUrlGivesUpThePendingOne) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    TestHttpServer server;
    server.Add("/slow.wrl", {200, "", "", true});
    server.Add("/green.wrl", {200, "Content-Type: model/vrml\r\n", BoxWorld("0 1 0")});
    Start();
    CRulkView* view = frame->View();
    ASSERT_EQ(view->OpenUrl(server.Url("/slow.wrl"), 0), YFile::kPending);
    YFileRef first(view->loadRequest.get());
    ASSERT_EQ(view->OpenUrl(server.Url("/green.wrl"), 0), YFile::kPending);
    ASSERT_TRUE(Pump([&] { return !view->loadRequest; }));
    EXPECT_EQ(std::string(view->browser->GetWorldUrl()), server.Url("/green.wrl"));
    server.Stop();  // the first download fails now; its completion loads nothing
    EXPECT_TRUE(Pump([&] { return first->RefCount() == 1 && first->state == 0; }))
        << "the message's reference is given back";
    EXPECT_EQ(std::string(view->browser->GetWorldUrl()), server.Url("/green.wrl"));
}

TEST_F(WindowTest, LoadUrlFromTheWorld) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    WriteFile(work / "doc.xyz", "plain words");
    TestHttpServer server;
    server.Add("/dir/b.wrl", {200, "Content-Type: model/vrml\r\n", BoxWorld("0 1 0")});
    Start();
    CRulkView* view = frame->View();
    auto call = [&](std::vector<const char*> urls, std::vector<const char*> parameters, const std::string& base) {
        YvMFString u, p;
        u.setValues(int32_t(urls.size()), urls.data());
        p.setValues(int32_t(parameters.size()), parameters.data());
        return view->LoadUrl(nullptr, u, p, base.c_str());
    };
    // Content of no known type named by the world never goes to the desktop's opener.
    EXPECT_EQ(call({"doc.xyz"}, {}, work / "w.wrl"), 0);
    EXPECT_NE(Console().find("Not opening"), std::string::npos) << Console();

    const std::string world = view->browser->GetWorldUrl();
    struct Case {
        const char* name;
        std::vector<const char*> urls, parameters;
        std::string base;
        int result;
        bool loads;
    };
    const std::string base = server.Url("/dir/w.wrl");
    const Case cases[] = {
        {"viewpoint by description", {"#Far"}, {}, "", 1, false},
        {"event with a target", {"OnEvent:x"}, {"target=_blank"}, "", 0, false},
        {"no URL", {}, {}, "", 0, false},
        {"empty URL", {""}, {}, "", 0, false},
        // A download under way counts as not loaded.
        {"relative URL against the base", {"b.wrl"}, {"target=frame"}, base, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(c.urls, c.parameters, c.base), c.result) << c.name;
        EXPECT_EQ(bool(view->loadRequest), c.loads) << c.name;
        if (!c.loads) {
            EXPECT_EQ(std::string(view->browser->GetWorldUrl()), world) << c.name;
        }
    }
    ASSERT_TRUE(Pump([&] { return !view->loadRequest; }));
    EXPECT_EQ(std::string(view->browser->GetWorldUrl()), server.Url("/dir/b.wrl"));
    EXPECT_EQ(server.Hits("/dir/b.wrl"), 1);
}

TEST_F(WindowTest, SaveAsWritesTheWorldByItsExtension) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    CRulkView* view = frame->View();
    EXPECT_EQ(view->SaveAs(work / "copy.WRL"), 0);
    const std::string written = ReadFile(work / "copy.WRL");
    EXPECT_EQ(written.rfind("#VRML V2.0 utf8\n#written by tovel 2.05\n", 0), 0u) << written;
    EXPECT_FALSE(std::filesystem::exists(work / "copy.WRL.tmp"));
    ASSERT_EQ(view->ReadFile(work / "copy.WRL"), 0);
    EXPECT_EQ(Console(), "") << "the written world reads back cleanly";
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsRed) > 0.8; }));

    EXPECT_EQ(view->SaveAs(work / "copy.xyz"), -1);
    EXPECT_EQ(Console(), "xyz not supported in this version\n");
    EXPECT_FALSE(std::filesystem::exists(work / "copy.xyz"));
}

TEST_F(WindowTest, SaveAsWritesAnObjectWorld) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    CRulkView* view = frame->View();
    const char* const nothing = "Current object is empty, nothing to save.";
    // A world of nodes: no object to write.
    for (const char* name : {"scene.3dv", "scene.3dw"}) {
        messages.clear();
        EXPECT_EQ(view->SaveAs(work / name), -1) << name;
        EXPECT_EQ(messages, std::vector<std::string>{nothing}) << name;
        EXPECT_FALSE(std::filesystem::exists(work / name)) << name;
    }

    YvRef<YShell> box(BuildFacetedBoxShell(nullptr, 1, 2, 3, 2, 4, 6));
    ASSERT_GE(WriteObjectFile(*box, (work / "box.3dv").c_str()), 0);
    ASSERT_EQ(view->ReadFile(work / "box.3dv"), 1);
    ASSERT_TRUE(view->browser->object);
    messages.clear();
    EXPECT_EQ(view->SaveAs(work / "copy.3dv"), 0);
    EXPECT_EQ(ReadFile(work / "copy.3dv").rfind(";Vorlix Version 1.0 Object\nshell {", 0), 0u);
    EXPECT_EQ(view->SaveAs(work / "object.wrl"), 0);
    EXPECT_EQ(ReadFile(work / "object.wrl").rfind("#VRML V2.0 utf8\n", 0), 0u);
    EXPECT_EQ(view->SaveAs(work / "object.3dw"), -1) << "there is no group database to write";
    EXPECT_FALSE(std::filesystem::exists(work / "object.3dw"));
    EXPECT_TRUE(messages.empty());

    ASSERT_EQ(view->ReadFile(work / "copy.3dv"), 1) << "the written object reads back as an object";
    EXPECT_FLOAT_EQ(view->browser->sceneBox.min.x, 1);
    EXPECT_FLOAT_EQ(view->browser->sceneBox.max.z, 9);
    ASSERT_EQ(view->ReadFile(work / "object.wrl"), 0);
    ASSERT_NE(view->browser->GetScene(), nullptr);
    EXPECT_EQ(Console(), "") << "the object written as VRML reads back cleanly";
}

TEST_F(WindowTest, PostedMessagesAreDrainedOnTheInterfaceThread) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    static std::atomic<int> released{0};
    static std::thread::id releasedOn;
    released = 0;
    WindowHandle window = frame->View()->completionWindow;
    ASSERT_NE(window, 0u);
    int token = 0;
    std::thread([&] {
        PostedMessage m{window, 0x7fff, 0, &token, [](void*) {
                            releasedOn = std::this_thread::get_id();
                            ++released;
                        }};
        MessageQueue::Instance().Post(m);
    }).join();
    ASSERT_TRUE(Pump([] { return released == 1; }));
    EXPECT_EQ(releasedOn, std::this_thread::get_id());
}

TEST_F(WindowTest, UrlBarWithoutTheWorldInterfaceSaysSo) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    frame->View()->SendToWorldInterface("http://x/");
    EXPECT_EQ(messages, (std::vector<std::string>{"severe: no mWUWI"}));
    EXPECT_EQ(frame->UrlCombo()->GetCount(), 0u) << "the URL list is unchanged";
}

TEST_F(WindowTest, UrlBarTextReachesTheWorldInterface) {
    WriteWorld("world.wrl",
               "#VRML V2.0 utf8\nDEF mWUserWorldInterface mWUserWorldInterface { }\nShape { geometry Box { } }\n");
    Start();
    frame->View()->SendToWorldInterface("http://x/");
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(frame->UrlCombo()->GetCount(), 1u);
    frame->View()->SendToWorldInterface("http://x/");
    EXPECT_EQ(frame->UrlCombo()->GetCount(), 1u) << "a text already listed is not added again";
}

TEST_F(WindowTest, ConsoleShowsTheMessagesUntilTheUserHidesIt) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    DConsoleDialog* console = frame->View()->consoleDialog;
    ASSERT_NE(console, nullptr);
    auto press = [&](int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        console->GetEventHandler()->ProcessEvent(click);
    };
    ReportError(theReporter, "first\nsecond");
    EXPECT_EQ(Console(), "first\nsecond\n");
    EXPECT_TRUE(console->IsShown());
    EXPECT_EQ(frame->View()->GetStatusText(), std::string("first\nsecond")) << "and on the status line";

    press(DConsoleDialog::kClose);
    EXPECT_FALSE(console->IsShown());
    frame->View()->Trace("");
    EXPECT_TRUE(console->IsShown()) << "after Close the next message shows the console";
    EXPECT_EQ(Console(), "first\nsecond\n\n");

    press(DConsoleDialog::kHide);
    EXPECT_FALSE(console->IsShown());
    ReportWarning(theReporter, "quiet");
    EXPECT_EQ(Console(), "first\nsecond\n\nquiet\n") << "hidden by the user, it still collects";
    EXPECT_FALSE(console->IsShown());

    press(DConsoleDialog::kClear);
    EXPECT_EQ(Console(), "");
    EXPECT_TRUE(boxes.empty());

    // A world load hides the console; it stays the view's.
    console->Show();
    WriteFile(work / "next.wrl", kGoodWorld);
    ASSERT_EQ(frame->View()->ReadFile(work / "next.wrl"), 0);
    EXPECT_FALSE(console->IsShown());
    EXPECT_EQ(frame->View()->consoleDialog, console);
}

TEST_F(WindowTest, AboutBoxAndItsAcknowledgements) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    std::vector<std::string> shown;
    int answer = wxID_OK;
    ModalDialogHandler previous = SetModalDialogHandler([&](wxDialog& dialog) {
        shown.push_back(dialog.GetTitle().utf8_string());
        if (auto* about = dynamic_cast<DAboutDialog*>(&dialog)) {
            wxCommandEvent click(wxEVT_BUTTON, DAboutDialog::kAcknowledgements);
            about->GetEventHandler()->ProcessEvent(click);
        }
        return answer;
    });
    for (int id : {cmd::kAbout, cmd::kAppAbout}) {
        shown.clear();
        Command(id);
        EXPECT_EQ(shown, (std::vector<std::string>{"About tovel", "Acknowledgements"})) << id;
    }
    EXPECT_TRUE(messages.empty());

    // A box that cannot be made: only the menu's About says so.
    answer = -1;
    Command(cmd::kAppAbout);
    EXPECT_TRUE(messages.empty());
    Command(cmd::kAbout);
    EXPECT_EQ(messages, (std::vector<std::string>{"Dialog box could not be created!"}));
    SetModalDialogHandler(previous);
}

TEST_F(WindowTest, StoredFullScreenModeIsSelectedAndWrittenBack) {
    WriteWorld("world.wrl", kGoodWorld);
    settings->SetString("Direct3D", "fullscreenMode", "800x600x32");
    Start();
    std::string mode;
    ASSERT_TRUE(frame->View()->browser->device->GetDisplayModeText(mode));
    EXPECT_EQ(mode, "800x600x32");
    frame->Close(true);
    ASSERT_TRUE(Pump([this] { return exitCode != kRunning; }));
    Settings written(work / "config/tovel.ini");
    ASSERT_TRUE(written.Load());
    EXPECT_EQ(written.GetString("Direct3D", "fullscreenMode", ""), "800x600x32");
}

TEST_F(WindowTest, FullScreenHidesTheBarsAndTogglingTwiceRestoresTheWindow) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    YView& browser = *frame->View()->browser;
    Pump([] { return false; }, 200);
    const wxSize before = frame->GetSize();
    ASSERT_TRUE(frame->GetStatusBar() && frame->GetStatusBar()->IsShown());
    EXPECT_EQ(browser.SetFullScreen(true), 1);
    Pump([this] { return frame->IsFullScreen(); }, 2000);
    EXPECT_TRUE(frame->IsFullScreen());
    EXPECT_FALSE(frame->GetStatusBar()->IsShown()) << "the bars are hidden";
    EXPECT_EQ(browser.SetFullScreen(false), 0);
    Pump([&] { return !frame->IsFullScreen() && frame->GetSize() == before; }, 2000);
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_TRUE(frame->GetStatusBar()->IsShown());
    EXPECT_EQ(frame->GetSize(), before);
    EXPECT_TRUE(boxes.empty());
}

// A float slider in a dialog with its buddy edit: scrolling and typing keep the
// owner's variable, the trackbar and the edit in step.
TEST_F(WindowTest, FloatSliderKeepsVariableTrackbarAndBuddyInStep) {
    constexpr int kEdit = 1001;
    wxDialog dialog(nullptr, wxID_ANY, "slider");
    auto* edit = new wxTextCtrl(&dialog, kEdit);
    auto* slider = new DFloatSlider();
    ASSERT_TRUE(slider->Create(&dialog, wxID_ANY));
    float speed = 0;
    slider->Init(kEdit, &speed, -2, 2);
    EXPECT_EQ(slider->GetValue(), 500);
    slider->SetValue(250);
    slider->OnScroll();
    EXPECT_FLOAT_EQ(speed, -1.0f);
    EXPECT_EQ(edit->GetValue(), "-1");
    edit->ChangeValue("1.5");
    slider->OnEditChange();
    EXPECT_FLOAT_EQ(speed, 1.5f);
    EXPECT_EQ(slider->GetValue(), 875);
    edit->ChangeValue("fast");  // refused: variable and trackbar stay
    slider->OnEditChange();
    EXPECT_FLOAT_EQ(speed, 1.5f);
    EXPECT_EQ(slider->GetValue(), 875);
    EXPECT_EQ(boxes.size(), 1u);
    // Without a buddy the slider moves but stores nothing.
    float other = 7;
    auto* alone = new DFloatSlider();
    ASSERT_TRUE(alone->Create(&dialog, wxID_ANY));
    alone->Init(0, &other, 0, 10);
    alone->SetFloatValue(3.3333f);
    EXPECT_EQ(alone->GetValue(), 333);
    EXPECT_FLOAT_EQ(other, 7.0f);
}

// The tips command sits once at the top of "&?"; only "&Close" writes the
// start-up choice.
TEST_F(WindowTest, TipsEntryAndTheStartUpChoice) {
    WriteWorld("world.wrl", kGoodWorld);
    WriteFile(work / "mWstuff/tips.txt", "First tip\nSecond tip\n");
    Start();
    wxMenuBar* bar = frame->GetMenuBar();
    EnsureTipsMenuEntry(bar);  // a second time adds nothing
    wxMenu* help = bar->GetMenu(size_t(bar->FindMenu("&?")));
    ASSERT_NE(help, nullptr);
    const wxMenuItemList& items = help->GetMenuItems();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0]->GetItemLabel(), kTipsMenuText);
    EXPECT_TRUE(items[1]->IsSeparator());
    EXPECT_NE(items[2]->GetItemLabel(), kTipsMenuText);

    std::string shown;
    bool close = true;
    ModalDialogHandler previous = SetModalDialogHandler([&](wxDialog& dialog) {
        auto* tips = dynamic_cast<DTipDialog*>(&dialog);
        if (!tips) return wxID_CANCEL;
        shown = tips->reader.tip;
        dynamic_cast<wxCheckBox*>(tips->FindWindow(DTipDialog::kShowAtStartup))->SetValue(false);
        if (!close) return wxID_CANCEL;  // Esc
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        tips->GetEventHandler()->ProcessEvent(click);
        return wxID_OK;
    });
    close = false;
    Command(kTipsCommand);
    EXPECT_EQ(shown, "First tip\n");
    EXPECT_FALSE(settings->Has("Tip", "StartUp"));
    close = true;
    Command(kTipsCommand);
    EXPECT_EQ(shown, "Second tip\n");
    EXPECT_EQ(settings->GetInt("Tip", "StartUp", 0), 1);
    SetModalDialogHandler(previous);
}

// Scene and texture tool dialogs, driven through their commands and buttons.
void RunScene(CRulkView& view, int id) { ASSERT_TRUE(HandleSceneDialogCommand(view, id)) << id; }

void Click(wxWindow* dialog, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    dialog->GetEventHandler()->ProcessEvent(click);
}

const char* const kViewpointWorld =
    "#VRML V2.0 utf8\n"
    "DEF Front Viewpoint { position 0 0 10 description \"Front\" }\n"
    "Viewpoint { position 3 0 0 orientation 0 1 0 1.5707964 description \"Side\" }\n"
    "Shape { geometry Box { } }\n";

TEST_F(WindowTest, SceneDialogsViewpointsListReadBackBindAndSave) {
    WriteWorld("world.wrl", kViewpointWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    RunScene(view, scenecmd::kViewpoints);
    DViewpointsDialog* d = view.viewpointsDialog;
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->list->GetCount(), 2u);
    EXPECT_EQ(d->list->GetString(0), "Front - Front");
    EXPECT_EQ(d->list->GetString(1), "#1 - Side");

    // Near 0 is stored as 1e-8; a far plane below the distance is raised to it.
    SetControlText(d, DViewpointsDialog::kNear, "0");
    SetControlText(d, DViewpointsDialog::kFar, "1");
    SetControlText(d, DViewpointsDialog::kDistance, "5");
    Click(d, DViewpointsDialog::kApply);
    EXPECT_FLOAT_EQ(browser.camera->znear, 1e-8f);
    EXPECT_FLOAT_EQ(browser.camera->zfar, 5.0f);

    // A selection is bound only by Apply.
    SetControlChecked(d, DViewpointsDialog::kAnimate, false);
    d->OnSelect(1);
    EXPECT_NE(browser.viewpointIndex, 1);
    Click(d, DViewpointsDialog::kApply);
    EXPECT_EQ(browser.viewpointIndex, 1);
    EXPECT_NEAR(browser.camera->eye.x, 3.0f, 1e-3f);
    EXPECT_EQ(d->selected, nullptr);

    Click(d, DViewpointsDialog::kSaveNew);
    EXPECT_EQ(d->list->GetCount(), 3u);

    Click(d, wxID_CANCEL);  // "Close"
    EXPECT_EQ(view.viewpointsDialog, nullptr);
    EXPECT_TRUE(messages.empty());
}

TEST_F(WindowTest, SceneDialogsTimeDialogEditsAndFollowsTheClock) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    YAnimationClock& clock = browser.clock;
    // An empty time range puts the trackbar at its start.
    clock.timeStart = clock.timeStop = clock.animationTime = 5;
    RunScene(view, scenecmd::kTimeDialog);
    DTimeDialog* d = view.timeDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->trackbar->GetValue(), 0);

    // A stop below the start is swapped with it.
    SetControlText(d, DTimeDialog::kStart, "8");
    SetControlText(d, DTimeDialog::kStop, "2");
    SetControlText(d, DTimeDialog::kT, "3");
    Click(d, DTimeDialog::kApply);
    EXPECT_FLOAT_EQ(clock.timeStart, 2);
    EXPECT_FLOAT_EQ(clock.timeStop, 8);
    EXPECT_FLOAT_EQ(clock.animationTime, 3);

    // The trackbar sets t between start and stop.
    d->trackbar->SetValue(500);
    d->OnScroll();
    EXPECT_FLOAT_EQ(clock.animationTime, 5);
    EXPECT_EQ(ControlText(d, DTimeDialog::kT), "5");

    // Start runs the clock; the idle step keeps t and the trackbar in step.
    SetControlChecked(d, DTimeDialog::kRealTime, false);
    Click(d, DTimeDialog::kStartStop);
    EXPECT_EQ(clock.animating, 1);
    EXPECT_EQ(d->startStop->GetLabel(), "Stop");
    ASSERT_TRUE(Pump([&] { return clock.animationTime > 5.5f; }));
    EXPECT_EQ(ControlText(d, DTimeDialog::kT), FormatText("%g", clock.animationTime));
    EXPECT_EQ(d->trackbar->GetValue(), FloatSliderPosition(clock.animationTime, 2, 8));

    Click(d, wxID_OK);
    EXPECT_EQ(view.timeDialog, nullptr);
}

TEST_F(WindowTest, SceneDialogsAnimateStartsTogglesPauseAndTicks) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    YAnimationClock& clock = browser.clock;
    clock.animating = 0;
    clock.animationPaused = 1;
    RunScene(view, scenecmd::kTimeDialog);
    struct Step {
        int paused;
        bool checked;
    } steps[] = {{0, true}, {1, false}, {0, true}};
    for (const Step& s : steps) {
        RunScene(view, scenecmd::kAnimate);
        EXPECT_EQ(clock.animating, 1);
        EXPECT_EQ(clock.animationPaused, s.paused);
        bool checked = !s.checked;
        EXPECT_TRUE(UpdateSceneDialogCommand(view, scenecmd::kAnimate, checked));
        EXPECT_EQ(checked, s.checked);
        EXPECT_EQ(ControlChecked(view.timeDialog, DTimeDialog::kPause), s.paused != 0);
        EXPECT_EQ(view.timeDialog->startStop->GetLabel(), "Stop");
    }
    bool checked = false;
    EXPECT_FALSE(UpdateSceneDialogCommand(view, scenecmd::kTimeDialog, checked));
}

TEST_F(WindowTest, SceneDialogsMaterialAndBackgroundColours) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    wxColour offered;
    bool accept = true;
    ModalDialogHandler previous = SetModalDialogHandler([&](wxDialog& dialog) {
        auto* chooser = dynamic_cast<wxColourDialog*>(&dialog);
        if (!chooser) return wxID_CANCEL;
        offered = chooser->GetColourData().GetColour();
        chooser->GetColourData().SetColour(wxColour(0, 255, 0));
        return accept ? wxID_OK : wxID_CANCEL;
    });

    RunScene(view, scenecmd::kEditMaterial);
    DMaterialDialog* d = view.materialDialog;
    ASSERT_NE(d, nullptr);
    float a[3], di[3], sp[3], em[3], power = 0, alpha = 0;
    browser.GetMaterial(a, di, sp, em, power, alpha);
    const std::string diffuseBefore = FormatVector3(di[0], di[1], di[2]);
    SetControlText(d, DMaterialDialog::kDiffuse, "1 0 0");
    SetControlText(d, DMaterialDialog::kShininess, "200");  // refused
    Click(d, DMaterialDialog::kApply);
    EXPECT_EQ(messages.size(), 1u);
    browser.GetMaterial(a, di, sp, em, power, alpha);
    EXPECT_EQ(FormatVector3(di[0], di[1], di[2]), diffuseBefore);
    SetControlText(d, DMaterialDialog::kShininess, "50");
    Click(d, DMaterialDialog::kApply);
    browser.GetMaterial(a, di, sp, em, power, alpha);
    EXPECT_EQ(FormatVector3(di[0], di[1], di[2]), "1 0 0");
    EXPECT_FLOAT_EQ(power, 50);

    // "&Color ..." works on the edit that last had the focus.
    d->focusedEdit = DMaterialDialog::kAmbient;
    SetControlText(d, DMaterialDialog::kAmbient, "0.5 0.25 1");
    Click(d, DMaterialDialog::kColor);
    EXPECT_EQ(offered, wxColour(127, 63, 255));
    EXPECT_EQ(ControlText(d, DMaterialDialog::kAmbient), "0 1 0");
    browser.GetMaterial(a, di, sp, em, power, alpha);
    EXPECT_EQ(FormatVector3(a[0], a[1], a[2]), "0 1 0");
    // Components outside 0..1 are truncated and masked to a byte; one beyond
    // the int range counts as 0.
    SetControlText(d, DMaterialDialog::kAmbient, "2 -1 1e30");
    Click(d, DMaterialDialog::kColor);
    EXPECT_EQ(offered, wxColour(254, 1, 0));
    // Cancelled: the edit is rewritten from what parsed, the rest kept.
    accept = false;
    d->focusedEdit = DMaterialDialog::kEmission;
    SetControlText(d, DMaterialDialog::kEmission, "0.5 x");
    Click(d, DMaterialDialog::kColor);
    EXPECT_EQ(ControlText(d, DMaterialDialog::kEmission), FormatVector3(0.5f, em[1], em[2]));

    // The window background colour.
    browser.SetBackgroundColor(0.2f, 0.2f, 0.2f);
    RunScene(view, scenecmd::kBackgroundColor);  // cancelled
    float r, g, b;
    browser.GetBackgroundColor(r, g, b);
    EXPECT_EQ(FormatVector3(r, g, b), "0.2 0.2 0.2");
    accept = true;
    RunScene(view, scenecmd::kBackgroundColor);
    browser.GetBackgroundColor(r, g, b);
    EXPECT_EQ(FormatVector3(r, g, b), "0 1 0");
    SetModalDialogHandler(previous);
}

// A material file goes into the default material; a file that is not one is
// reported and changes nothing. A cancelled chooser reads nothing.
TEST_F(WindowTest, SceneDialogsMaterialFileIsLoaded) {
    WriteWorld("world.wrl", kGoodWorld);
    WriteFile(work / "blue.3dm", "material {\n  diffusecolor 0 0 1  # blue\n  shininess 0.5\n}\n");
    WriteFile(work / "text.3dm", "not a material\n");
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    ModalDialogHandler previous = SetModalDialogHandler([](wxDialog& dialog) {
        return dynamic_cast<wxFileDialog*>(&dialog) ? wxID_CANCEL : wxID_OK;
    });
    EXPECT_FALSE(view.LoadMaterialFile());
    SetModalDialogHandler(previous);

    const std::string blue = work / "blue.3dm";
    EXPECT_TRUE(view.LoadMaterialFrom(blue));
    EXPECT_EQ(view.lastMaterialPath, blue);
    RunScene(view, scenecmd::kEditMaterial);
    DMaterialDialog* d = view.materialDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ControlText(d, DMaterialDialog::kDiffuse), "0 0 1");
    EXPECT_EQ(ControlText(d, DMaterialDialog::kShininess), "64");  // 0..1 in the file

    EXPECT_FALSE(view.LoadMaterialFrom(work / "text.3dm"));
    float a[3], di[3], sp[3], em[3], power = 0, alpha = 0;
    browser.GetMaterial(a, di, sp, em, power, alpha);
    EXPECT_EQ(FormatVector3(di[0], di[1], di[2]), "0 0 1");
    EXPECT_EQ(view.lastMaterialPath, blue);
    EXPECT_NE(Console().find("text.3dm"), std::string::npos) << Console();
}

TEST_F(WindowTest, SceneDialogsFogOptionsApply) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    RenderState& rs = *browser.renderState;
    rs.fogMode = 3;
    rs.fogColor[2] = 0.75f;
    RunScene(view, scenecmd::kFogOptions);
    DFogDialog* d = view.fogDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ControlText(d, DFogDialog::kType), "linear");
    SetControlText(d, DFogDialog::kType, "mist");  // unknown: the mode stays
    SetControlText(d, DFogDialog::kColorText, "1 0.5");
    SetControlText(d, DFogDialog::kEnd, "40");
    SetControlChecked(d, DFogDialog::kEnable, true);
    Click(d, DFogDialog::kApply);
    EXPECT_TRUE(rs.fogOn);
    EXPECT_EQ(rs.fogMode, 3);
    EXPECT_FLOAT_EQ(rs.fogEnd, 40);
    EXPECT_EQ(FormatVector3(rs.fogColor[0], rs.fogColor[1], rs.fogColor[2]), "1 0.5 0.75");
    EXPECT_FLOAT_EQ(rs.fogColor[3], 1);
    SetControlText(d, DFogDialog::kType, "exp2");
    SetControlChecked(d, DFogDialog::kEnable, false);
    Click(d, DFogDialog::kApply);
    EXPECT_EQ(rs.fogMode, 2);
    EXPECT_FALSE(rs.fogOn);
    EXPECT_FALSE(rs.fogApplied);
}

TEST_F(WindowTest, SceneDialogsTextureOptionsApplyByName) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    RenderState& rs = *browser.renderState;
    rs.wrapU = false;
    rs.wrapV = true;
    rs.textureBlend = 2;
    RunScene(view, scenecmd::kTextureOptions);
    DTextureOptionsDialog* d = view.textureOptionsDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ControlText(d, DTextureOptionsDialog::kBlend), "Modulate");
    Click(d, DTextureOptionsDialog::kApply);  // loaded and applied unchanged
    EXPECT_FALSE(rs.wrapU);
    EXPECT_TRUE(rs.wrapV);

    SetControlText(d, DTextureOptionsDialog::kBlend, "Blend");  // not in the table
    SetControlText(d, DTextureOptionsDialog::kMinFilter, "Mipmap_Linerar Nearest");
    Click(d, DTextureOptionsDialog::kApply);
    EXPECT_EQ(rs.textureBlend, 2);
    EXPECT_EQ(rs.minFilter, 4);

    SetControlText(d, DTextureOptionsDialog::kScale, "1 1 1");
    d->OnSpin(DTextureOptionsDialog::kScaleSpin, -1);
    EXPECT_EQ(ControlText(d, DTextureOptionsDialog::kScale), "2.000000 2.000000 2.000000");
    EXPECT_FLOAT_EQ(rs.textureScale[1], 2);
    SetControlText(d, DTextureOptionsDialog::kRotate, "0 0 30");
    Click(d, DTextureOptionsDialog::kReset);
    EXPECT_EQ(ControlText(d, DTextureOptionsDialog::kScale), "1 1 1");
    EXPECT_FLOAT_EQ(rs.textureScale[1], 1);
    EXPECT_FLOAT_EQ(rs.textureRotation[2], 0);

    SetControlText(d, DTextureOptionsDialog::kMaxSize, "20000");  // refused
    Click(d, DTextureOptionsDialog::kApply);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(WindowTest, SceneDialogsParametrizationResetOnlyRewritesTexts) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    RunScene(view, scenecmd::kParametrization);
    DParametrizationDialog* d = view.parameterDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ControlText(d, DParametrizationDialog::kSurface), "xyz");
    EXPECT_EQ(ControlText(d, DParametrizationDialog::kSource), "native");
    EXPECT_EQ(ControlText(d, DParametrizationDialog::kScale), "1 1 1");

    SetControlText(d, DParametrizationDialog::kSurface, "sphere");
    SetControlText(d, DParametrizationDialog::kSource, "vertex normal");
    SetControlText(d, DParametrizationDialog::kMapping, "sideways");  // unknown: stays
    SetControlText(d, DParametrizationDialog::kTranslate, "1 2 3");
    SetControlChecked(d, DParametrizationDialog::kEnable, true);
    Click(d, DParametrizationDialog::kApply);
    YParameter& p = *view.parameter;
    EXPECT_EQ(p.surfaceName, "sphere");
    EXPECT_EQ(p.sourceName, "vertex normal");
    EXPECT_EQ(p.mappingName, "none");
    EXPECT_EQ(p.enabled, 1);
    EXPECT_EQ(p.dirty, 1);
    float scale[3], shear[3], angles[3], translation[3];
    p.transform.Decompose(scale, shear, angles, translation);
    EXPECT_EQ(FormatVector3(translation[0], translation[1], translation[2]), "1 2 3");

    p.dirty = 0;
    Click(d, DParametrizationDialog::kReset);
    EXPECT_EQ(ControlText(d, DParametrizationDialog::kTranslate), "0 0 0");
    p.transform.Decompose(scale, shear, angles, translation);
    EXPECT_EQ(FormatVector3(translation[0], translation[1], translation[2]), "1 2 3");
    EXPECT_EQ(p.dirty, 0);
}

TEST_F(WindowTest, SceneDialogsAWorldLoadClosesTheToolDialogs) {
    WriteWorld("world.wrl", kGoodWorld);
    WriteWorld("other.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    for (int id : {scenecmd::kViewpoints, scenecmd::kEditMaterial, scenecmd::kFogOptions, scenecmd::kTimeDialog,
                   scenecmd::kTextureOptions, scenecmd::kParametrization})
        RunScene(view, id);
    browser.backgroundImageUrl = "sky.png";
    RunScene(view, scenecmd::kResetBackgroundImage);
    EXPECT_EQ(browser.backgroundImageUrl, "");
    view.ReadFile(ThemeFile("other.wrl"));
    CRulkView& v = view;
    EXPECT_EQ(v.viewpointsDialog, nullptr);
    EXPECT_EQ(v.materialDialog, nullptr);
    EXPECT_EQ(v.fogDialog, nullptr);
    EXPECT_EQ(v.timeDialog, nullptr);
    EXPECT_EQ(v.textureOptionsDialog, nullptr);
    EXPECT_EQ(v.parameterDialog, nullptr);
    EXPECT_FALSE(HandleSceneDialogCommand(v, cmd::kAbout));
}

}  // namespace
