// The program's window under a real (virtual) display: start-up with the start
// world and its ".bak" rule, the frame's parts, presenting on the canvas, the
// command line's file, posted messages, and what is written at exit.
#include "WindowFixture.h"

#include <chrono>
#include <csignal>
#include <thread>

#include <wx/aui/framemanager.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/DOptimizerSettings.h"
#include "app/DFloatSlider.h"
#include "app/DTipDialog.h"
#include "platform/MessageBox.h"
#include "platform/d3d/DxObjects.h"
#include "nodes/interaction/YvEvent.h"
#include "vrml/YWorld.h"

namespace {

using namespace windowtest;

TEST_F(WindowTest, StartsOnTheStartWorldAndShowsTheFrame) {
    WriteWorld("world.wrl", kGoodWorld);
    const std::string longUrl = "http://host/" + std::string(200, 'p');
    WriteFile(work / "mWstuff/entries.txt", "http://a/\n" + longUrl);
    settings->SetInt("tovel", "WinSizeX", 800);
    settings->SetInt("tovel", "WinSizeY", 600);
    Start();
    EXPECT_EQ(ReadFile(ThemeFile("world.wrl.bak")), kGoodWorld);
    ASSERT_NE(frame->View()->browser->GetScene(), nullptr);
    EXPECT_STREQ(frame->View()->browser->GetWorldUrl(), ThemeFile("world.wrl").c_str());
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
    EXPECT_EQ(frame->InsideSize(), wxSize(800, 600));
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

// The size written at close is the one the next start gives the window, so the
// frame the window manager draws around it is not added at every start.
TEST_F(WindowTest, WindowKeepsItsSizeFromStartToStart) {
    WriteWorld("world.wrl", kGoodWorld);
    settings->SetInt("tovel", "WinSizeX", 800);
    settings->SetInt("tovel", "WinSizeY", 600);
    // Once the manager has framed the window, only the outer size counts the
    // frame (a manager without frames leaves the two equal).
    auto framed = [this] { Pump([this] { return frame->GetSize() != frame->InsideSize(); }, 10000); };
    Start();
    framed();
    EXPECT_EQ(frame->InsideSize(), wxSize(800, 600));
    CloseAndStartAgain();
    EXPECT_EQ(settings->GetInt("tovel", "WinSizeX", 0), 800);
    EXPECT_EQ(settings->GetInt("tovel", "WinSizeY", 0), 600);
    framed();
    EXPECT_EQ(frame->InsideSize(), wxSize(800, 600)) << "the second start";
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

TEST_F(WindowTest, TheDeviceIsMadeAgainOnceTheCanvasIsOnScreen) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    // The frame comes on screen only after the first attempt, as under a
    // window manager that maps it late.
    CRulkView::startPending = true;
    CRulkView::startWorldPath.clear();
    frame = new CMainFrame(*settings);
    frame->onEnd = [this](int code) { exitCode = code; };
    CRulkView* view = frame->View();
    view->ReadFile(ThemeFile("world.wrl"));
    view->firstWaitMs = 0;
    frame->CallAfter([this] { frame->Show(); });
    DxSystem::Default().SetContext(frame->Canvas()->DeviceContext());
    ASSERT_TRUE(view->OnInitialUpdate());
    EXPECT_TRUE(view->browser->DeviceReady());
    EXPECT_TRUE(boxes.empty()) << "the first attempt's failure is not shown: " << boxes.front();
    ASSERT_TRUE(Pump([] { return !CRulkView::startPending; }));
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsRed) > 0.8; }));
}

TEST_F(WindowTest, ARestoredStartWorldEndsTheProgramUnderTheTipOfTheDay) {
    WriteWorld("world.wrl", kBrokenWorld);
    WriteWorld("world.wrl.bak", kGoodWorld);
    frame = StartProgram({}, *settings, exitCode);
    ASSERT_NE(frame, nullptr);
    // As at start-up: the tip's modal loop runs the first draw, which restores
    // the backup and ends the program under the open dialog.
    ShowTipOfTheDay(frame, *settings);
    EXPECT_EQ(exitCode, 0);
    frame = nullptr;
    Pump([] { return false; }, 200);
    EXPECT_EQ(ReadFile(ThemeFile("world.wrl")), kGoodWorld);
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

// Worlds whose PROTOs or shared nodes each hold the last one twice stand for
// 2^30 boxes in 1.5 KB: the window refuses them as it reads them, says why
// and keeps drawing frames.
TEST_F(WindowTest, WorldsThatMultiplyKeepTheFrameLoopTurning) {
    WriteWorld("world.wrl", kGoodWorld);
    for (const char* name : {"doubling-proto.wrl", "doubling-use.wrl"}) {
        SCOPED_TRACE(name);
        std::filesystem::copy_file(std::string(TOVEL_SOURCE_DIR) + "/tests/vrml/worlds/regression/" + name,
                                   work / name, std::filesystem::copy_options::overwrite_existing);
        if (!frame) Start({name});
        else frame->View()->browser->ReadFile((work / name).c_str());
        ASSERT_TRUE(Pump([&] {
            const char* url = frame->View()->browser->GetWorldUrl();
            return url && std::string(url) == work / name;
        }));
        // Asked to draw, the window draws, again and again.
        for (int round = 0; round < 3; ++round) {
            const uint32_t drawn = frame->View()->browser->frameCount;
            frame->View()->Invalidate();
            ASSERT_TRUE(Pump([&] { return frame->View()->browser->frameCount > drawn; })) << "frames go on";
        }
        EXPECT_NE(Console().find("into more than 4194304 nodes; nothing of the file is shown"), std::string::npos)
            << Console();
    }
    EXPECT_TRUE(boxes.empty());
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

// A new window size reaches the world as a "size" event with the drawing
// area's width and height.
TEST_F(WindowTest, ResizingTheWindowSendsTheWorldASizeEvent) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    auto* event = dynamic_cast<YvEvent*>(frame->View()->browser->event.getValue());
    ASSERT_NE(event, nullptr);
    event->type.setValue("");
    frame->SetSize(frame->GetSize() + wxSize(40, 30));
    ASSERT_TRUE(Pump([&] { return std::string(event->type.getValue()) == "size"; }));
    // The manager may take a moment to settle the new size.
    int width = 0, height = 0;
    Pump(
        [&] {
            frame->Canvas()->GetClientSize(width, height);
            return event->client.x == float(width) && event->client.y == float(height);
        },
        5000);
    EXPECT_EQ(event->client.x, float(width));
    EXPECT_EQ(event->client.y, float(height));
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

// Save As from the menu: the chosen name gets its extension, a file that is
// there is replaced only when the person agrees, and a failure says why. The
// program ignores the file-size signal, so that a write past `ulimit -f` fails
// and is reported as for a full disk rather than ending the program.
TEST_F(WindowTest, SaveAsAsksBeforeReplacingAndSaysWhyItFailed) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    struct sigaction action{};
    ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_IGN);

    std::string chosen;
    ModalDialogHandler previousDialog = SetModalDialogHandler([&](wxDialog& dialog) {
        auto* chooser = dynamic_cast<wxFileDialog*>(&dialog);
        if (!chooser) return int(wxID_CANCEL);
        // As a person types the name: the chooser takes it once its folder
        // has loaded.
        chooser->SetPath(wxString::FromUTF8(chosen));
        Pump([&] { return chooser->GetPath().utf8_string() == chosen; });
        return int(wxID_OK);
    });
    platform::BoxAnswer answer = platform::BoxAnswer::No;
    std::vector<std::string> asked;
    platform::MessageBoxHandler previousBox = platform::SetMessageBoxHandler([&](platform::BoxKind, const char* text) {
        if (platform::ShownBoxButtons() != platform::BoxButtons::YesNo) return platform::BoxAnswer::Ok;
        asked.emplace_back(text);
        return answer;
    });
    const std::string mine = work / "mine.wrl";
    WriteFile(mine, "mine");
    const std::vector<std::string> question{mine + " already exists.\nDo you want to replace it?"};
    chosen = work / "mine";
    Command(cmd::kSaveAs);
    EXPECT_EQ(asked, question);
    EXPECT_EQ(ReadFile(mine), "mine") << "No keeps the file";
    asked.clear();
    answer = platform::BoxAnswer::Yes;
    Command(cmd::kSaveAs);
    EXPECT_EQ(asked, question);
    EXPECT_EQ(ReadFile(mine).rfind("#VRML V2.0 utf8\n", 0), 0u) << "Yes replaces it";

    // A new name is not asked about.
    asked.clear();
    chosen = work / "new.wrl";
    Command(cmd::kSaveAs);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(std::filesystem::exists(chosen));

    // A file that may not be written is kept, and the failure says why.
    chosen = work / "locked.wrl";
    WriteFile(chosen, "locked");
    std::filesystem::permissions(chosen, std::filesystem::perms(0444));
    Command(cmd::kSaveAs);
    EXPECT_EQ(ReadFile(chosen), "locked");
    EXPECT_NE(Console().find("Can't write file " + chosen + ": the file is read-only"), std::string::npos)
        << Console();
    SetModalDialogHandler(previousDialog);
    platform::SetMessageBoxHandler(previousBox);
}

// A drawing of one square face on the layer "walls" and a line on "floor".
const char* const kPlanDrawing =
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\n3DFACE\n  8\nwalls\n 62\n1\n"
    " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n2.0\n 21\n0.0\n 31\n0.0\n"
    " 12\n2.0\n 22\n2.0\n 32\n0.0\n 13\n0.0\n 23\n2.0\n 33\n0.0\n"
    "  0\nLINE\n  8\nfloor\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n"
    "  0\nENDSEC\n  0\nEOF\n";

TEST_F(WindowTest, SaveAsWritesAnObjectWorld) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    CRulkView* view = frame->View();
    const char* const nothing = "Current object is empty, nothing to save.";
    // A world of nodes: no group database to write; as an object, the one
    // shell of all its geometry.
    messages.clear();
    EXPECT_EQ(view->SaveAs(work / "scene.3dw"), -1);
    EXPECT_EQ(messages, std::vector<std::string>{nothing});
    EXPECT_FALSE(std::filesystem::exists(work / "scene.3dw"));
    messages.clear();
    EXPECT_EQ(view->SaveAs(work / "scene.3dv"), 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ReadFile(work / "scene.3dv").rfind(";Vorlix Version 1.0 Object\nshell {", 0), 0u);

    YvRef<YShell> box(BuildFacetedBoxShell(nullptr, 1, 2, 3, 2, 4, 6));
    ASSERT_GE(WriteObjectFile(*box, (work / "box.3dv").c_str()), 0);
    ASSERT_EQ(view->ReadFile(work / "box.3dv"), 1);
    ASSERT_TRUE(view->browser->object);
    messages.clear();
    EXPECT_EQ(view->SaveAs(work / "copy.3dv"), 0);
    EXPECT_EQ(ReadFile(work / "copy.3dv").rfind(";Vorlix Version 1.0 Object\nshell {", 0), 0u);
    EXPECT_EQ(view->SaveAs(work / "object.3dw"), -1) << "there is no group database to write";
    EXPECT_FALSE(std::filesystem::exists(work / "object.3dw"));
    EXPECT_TRUE(messages.empty());

    // A drawing opens as its group database, shown as one object, and is
    // written back as a world file.
    WriteFile(work / "plan.dxf", kPlanDrawing);
    ASSERT_EQ(view->ReadFile(work / "plan.dxf"), 1);
    ASSERT_TRUE(view->browser->object);
    ASSERT_TRUE(view->browser->yworld);
    EXPECT_FLOAT_EQ(view->browser->sceneBox.max.x, 2);
    EXPECT_EQ(view->SaveAs(work / "plan.3dw"), 0);
    const std::string world = ReadFile(work / "plan.3dw");
    EXPECT_EQ(world.rfind(";Vorlix Version 1.1 World", 0), 0u) << world;
    for (const char* part : {"Group", "model", "walls", "floor"}) EXPECT_NE(world.find(part), std::string::npos) << part;
    EXPECT_TRUE(messages.empty());
    // The Save As command saves the session first, which makes the drawing's
    // object the scene it stands for; the world file is still written.
    view->SaveSession();
    EXPECT_FALSE(view->browser->object);
    EXPECT_EQ(view->SaveAs(work / "session.3dw"), 0);
    EXPECT_EQ(ReadFile(work / "session.3dw"), world);
    EXPECT_TRUE(messages.empty());

    // As VRML the object first becomes the VRML 1.0 scene it stands for, which
    // the browser then shows; the group database goes with the object.
    ASSERT_EQ(view->ReadFile(work / "copy.3dv"), 1) << "the written object reads back as an object";
    EXPECT_FLOAT_EQ(view->browser->sceneBox.min.x, 1);
    EXPECT_FLOAT_EQ(view->browser->sceneBox.max.z, 9);
    EXPECT_EQ(view->SaveAs(work / "object.wrl"), 0);
    EXPECT_EQ(ReadFile(work / "object.wrl").rfind("#VRML V1.0 ascii\n", 0), 0u);
    EXPECT_FALSE(view->browser->object);
    EXPECT_NE(view->browser->GetScene(), nullptr);
    EXPECT_FALSE(view->browser->yworld);
    ASSERT_EQ(view->ReadFile(work / "object.wrl"), 0);
    ASSERT_NE(view->browser->GetScene(), nullptr);
    EXPECT_EQ(Console(), "") << "the object written as VRML reads back cleanly";
    EXPECT_FLOAT_EQ(view->browser->sceneBox.max.z, 9);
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

    // A world load hides the console, which stays the view's.
    console->Show();
    WriteFile(work / "next.wrl", kGoodWorld);
    ASSERT_EQ(frame->View()->ReadFile(work / "next.wrl"), 0);
    EXPECT_FALSE(console->IsShown());
    EXPECT_EQ(frame->View()->consoleDialog, console);
}

// A world that warns once brings the console up where it belongs, at the top
// of the desktop beside the view's middle rather than over it; its text wraps
// a long line and names a local file once.
TEST_F(WindowTest, ConsoleOpensBesideTheViewAndWrapsLongLines) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    DConsoleDialog* console = frame->View()->consoleDialog;
    ASSERT_NE(console, nullptr);
    const std::string warns = work / "warns.wrl";
    WriteFile(warns, "#VRML V2.0 utf8\nUSE " + std::string(300, 'N') + "\n");
    frame->View()->ReadFile(warns);
    ASSERT_TRUE(Pump([&] { return console->IsShownOnScreen(); }));
    // The window takes three quarters of the screen: no room beside it, and
    // the console opens at 200, 10 of the view.
    const wxRect view = frame->Canvas()->GetScreenRect();
    EXPECT_TRUE(Pump([&] { return console->GetScreenPosition() == wxPoint(view.x + 200, view.y + 10); }, 10000))
        << console->GetScreenPosition().x << "," << console->GetScreenPosition().y;
    const wxPoint middle(view.x + view.width / 2, view.y + view.height / 2);
    EXPECT_FALSE(console->GetScreenRect().Contains(middle)) << "the console covers the view's middle";

    EXPECT_NE(Console().find("in " + warns + ":\n"), std::string::npos) << Console();
    EXPECT_EQ(Console().find(warns + " ("), std::string::npos) << Console();
    // Down the text's left edge: a point on a row below the first of the long
    // second line is still on that line, further along it.
    auto* text = dynamic_cast<wxTextCtrl*>(console->FindWindow(DConsoleDialog::kText));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(Pump([&] { return text->IsShownOnScreen() && text->GetClientSize().y > 0; }));
    bool wrapped = false;
    for (int y = 1; y < text->GetClientSize().y && !wrapped; y += 2) {
        long column = 0, row = 0;
        if (text->HitTest(wxPoint(4, y), &column, &row) != wxTE_HT_UNKNOWN) wrapped = row == 1 && column > 0;
    }
    EXPECT_TRUE(wrapped) << "the long line goes on in further rows";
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
    Pump([this] { return frame->IsShownOnScreen(); });
    const wxSize before = frame->GetSize();
    ASSERT_TRUE(frame->GetStatusBar() && frame->GetStatusBar()->IsShown());
    EXPECT_EQ(browser.SetFullScreen(true), 1);
    Pump([this] { return frame->IsFullScreen(); });
    EXPECT_TRUE(frame->IsFullScreen());
    // The screen's mode is never changed, so the picture is drawn at the
    // screen's own size rather than at the stored mode's and scaled up.
    const wxSize screen = wxGetDisplaySize();
    EXPECT_EQ(browser.device->bufferWidth, screen.x);
    EXPECT_EQ(browser.device->bufferHeight, screen.y);
    EXPECT_FALSE(frame->GetStatusBar()->IsShown()) << "the bars are hidden";
    EXPECT_FALSE(frame->UrlBar()->IsShown()) << "the view is alone";
    EXPECT_TRUE(Pump([this] { return frame->Canvas()->GetSize() == frame->GetClientSize(); }))
        << frame->Canvas()->GetSize().x << "x" << frame->Canvas()->GetSize().y << " in "
        << frame->GetClientSize().x << "x" << frame->GetClientSize().y;
    EXPECT_EQ(browser.SetFullScreen(false), 0);
    Pump([&] { return !frame->IsFullScreen() && frame->GetSize() == before; });
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_TRUE(frame->GetStatusBar()->IsShown());
    EXPECT_TRUE(frame->UrlBar()->IsShown());
    EXPECT_FALSE(frame->ChatBar()->IsShown()) << "a bar hidden before stays hidden";
    EXPECT_EQ(frame->GetSize(), before);
    EXPECT_TRUE(boxes.empty());
}

// A drag with the real mouse: pressed at from, moved a little twice (the
// drag starts and stays where it began), then at once to to, released.
void DragWithMouse(const wxPoint& from, const wxPoint& to) {
    wxUIActionSimulator sim;
    auto settle = [] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(80);
        while (std::chrono::steady_clock::now() < end) {
            wxTheApp->Yield(true);
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    sim.MouseMove(from);
    settle();
    sim.MouseDown();
    settle();
    for (int step : {8, 16}) {
        sim.MouseMove(from.x + step, from.y);
        settle();
    }
    sim.MouseMove(to);
    settle();
    sim.MouseUp();
    settle();
}

// View > IRC Bar shows the chat bar docked at the bottom, across the frame
// below the view. Its gripper drags it to the top of the frame, where it
// docks above the URL bar, and out over the view into a window of its own.
// Full screen hides it wherever it is and brings it back there.
TEST_F(WindowTest, TheChatBarDocksAtTheBottomAndItsGripperMovesIt) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    frame->Raise();
    Command(cmd::kChatBar);
    wxWindow* chat = frame->ChatBar();
    wxWindow* canvas = frame->Canvas();
    ASSERT_TRUE(Pump([&] { return chat->IsShownOnScreen() && chat->GetSize().y > 0; }));
    wxAuiManager* docking = wxAuiManager::GetManager(chat);
    ASSERT_NE(docking, nullptr);
    auto pane = [&]() -> wxAuiPaneInfo& { return docking->GetPane(chat); };
    EXPECT_TRUE(pane().IsDocked());
    EXPECT_EQ(pane().dock_direction, wxAUI_DOCK_BOTTOM);
    wxRect bar = chat->GetScreenRect();
    EXPECT_GE(bar.GetTop(), canvas->GetScreenRect().GetBottom()) << "below the view";
    EXPECT_GT(bar.GetWidth(), canvas->GetSize().x * 3 / 4) << "across the frame";

    // The gripper lies just left of the bar; above the frame's client area
    // the bar docks at the top.
    const wxPoint clientTop = frame->ClientToScreen(wxPoint(0, 0));
    DragWithMouse(wxPoint(bar.GetLeft() - 4, bar.GetTop() + bar.GetHeight() / 2),
                  wxPoint(clientTop.x + 60, clientTop.y - 8));
    ASSERT_TRUE(Pump([&] { return pane().IsDocked() && pane().dock_direction == wxAUI_DOCK_TOP; }))
        << "docked at " << pane().dock_direction << (pane().IsFloating() ? ", floating" : "");
    ASSERT_TRUE(Pump([&] { return chat->GetScreenRect().GetBottom() < frame->UrlBar()->GetScreenRect().GetTop(); }))
        << "above the URL bar";

    // Over the view it leaves the frame.
    bar = chat->GetScreenRect();
    const wxRect view = canvas->GetScreenRect();
    DragWithMouse(wxPoint(bar.GetLeft() - 4, bar.GetTop() + bar.GetHeight() / 2),
                  wxPoint(view.GetLeft() + view.GetWidth() / 2, view.GetTop() + view.GetHeight() / 2));
    ASSERT_TRUE(Pump([&] { return pane().IsFloating() && chat->IsShownOnScreen(); }));
    EXPECT_NE(wxGetTopLevelParent(chat), frame);

    YView& browser = *frame->View()->browser;
    EXPECT_EQ(browser.SetFullScreen(true), 1);
    ASSERT_TRUE(Pump([&] { return frame->IsFullScreen() && !chat->IsShownOnScreen(); }));
    EXPECT_EQ(browser.SetFullScreen(false), 0);
    EXPECT_TRUE(Pump([&] { return !frame->IsFullScreen() && pane().IsFloating() && chat->IsShownOnScreen(); }));
    EXPECT_TRUE(frame->UrlBar()->IsShown());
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

}  // namespace

TEST_F(WindowTest, OptimizerSettingsDialog) {
    OptimizerSettings start;
    DOptimizerSettings dialog(nullptr, start);
    const struct {
        int id;
        const char* caption;
        bool on;
    } checks[] = {{391, "Build BSP Tree", false},       {390, "Expand objects into Faces", false},
                  {392, "Keep Inlines", true},          {394, "split faces", false},
                  {397, "Ignore Routes", false},        {396, "Keep LOD's", true},
                  {399, "compress IFS", true},          {400, "remove node names", false},
                  {401, "expand face colors", false},   {403, "create inlines", false},
                  {402, "Keep VRML Primitives", false}, {405, "round coordinates", false},
                  {407, "Optimize for korvane 3D", false}, {408, "Apply Transforms", true},
                  {409, "Share Coord TexCoord", false}};
    for (const auto& c : checks) {
        auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(c.id));
        ASSERT_NE(box, nullptr) << c.caption;
        EXPECT_EQ(box->GetLabel().utf8_string(), c.caption);
        EXPECT_EQ(box->GetValue(), c.on) << c.caption;
    }
    const struct {
        int id;
        const char* text;
    } fields[] = {{395, "26"}, {398, "77"}, {404, "10"}, {406, "0.001"}};
    for (const auto& f : fields) {
        auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(f.id));
        ASSERT_NE(field, nullptr) << f.id;
        EXPECT_EQ(field->GetValue().utf8_string(), f.text) << f.id;
    }
    EXPECT_EQ(dynamic_cast<wxComboBox*>(dialog.FindWindow(393))->GetValue().utf8_string(), "separation planes");

    dynamic_cast<wxCheckBox*>(dialog.FindWindow(409))->SetValue(true);
    dynamic_cast<wxTextCtrl*>(dialog.FindWindow(395))->SetValue("12");
    dynamic_cast<wxTextCtrl*>(dialog.FindWindow(406))->SetValue("0");
    dynamic_cast<wxComboBox*>(dialog.FindWindow(393))->SetValue("use first planar object");
    OptimizerSettings stored;
    stored.intScale = 0.01f;
    dialog.Store(stored);
    EXPECT_TRUE(stored.shareNodes);
    EXPECT_EQ(stored.maxBspLevel, 12);
    EXPECT_EQ(stored.intScale, 0.01f) << "a grid step of 0 is refused";
    EXPECT_EQ(stored.heuristic, "use first planar object");
}
