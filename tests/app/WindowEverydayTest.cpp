// The window's everyday paths under a real (virtual) display, driven where the
// input is the point by real key and mouse events: the URL bar with the
// default theme world, the menus' accelerators over the 3D view, the dialogs
// that follow the world and the camera, and the data folder from any current
// directory.
#include "WindowFixture.h"

#include <glib.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filehistory.h>
#include <wx/listbox.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <memory>

#include "app/DTreeEditor.h"
#include "app/DLoaderDialogs.h"
#include "app/DOpenUrlDialog.h"
#include "app/DOptimizerSettings.h"
#include "app/DTipDialog.h"
#include "app/DViewpointsDialog.h"
#include "app/DWwwOptionsDialog.h"
#include "app/DTransformSheet.h"
#include "media/FileTypes.h"

namespace {

using namespace windowtest;

class WindowEverydayTest : public WindowTest {
protected:
    // The default theme world as the program ships it.
    void UseShippedTheme() {
        WriteWorld("world.wrl", ReadFile(std::string(TOVEL_SOURCE_DIR) + "/data/mWstuff/mWDefaultTheme/world.wrl"));
    }
    std::string WorldUrl() {
        const char* url = frame->View()->browser->GetWorldUrl();
        return url ? url : "";
    }
    // Shows dialog (one that would run modally) and types text over the
    // content of its edit fieldId, then presses Return, as a person does; the
    // dialog's answer is the button that Return pressed (OK, or Cancel for
    // none).
    int TypeAndReturn(wxDialog& dialog, int fieldId, const std::string& text) {
        auto* field = wxDynamicCast(dialog.FindWindow(fieldId), wxTextCtrl);
        if (!field) {
            ADD_FAILURE() << "no edit " << fieldId;
            return wxID_CANCEL;
        }
        auto pressed = std::make_shared<int>(wxID_NONE);
        dialog.Bind(wxEVT_BUTTON, [pressed](wxCommandEvent& e) {
            *pressed = e.GetId();
            e.Skip();
        });
        dialog.Show();
        const bool focused = Pump([&] {
            if (wxWindow::FindFocus() == field) return true;
            if (dialog.IsShownOnScreen()) {
                dialog.Raise();
                field->SetFocus();
            }
            return false;
        });
        if (!focused) {
            ADD_FAILURE() << dialog.GetTitle() << ": the edit never got the keyboard";
            return wxID_CANCEL;
        }
        field->SelectAll();
        wxUIActionSimulator sim;
        sim.Text(text.c_str());
        EXPECT_TRUE(Pump([&] { return field->GetValue().utf8_string() == text; })) << field->GetValue();
        sim.Char(WXK_RETURN);
        EXPECT_TRUE(Pump([&] { return !dialog.IsShown(); })) << dialog.GetTitle() << ": Return left it open";
        dialog.Hide();
        return *pressed == wxID_OK ? wxID_OK : wxID_CANCEL;
    }
    // Puts the pointer over the middle of window and clicks there.
    void ClickOn(wxWindow* window) {
        wxUIActionSimulator sim;
        const wxRect r = window->GetScreenRect();
        sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
        sim.MouseClick();
    }
    bool ComboHasFocus() {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == frame->UrlCombo() || frame->UrlCombo()->IsDescendant(focus));
    }
};

// A path typed into the URL bar, with history entries that complete it on the
// way, arrives whole and opens as the new world with Enter; Go! does the same.
TEST_F(WindowEverydayTest, TypedPathInTheUrlBarOpensThroughTheThemeWorld) {
    UseShippedTheme();
    const std::string first = work / "elsewhere/first.wrl";
    const std::string second = work / "elsewhere/second.wrl";
    WriteFile(first, BoxWorld("1 0 0"));
    WriteFile(second, BoxWorld("0 1 0"));
    // Entries that begin like the typed path: completion offers them as it goes.
    WriteFile(work / "mWstuff/entries.txt", first + ".old\n" + work / "elsewhere/f\n");
    Start();
    ASSERT_NE(frame->View()->browser->GetScene(), nullptr);
    ASSERT_TRUE(boxes.empty()) << boxes.front();

    GtkComplaints complaints;
    ASSERT_TRUE(FocusByPointer(frame->UrlCombo()));
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.Text(first.c_str()));
    EXPECT_TRUE(Pump([&] { return frame->UrlCombo()->GetValue().utf8_string() == first; }))
        << frame->UrlCombo()->GetValue();
    EXPECT_TRUE(ComboHasFocus()) << "the typing stayed in the URL bar";
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(Pump([&] { return WorldUrl() == first; })) << WorldUrl() << "\n" << Console();
    EXPECT_TRUE(complaints.texts.empty()) << complaints.texts.front();
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // Back in the theme world, Go! opens the bar's text too.
    ASSERT_EQ(frame->View()->ReadFile(ThemeFile("world.wrl")), 0);
    frame->UrlCombo()->ChangeValue(wxString::FromUTF8(second));
    wxCommandEvent go(wxEVT_BUTTON, cmd::kUrlGo);
    frame->GetEventHandler()->ProcessEvent(go);
    EXPECT_TRUE(Pump([&] { return WorldUrl() == second; })) << WorldUrl();
}

// Open Url: the dialog shows the world's address, takes a typed one and loads
// it with Load; the history from the settings offers its entries, and a double
// click on one loads it. The dialog is kept and hides itself each time.
TEST_F(WindowEverydayTest, OpenUrlDialogLoadsTheTypedAddressAndHistoryEntries) {
    const std::string worlds = std::string(TOVEL_SOURCE_DIR) + "/tests/app/worlds/";
    const std::string red = worlds + "red-box.wrl", green = worlds + "green-box.wrl";
    settings->SetString("History", "history0", green);
    WriteWorld("world.wrl", BoxWorld("0 0 1"));
    Start();
    Command(cmd::kOpenUrl);
    DOpenUrlDialog* dialog = frame->View()->openUrlDialog;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Pump([&] { return dialog->IsShown(); }));
    auto* address = wxDynamicCast(dialog->FindWindow(DOpenUrlDialog::kUrl), wxTextCtrl);
    auto* history = wxDynamicCast(dialog->FindWindow(DOpenUrlDialog::kList), wxListBox);
    ASSERT_TRUE(address && history);
    EXPECT_EQ(address->GetValue().utf8_string(), WorldUrl());
    ASSERT_EQ(history->GetCount(), 1u);

    ASSERT_TRUE(FocusByPointer(address));
    address->SelectAll();
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.Text(red.c_str()));
    ASSERT_TRUE(Pump([&] { return address->GetValue().utf8_string() == red; })) << address->GetValue();
    ASSERT_TRUE(FocusByPointer(dialog->FindWindow(DOpenUrlDialog::kLoad)));
    sim.MouseClick();
    EXPECT_TRUE(Pump([&] { return WorldUrl() == red; })) << WorldUrl() << "\n" << Console();
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsRed) > 0.3; }));
    EXPECT_FALSE(dialog->IsShown());

    Command(cmd::kOpenUrl);
    ASSERT_EQ(frame->View()->openUrlDialog, dialog);
    ASSERT_TRUE(Pump([&] { return dialog->IsShown(); }));
    EXPECT_EQ(address->GetValue().utf8_string(), red);
    // The pointer over the first entry of the list, near its top.
    dialog->Raise();
    Pump([] { return false; }, 200);
    const wxRect r = history->GetScreenRect();
    sim.MouseMove(r.GetLeft() + 20, r.GetTop() + 8);
    Pump([] { return false; }, 200);
    sim.MouseDblClick();
    EXPECT_TRUE(Pump([&] { return WorldUrl() == green; })) << WorldUrl() << "\n" << Console();
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsGreen) > 0.3; }));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Return in a dialog presses its default button: Open Url loads the typed
// address, the optimiser's settings take the typed number, the file-not-found
// dialog retries the edited name.
TEST_F(WindowEverydayTest, ReturnPressesTheDefaultButton) {
    const std::string red = std::string(TOVEL_SOURCE_DIR) + "/tests/app/worlds/red-box.wrl";
    WriteWorld("world.wrl", BoxWorld("0 0 1"));
    Start();
    GtkComplaints complaints;
    Command(cmd::kOpenUrl);
    DOpenUrlDialog* dialog = frame->View()->openUrlDialog;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Pump([&] { return dialog->IsShownOnScreen(); }));
    auto* address = wxDynamicCast(dialog->FindWindow(DOpenUrlDialog::kUrl), wxTextCtrl);
    ASSERT_NE(address, nullptr);
    ASSERT_TRUE(FocusByPointer(address));
    address->SelectAll();
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.Text(red.c_str()));
    ASSERT_TRUE(Pump([&] { return address->GetValue().utf8_string() == red; })) << address->GetValue();
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(Pump([&] { return WorldUrl() == red; })) << WorldUrl() << "\n" << Console();
    EXPECT_FALSE(dialog->IsShown());

    const OptimizerSettings optimizer = CurrentOptimizerSettings();
    const struct {
        const char* title;
        int field;
        const char* typed;
        std::function<bool()> run;  // true when the dialog's OK took effect
    } modal[] = {
        {"Optimizer Settings", DOptimizerSettings::kMaxBspLevel, "12",
         [this] {
             ShowOptimizerSettings(frame);
             return CurrentOptimizerSettings().maxBspLevel == 12;
         }},
        {"Error: File not found", DFileNotFoundDialog::kUrl, "found.wrl",
         [] {
             std::string name = "missing.wrl";
             return FileNotFoundDialogQuestion().Ask(name) && name == "found.wrl";
         }},
    };
    for (const auto& c : modal) {
        SCOPED_TRACE(c.title);
        std::string shown;
        ModalDialogHandler previous = SetModalDialogHandler([&](wxDialog& d) {
            shown = d.GetTitle().utf8_string();
            return TypeAndReturn(d, c.field, c.typed);
        });
        EXPECT_TRUE(c.run());
        SetModalDialogHandler(previous);
        EXPECT_EQ(shown, c.title);
    }
    CurrentOptimizerSettings() = optimizer;
    EXPECT_TRUE(complaints.texts.empty()) << complaints.texts.front();
}

// Clear empties the history list and nothing else: the typed address and the
// switch stay as the user left them, and Save stores the empty list with the
// switch as it shows.
TEST_F(WindowEverydayTest, OpenUrlClearEmptiesTheListAlone) {
    settings->SetString("History", "history0", "http://example.org/a.wrl");
    settings->SetString("History", "history1", "http://example.org/b.wrl");
    WriteWorld("world.wrl", BoxWorld("0 0 1"));
    Start();
    Command(cmd::kOpenUrl);
    DOpenUrlDialog* dialog = frame->View()->openUrlDialog;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Pump([&] { return dialog->IsShownOnScreen(); }));
    auto* address = wxDynamicCast(dialog->FindWindow(DOpenUrlDialog::kUrl), wxTextCtrl);
    auto* history = wxDynamicCast(dialog->FindWindow(DOpenUrlDialog::kList), wxListBox);
    auto* addFiles = wxDynamicCast(dialog->FindWindow(DOpenUrlDialog::kAddFiles), wxCheckBox);
    ASSERT_TRUE(address && history && addFiles);
    ASSERT_EQ(history->GetCount(), 2u);
    ASSERT_TRUE(addFiles->GetValue());

    ASSERT_TRUE(FocusByPointer(address));
    address->SelectAll();
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.Text("typed.wrl"));
    ASSERT_TRUE(Pump([&] { return address->GetValue() == "typed.wrl"; })) << address->GetValue();
    ClickOn(addFiles);
    ASSERT_TRUE(Pump([&] { return !addFiles->GetValue(); }));
    ClickOn(dialog->FindWindow(DOpenUrlDialog::kClear));
    ASSERT_TRUE(Pump([&] { return history->GetCount() == 0; }));
    EXPECT_EQ(address->GetValue(), "typed.wrl");
    EXPECT_FALSE(addFiles->GetValue());

    ASSERT_FALSE(settings->Has("History", "historyCnt"));
    ClickOn(dialog->FindWindow(DOpenUrlDialog::kSave));
    ASSERT_TRUE(Pump([&] { return settings->Has("History", "historyCnt"); }));
    EXPECT_EQ(settings->GetString("History", "history0", "?"), "");
    EXPECT_EQ(settings->GetInt("History", "historyCnt", -1), 0);
    EXPECT_EQ(settings->GetInt("History", "historyAddFiles", -1), 0);
}

// The URL bar goes on working after the first world: in the theme world the
// typed path goes to the world's interface node, which opens it; the world
// then shown has no such node, and the bar opens the next typed path itself.
// After each the bar names the world shown, and nothing complains.
TEST_F(WindowEverydayTest, UrlBarOpensOneWorldAfterAnother) {
    UseShippedTheme();
    const std::string worlds = std::string(TOVEL_SOURCE_DIR) + "/tests/app/worlds/";
    Start();
    ASSERT_NE(frame->View()->browser->GetScene(), nullptr);
    const std::pair<const char*, PixelTest> steps[] = {{"red-box.wrl", IsRed}, {"green-box.wrl", IsGreen}};
    for (const auto& [name, colour] : steps) {
        const std::string path = worlds + name;
        SCOPED_TRACE(path);
        ASSERT_TRUE(FocusByPointer(frame->UrlCombo()));
        frame->UrlCombo()->ChangeValue("");
        wxUIActionSimulator sim;
        ASSERT_TRUE(sim.Text(path.c_str()));
        ASSERT_TRUE(Pump([&] { return frame->UrlCombo()->GetValue().utf8_string() == path; }))
            << frame->UrlCombo()->GetValue();
        sim.Char(WXK_RETURN);
        EXPECT_TRUE(Pump([&] { return WorldUrl() == path; })) << WorldUrl() << "\n" << Console();
        EXPECT_TRUE(Pump([&] { return FrameShare(frame, colour) > 0.8; }));
        EXPECT_EQ(frame->UrlCombo()->GetValue().utf8_string(), path);
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// However a world comes (a file, a download, the recent-files list), the URL
// bar names it afterwards, and the recent-files list keeps addresses whole,
// also in the settings it writes.
TEST_F(WindowEverydayTest, UrlBarAndRecentFilesNameTheWorldShown) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    TestHttpServer server;
    server.Add("/green.wrl", {200, "Content-Type: model/vrml\r\n", BoxWorld("0 1 0")});
    const std::string file = work / "blue.wrl";
    WriteFile(file, BoxWorld("0 0 1"));
    Start();
    CRulkView* view = frame->View();
    EXPECT_EQ(frame->UrlCombo()->GetValue().utf8_string(), ThemeFile("world.wrl"));

    ASSERT_EQ(view->ReadFile(file), 0);
    EXPECT_EQ(frame->UrlCombo()->GetValue().utf8_string(), file);

    const std::string url = server.Url("/green.wrl");
    ASSERT_EQ(view->OpenUrl(url, 0), YFile::kPending);
    ASSERT_TRUE(Pump([&] { return !view->loadRequest; }));
    EXPECT_EQ(frame->UrlCombo()->GetValue().utf8_string(), url);
    ASSERT_GT(frame->RecentFiles()->GetCount(), 1u);
    EXPECT_EQ(frame->RecentFiles()->GetHistoryFile(0).utf8_string(), url);
    EXPECT_EQ(frame->RecentFiles()->GetHistoryFile(1).utf8_string(), file);

    // The file again from the list, as its menu entry opens it.
    Command(cmd::kRecentFile1 + 1);
    EXPECT_TRUE(Pump([&] { return WorldUrl() == file; }));
    EXPECT_EQ(frame->UrlCombo()->GetValue().utf8_string(), file);
    // And the address, which the list keeps whole.
    ASSERT_EQ(frame->RecentFiles()->GetHistoryFile(1).utf8_string(), url);
    Command(cmd::kRecentFile1 + 1);
    EXPECT_TRUE(Pump([&] { return WorldUrl() == url && !view->loadRequest; })) << WorldUrl();
    EXPECT_EQ(frame->UrlCombo()->GetValue().utf8_string(), url);
    EXPECT_EQ(frame->RecentFiles()->GetHistoryFile(0).utf8_string(), url);
    Command(cmd::kRecentFile1 + 1);
    EXPECT_TRUE(Pump([&] { return WorldUrl() == file; }));

    frame->Close(true);
    ASSERT_TRUE(Pump([this] { return exitCode != kRunning; }));
    Settings written(work / "config/tovel.ini");
    ASSERT_TRUE(written.Load());
    EXPECT_EQ(written.GetString("Recent File List", "File1", ""), file);
    EXPECT_EQ(written.GetString("Recent File List", "File2", ""), url);
}

// A key that a menu entry shows as its accelerator runs that entry's command
// with the pointer and the focus over the 3D view; the view's own meaning of
// the key does not run.
TEST_F(WindowEverydayTest, MenuAcceleratorsOverTheViewRunTheirCommands) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    CRulkView* view = frame->View();
    ASSERT_TRUE(FocusByPointer(frame->Canvas()));
    const uint8_t culling = view->browser->frustumCulling;
    const int mode = view->nav.navigationMode;
    wxUIActionSimulator sim;
    sim.Char(WXK_F6);
    EXPECT_TRUE(Pump([&] { return view->viewpointsDialog && view->viewpointsDialog->IsShown(); }));
    EXPECT_EQ(view->browser->frustumCulling, culling) << "F6 is Viewpoints, not culling";

    ASSERT_TRUE(FocusByPointer(frame->Canvas()));
    sim.Char(WXK_F7);
    EXPECT_TRUE(Pump([&] { return view->treeEditor && view->treeEditor->IsShown(); }));
    EXPECT_EQ(view->treeEditor->GetTitle(), "VRML Tree Editor");

    ASSERT_TRUE(FocusByPointer(frame->Canvas()));
    sim.Char(WXK_F8);
    EXPECT_TRUE(Pump([&] { return view->transformSheet != nullptr; }));
    EXPECT_EQ(view->nav.navigationMode, mode) << "F8 is Transform, not walk";

    ASSERT_TRUE(FocusByPointer(frame->Canvas()));
    const bool headlight = view->browser->GetHeadlight();
    sim.Char('h', wxMOD_ALT);
    EXPECT_TRUE(Pump([&] { return view->browser->GetHeadlight() != headlight; }));

    // A key no menu shows keeps its meaning in the view.
    ASSERT_TRUE(FocusByPointer(frame->Canvas()));
    sim.Char('k');
    EXPECT_TRUE(Pump([&] { return view->browser->frustumCulling != culling; }));
}

// After a jump to another viewpoint, animated or not, an open Viewpoints
// dialog shows where the camera now is.
TEST_F(WindowEverydayTest, ViewpointsDialogFollowsAJump) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    CRulkView* view = frame->View();
    Command(cmd::kViewpoints);
    ASSERT_NE(view->viewpointsDialog, nullptr);
    DViewpointsDialog& dialog = *view->viewpointsDialog;
    const std::string before = dialog.eye;
    for (bool animated : {true, false}) {
        view->browser->viewpointAnimationOn = animated;
        Command(cmd::kNextViewpoint);
        ASSERT_TRUE(Pump([&] { return !view->browser->viewpointAnimation; }));
        Pump([] { return false; }, 50);
        const YCamera& camera = *view->browser->camera;
        EXPECT_NE(dialog.eye, before) << animated;
        EXPECT_NEAR(std::stof(dialog.eye.substr(dialog.eye.rfind(' ') + 1)), camera.eye.z, 1e-3) << dialog.eye;
        auto* eyeText = wxDynamicCast(dialog.FindWindow(DViewpointsDialog::kEye), wxTextCtrl);
        ASSERT_NE(eyeText, nullptr);
        EXPECT_EQ(eyeText->GetValue().utf8_string(), dialog.eye);
        Command(cmd::kPrevViewpoint);
        ASSERT_TRUE(Pump([&] { return !view->browser->viewpointAnimation; }));
        Pump([] { return false; }, 50);
        EXPECT_EQ(dialog.eye, before) << animated;
    }
}

// The texts of the tree's items, depth first.
void ItemsUnder(DTreeEditor& editor, TreeItem under, std::string& out) {
    for (TreeItem i = editor.FirstChild(under); i; i = editor.NextSibling(i)) {
        out += editor.ItemText(i) + "\n";
        ItemsUnder(editor, i, out);
    }
}
// The scene's items, the scene opened first (its children are listed lazily).
std::string TopItems(DTreeEditor& editor) {
    if (TreeItem root = editor.FirstChild(kTreeRoot)) editor.OnItemDoubleClick(root);
    std::string out;
    ItemsUnder(editor, kTreeRoot, out);
    return out;
}

// Each world loaded (one that read only in part, one that read well, one that
// arrived later from a download) closes the tree and library editors and the
// transform sheet of the world before and hides the console; the editor
// opened again shows the new world.
TEST_F(WindowEverydayTest, NewWorldClosesTheEditorsOfTheOldOne) {
    WriteWorld("world.wrl", "#VRML V2.0 utf8\nDEF Before Group { }\n");
    WriteFile(work / "broken.wrl", "#VRML V2.0 utf8\nDEF After Group { }\nShape { geometry Box { size 1 2 } \n");
    WriteFile(work / "good.wrl", "#VRML V2.0 utf8\nDEF Good Group { }\n");
    TestHttpServer server;
    server.Add("/later.wrl", {200, "Content-Type: model/vrml\r\n", "#VRML V2.0 utf8\nDEF Later Group { }\n"});
    Start();
    CRulkView* view = frame->View();
    auto openAll = [&] {
        Command(cmd::kTreeEditor);
        Command(cmd::kLibrary);
        Command(cmd::kTransform);
        view->ShowConsole();
        ASSERT_TRUE(view->treeEditor && view->libraryEditor && view->transformSheet);
        ASSERT_TRUE(view->consoleDialog->IsShown());
    };
    openAll();
    ASSERT_NE(TopItems(*view->treeEditor).find("Before"), std::string::npos) << TopItems(*view->treeEditor);
    const struct {
        std::string address;
        const char* before;
        const char* after;
    } loads[] = {{work / "broken.wrl", "Before", "After"},
                 {work / "good.wrl", "After", "Good"},
                 {server.Url("/later.wrl"), "Good", "Later"}};
    for (const auto& load : loads) {
        SCOPED_TRACE(load.address);
        if (IsRemoteUrl(load.address)) {
            ASSERT_EQ(view->OpenUrl(load.address, 0), YFile::kPending);
            ASSERT_TRUE(Pump([&] { return !view->loadRequest; }));
        } else {
            view->ReadFile(load.address);
        }
        EXPECT_EQ(view->treeEditor, nullptr);
        EXPECT_EQ(view->libraryEditor, nullptr);
        EXPECT_EQ(view->transformSheet, nullptr);
        // The broken world's errors and the download's messages bring the
        // console back; a clean local load leaves it hidden.
        if (load.after == std::string("Good")) {
            EXPECT_FALSE(view->consoleDialog->IsShown());
        }
        openAll();
        EXPECT_EQ(TopItems(*view->treeEditor).find(load.before), std::string::npos) << TopItems(*view->treeEditor);
        EXPECT_NE(TopItems(*view->treeEditor).find(load.after), std::string::npos) << TopItems(*view->treeEditor);
    }
}

// Started from another folder, the program takes its theme world, tips and
// object library from its data folder: nothing asks for a file.
TEST_F(WindowEverydayTest, DataFolderFilesComeFromTheDataFolderWhateverTheCurrentFolder) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    WriteFile(work / "mWstuff/tips.txt", "; a comment\nThe first tip.\n");
    WriteFile(work / "tovelLib.wrl", "#VRML V2.0 utf8\nDEF Objects Group { children Shape { geometry Box { } } }\n");
    TempDir elsewhere;
    ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
    Start();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(WorldUrl(), ThemeFile("world.wrl"));
    EXPECT_NE(frame->View()->browser->GetScene(), nullptr);
    TipReader tips(*settings);
    EXPECT_EQ(tips.tip, "The first tip.\n");
    EXPECT_NE(frame->View()->browser->GetObjectLibrary(), nullptr);
    frame->Close(true);
    ASSERT_TRUE(Pump([this] { return exitCode != kRunning; }));
    // The session and the URL list are written there too, not here.
    EXPECT_TRUE(std::filesystem::exists(ThemeFile("saved.wrl")));
    EXPECT_TRUE(std::filesystem::exists(work / "mWstuff/entries.txt"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "mWstuff"));
}

// A first start without a saved placement gives a window one can work in; the
// tree editor has its title, WWW Options' three "..." buttons have room for
// their label, and opening a world leaves the console open.
TEST_F(WindowEverydayTest, FirstStartWindowAndDialogsAreUsable) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    const wxRect desktop = wxGetClientDisplayRect();
    EXPECT_GE(frame->GetSize().x, std::min(640, desktop.width));
    EXPECT_GE(frame->GetSize().y, std::min(480, desktop.height));

    Command(cmd::kTreeEditor);
    ASSERT_NE(frame->View()->treeEditor, nullptr);
    EXPECT_EQ(frame->View()->treeEditor->GetTitle(), "VRML Tree Editor");

    DWwwOptionsDialog www(frame, WwwOptions{}, [](const WwwOptions&) {}, [] {});
    www.Show();
    for (int id : {DWwwOptionsDialog::kChooseBrowser, DWwwOptionsDialog::kChooseCache, DWwwOptionsDialog::kChooseAvatar}) {
        auto* button = wxDynamicCast(www.FindWindow(id), wxButton);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->GetLabel(), "...");
        EXPECT_GE(button->GetSize().x, button->GetBestSize().x) << id;
    }
    www.Hide();

    ReportWarning(theReporter, "a message for the console");
    DConsoleDialog* console = frame->View()->consoleDialog;
    ASSERT_TRUE(Pump([&] { return console->IsShown(); }));
    WriteFile(work / "other.wrl", BoxWorld("0 1 0"));
    ASSERT_EQ(frame->View()->ReadFile(work / "other.wrl"), 0);
    EXPECT_FALSE(console->IsShown()) << "a new world hides the console";
    EXPECT_EQ(frame->View()->consoleDialog, console);
}

}  // namespace

namespace {

// The widest line of a static text as it is drawn.
int WidestLine(wxStaticText& text) {
    int widest = 0;
    for (const wxString& line : wxSplit(text.GetLabel(), '\n')) widest = std::max(widest, text.GetTextExtent(line).x);
    return widest;
}

}  // namespace

// The tips command: unticking "Show Tips at Startup" and pressing Close keeps
// the tips away at the next start; leaving with Esc changes nothing.
TEST_F(WindowEverydayTest, TipsCloseStoresTheStartUpChoiceAndEscDoesNot) {
    WriteWorld("world.wrl", kGoodWorld);
    WriteFile(work / "mWstuff/tips.txt", "The first tip.\nThe second tip.\n");
    settings->SetInt("Tip", "StartUp", 0);
    Start();
    bool close = true;
    ModalDialogHandler previous = SetModalDialogHandler([&](wxDialog& dialog) {
        auto* tips = dynamic_cast<DTipDialog*>(&dialog);
        if (!tips) return int(wxID_CANCEL);
        tips->Show();
        tips->Raise();
        Pump([&] { return tips->IsShownOnScreen(); });
        Pump([] { return false; }, 300);
        wxUIActionSimulator sim;
        auto clickOn = [&](wxWindow* control) {
            const wxRect r = control->GetScreenRect();
            sim.MouseMove(r.GetLeft() + std::min(8, r.GetWidth() / 2), r.GetTop() + r.GetHeight() / 2);
            Pump([] { return false; }, 100);
            sim.MouseClick();
        };
        auto* check = wxDynamicCast(tips->FindWindow(DTipDialog::kShowAtStartup), wxCheckBox);
        EXPECT_TRUE(check && check->GetValue());
        if (!check) return int(wxID_CANCEL);
        clickOn(check);
        EXPECT_TRUE(Pump([&] { return !check->GetValue(); }));
        if (close) {
            clickOn(tips->FindWindow(wxID_OK));
            Pump([&] { return settings->GetInt("Tip", "StartUp", 0) == 1; });
        } else {
            sim.Char(WXK_ESCAPE);
            Pump([&] { return !tips->IsShown(); });
        }
        return int(close ? wxID_OK : wxID_CANCEL);
    });
    Command(kTipsCommand);
    EXPECT_EQ(settings->GetInt("Tip", "StartUp", 0), 1);
    settings->SetInt("Tip", "StartUp", 0);
    close = false;
    Command(kTipsCommand);
    SetModalDialogHandler(previous);
    EXPECT_EQ(settings->GetInt("Tip", "StartUp", 0), 0);
}

// Every tip, the first and those that Next Tip brings, is wrapped to the
// width of the tip box instead of running on as one line cut at its edge.
TEST_F(WindowEverydayTest, TipsWrapToTheirBox) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
    WriteFile(work / "mWstuff/tips.txt", "First " + words + "\nSecond " + words + "\n");
    Start();
    DTipDialog tips(frame, *settings);
    tips.Show();
    auto* text = wxDynamicCast(tips.FindWindow(DTipDialog::kTipText), wxStaticText);
    ASSERT_NE(text, nullptr);
    const int width = text->GetSize().x;
    EXPECT_TRUE(text->GetLabel().StartsWith("First"));
    EXPECT_GT(text->GetLabel().Freq('\n'), 1) << text->GetLabel();
    EXPECT_LE(WidestLine(*text), width);

    auto* next = wxDynamicCast(tips.FindWindow(DTipDialog::kNextTip), wxButton);
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(Pump([&] { return next->IsShownOnScreen(); }));
    tips.Raise();
    Pump([] { return false; }, 100);
    wxUIActionSimulator sim;
    const wxRect r = next->GetScreenRect();
    sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
    Pump([] { return false; }, 100);
    sim.MouseClick();
    ASSERT_TRUE(Pump([&] { return text->GetLabel().StartsWith("Second"); })) << text->GetLabel();
    EXPECT_GT(text->GetLabel().Freq('\n'), 1) << text->GetLabel();
    EXPECT_LE(WidestLine(*text), width);
    EXPECT_EQ(text->GetSize().x, width);
    tips.Hide();
}

namespace {

// The tips dialog shows its heading on white beside the bulb picture, inside
// a frame, with the tips icon to the left.
TEST_F(WindowEverydayTest, TipsShowTheBulbAndTheHeadingInAFrame) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    WriteFile(work / "mWstuff/tips.txt", "A tip\n");
    std::filesystem::create_directories(work / "mWstuff/bitmaps");
    for (const char* picture : {"196.png", "223.png"})
        std::filesystem::copy_file(std::string(TOVEL_SOURCE_DIR) + "/data/mWstuff/bitmaps/" + picture,
                                   work / ("mWstuff/bitmaps/" + std::string(picture)),
                                   std::filesystem::copy_options::overwrite_existing);
    Start();
    DTipDialog tips(frame, *settings);
    tips.Show();
    wxWindow* heading = tips.FindWindow(DTipDialog::kHeadingFrame);
    ASSERT_NE(heading, nullptr);
    ASSERT_TRUE(Pump([&] { return heading->IsShownOnScreen(); }));
    tips.Raise();
    Pump([] { return false; }, 300);
    EXPECT_EQ(heading->GetSize().y, 53) << "the bulb's height";
    EXPECT_NE(dynamic_cast<wxStaticBox*>(heading->GetParent()), nullptr) << "inside the frame";
    int icons = 0;
    for (wxWindow* child : tips.GetChildren()) icons += dynamic_cast<wxStaticBitmap*>(child) != nullptr;
    EXPECT_EQ(icons, 1);

    EXPECT_EQ(heading->GetBackgroundColour(), *wxWHITE) << "the heading stands on white";
    // The bulb the heading paints at its left.
    const wxImage bulb(std::string(TOVEL_SOURCE_DIR) + "/data/mWstuff/bitmaps/196.png");
    ASSERT_TRUE(bulb.IsOk());
    EXPECT_EQ(bulb.GetHeight(), heading->GetSize().y);
    EXPECT_TRUE(bulb.GetRed(20, 19) > 200 && bulb.GetGreen(20, 19) > 180 && bulb.GetBlue(20, 19) < 200);
    tips.Hide();
}

}  // namespace
