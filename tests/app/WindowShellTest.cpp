// The application shell as a person meets it, driven by real mouse and key
// events: the view's right-button menu, the keyboard in the view from the
// start, the address bar and recent files after any load, the restored
// session, status texts that end, and typing into the shell's dialogs.
#include "WindowFixture.h"

#include <wx/filehistory.h>
#include <wx/notebook.h>
#include <wx/timer.h>

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>

#include "app/DStringDialog.h"
#include "app/DTextureOptionsDialog.h"
#include "app/DTransformSheet.h"
#include "app/ViewCanvas.h"
#include "support/RecordingLauncher.h"
#include "vrml/YCamera.h"

namespace {

using namespace windowtest;

class WindowShellTest : public WindowTest {
protected:
    YView* Browser() const { return frame->View()->browser.get(); }
    std::string WorldUrl() const {
        const char* url = Browser()->GetWorldUrl();
        return url ? url : "";
    }

    // Moves the pointer over the middle of the view and clicks button there.
    void ClickInView(int button) {
        wxUIActionSimulator sim;
        frame->Raise();
        const wxRect r = frame->Canvas()->GetScreenRect();
        sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
        Pump([] { return false; }, 200);
        sim.MouseClick(button);
    }
};

// The item of menu with the command id, or null.
wxMenuItem* ItemOf(wxMenu& menu, int id) { return menu.FindItem(cmd::ToWxId(id)); }

// The menu lists the viewpoints with the bound one ticked, the Viewpoints
// dialog, Fullscreen and the device's drivers with the current one ticked.
TEST_F(WindowShellTest, ViewMenuListsViewpointsFullscreenAndDrivers) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    const YView& b = *Browser();
    ASSERT_EQ(b.viewpointIndex, 0);
    std::unique_ptr<wxMenu> menu(CreateViewPopupMenu(b));
    for (int id : {cmd::kNextViewpoint, cmd::kPrevViewpoint, cmd::kViewpoints, cmd::kSeekToObject,
                   cmd::kFollowObject, cmd::kFullScreen})
        EXPECT_NE(ItemOf(*menu, id), nullptr) << id;
    wxMenuItem* near = ItemOf(*menu, cmd::kPopupViewpoint1);
    wxMenuItem* far = ItemOf(*menu, cmd::kPopupViewpoint1 + 1);
    ASSERT_TRUE(near && far);
    EXPECT_EQ(near->GetItemLabelText(), "Near");
    EXPECT_TRUE(near->IsChecked());
    EXPECT_FALSE(far->IsChecked());
    EXPECT_EQ(ItemOf(*menu, cmd::kFullScreen)->GetItemLabelText(), "Fullscreen");
    const YD3Device& device = *b.device;
    ASSERT_GT(device.numDrivers, 0);
    for (int i = 0; i < std::min(device.numDrivers, cmd::kPopupDriverCount); ++i) {
        wxMenuItem* driver = ItemOf(*menu, cmd::kPopupDriver1 + i);
        ASSERT_NE(driver, nullptr) << i;
        EXPECT_EQ(driver->IsChecked(), i == device.currentDriver) << i;
    }
}

// A right click opens the menu and nothing else (no toolkit assertion, which
// the fixture turns into a failure); its first item, picked with the keys,
// shows the next viewpoint.
TEST_F(WindowShellTest, RightClickOpensTheViewMenuAndItsItemRuns) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    ASSERT_EQ(Browser()->viewpointIndex, 0);
    // The menu runs its own loop: keys are sent once it is up, and Escape
    // ends it should it not take them.
    wxUIActionSimulator sim;
    bool opened = false;
    wxTimer pick, giveUp;
    pick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        sim.Char(WXK_DOWN);
        sim.Char(WXK_RETURN);
    });
    giveUp.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { sim.Char(WXK_ESCAPE); });
    frame->Canvas()->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        e.Skip();
        if (opened) return;
        opened = true;
        pick.StartOnce(300);
    });
    giveUp.StartOnce(20000);
    ClickInView(wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(Pump([&] { return Browser()->viewpointIndex == 1; })) << Browser()->viewpointIndex;
    giveUp.Stop();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The view menu's copy of the Camera menu ticks the navigation mode as the
// menu bar's Camera menu does.
TEST_F(WindowShellTest, TheViewMenusCameraTicksTheModeAsTheMenuBarDoes) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    Command(cmd::kModeMove);
    ASSERT_EQ(frame->View()->nav.navigationMode, 2);
    wxUIActionSimulator sim;
    bool opened = false, closed = false;
    int moveTicked = -1, walkTicked = -1;
    wxTimer escape;
    escape.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { sim.Char(WXK_ESCAPE); });
    frame->Canvas()->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        e.Skip();
        if (opened || !e.GetMenu()) return;
        opened = true;
        wxMenuItem* move = e.GetMenu()->FindItem(cmd::ToWxId(cmd::kModeMove));
        wxMenuItem* walk = e.GetMenu()->FindItem(cmd::ToWxId(cmd::kModeWalk));
        if (move) moveTicked = move->IsChecked();
        if (walk) walkTicked = walk->IsChecked();
        escape.StartOnce(300);
    });
    frame->Canvas()->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& e) {
        e.Skip();
        closed = true;
    });
    ClickInView(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(Pump([&] { return opened && closed; }));
    EXPECT_EQ(moveTicked, 1);
    EXPECT_EQ(walkTicked, 0);
}

// The status line's first pane says "Ok" when nothing else is to be said:
// after a world is read, and once a menu whose entry's hint it showed closes.
TEST_F(WindowShellTest, StatusLineSaysOkWhenIdle) {
    WriteWorld("world.wrl", kGoodWorld);
    WriteWorld("other.wrl", kGoodWorld);
    Start();
    auto pane = [this] { return frame->GetStatusBar()->GetStatusText(0).utf8_string(); };
    ASSERT_EQ(frame->View()->ReadFile(ThemeFile("other.wrl")), 0);
    EXPECT_TRUE(Pump([&] { return pane() == "Ok"; })) << pane();

    bool opened = false, closed = false;
    frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        opened = true;
        e.Skip();
    });
    frame->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& e) {
        closed = true;
        e.Skip();
    });
    wxUIActionSimulator sim;
    frame->Raise();
    // The menu bar's first title, File, opens with a click; Down goes to its
    // first entry, whose hint the status line shows.
    const wxRect bar = frame->GetMenuBar()->GetScreenRect();
    sim.MouseMove(bar.GetLeft() + 12, bar.GetTop() + bar.GetHeight() / 2);
    sim.MouseClick();
    ASSERT_TRUE(Pump([&] { return opened; }));
    const std::string hint =
        frame->GetMenuBar()->GetMenu(static_cast<int>(MenuId::File))->FindItemByPosition(0)->GetHelp().utf8_string();
    ASSERT_FALSE(hint.empty());
    sim.Char(WXK_DOWN);
    EXPECT_TRUE(Pump([&] { return pane() == hint; })) << pane();
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(Pump([&] { return closed; }));
    EXPECT_TRUE(Pump([&] { return pane() == "Ok"; })) << pane();
}

// The recent files name each world by its whole path, one after the other
// between two separators above Exit; the start world is not among them, and
// all four are there again after a restart (which reads the saved session as
// the start world) and in the settings.
TEST_F(WindowShellTest, RecentFilesAreWholePathsAndOutliveARestart) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    std::vector<std::string> paths;
    for (const char* name : {"a/one.wrl", "a/two.wrl", "b/three.wrl", "b/four.wrl"}) {
        paths.push_back(work / name);
        WriteFile(paths.back(), BoxWorld("0 1 0"));
    }
    Start();
    EXPECT_EQ(frame->RecentFiles()->GetCount(), 0u) << frame->RecentFiles()->GetHistoryFile(0).utf8_string();
    for (const std::string& path : paths) ASSERT_EQ(frame->View()->ReadFile(path), 0) << path;

    auto expectMenu = [&] {
        wxMenu* file = frame->GetMenuBar()->GetMenu(static_cast<int>(MenuId::File));
        const size_t count = file->GetMenuItemCount();
        ASSERT_GE(count, 7u);
        EXPECT_EQ(file->FindItemByPosition(count - 1)->GetId(), cmd::ToWxId(cmd::kAppExit));
        EXPECT_TRUE(file->FindItemByPosition(count - 2)->IsSeparator());
        EXPECT_TRUE(file->FindItemByPosition(count - 7)->IsSeparator());
        for (size_t i = 0; i < 4; ++i) {
            wxMenuItem* entry = file->FindItemByPosition(count - 6 + i);
            EXPECT_EQ(entry->GetId(), cmd::ToWxId(cmd::kRecentFile1 + int(i))) << i;
            EXPECT_EQ(entry->GetItemLabelText().utf8_string(), std::to_string(i + 1) + " " + paths[3 - i]) << i;
        }
    };
    expectMenu();
    CloseAndStartAgain();
    {
        SCOPED_TRACE("after a restart");
        expectMenu();
    }
    frame->Close(true);
    ASSERT_TRUE(Pump([this] { return exitCode != kRunning; }));
    frame = nullptr;
    Settings written(work / "config/tovel.ini");
    ASSERT_TRUE(written.Load());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(written.GetString("Recent File List", "File" + std::to_string(i + 1), ""), paths[3 - i]) << i;
}

// Ctrl+Left turns the view to the left and Ctrl+Right back, as the keys say.
TEST_F(WindowShellTest, CtrlLeftTurnsTheViewLeft) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    YCamera& c = *Browser()->camera;
    ASSERT_TRUE(FocusByPointer(frame->Canvas()));
    const Point3 look = c.target - c.eye;
    ASSERT_NEAR(look.x, 0, 1e-3f);
    wxUIActionSimulator sim;
    sim.Char(WXK_LEFT, wxMOD_CONTROL);
    EXPECT_TRUE(Pump([&] { return (c.target - c.eye).x < -0.1f * look.Length(); })) << (c.target - c.eye).x;
    sim.Char(WXK_RIGHT, wxMOD_CONTROL);
    EXPECT_TRUE(Pump([&] { return std::fabs((c.target - c.eye).x) < 1e-3f * look.Length(); }));
}

// An X3D file in the classic encoding, which the system may take for plain
// text, is not handed to another program: the console says X3D is not read.
TEST_F(WindowShellTest, AnX3dFileIsSaidNotToBeRead) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    const std::string path = work / "scene.x3dv";
    WriteFile(path, "#X3D V3.0 utf8\nPROFILE Interchange\nShape { geometry Box { } }\n");
    Start();
    RecordingLauncher launcher;
    SetProcessLauncher(&launcher);
    frame->View()->ReadFile(path);
    SetProcessLauncher(nullptr);
    EXPECT_TRUE(launcher.launched.empty());
    EXPECT_NE(Console().find("X3D is not read"), std::string::npos) << Console();
}

// The keys reach the view from the start, without a click into it, and again
// after a world was opened from the URL bar or with Read file.
TEST_F(WindowShellTest, KeysWorkInTheViewFromTheStartAndAfterEachOpening) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    const std::string second = work / "second.wrl", third = work / "third.wrl";
    WriteFile(second, BoxWorld("0 1 0"));
    WriteFile(third, BoxWorld("0 0 1"));
    {
        // The window comes up without a complaint from the toolkit.
        GtkComplaints complaints;
        Start();
        EXPECT_TRUE(Pump([this] { return frame->IsActive(); }));
        EXPECT_TRUE(complaints.texts.empty()) << complaints.texts.front();
    }
    ASSERT_EQ(Browser()->viewpointIndex, 0);
    ASSERT_TRUE(Pump([this] { return frame->IsActive(); }));
    wxUIActionSimulator sim;
    sim.Char(WXK_PAGEDOWN);
    EXPECT_TRUE(Pump([&] { return Browser()->viewpointIndex == 1; })) << "PageDown right after start";

    ASSERT_TRUE(FocusByPointer(frame->UrlCombo()));
    frame->UrlCombo()->ChangeValue("");
    ASSERT_TRUE(sim.Text(second.c_str()));
    ASSERT_TRUE(Pump([&] { return frame->UrlCombo()->GetValue().utf8_string() == second; }));
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(Pump([&] { return WorldUrl() == second; })) << WorldUrl();
    ASSERT_EQ(Browser()->viewpointIndex, 0);
    sim.Char(WXK_PAGEDOWN);
    EXPECT_TRUE(Pump([&] { return Browser()->viewpointIndex == 1; })) << "PageDown after Enter in the URL bar";

    // What the Read file dialog's OK does, the URL bar holding the keys before.
    ASSERT_TRUE(FocusByPointer(frame->UrlCombo()));
    ASSERT_EQ(frame->View()->ReadFile(third), 0);
    sim.Char(WXK_PAGEDOWN);
    EXPECT_TRUE(Pump([&] { return Browser()->viewpointIndex == 1; })) << "PageDown after Read file";
}

// A world that read with errors is shown in part: the URL bar and the recent
// files name it as any other, and Exit stays below the recent files.
TEST_F(WindowShellTest, UrlBarAndRecentFilesNameAWorldReadWithErrors) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    const std::string broken = work / "broken.wrl", unknown = work / "unknown-field.wrl";
    WriteFile(broken, kBrokenWorld);
    WriteFile(unknown, "#VRML V2.0 utf8\nShape { geometry Box { sise 1 2 3 } }\n");
    Start();
    for (const std::string& path : {broken, unknown}) {
        SCOPED_TRACE(path);
        frame->View()->ReadFile(path);
        EXPECT_EQ(WorldUrl(), path);
        EXPECT_EQ(frame->UrlCombo()->GetValue().utf8_string(), path);
        ASSERT_GT(frame->RecentFiles()->GetCount(), 0u);
        EXPECT_EQ(frame->RecentFiles()->GetHistoryFile(0).utf8_string(), path);
    }
    wxMenu* file = frame->GetMenuBar()->GetMenu(static_cast<int>(MenuId::File));
    const size_t count = file->GetMenuItemCount();
    ASSERT_GE(count, 4u);
    EXPECT_EQ(file->FindItemByPosition(count - 1)->GetId(), cmd::ToWxId(cmd::kAppExit));
    EXPECT_TRUE(file->FindItemByPosition(count - 2)->IsSeparator());
    const int recent = cmd::FromWxId(file->FindItemByPosition(count - 3)->GetId());
    EXPECT_TRUE(recent >= cmd::kRecentFile1 && recent < cmd::kRecentFile1 + 4) << recent;
}

// The session saved at exit comes back at the next start under the address of
// the world it was, and the session file stays out of the recent files; the
// window comes back where it was, at its size.
TEST_F(WindowShellTest, RestoredSessionIsShownAsTheWorldItWas) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    const std::string origin = work / "elsewhere/green.wrl";
    WriteFile(origin, BoxWorld("0 1 0"));
    Start();
    ASSERT_EQ(frame->View()->ReadFile(origin), 0);
    frame->SetSize(wxRect(90, 70, 700, 500));
    Pump([] { return false; }, 500);
    const wxRect before = frame->GetRect();
    ASSERT_NO_FATAL_FAILURE(CloseAndStartAgain());
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsGreen) > 0.5; }));
    EXPECT_EQ(WorldUrl(), origin);
    EXPECT_EQ(frame->UrlCombo()->GetValue().utf8_string(), origin);
    for (size_t i = 0; i < frame->RecentFiles()->GetCount(); ++i)
        EXPECT_NE(frame->RecentFiles()->GetHistoryFile(i).utf8_string(), ThemeFile("saved.wrl")) << i;
    ASSERT_GT(frame->RecentFiles()->GetCount(), 0u);
    EXPECT_EQ(frame->RecentFiles()->GetHistoryFile(0).utf8_string(), origin);
    Pump([&] { return frame->GetRect() == before; });
    EXPECT_EQ(frame->GetRect(), before);
}

}  // namespace

namespace {

using namespace windowtest;

// World > Load all inlines: its progress text goes once the inlines are in.
TEST_F(WindowTest, LoadAllInlinesEndsItsStatusText) {
    WriteWorld("world.wrl", "#VRML V2.0 utf8\nInline { url \"part.wrl\" }\n");
    WriteWorld("part.wrl", kGoodWorld);
    Start();
    Command(cmd::kLoadAllInlines);
    EXPECT_NE(frame->GetStatusBar()->GetStatusText(0), "Loading all inlines of scene ...");
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace

namespace {

using namespace windowtest;

// The tree editor's field dialog: typed text goes into the value, which has
// the keys as soon as the dialog shows, and Enter gives OK with it.
TEST_F(WindowTest, StringDialogTakesTheTypedValue) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    std::string value = "old";
    DStringDialog dialog("Value", value, frame);
    auto* text = wxDynamicCast(dialog.FindWindow(DStringDialog::kText), wxTextCtrl);
    ASSERT_NE(text, nullptr);
    wxUIActionSimulator sim;
    bool typed = false;
    wxTimer typer;
    typer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (wxWindow::FindFocus() != text) return;  // not shown yet: the next tick
        typer.Stop();
        typed = true;
        sim.Text("new");
        sim.Char(WXK_RETURN);
    });
    typer.Start(100);
    wxTimer giveUp;
    giveUp.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dialog.EndModal(wxID_CANCEL); });
    giveUp.StartOnce(20000);
    const int answer = dialog.ShowModal();
    giveUp.Stop();
    typer.Stop();
    EXPECT_TRUE(typed) << "the value never had the keys";
    EXPECT_EQ(answer, wxID_OK);
    EXPECT_EQ(value, "new");
}

}  // namespace

namespace {

using namespace windowtest;

// F8's transform sheet opens wide enough to show all its tabs, beside the view
// rather than over its middle, also after other dialogs (when the toolkit
// knows the window manager's frames) and when it opens a second time.
TEST_F(WindowTest, TransformSheetShowsItsTabsBesideTheView) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    Command(cmd::kTextureOptions);
    ASSERT_NE(frame->View()->textureOptionsDialog, nullptr);
    ASSERT_TRUE(Pump([&] { return frame->View()->textureOptionsDialog->IsShownOnScreen(); }));
    frame->View()->textureOptionsDialog->Hide();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        Command(cmd::kTransform);
        DTransformSheet* sheet = frame->View()->transformSheet;
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(Pump([&] { return sheet->IsShownOnScreen(); }));
        auto* pages = dynamic_cast<wxNotebook*>(sheet->GetChildren().GetFirst()->GetData());
        ASSERT_NE(pages, nullptr);
        ASSERT_EQ(pages->GetPageCount(), 5u);
        // Every tab shows: none is scrolled away behind an arrow.
        auto tabShown = [&](size_t i) {
            GtkWidget* tab =
                gtk_notebook_get_tab_label(GTK_NOTEBOOK(pages->GetHandle()), pages->GetPage(i)->GetHandle());
            return tab && gtk_widget_get_child_visible(tab) && gtk_widget_get_mapped(tab);
        };
        for (size_t i = 0; i < pages->GetPageCount(); ++i)
            EXPECT_TRUE(Pump([&] { return tabShown(i); })) << pages->GetPageText(i);
        const wxRect view = frame->Canvas()->GetScreenRect();
        EXPECT_FALSE(
            sheet->GetScreenRect().Contains(view.GetLeft() + view.GetWidth() / 2, view.GetTop() + view.GetHeight() / 2))
            << "the middle of the view stays free";
        sheet->Close();
        EXPECT_FALSE(sheet->IsShown());
    }
}

}  // namespace
