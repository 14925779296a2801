// The view's menu commands, the dialogs they open and the load meter's panes,
// in the program's window under a virtual display.
#include "WindowFixture.h"

#include <wx/filedlg.h>
#include <wx/notebook.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/DCreateObjectDialog.h"
#include "app/DD3DOptionsDialog.h"
#include "app/DDrawingStyleSheet.h"
#include "app/DInfoDialog.h"
#include "app/DLoaderDialogs.h"
#include "app/DOptionsDialog.h"
#include "app/DRenderToFileDialog.h"
#include "app/DPreferencesSheet.h"
#include "app/DStringDialog.h"
#include "app/DTreeEditor.h"
#include "app/DWwwOptionsDialog.h"
#include "app/DialogControls.h"
#include "app/FileTypes.h"
#include "app/LoadMeter.h"
#include "base/Reporter.h"
#include "nodes/YBuildShellTraversal.h"
#include "render/RenderState.h"
#include "media/BmpImage.h"
#include "media/ImageFile.h"
#include "media/YFile.h"
#include "media/YSoundDevice.h"
#include "media/YUrlCache.h"
#include "nodes/interaction/YvGeometrySensor.h"
#include "vrml/YvScene.h"
#include "support/RecordingLauncher.h"

namespace {

using namespace windowtest;

// Answers every modal dialog with answer(dialog) for the scope's life.
class ScopedDialogs {
public:
    // Installs answer as the handler for every modal dialog and keeps the handler it replaces.
    // Scopes can nest: in WwwOptionsApplyOnlyOnOk the later scope saveNow takes over from dialogs,
    // and when the test ends they unwind in reverse order. saveNow first puts back the handler of
    // dialogs, then dialogs puts back the one from before the test.
    explicit ScopedDialogs(std::function<int(wxDialog&)> answer)
        : previous_(SetModalDialogHandler(std::move(answer))) {}
    // Puts back the handler that was current at construction, so a test's dialog answers never
    // outlive its scope, even when an ASSERT leaves the test early.
    ~ScopedDialogs() { SetModalDialogHandler(previous_); }

private:
    // The handler that SetModalDialogHandler returned when this scope installed its own; the
    // destructor restores it.
    ModalDialogHandler previous_;
};

// OK as a person would press it: the dialog's validation and transfer first.
int PressOk(wxDialog& dialog) { return dialog.Validate() && dialog.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL; }

// Each toggle command runs twice, so both of its states are seen. After each run the state must
// match the check mark that UpdateCommand reports and, where a case gives one, the status text.
TEST_F(WindowTest, ViewCommandsSetStateChecksAndTexts) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView* view = frame->View();
    YView& b = *view->browser;
    // One toggle command, a reader for the view or browser state it flips, and the status text it
    // shows when switched on.
    struct Case {
        int id;
        std::function<int()> state;
        const char* statusOn;  // the status text after switching on, or null
    } cases[] = {
        {cmd::kHeadlight, [&] { return int(b.headlight); }, "Headlight is now On"},
        {cmd::kCollision, [&] { return int(b.collisionEnabled); }, "Collision detection is now On"},
        {cmd::kGravity, [&] { return int(b.gravityEnabled); }, "Gravity is now On"},
        {cmd::kSound, [&] { return int(b.GetSoundEnabled()); }, nullptr},
        {cmd::kRelativeMove, [&] { return view->relativeMove; }, nullptr},
        {cmd::kSpin, [&] { return view->spinning; }, nullptr},
    };
    for (const Case& c : cases) {
        // Round 0 flips the state once and round 1 flips it back. The assertions do not depend on
        // the starting value, because each round compares the check mark with the state read right
        // after the command.
        for (int round = 0; round < 2; ++round) {
            Command(c.id);
            const int state = c.state();
            bool enabled = false;
            int check = -1;
            // UpdateCommand must claim each of these ids. It writes its verdict into enabled and
            // check, and check starts at -1 so a call that leaves it alone fails the comparison.
            ASSERT_TRUE(view->UpdateCommand(c.id, enabled, check)) << c.id;
            EXPECT_EQ(check, state) << c.id;
            if (c.statusOn) {
                // Builds the off text from the on text by dropping its last two characters and
                // adding "Off". For example, "Gravity is now On" becomes "Gravity is now " plus
                // "Off", which gives "Gravity is now Off".
                const std::string off = std::string(c.statusOn, std::strlen(c.statusOn) - 2) + "Off";
                EXPECT_EQ(view->GetStatusText(), state ? std::string(c.statusOn) : off) << c.id;
            }
        }
    }
    // The menu bar shows the view's rules.
    Command(cmd::kHeadlight);
    // Makes the menu bar refresh its items, so the check mark read below comes from the view's
    // UpdateCommand and not from a stale menu state.
    frame->GetMenuBar()->UpdateMenus();
    // The loop above left every toggle at its starting state, and the extra kHeadlight command
    // flipped the headlight once more. The menu item must show that latest value.
    EXPECT_EQ(frame->GetMenuBar()->FindItem(cmd::ToWxId(cmd::kHeadlight))->IsChecked(), b.headlight != 0);

    // Pairs each navigation-mode command with the navigationMode value it must set. The pairs are
    // listed as the view uses them; the values are not consecutive.
    const struct {
        int id;
        int mode;
    } modes[] = {{cmd::kModeNone, 0}, {cmd::kModeWalk, 1}, {cmd::kModeMove, 2}, {cmd::kModeRotate, 4},
                 {cmd::kModeFly, 5},  {cmd::kModeRoll, 8}, {cmd::kModeZoom, 9}, {cmd::kModeTurn, 10},
                 {cmd::kModeJump, 12}};
    for (const auto& m : modes) {
        Command(m.id);
        // The command alone must set the mode; no event loop pass runs in between.
        EXPECT_EQ(view->nav.navigationMode, m.mode) << m.id;
        bool enabled = false;
        int check = -1;
        // The return value of UpdateCommand is not checked here; only the check mark must be set
        // for the mode just chosen.
        view->UpdateCommand(m.id, enabled, check);
        EXPECT_EQ(check, 1) << m.id;
    }
    // The last mode in the table is Jump, and its status text is still showing.
    EXPECT_STREQ(view->GetStatusText(), "Click on objects to jump ...");
}

// Turning Auto Spin off also stops a spin that is running. Turning it on starts nothing, so
// spinning stays 0 after both commands.
TEST_F(WindowTest, AutoSpinOffStopsASpinAndOnStartsNone) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView* view = frame->View();
    // Presets an active auto spin with a spin in progress. The first kAutoSpin then switches it
    // off, and the second switches it back on.
    view->viewSettings.autoSpin = 1;
    view->spinning = 1;
    Command(cmd::kAutoSpin);
    EXPECT_EQ(view->viewSettings.autoSpin, 0);
    EXPECT_EQ(view->spinning, 0);
    Command(cmd::kAutoSpin);
    EXPECT_EQ(view->viewSettings.autoSpin, 1);
    EXPECT_EQ(view->spinning, 0);
}

// Transform and Optimize need a scene. Convert to VRML, the tree editor and the library stay
// enabled without one.
TEST_F(WindowTest, SceneCommandsAreEnabledByTheirRules) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView* view = frame->View();
    // Returns only the enabled flag from UpdateCommand; the check mark is ignored for these
    // commands.
    auto enabled = [&](int id) {
        bool on = false;
        int check = -1;
        view->UpdateCommand(id, on, check);
        return on;
    };
    EXPECT_TRUE(enabled(cmd::kTransform));
    EXPECT_TRUE(enabled(cmd::kOptimize));
    // Removes the scene from the browser, so the rules are tested without a loaded world.
    view->browser->SetScene(nullptr);
    EXPECT_FALSE(enabled(cmd::kTransform));
    EXPECT_FALSE(enabled(cmd::kOptimize));
    EXPECT_TRUE(enabled(cmd::kConvertToVrml));
    EXPECT_TRUE(enabled(cmd::kTreeEditor));
    EXPECT_TRUE(enabled(cmd::kLibrary));
}

// Covers several steps of rendering to a file. The menu command only shows the size dialog, with
// 640 by 480 as its default. RenderToFile writes the picture at the size asked for, in the format
// the file's extension names. The window's view goes back to the canvas size afterwards, and bad
// sizes or paths fail with a console message and leave no file.
TEST_F(WindowTest, RenderToFileWritesTheWorldInTheFormatNamed) {
    WriteWorld("world.wrl", BoxWorld("0 1 0"));
    Start();
    // Waits until the green box is drawn, so the renders below start from a shown world. The
    // result is not asserted.
    Pump([this] { return FrameShare(frame, IsGreen) > 0.5; });
    CRulkView* view = frame->View();
    // Records the canvas size, so the test can later check that rendering at 64 by 48 did not
    // leave the view at that size.
    int canvasWidth = 0, canvasHeight = 0;
    frame->Canvas()->GetClientSize(canvasWidth, canvasHeight);

    std::vector<std::string> titles;
    // Records each dialog's title. For the render dialog it checks the preset size and then
    // cancels, so the command writes nothing.
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        titles.push_back(dialog.GetTitle().utf8_string());
        auto* render = dynamic_cast<DRenderToFileDialog*>(&dialog);
        if (!render) return int(wxID_CANCEL);
        RenderToFileValues v = render->Values();
        EXPECT_EQ(v.width, 640);
        EXPECT_EQ(v.height, 480);
        return int(wxID_CANCEL);
    });
    // The menu's render-to-image command opens exactly one dialog, the size dialog, and no file
    // chooser.
    Command(cmd::kRenderToImage);
    EXPECT_EQ(titles, (std::vector<std::string>{"Render to file"}));

    RenderToFileValues values;
    values.file = work / "shot.bmp";
    values.width = 64;
    values.height = 48;
    // RenderToFile returns 0 on success and -1 on failure, as the cases at the end of the test
    // show.
    ASSERT_EQ(view->RenderToFile(values), 0);
    // Reads the BMP back as RGB rows, 3 bytes per pixel, which the centre offset below relies on.
    GlImageRecord* image = LoadDibAsRgb(values.file.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(image->height, 48);
    // The centre pixel is at row 24 and column 32 of a 64-pixel row. At 3 bytes per pixel its
    // offset is (24 * 64 + 32) * 3 = 4704.
    const unsigned char* centre = image->pixels + (size_t(24) * 64 + 32) * 3;
    EXPECT_LT(centre[0], 50);
    EXPECT_GT(centre[1], 200);
    EXPECT_LT(centre[2], 50);
    // Frees the record that LoadDibAsRgb allocated.
    FreeGlImageRecord(image);

    // The format the name asks for, in any case; a name that asks for none
    // gets ".bmp".
    const struct {
        const char* name;
        const char* written;
        wxBitmapType type;
    } formats[] = {{"shot.png", "shot.png", wxBITMAP_TYPE_PNG},   {"shot.JPG", "shot.JPG", wxBITMAP_TYPE_JPEG},
                   {"shot.jpeg", "shot.jpeg", wxBITMAP_TYPE_JPEG}, {"shot.ppm", "shot.ppm", wxBITMAP_TYPE_PNM},
                   {"shot.tga", "shot.tga", wxBITMAP_TYPE_TGA},   {"shot", "shot.bmp", wxBITMAP_TYPE_BMP},
                   {"shot.txt", "shot.txt.bmp", wxBITMAP_TYPE_BMP}};
    for (const auto& f : formats) {
        values.file = work / f.name;
        ASSERT_EQ(view->RenderToFile(values), 0) << f.name;
        const std::string written = work / f.written;
        // The name as given exists on disk only when it is the name written. For "shot", only
        // "shot.bmp" may be created.
        EXPECT_EQ(std::filesystem::exists(values.file), values.file == written) << f.name;
        wxImage picture;
        // Silences wx logging while the picture loads, so a failed load is reported by the ASSERT
        // rather than by a log window.
        wxLogNull quiet;
        ASSERT_TRUE(picture.LoadFile(wxString::FromUTF8(written), f.type)) << f.name << " is no such file";
        EXPECT_EQ(picture.GetWidth(), 64) << f.name;
        EXPECT_EQ(picture.GetHeight(), 48) << f.name;
        // Checks the centre pixel (32, 24) with looser bounds than the BMP check above, which
        // leaves room for lossy formats such as JPEG.
        EXPECT_TRUE(picture.GetRed(32, 24) < 60 && picture.GetGreen(32, 24) > 190 && picture.GetBlue(32, 24) < 60)
            << f.name;
        // The status line names the file actually written, including any ".bmp" that was added.
        EXPECT_EQ(view->GetStatusText(), "Image " + written);
    }

    // The view goes back to the canvas's size.
    Pump([this] { return FrameShare(frame, IsGreen) > 0.5; });
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // Reads the front buffer from the device; its size must again be the canvas size recorded
    // before the renders.
    ASSERT_TRUE(view->browser->device->ReadFrontBuffer(rgba, w, h));
    EXPECT_EQ(w, canvasWidth);
    EXPECT_EQ(h, canvasHeight);

    // Failures are said, and leave no file.
    const struct {
        const char* name;
        std::string file;
        int width;
    } bad[] = {{"size", work / "small.bmp", 3}, {"folder", work / "missing/x.bmp", 64}, {"no name", "", 64}};
    for (const auto& c : bad) {
        values.file = c.file;
        values.width = c.width;
        // Snapshot of the console text, so the assertion can tell that this failure added a
        // message.
        const std::string before = Console();
        EXPECT_EQ(view->RenderToFile(values), -1) << c.name;
        EXPECT_NE(Console(), before) << c.name;
        // An empty name gives no path whose absence can be checked.
        if (!c.file.empty()) {
            EXPECT_FALSE(std::filesystem::exists(c.file)) << c.name;
        }
    }
}

// Render to file names the bitmap first, then asks for its size; the next
// time the chooser starts at the name given last.
TEST_F(WindowTest, RenderToFileCommandAsksTheNameThenTheSize) {
    WriteWorld("world.wrl", BoxWorld("0 1 0"));
    Start();
    const std::string shot = work / "shots/shot.bmp";
    // The shots folder must exist, because RenderToFile refuses a path whose folder is missing.
    std::filesystem::create_directories(work / "shots");
    std::vector<std::string> shown;
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        // Records the chooser's message, folder and file name, then sets the path to the shot and
        // waits until the chooser reports it before answering OK.
        if (auto* chooser = dynamic_cast<wxFileDialog*>(&dialog)) {
            shown.push_back(chooser->GetMessage().utf8_string() + " at " + chooser->GetDirectory().utf8_string() +
                            "/" + chooser->GetFilename().utf8_string());
            chooser->SetPath(wxString::FromUTF8(shot));
            Pump([&] { return chooser->GetPath().utf8_string() == shot; });
            return int(wxID_OK);
        }
        auto* render = dynamic_cast<DRenderToFileDialog*>(&dialog);
        if (!render) return int(wxID_CANCEL);
        shown.push_back(render->GetTitle().utf8_string() + " " + render->Values().file);
        // Finds the width and height edits by ids 1001 and 231.
        // RenderToFileDialogRefusesSizesOutOfRange pairs these with the spins 1000 and 1002.
        auto* width = wxDynamicCast(render->FindWindow(1001), wxTextCtrl);
        auto* height = wxDynamicCast(render->FindWindow(231), wxTextCtrl);
        if (!width || !height) return int(wxID_CANCEL);
        width->SetValue("32");
        height->SetValue("24");
        // PressOk validates and transfers, so 32 by 24 reach the values used for the render.
        return PressOk(dialog);
    });
    Command(cmd::kRenderToFile);
    // Exactly the chooser and the size dialog were shown.
    ASSERT_EQ(shown.size(), 2u);
    // The first time in the shown world's folder, afterwards where the last picture went.
    EXPECT_EQ(shown[0], "Render scene to image file at " + std::filesystem::path(ThemeFile("world.wrl")).parent_path().string() + "/");
    // The size dialog already holds the name chosen in the file chooser.
    EXPECT_EQ(shown[1], "Render to file " + shot);
    GlImageRecord* image = LoadDibAsRgb(shot.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->height, 24);
    FreeGlImageRecord(image);
    // A second run, to see where the chooser starts now.
    Command(cmd::kRenderToFile);
    ASSERT_EQ(shown.size(), 4u);
    // Now the chooser's folder and file name together give the last shot's full path.
    EXPECT_EQ(shown[2], "Render scene to image file at " + shot);
}

// Register File Types: the dialog shows the program's icon beside its list,
// and the report afterwards is a box with OK alone.
TEST_F(WindowTest, RegisterFileTypesShowsTheIconAndReportsWithOkAlone) {
    WriteWorld("world.wrl", kGoodWorld);
    std::filesystem::create_directories(work / "mWstuff/bitmaps");
    // Copies the shipped icon into the work folder, where the dialog looks for it.
    std::filesystem::copy_file(std::string(TOVEL_SOURCE_DIR) + "/data/mWstuff/bitmaps/2.png", work / "mWstuff/bitmaps/2.png");
    Start();
    RecordingLauncher launcher;
    SetProcessLauncher(&launcher);
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string savedData = data ? data : "";
    // Points XDG_DATA_HOME into the work folder so the MIME files are written there. The previous
    // value is saved first and put back, or the variable is unset, once the command is done.
    setenv("XDG_DATA_HOME", (work / "share").c_str(), 1);
    bool iconShown = false;
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        if (!dynamic_cast<DRegisterFileTypesDialog*>(&dialog)) return int(wxID_CANCEL);
        auto* icon = wxDynamicCast(dialog.FindWindow(DRegisterFileTypesDialog::kIcon), wxStaticBitmap);
        // The icon counts as shown only when the bitmap control exists, its bitmap is valid and it
        // is 32 pixels wide.
        iconShown = icon && icon->GetBitmap().IsOk() && icon->GetBitmap().GetWidth() == 32;
        return int(wxID_OK);
    });
    std::vector<platform::BoxButtons> buttons;
    // Records the buttons of each message box shown and answers OK.
    platform::MessageBoxHandler previous = platform::SetMessageBoxHandler([&](platform::BoxKind, const char*) {
        buttons.push_back(platform::ShownBoxButtons());
        return platform::BoxAnswer::Ok;
    });
    Command(cmd::kRegisterFileTypes);
    platform::SetMessageBoxHandler(previous);
    SetProcessLauncher(nullptr);
    if (data) setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(iconShown);
    // Exactly one report box was shown, and OK was its only button.
    EXPECT_EQ(buttons, std::vector<platform::BoxButtons>{platform::BoxButtons::Ok});
    EXPECT_TRUE(std::filesystem::exists(work / "share/mime/packages/tovel.xml"));
}

// The size dialog accepts widths from 4 to 2048. Out of range, TransferDataFromWindow fails and
// posts exactly one message. The spin arrows stop at both ends, but a number typed past the range
// stays in the edit.
TEST_F(WindowTest, RenderToFileDialogRefusesSizesOutOfRange) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    // Tests the values just inside and just outside each end of the range.
    for (int width : {3, 4, 2048, 2049}) {
        RenderToFileValues values;
        values.width = width;
        DRenderToFileDialog dialog(frame, values);
        messages.clear();
        EXPECT_EQ(dialog.TransferDataFromWindow(), width >= 4 && width <= 2048) << width;
        // A message is posted exactly when the value is refused.
        EXPECT_EQ(messages.empty(), width >= 4 && width <= 2048) << width;
    }
    // The arrows beside each size step within 4..2048 and write the edit; a
    // size typed out of range stays as typed for the validation to name.
    RenderToFileValues values;
    // Starts the width at the top of the range and the height at the bottom, so each arrow key
    // below pushes against its limit.
    values.width = 2048;
    values.height = 4;
    DRenderToFileDialog dialog(frame, values);
    // Pairs each edit with its spin button: width edit 1001 with spin 1000, and height edit 231
    // with spin 1002.
    for (auto [editId, spinId] : {std::pair{1001, 1000}, {231, 1002}}) {
        auto* spin = wxDynamicCast(dialog.FindWindow(spinId), wxSpinButton);
        ASSERT_NE(spin, nullptr) << spinId;
        EXPECT_EQ(spin->GetMin(), 4);
        EXPECT_EQ(spin->GetMax(), 2048);
        // The spin's left edge may overlap the edit's right edge by one pixel.
        EXPECT_TRUE(dialog.FindWindow(editId)->GetScreenRect().GetRight() <= spin->GetScreenRect().GetLeft() + 1)
            << "the arrows sit right of their edit";
    }
    // Shows the dialog without a modal loop, so simulated keys and event pumping reach its
    // controls.
    dialog.Show();
    Pump([&] { return dialog.IsShown(); });
    auto* width = wxDynamicCast(dialog.FindWindow(1001), wxTextCtrl);
    auto* widthSpin = wxDynamicCast(dialog.FindWindow(1000), wxSpinButton);
    auto* heightSpin = wxDynamicCast(dialog.FindWindow(1002), wxSpinButton);
    ASSERT_TRUE(width && widthSpin && heightSpin);
    // Up on 2048 and down on 4 by the keyboard's arrows: both stay.
    wxUIActionSimulator sim;
    // The Up key on the width spin at 2048 and the Down key on the height spin at 4 must both
    // leave the values unchanged.
    for (auto [spin, key] : {std::pair{widthSpin, WXK_UP}, {heightSpin, WXK_DOWN}}) {
        spin->SetFocus();
        Pump([spin] { return wxWindow::FindFocus() == spin; });
        sim.Char(key);
        // Pump with a predicate that never holds just runs the event loop for 100 ms, so the key
        // is handled before the next step.
        Pump([] { return false; }, 100);
    }
    EXPECT_EQ(dialog.Values().width, 2048);
    EXPECT_EQ(dialog.Values().height, 4);
    // Typed text is read as it stands: Values gives 5000 while the spin stays at its maximum.
    width->SetValue("5000");
    EXPECT_EQ(dialog.Values().width, 5000);
    EXPECT_EQ(widthSpin->GetValue(), 2048);
    messages.clear();
    EXPECT_FALSE(dialog.TransferDataFromWindow());
    // The refusal names the allowed range in its message.
    EXPECT_EQ(messages, std::vector<std::string>{"Please enter an integer between 4 and 2048."});
    dialog.Hide();
}

// Object Info on a VRML world reports no object type and a window width above 0. A warning
// reported after the user hid the console does not bring it back; the Console command shows it,
// with the warning included.
TEST_F(WindowTest, InfoDialogAndConsoleCommands) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView* view = frame->View();
    std::vector<InfoValues> shown;
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        // Keeps the values of each info dialog, so they can be checked after the command returns.
        if (auto* info = dynamic_cast<DInfoDialog*>(&dialog)) shown.push_back(info->Values());
        return int(wxID_OK);
    });
    Command(cmd::kObjectInfo);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].objectType, "") << "a VRML world has no single object";
    EXPECT_GT(shown[0].windowWidth, 0);

    DConsoleDialog* console = view->consoleDialog;
    // Hiding by the user is what keeps the next warning from reopening the console.
    console->HideByUser();
    ReportWarning(theReporter, "unseen");
    EXPECT_FALSE(console->IsShown());
    Command(cmd::kConsole);
    EXPECT_TRUE(console->IsShown());
    // The hidden console still collected the warning reported while it was hidden.
    EXPECT_NE(Console().find("unseen"), std::string::npos);
}

// Ignore All on the file-not-found dialog does nothing by itself. In ReadFile the question repeats
// while the answer is OK: the same name is tried again, or a name put into the dialog is tried
// instead. Cancel makes the read fail.
TEST_F(WindowTest, FileNotFoundAsksAgainUntilCancel) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    {
        // A click on "Ignore All" reaches the button and changes nothing: the
        // dialog stays open with its name.
        DFileNotFoundDialog shown(frame, "lost.wrl");
        auto* ignore = wxDynamicCast(shown.FindWindow(DFileNotFoundDialog::kIgnoreAll), wxButton);
        ASSERT_NE(ignore, nullptr);
        EXPECT_EQ(ignore->GetLabel(), "Ignore All");
        int clicks = 0;
        // Counts the clicks and passes each event on with Skip, so the dialog's own handler still
        // runs.
        ignore->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
            ++clicks;
            event.Skip();
        });
        shown.Show();
        // Waits until the dialog is on screen and the button has its size, so the pointer can be
        // placed on it.
        ASSERT_TRUE(Pump([&] { return shown.IsShownOnScreen() && ignore->GetScreenRect().GetWidth() > 0; }));
        shown.Raise();
        ASSERT_TRUE(FocusByPointer(ignore));
        wxUIActionSimulator().MouseClick();
        ASSERT_TRUE(Pump([&] { return clicks == 1; }));
        Pump([] { return false; }, 100);
        EXPECT_TRUE(shown.IsShown());
        // A return code of 0 means nothing ended the dialog.
        EXPECT_EQ(shown.GetReturnCode(), 0);
        EXPECT_EQ(shown.Url(), "lost.wrl");
    }
    FileNotFoundDialogQuestion question;
    SetFileNotFoundQuestion(&question);
    std::vector<std::string> asked;
    std::string retryWith;  // empty: the same name again
    // The number of the question that gets Cancel: the first question is number 1.
    size_t cancelAfter = 0;
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        auto* missing = dynamic_cast<DFileNotFoundDialog*>(&dialog);
        if (!missing) return int(wxID_CANCEL);
        asked.push_back(missing->Url());
        // Cancels once the count reaches cancelAfter. Otherwise it answers OK, and on the second
        // question it first replaces the name if retryWith is set.
        if (asked.size() >= cancelAfter) return int(wxID_CANCEL);
        if (asked.size() == 2 && !retryWith.empty()) missing->SetUrl(retryWith);
        return int(wxID_OK);
    });
    const std::string name = work / "missing.wrl";
    // Retry with the same name asks again; Cancel ends the load.
    cancelAfter = 3;
    EXPECT_LT(frame->View()->ReadFile(name), 0);
    EXPECT_EQ(asked, (std::vector<std::string>{name, name, name}));
    // A name that exists is read.
    asked.clear();
    // cancelAfter 5 never comes into play here. The second question switches to found.wrl, which
    // exists, so the read ends after two questions.
    cancelAfter = 5;
    retryWith = work / "found.wrl";
    WriteFile(retryWith, kGoodWorld);
    EXPECT_GE(frame->View()->ReadFile(name), 0);
    EXPECT_EQ(asked, (std::vector<std::string>{name, name}));
    // The world shown is the replacement file, not the name first asked for.
    EXPECT_NE(std::string(frame->View()->browser->GetWorldUrl()).find("found.wrl"), std::string::npos);
    SetFileNotFoundQuestion(nullptr);
}

// The Internet configuration sets the loader's thread count. A count below 1 becomes 1, Cancel
// keeps the last count, and text that is not a number is refused with a message.
TEST_F(WindowTest, InternetConfigurationSetsTheThreads) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    // The loader is shared across the process, so its thread count is saved here and put back at
    // the end.
    const int saved = TheLoader().maxThreads;
    const struct {
        const char* text;
        int answer;
        int threads;
    } cases[] = {{"0", wxID_OK, 1}, {"-4", wxID_OK, 1}, {"7", wxID_OK, 7}, {"3", wxID_CANCEL, 7}};
    for (const auto& c : cases) {
        ScopedDialogs dialogs([&](wxDialog& dialog) {
            auto* config = dynamic_cast<DInternetConfigDialog*>(&dialog);
            if (config) config->SetThreadsText(c.text);
            return c.answer;
        });
        RunInternetConfig(frame);
        EXPECT_EQ(TheLoader().maxThreads, c.threads) << c.text;
    }
    // OK with a count that is not a number is refused and keeps the dialog.
    messages.clear();
    {
        ScopedDialogs dialogs([&](wxDialog& dialog) {
            auto* config = dynamic_cast<DInternetConfigDialog*>(&dialog);
            if (config) config->SetThreadsText("abc");
            return PressOk(dialog);
        });
        RunInternetConfig(frame);
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Please enter an integer."});
    // The refused OK left the count from the earlier cases.
    EXPECT_EQ(TheLoader().maxThreads, 7);
    TheLoader().maxThreads = saved;
}

// The string dialog writes the edited text into the string it was given only when OK is pressed.
// If OK is never pressed, that string stays unchanged.
TEST_F(WindowTest, StringDialogGivesTheEditedTextOnOk) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    for (bool ok : {false, true}) {
        std::string value = "old";
        // The dialog gets value by reference, and after OK value holds the edited text.
        DStringDialog dialog("Name:", value, frame);
        dialog.SetText("new");
        if (ok) {
            EXPECT_EQ(PressOk(dialog), wxID_OK);
        }
        EXPECT_EQ(value, ok ? "new" : "old");
    }
}

// Meter panes set from the interface thread show at once. After a reset to 0, the running meter's
// values arrive through the event loop and stay between 224 and 231.
TEST_F(WindowTest, LoadMeterPanesChangeOnTheInterfaceThread) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    // Sets both pane resources directly; they read back unchanged.
    frame->SetMeterPanes(227, 228);
    EXPECT_EQ(frame->MeterPaneResource(1), 227);
    EXPECT_EQ(frame->MeterPaneResource(2), 228);
    // The running meter's values arrive through the event loop.
    frame->SetMeterPanes(0, 0);
    EXPECT_TRUE(Pump([this] { return frame->MeterPaneResource(2) >= 224; }));
    EXPECT_GE(frame->MeterPaneResource(1), 224);
    EXPECT_LE(frame->MeterPaneResource(1), 231);
}

// World > Show Avatar shows the avatar shipped in the data folder at the
// first click; an avatar file that cannot be read says so in the status line.
TEST_F(WindowTest, ShowAvatarShowsTheShippedAvatarOrSaysWhyNot) {
    // Puts the shipped avatar file beside the world, so the command can load it from there.
    WriteFile(work / "avatar.wrl", ReadFile(std::string(TOVEL_SOURCE_DIR) + "/data/avatar.wrl"));
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    YView& b = *frame->View()->browser;
    Command(cmd::kShowAvatar);
    EXPECT_TRUE(b.GetShowMyAvatar()) << Console();
    EXPECT_NE(b.boundAvatar.getValue(), nullptr);
    Command(cmd::kShowAvatar);
    EXPECT_FALSE(b.GetShowMyAvatar());

    const std::string missing = work / "gone.wrl";
    b.myAvatarURL.setValue(missing.c_str());
    // Clears the loaded avatar, so the next command must load the missing file and fail.
    b.myAvatar.setValue(nullptr);
    Command(cmd::kShowAvatar);
    EXPECT_FALSE(b.GetShowMyAvatar());
    // The status line names the path that failed.
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).utf8_string(),
              "Can't show the avatar: '" + missing + "' can't be read or holds no avatar");
}

// The WWW options change the browser only on an OK that passes validation. Cancel, or an inline
// depth the dialog refuses, leaves the headlight, the avatar URL and the invalidated flag alone.
// "Save now" applies the values and writes the setting even when the dialog is then cancelled.
TEST_F(WindowTest, WwwOptionsApplyOnlyOnOk) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView* view = frame->View();
    YView& b = *view->browser;
    // The starting avatar URL and headlight, which the refused and cancelled runs must leave in
    // place.
    const std::string avatar = b.myAvatarURL.getValue();
    const bool headlight = b.headlight;
    bool refused = false;
    int answer = wxID_CANCEL;
    int depth = 0;
    // Always edits the same three fields. It then returns a non-OK answer as it is, or presses OK
    // through validation and records whether a refusal posted a message.
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        auto* www = dynamic_cast<DWwwOptionsDialog*>(&dialog);
        if (!www) return int(wxID_CANCEL);
        WwwOptions v = www->Values();
        v.headLight = !v.headLight;
        v.avatarFile = "other.wrl";
        v.maxInlineDepth = depth;
        www->SetValues(v);
        if (answer != wxID_OK) return answer;
        messages.clear();
        if (PressOk(dialog) != wxID_OK) {
            refused = !messages.empty();
            return int(wxID_CANCEL);
        }
        return int(wxID_OK);
    });
    // Cancel, and an inline depth of 61 that the dialog refuses: nothing changes.
    for (int d : {5, 61}) {
        depth = d;
        answer = d == 61 ? wxID_OK : wxID_CANCEL;
        // Cleared before each run, so a run that applies nothing must leave it false.
        view->invalidated = false;
        Command(cmd::kWwwOptions);
        EXPECT_EQ(refused, d == 61) << d;
        EXPECT_FALSE(view->invalidated) << d;
        EXPECT_EQ(b.headlight, headlight) << d;
        EXPECT_EQ(std::string(b.myAvatarURL.getValue()), avatar) << d;
    }
    // 60 is accepted where 61 was refused.
    depth = 60;
    answer = wxID_OK;
    // Writes other.wrl beside the world, so the new avatar URL can be loaded.
    WriteWorld("other.wrl", "#VRML V2.0 utf8\nDEF Me Transform { children Shape { geometry Box { } } }\n");
    Command(cmd::kWwwOptions);
    EXPECT_TRUE(view->invalidated);
    EXPECT_NE(b.headlight, headlight);
    EXPECT_EQ(b.inlineDepthLimit, 60);
    EXPECT_EQ(std::string(b.myAvatarURL.getValue()), "other.wrl");
    // A new avatar file is loaded (beside the world).
    EXPECT_TRUE(Pump([&] { return b.myAvatar.getValue() != nullptr; }));

    // "Save now" applies and writes at once, whatever the closing button.
    ScopedDialogs saveNow([&](wxDialog& dialog) {
        auto* www = dynamic_cast<DWwwOptionsDialog*>(&dialog);
        if (!www) return int(wxID_CANCEL);
        WwwOptions v = www->Values();
        v.maxInlineDepth = 42;
        www->SetValues(v);
        wxCommandEvent click(wxEVT_BUTTON, DWwwOptionsDialog::kSaveNow);
        www->GetEventHandler()->ProcessEvent(click);
        return int(wxID_CANCEL);
    });
    Command(cmd::kWwwOptions);
    EXPECT_EQ(b.inlineDepthLimit, 42);
    // Save now also wrote the inline depth to the settings.
    EXPECT_EQ(settings->GetInt("Vrml", "inlinedepth", -1), 42);
}

// The dialog's texture-loading choice is the initial texture mode of new
// worlds; it leaves the load level of textures alone, so "Ask" still loads them.
TEST_F(WindowTest, WwwOptionsTextureLoadingIsTheInitialTextureMode) {
    WriteWorld("world.wrl", kGoodWorld);
    // Set before Start, so the dialog shows 1.
    settings->SetInt("Vrml", "initialTextureMode", 1);
    Start();
    CRulkView* view = frame->View();
    YView& b = *view->browser;
    const int32_t textureMode = b.textureMode;
    int shown = -1;
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        auto* www = dynamic_cast<DWwwOptionsDialog*>(&dialog);
        if (!www) return int(wxID_CANCEL);
        WwwOptions v = www->Values();
        shown = v.textureLoading;
        v.textureLoading = 0;
        www->SetValues(v);
        return PressOk(dialog);
    });
    Command(cmd::kWwwOptions);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(view->browserSettings.initialTextureMode, 0);
    // The running browser's texture mode is the one from before the dialog.
    EXPECT_EQ(b.textureMode, textureMode);
}

// A press in the move mode goes to a sensor under the pointer while "sensors in
// navigation modes" is on (Vrml/sensors, the default); switched off in the WWW
// options, the press navigates instead.
TEST_F(WindowTest, SensorsInNavigationModesDecideWhetherAPressTriesSensors) {
    // The viewpoint sits 1.5 in front of a 4 by 4 box, so the middle of the canvas is on the box
    // and its TouchSensor.
    WriteWorld("world.wrl", "#VRML V2.0 utf8\nViewpoint { position 0 0 1.5 }\nGroup { children [ DEF T "
                            "TouchSensor { } Shape { geometry Box { size 4 4 1 } } ] }\n");
    Start();
    CRulkView* view = frame->View();
    // Mode 2 is the value the modes table gives for kModeMove.
    view->SetNavigationMode(2);
    auto* touch = dynamic_cast<YvTouchSensor*>(view->browser->GetScene()->findNode(YvAtom("T")));
    ASSERT_NE(touch, nullptr);
    // Moves the pointer to the canvas centre and presses. It waits up to wait milliseconds for the
    // sensor to become active, then releases and waits for it to go inactive again, so each press
    // starts clean. It returns whether the sensor was active during the press.
    auto press = [&](int wait) {
        wxUIActionSimulator simulator;
        frame->Raise();
        const wxRect r = frame->Canvas()->GetScreenRect();
        simulator.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
        Pump([] { return false; }, 100);
        simulator.MouseDown();
        const bool active = Pump([&] { return touch->isActive.getValue(); }, wait);
        simulator.MouseUp();
        Pump([&] { return !touch->isActive.getValue(); });
        return active;
    };
    // The press is expected to reach the sensor, so the long wait ends as soon as it does.
    EXPECT_TRUE(press(5000)) << "the sensor takes the press";
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        auto* www = dynamic_cast<DWwwOptionsDialog*>(&dialog);
        if (!www) return int(wxID_CANCEL);
        WwwOptions v = www->Values();
        EXPECT_EQ(v.sensorsInNavigation, 1);
        v.sensorsInNavigation = 0;
        www->SetValues(v);
        return PressOk(dialog);
    });
    Command(cmd::kWwwOptions);
    // Here the press is expected to fail, so the full wait always passes; a short one keeps the
    // test quick.
    EXPECT_FALSE(press(500)) << "the press navigates";
}

TEST_F(WindowTest, SaveSessionWritesTheWorldOrTheObject) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    CRulkView* view = frame->View();
    Command(cmd::kSaveSession);
    const std::string saved = ReadFile(ThemeFile("saved.wrl"));
    // rfind with start position 0 can only match at the front, so this checks that the file begins
    // with the header.
    EXPECT_EQ(saved.rfind("#VRML V2.0 utf8\n#written by tovel 2.05\n", 0), 0u) << saved.substr(0, 60);
    ASSERT_EQ(view->ReadFile(ThemeFile("saved.wrl")), 0);
    EXPECT_EQ(Console(), "") << "the saved world reads back cleanly";
    Pump([this] { return FrameShare(frame, IsRed) > 0.5; });
    EXPECT_GT(FrameShare(frame, IsRed), 0.5) << "and shows the same box";
    EXPECT_NE(saved.find("\n\t"), std::string::npos) << "nested nodes are indented";
    // Minimised files keep their line breaks and lose the indentation.
    settings->SetInt("tovel", "minimizeFiles", 1);
    Command(cmd::kSaveSession);
    const std::string minimised = ReadFile(ThemeFile("saved.wrl"));
    EXPECT_EQ(minimised.find('\t'), std::string::npos) << minimised;
    EXPECT_NE(minimised.find("Shape"), std::string::npos) << minimised;
    settings->SetInt("tovel", "minimizeFiles", 0);

    // A faceted box whose geometry is checked again after the round trip, through its bounds and
    // its face count.
    YvRef<YShell> box(BuildFacetedBoxShell(nullptr, 1, 2, 3, 2, 4, 6));
    ASSERT_GE(WriteObjectFile(*box, (work / "box.3dv").c_str()), 0);
    ASSERT_EQ(view->ReadFile(work / "box.3dv"), 1);
    Command(cmd::kSaveSession);
    EXPECT_EQ(ReadFile(ThemeFile("saved.wrl")).rfind("#VRML V1.0 ascii\n", 0), 0u);
    // Saving turned the object into the scene that was written; the object is gone.
    EXPECT_FALSE(view->browser->object) << "the object became the scene that was saved";
    EXPECT_NE(view->browser->GetScene(), nullptr);
    ASSERT_EQ(view->ReadFile(ThemeFile("saved.wrl")), 0);
    ASSERT_NE(view->browser->GetScene(), nullptr);
    EXPECT_EQ(Console(), "");
    // The object's geometry came back with it.
    YvRef<YShell> back(CombineShell(*view->browser->GetScene(), view->browser.get(), false));
    ASSERT_TRUE(back);
    const Box3& bounds = back->GetBoundingBox();
    // These bounds must match the box built above: min.x 1 and max.z 9.
    EXPECT_FLOAT_EQ(bounds.min.x, 1);
    EXPECT_FLOAT_EQ(bounds.max.z, 9);
    EXPECT_EQ(back->GetFaceCount(), box->GetFaceCount());
}

// Show Avatar turns the avatar and the third-person view on and off together.
TEST_F(WindowTest, ShowAvatarTogglesAvatarAndThirdPersonView) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView* view = frame->View();
    // A bare Shape node is set as the avatar, so the command has an avatar without loading a file.
    YvNodeRef avatar(YvNode::createBuiltinNode("Shape", true));
    view->browser->myAvatar.setValue(avatar.get());
    // The first command shows the avatar and the second hides it.
    for (bool expected : {true, false}) {
        Command(cmd::kShowAvatar);
        EXPECT_EQ(view->browser->GetShowMyAvatar(), expected);
        bool enabled = false;
        int check = -1;
        ASSERT_TRUE(view->UpdateCommand(cmd::kShowAvatar, enabled, check));
        EXPECT_EQ(check, expected ? 1 : 0);
    }
}

// In the third-person view the camera behind the avatar catches up with a
// step of the viewer by itself: one key press, and the frames that follow
// carry the camera all the way.
TEST_F(WindowTest, ThirdPersonCameraCatchesUpWithTheViewerWithoutFurtherInput) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    YView& b = *frame->View()->browser;
    YvNodeRef avatar(YvNode::createBuiltinNode("Shape", true));
    b.myAvatar.setValue(avatar.get());
    Command(cmd::kShowAvatar);
    // Showing the avatar also turns the third-person view on.
    ASSERT_TRUE(b.thirdPersonActive);
    // The key press must reach the canvas, so it gets the focus through the pointer first.
    ASSERT_TRUE(FocusByPointer(frame->Canvas()));
    const Point3 eye = b.camera->eye;
    wxUIActionSimulator sim;
    sim.Char(WXK_UP);
    // The key has been handled once the eye leaves its starting z.
    ASSERT_TRUE(Pump([&] { return b.camera->eye.z != eye.z; }));
    EXPECT_TRUE(Pump([&] { return b.followFraction >= 1.0f; })) << "stopped at " << b.followFraction;
}

// The texts of the items of the tree, depth first.
std::string TreeTexts(TreeItemTree& tree, TreeItem under = kTreeRoot) {
    std::string out;
    for (TreeItem i = tree.FirstChild(under); i; i = tree.NextSibling(i)) out += tree.ItemText(i) + "\n" + TreeTexts(tree, i);
    return out;
}

// Optimise flattens the world's nodes into Shapes that still show it; the
// world editor, closed with the old nodes, shows them when opened again.
// Convert to VRML turns a single object into a VRML scene.
TEST_F(WindowTest, OptimizeAndConvertToVrml) {
    // The world nests Transform, Group and Transform around one red emissive Shape.
    WriteWorld("world.wrl",
               "#VRML V2.0 utf8\nDEF Outer Transform { translation 0 0 -1 children Group { children Transform { "
               "children Shape { appearance Appearance { material Material { diffuseColor 1 0 0 emissiveColor 1 0 "
               "0 } } geometry Box { size 4 4 1 } } } } }\n");
    Start();
    CRulkView* view = frame->View();
    Command(cmd::kTreeEditor);
    DTreeEditor* editor = view->treeEditor;
    ASSERT_NE(editor, nullptr);
    editor->OnItemDoubleClick(editor->FirstChild(kTreeRoot));  // the world's children
    // The expanded tree shows the DEF name of the outer Transform before the optimisation.
    EXPECT_NE(TreeTexts(*editor).find("Outer Transform"), std::string::npos) << TreeTexts(*editor);
    Command(cmd::kOptimize);
    YvScene* world = view->browser->GetScene();
    ASSERT_NE(world, nullptr);
    // After optimising, the scene holds exactly one child, a Shape.
    ASSERT_EQ(world->children.getNum(), 1);
    EXPECT_STREQ(world->children.get1Value(0)->getTypeName(), "Shape");
    // Optimize closed the tree editor, which still showed the old nodes.
    EXPECT_EQ(view->treeEditor, nullptr);
    Command(cmd::kTreeEditor);
    editor = view->treeEditor;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(TreeTexts(*editor).find("Outer Transform"), std::string::npos) << TreeTexts(*editor);
    // Expands the first item only when its children are not yet listed, so this works whether the
    // editor opens collapsed or expanded.
    if (TreeItem root = editor->FirstChild(kTreeRoot); root && !editor->HasChildren(root)) editor->OnItemDoubleClick(root);
    EXPECT_NE(TreeTexts(*editor).find("Shape"), std::string::npos) << TreeTexts(*editor);
    // The threshold is lower than for the plain box tests. The wait's result is not asserted; the
    // EXPECT after it is the check.
    Pump([this] { return FrameShare(frame, IsRed) > 0.2; });
    EXPECT_GT(FrameShare(frame, IsRed), 0.2);

    YvRef<YShell> box(BuildFacetedBoxShell(nullptr, 1, 2, 3, 2, 4, 6));
    ASSERT_GE(WriteObjectFile(*box, (work / "box.3dv").c_str()), 0);
    ASSERT_EQ(view->ReadFile(work / "box.3dv"), 1);
    // An object file leaves the browser without a scene, so the conversion below has something to
    // turn into one.
    ASSERT_EQ(view->browser->GetScene(), nullptr);
    Command(cmd::kConvertToVrml);
    EXPECT_NE(view->browser->GetScene(), nullptr);
    EXPECT_EQ(view->browser->object.get(), nullptr);
}

// A world whose only motion is a Morph, which no sensor drives: the window
// keeps drawing while the clock runs, and the cube's corners come and go.
TEST_F(WindowTest, AMorphAloneAnimatesTheWindow) {
    WriteWorld("world.wrl",
               "#VRML V1.0 ascii\nSeparator { Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } "
               "Morph { type SPHERE cycle TRUE speed 1 Cube { width 2 height 2 depth 2 } } }\n");
    Start();
    // Starts least above and most below any share, so the first sample sets both.
    double least = 1, most = 0;
    // Samples the red share on each pass and stops as soon as the spread exceeds 0.05, or after
    // 5000 ms.
    Pump([&] {
        const double share = FrameShare(frame, IsRed);
        least = std::min(least, share), most = std::max(most, share);
        return most - least > 0.05;
    }, 5000);
    EXPECT_GT(most - least, 0.05) << "red between " << least << " and " << most;
}

// The URL cache of the process, put back after the test.
struct SavedCache {
    // The fields with default initialisers read the live cache through cache. They work only
    // because cache is declared before them, since members are initialised in declaration order.
    SavedCache() : directory(TheUrlCache().Directory()), cache(TheUrlCache()) {}
    ~SavedCache() {
        YUrlCache& c = TheUrlCache();
        // Restores the folder first, then the flags and limits.
        c.SetCacheDirectory(directory);
        c.readCache = readCache;
        c.writeCache = writeCache;
        c.maxUsed = maxUsed;
        c.minFree = minFree;
        c.expiryMode = expiryMode;
        c.expiryDays = expiryDays;
    }
    std::string directory;
    // A reference to the shared cache, used only to read the starting values.
    YUrlCache& cache;
    bool readCache = cache.readCache, writeCache = cache.writeCache;
    int64_t maxUsed = cache.maxUsed, minFree = cache.minFree;
    int32_t expiryMode = cache.expiryMode, expiryDays = cache.expiryDays;
};

// The Preferences sheet shows its pages, and the sheet and label texts come from the settings. Its
// values start from the settings and defaults. Cancel applies nothing, but "Save Session Now"
// writes saved.wrl at once. ClearSavedSession then deletes that file.
TEST_F(WindowTest, PreferencesSheetFillsAndCancelAppliesNothing) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    CRulkView* view = frame->View();
    // Puts label texts into the settings under the TRIV section, keyed by the control ids 234, 251
    // and 261. The sheet must show them.
    settings->SetString("TRIV", "p234", "Verbose please");
    // Labels beside controls are found by their own ids as well.
    settings->SetString("TRIV", "p251", "Treiber");
    settings->SetString("TRIV", "p261", "Tage");
    std::vector<PreferencesValues> filled;
    std::vector<std::string> titles, labels;
    // Records the title, the page texts and the filled values, then changes two fields. It then
    // presses Save Session Now, reads the labels of the three ids and cancels, so only the save
    // may have an effect.
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        auto* sheet = dynamic_cast<DPreferencesSheet*>(&dialog);
        if (!sheet) return int(wxID_CANCEL);
        titles.push_back(dialog.GetTitle().utf8_string());
        for (size_t i = 0; i < sheet->Pages()->GetPageCount(); ++i)
            labels.push_back(sheet->Pages()->GetPageText(i).utf8_string());
        filled.push_back(sheet->Values());
        PreferencesValues v = sheet->Values();
        v.ircNick = "changed";
        v.numSounds = 3;
        sheet->SetValues(v);
        // The event is processed on the button's own handler, the same path a click takes.
        wxCommandEvent click(wxEVT_BUTTON, DPreferencesSheet::kSaveSessionNow);
        sheet->FindWindow(DPreferencesSheet::kSaveSessionNow)->GetEventHandler()->ProcessEvent(click);
        for (int id : {234, 251, 261})
            if (auto* control = sheet->FindWindow(id)) labels.push_back(control->GetLabel().utf8_string());
        return int(wxID_CANCEL);
    });
    const int voices = view->browser->maxVoices;
    Command(cmd::kPreferences);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(titles, std::vector<std::string>{"Preferences"});
    // Nine page texts, followed by the three labels taken from the settings.
    EXPECT_EQ(labels, (std::vector<std::string>{"Irc Settings", "Themes/Startup", "Webtexture Properties", "Direct 3D",
                                                "Render options", "Sound", "General", "Caching", "Cache Settings",
                                                "Verbose please", "Treiber", "Tage"}));
    const PreferencesValues& v = filled[0];
    EXPECT_EQ(v.ircServer, "") << "no chat server is offered by default";
    EXPECT_EQ(v.ircNick, "myNick");
    EXPECT_EQ(v.themeDir, "mWDefaultTheme");
    EXPECT_EQ(v.readableSections, "Irc Html");
    EXPECT_EQ(v.htmlCacheMB, 200);
    // The sound count shown is the browser's current voice count.
    EXPECT_EQ(v.numSounds, voices);
    EXPECT_FALSE(v.drivers.empty());
    // Cancel: nothing applied, but "Save Session Now" has written the world.
    EXPECT_EQ(view->browser->maxVoices, voices);
    // The nick changed in the dialog was not written, because the dialog was cancelled.
    EXPECT_FALSE(settings->Has("Irc", "nick"));
    EXPECT_EQ(ReadFile(ThemeFile("saved.wrl")).rfind("#VRML V2.0 utf8", 0), 0u);

    // "Clear to Original" deletes the stored theme's saved world at once.
    view->ClearSavedSession();
    EXPECT_FALSE(std::filesystem::exists(ThemeFile("saved.wrl")));
}

// ApplyPreferences sets the running values and writes the settings. A tessellation scale is
// written only in mode 0. A new sound count keeps the sound device, while a new sound quality
// releases it. A blank cache folder turns caching off with no message, and a folder that cannot be
// made is reported by name.
TEST_F(WindowTest, PreferencesAreAppliedAndWritten) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    // Puts the shared URL cache back when the test ends, after the changes below.
    SavedCache saved;
    CRulkView* view = frame->View();
    YView& b = *view->browser;
    PreferencesValues v = view->FillPreferences();
    v.targetFps = 29.9f;
    v.tessellationFactor = 0.0015f;
    v.tessellationMode = 0;
    v.useMB = 100;
    v.keepFreeMB = 3;
    v.cacheDirectory = work / "cache";
    view->ApplyPreferences(v);
    // 29.9 frames per second is stored as the integer 29.
    EXPECT_EQ(settings->GetInt("Nurbs", "targetFps", -1), 29);
    EXPECT_EQ(settings->GetInt("Nurbs", "tessellationScale", -1), 1);
    // Megabytes are written as kilobytes: 100 * 1024 = 102400 for the space used, and 3 * 1024 =
    // 3072 for the space kept free.
    EXPECT_EQ(settings->GetInt("Cache", "maxDiskSpaceUsedKB", -1), 102400);
    EXPECT_EQ(settings->GetInt("Cache", "minDiskSpaceFreeKB", -1), 3072);
    // The running cache takes the limit in bytes: 100 << 20 = 104857600.
    EXPECT_EQ(TheUrlCache().maxUsed, int64_t(100) << 20);
    EXPECT_EQ(settings->GetString("Cache", "directory", ""), work / "cache");
    EXPECT_TRUE(messages.empty());

    settings->SetInt("Nurbs", "tessellationScale", 7);
    v.tessellationMode = 1;
    view->ApplyPreferences(v);
    // In mode 1 the stored scale of 7 is left alone.
    EXPECT_EQ(settings->GetInt("Nurbs", "tessellationScale", -1), 7) << "written only in mode 0";

    // Sound: a new count keeps the device, a new quality releases it.
    if (YSoundDevice* device = b.GetSoundDevice()) {
        v.numSounds = 4;
        view->ApplyPreferences(v);
        EXPECT_EQ(b.soundDevice.get(), device);
        EXPECT_EQ(b.maxVoices, 4);
        // Adding 1 modulo 4 always gives a different quality from 0 to 3.
        v.soundQuality = (b.soundQuality + 1) % 4;
        view->ApplyPreferences(v);
        EXPECT_EQ(b.soundDevice.get(), nullptr);
    }

    // A blank folder turns caching off without a word; a bad one is named.
    v.cacheDirectory = "   ";
    messages.clear();
    view->ApplyPreferences(v);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(TheUrlCache().IsValid());
    EXPECT_FALSE(TheUrlCache().writeCache);
    // The blank text is still stored exactly as given.
    EXPECT_EQ(settings->GetString("Cache", "directory", "?"), "   ");
    WriteFile(work / "plain", "x");
    // plain is a regular file, so no folder can be made beneath it.
    v.cacheDirectory = work / "plain/sub";
    view->ApplyPreferences(v);
    EXPECT_EQ(messages, std::vector<std::string>{"Warning : bad caching directory " + v.cacheDirectory});
}

// The spins of the Render options and Cache Settings pages count both ways
// under the mouse, and OK writes what they set to the settings file at once.
TEST_F(WindowTest, PreferencesSpinsCountBothWaysAndOkWritesTheFile) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    SavedCache saved;
    // Starts the cache limits at 100 MB and 10 MB, so the cache spins start from known values.
    TheUrlCache().maxUsed = int64_t(100) << 20;
    TheUrlCache().minFree = int64_t(10) << 20;
    PreferencesValues before, chosen;
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        auto* sheet = dynamic_cast<DPreferencesSheet*>(&dialog);
        if (!sheet) return int(wxID_CANCEL);
        dialog.Show();
        before = sheet->Values();
        // A click on the "-" or the "+" of a page's spin, then the wait until
        // the value it changes is there.
        auto click = [&](int page, int id, bool minus, std::function<bool(const PreferencesValues&)> done) {
            // By the page order shown in the sheet, page 4 is "Render options" and page 8 is
            // "Cache Settings".
            sheet->Pages()->SetSelection(size_t(page));
            ClickSpinArrow(sheet->FindWindow(id), minus);
            EXPECT_TRUE(Pump([&] { return done(sheet->Values()); }, 10000))
                << id << (minus ? " -" : " +") << ": fps " << sheet->Values().targetFps << " factor "
                << sheet->Values().tessellationFactor << " use " << sheet->Values().useMB << " keep "
                << sheet->Values().keepFreeMB;
        };
        const float fps = before.targetFps, factor = before.tessellationFactor;
        // Two clicks down and one up leave the fps at one below its start.
        click(4, 268, true, [&](const PreferencesValues& v) { return v.targetFps == fps - 1; });
        click(4, 268, true, [&](const PreferencesValues& v) { return v.targetFps == fps - 2; });
        click(4, 268, false, [&](const PreferencesValues& v) { return v.targetFps == fps - 1; });
        // Up then down returns the factor to where it started.
        click(4, 272, false, [&](const PreferencesValues& v) { return v.tessellationFactor == factor + 0.5f; });
        click(4, 272, true, [&](const PreferencesValues& v) { return v.tessellationFactor == factor; });
        // 100 MB goes down to 99. The space kept free goes from 10 to 9 and back to 10.
        click(8, 246, true, [&](const PreferencesValues& v) { return v.useMB == 99; });
        click(8, 247, true, [&](const PreferencesValues& v) { return v.keepFreeMB == 9; });
        click(8, 247, false, [&](const PreferencesValues& v) { return v.keepFreeMB == 10; });
        chosen = sheet->Values();
        // OK through validation; the dialog is hidden before the answer is returned.
        const int answer = PressOk(dialog);
        dialog.Hide();
        return answer;
    });
    Command(cmd::kPreferences);
    // Checks that the fps had room for two steps down.
    ASSERT_GT(before.targetFps, 2);
    // Reads the settings file from disk, so the values must have been written, not only held in
    // memory.
    Settings written(work / "config/tovel.ini");
    ASSERT_TRUE(written.Load());
    EXPECT_EQ(written.GetInt("Nurbs", "targetFps", -1), int(before.targetFps) - 1);
    // 99 << 10 = 101376 KB, and 10 << 10 = 10240 KB.
    EXPECT_EQ(written.GetInt("Cache", "maxDiskSpaceUsedKB", -1), 99 << 10);
    EXPECT_EQ(written.GetInt("Cache", "minDiskSpaceFreeKB", -1), 10 << 10);
    EXPECT_EQ(chosen.tessellationFactor, before.tessellationFactor);
}

// The option dialogs show no empty box that says nothing and no blank list
// entry: the Preferences pages' read-only lines, the Direct X level ("Auto"
// where nothing else was chosen), the Create Object types.
TEST_F(WindowTest, OptionDialogsShowNoBlankEntriesOrEmptyLines) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    std::vector<std::string> shown;
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        const std::string title = dialog.GetTitle().utf8_string();
        shown.push_back(title);
        // Every read-only text control on any page must hold some text.
        if (auto* sheet = dynamic_cast<DPreferencesSheet*>(&dialog)) {
            for (size_t i = 0; i < sheet->Pages()->GetPageCount(); ++i)
                for (wxWindow* child : sheet->Pages()->GetPage(i)->GetChildren()) {
                    auto* line = dynamic_cast<wxTextCtrl*>(child);
                    if (line && !line->IsEditable()) {
                        EXPECT_FALSE(line->GetValue().empty())
                            << sheet->Pages()->GetPageText(i) << ": an empty read-only line " << line->GetId();
                    }
                }
        } else if (title == "Direct 3D Options") {
            // Control 1008 is the Direct X level list; with nothing else chosen it shows "Auto".
            EXPECT_EQ(ControlText(&dialog, 1008), "Auto");
        } else if (auto* types = dynamic_cast<wxComboBox*>(dialog.FindWindow(DCreateObjectDialog::kType))) {
            EXPECT_EQ(types->GetCount(), 14u);
            for (const wxString& type : types->GetStrings()) EXPECT_FALSE(type.empty()) << "a blank type";
        }
        return int(wxID_CANCEL);
    });
    Command(cmd::kPreferences);
    Command(cmd::kDirect3D);
    Command(cmd::kNewObject);
    // Each command showed exactly its one dialog, in the order run.
    EXPECT_EQ(shown, (std::vector<std::string>{"Preferences", "Direct 3D Options", "Create Object"}));
}

// Empty Cache Now asks with Yes and No. No keeps the files. Yes deletes the files, keeps the mark,
// and names the folder and the file count in the question. A folder without the mark is left alone
// with a message, and an empty cache folder gets a message of its own.
TEST_F(WindowTest, EmptyCacheNowKeepsToTheMarkedFolder) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    SavedCache saved;
    YUrlCache& cache = TheUrlCache();
    ASSERT_TRUE(cache.SetCacheDirectory(work / "cache"));
    // One file in a subfolder, so the question counts 1 file.
    WriteFile(work / "cache/a/b.wrl", kGoodWorld);
    // The question has Yes and No: No keeps the files, Yes deletes them.
    std::vector<std::string> asked;
    platform::BoxAnswer answer = platform::BoxAnswer::No;
    // Answers the Yes/No question with answer and any other box with Cancel, and records the text
    // of every box.
    platform::MessageBoxHandler previous = platform::SetMessageBoxHandler([&](platform::BoxKind, const char* text) {
        asked.emplace_back(text);
        return platform::ShownBoxButtons() == platform::BoxButtons::YesNo ? answer : platform::BoxAnswer::Cancel;
    });
    frame->View()->EmptyCacheNow();
    EXPECT_TRUE(std::filesystem::exists(work / "cache/a/b.wrl")) << "No keeps the files";
    answer = platform::BoxAnswer::Yes;
    frame->View()->EmptyCacheNow();
    ASSERT_EQ(asked.size(), 2u);
    // The question names the cache folder and the count of the files it holds.
    EXPECT_EQ(asked[1].rfind("Do you want to delete all files and directories from : \n" + cache.Directory() +
                                 "\nCurrently are 1 files and ",
                             0),
              0u)
        << asked[1];
    EXPECT_FALSE(std::filesystem::exists(work / "cache/a/b.wrl"));
    EXPECT_TRUE(YUrlCache::IsMarkedCache(work / "cache")) << "the mark stays";

    // A folder without the mark is left alone, and the user is told.
    std::filesystem::remove(work / "cache/" + YUrlCache::MarkFileName());
    WriteFile(work / "cache/c.wrl", kGoodWorld);
    messages.clear();
    frame->View()->EmptyCacheNow();
    EXPECT_TRUE(std::filesystem::exists(work / "cache/c.wrl"));
    EXPECT_EQ(messages.size(), 1u);

    // An empty folder name leaves the cache without a folder, which the command reports.
    cache.SetCacheDirectory("");
    messages.clear();
    frame->View()->EmptyCacheNow();
    EXPECT_EQ(messages, std::vector<std::string>{"The cache directory is currently invalid, set a new one"});
    platform::SetMessageBoxHandler(previous);
}

// A delta of -1 raises the value and +1 lowers it. The fps stays at 1 or above, going from 1.5 to
// 1. The tessellation factor halves from 1 to 0.5, and below that goes down to 0.00001. Cache
// megabytes stop at 1 and at kMaxCacheMB.
TEST(PreferencesSpins, Table) {
    EXPECT_FLOAT_EQ(SpinTargetFps(30, -1), 31);
    EXPECT_FLOAT_EQ(SpinTargetFps(1.5f, 1), 1);
    EXPECT_FLOAT_EQ(SpinTessellationFactor(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(SpinTessellationFactor(0.5f, 1), 0.00001f);
    EXPECT_EQ(SpinCacheMB(1, 1), 1);
    EXPECT_EQ(SpinCacheMB(10, -1), 11);
    EXPECT_EQ(SpinCacheMB(kMaxCacheMB, -1), kMaxCacheMB);
}

// OK applies the page that is current, here page 0. Page 1 was changed but never left, so its
// changes are not applied. A page is read as bits ORed into the draw kind plus a colour. The
// Cancel button is labelled Close, and Close still keeps the changes of pages that were left.
TEST_F(WindowTest, DrawingStyleAppliesOnlyTheVisitedPages) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    RenderState& state = *frame->View()->browser->renderState;
    // Each of the five kinds starts with 0x100 set, so the checks can see that the page's bits are
    // added and the rest kept.
    state.drawKinds = {0x100, 0x100, 0x100, 0x100, 0x100};
    const auto before = state.drawKindColors;
    int runs = 0;
    std::string cancelLabel;
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        auto* sheet = dynamic_cast<DDrawingStyleSheet*>(&dialog);
        if (!sheet) return int(wxID_CANCEL);
        ++runs;
        StylePageValues page;
        // Bits 0, 2 and 5 are set, which makes 1 + 4 + 32 = 0x25.
        page.bits = {1, 0, 1, 0, 0, 1};
        // Two components are given. Colour components not given become 0, and alpha is 1, so "1 0"
        // gives {1, 0, 0, 1}.
        page.color = "1 0";
        sheet->SetPageValues(0, page);
        sheet->SetPageValues(1, page);  // changed, but never left
        // Only the side effects of the validation and transfer count; the returned answer is OK
        // either way.
        PressOk(dialog);
        // The cancel button is read while the dialog is still open.
        cancelLabel = dialog.FindWindow(wxID_CANCEL)->GetLabel().utf8_string();
        return int(wxID_OK);
    });
    frame->View()->invalidated = false;
    Command(cmd::kDrawingStyle);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(state.drawKinds[0], 0x100 | 0x25) << "the other bits stay";
    EXPECT_EQ(state.drawKindColors[0], (std::array<float, 4>{1, 0, 0, 1}));
    EXPECT_EQ(state.drawKinds[1], 0x100);
    EXPECT_EQ(state.drawKindColors[1], before[1]);
    EXPECT_EQ(cancelLabel, "Close");
    EXPECT_TRUE(frame->View()->invalidated);

    // Pages left before Close keep their changes.
    ScopedDialogs close([&](wxDialog& dialog) {
        auto* sheet = dynamic_cast<DDrawingStyleSheet*>(&dialog);
        if (!sheet) return int(wxID_CANCEL);
        sheet->Pages()->SetSelection(2);
        StylePageValues page;
        page.bits = {0, 1, 0, 0, 0, 0};
        page.color = "0 0 1";
        sheet->SetPageValues(2, page);
        sheet->Pages()->SetSelection(3);
        return int(wxID_CANCEL);
    });
    Command(cmd::kDrawingStyle);
    // The single bit set at index 1 is 0x02, added to 0x100.
    EXPECT_EQ(state.drawKinds[2], 0x100 | 0x02);
    EXPECT_EQ(state.drawKindColors[2], (std::array<float, 4>{0, 0, 1, 1}));
}

// Each page's "Drawstyle ..." opens the glyph dialog of its kind, which
// starts at its defaults and refuses more than 64 steps.
TEST_F(WindowTest, DrawingStylePagesOpenTheirDrawstyleDialog) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    std::vector<std::string> seen;
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        if (auto* sheet = dynamic_cast<DDrawingStyleSheet*>(&dialog)) {
            sheet->Pages()->SetSelection(1);
            wxWindow* button = sheet->Pages()->GetPage(1)->FindWindow(DDrawingStyleSheet::kDrawStyle);
            if (!button) return int(wxID_CANCEL);
            // The event names the button as its source, the same as a real click would.
            wxCommandEvent press(wxEVT_BUTTON, button->GetId());
            press.SetEventObject(button);
            button->GetEventHandler()->ProcessEvent(press);
            return int(wxID_CANCEL);
        }
        auto* glyph = dynamic_cast<DDrawStyleDialog*>(&dialog);
        if (!glyph) return int(wxID_CANCEL);
        const DrawStyleValues& v = glyph->Values();
        seen.push_back(glyph->GetTitle().utf8_string() + " kind " + std::to_string(v.kind) + " " + v.style + " " +
                       std::to_string(v.stepsX) + "x" + std::to_string(v.stepsY));
        auto* steps = wxDynamicCast(glyph->FindWindow(DDrawStyleDialog::kStepsX), wxTextCtrl);
        if (!steps) return int(wxID_CANCEL);
        // 65 is just above the allowed 64 steps, and 64 is the top of the range.
        for (const char* text : {"65", "64"}) {
            steps->ChangeValue(text);
            messages.clear();
            const bool accepted = glyph->TransferDataFromWindow();
            seen.push_back(std::string(text) + (accepted ? " accepted" : " refused") +
                           (messages.empty() ? "" : " with a message"));
        }
        return int(wxID_OK);
    });
    Command(cmd::kDrawingStyle);
    // The dialog's title, its kind, style and starting steps, then each step count's outcome, in
    // order.
    EXPECT_EQ(seen, (std::vector<std::string>{"Drawstyle kind 1 sphere 8x4", "65 refused with a message",
                                              "64 accepted"}));
}

// Each draw-style command sets the matching draw style and checks only itself. Each render option
// flips its getter, updates its check mark, invalidates the view, and flips back on the second
// run.
TEST_F(WindowTest, DrawStyleAndRenderOptionCommands) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView* view = frame->View();
    YView& b = *view->browser;
    auto checked = [&](int id) {
        bool enabled = false;
        int check = -1;
        EXPECT_TRUE(view->UpdateCommand(id, enabled, check)) << id;
        return check;
    };
    // The index of each command in this list is the value GetDrawStyle must report after it runs.
    const int styles[] = {cmd::kStyleVertices, cmd::kStyleBoxes, cmd::kStyleWireframe, cmd::kStyleSolid,
                          cmd::kStyleUnlit,    cmd::kStyleFlat,  cmd::kStyleSmooth};
    for (int style = 0; style < 7; ++style) {
        Command(styles[style]);
        EXPECT_EQ(b.GetDrawStyle(), style) << styles[style];
        // Exactly one style is checked: the one just chosen.
        for (int other = 0; other < 7; ++other) EXPECT_EQ(checked(styles[other]), other == style) << styles[other];
    }
    const struct {
        int id;
        // A pointer to the YView getter that reads the option.
        bool (YView::*get)() const;
    } options[] = {
        {cmd::kLightedWireframe, &YView::GetLightedWireframe}, {cmd::kShowNormals, &YView::GetShowNormals},
        {cmd::kVertexColors, &YView::GetVertexColors},         {cmd::kTexturing, &YView::GetTexturing},
        {cmd::kTransparency, &YView::GetTransparency},         {cmd::kBackfaceCulling, &YView::GetBackfaceCulling},
        {cmd::kReverseCulling, &YView::GetReverseCulling},     {cmd::kTwoSidedLighting, &YView::GetTwoSidedLighting},
        {cmd::kLocalViewer, &YView::GetLocalViewer},           {cmd::kAntialiasedLines, &YView::GetAntialiasedLines},
    };
    for (const auto& o : options) {
        const bool before = (b.*o.get)();
        view->invalidated = false;
        Command(o.id);
        EXPECT_NE((b.*o.get)(), before) << o.id;
        EXPECT_EQ(checked(o.id), (b.*o.get)() ? 1 : 0) << o.id;
        // invalidated was cleared before the command, so only the command can have set it.
        EXPECT_TRUE(view->invalidated) << o.id;
        Command(o.id);
        EXPECT_EQ((b.*o.get)(), before) << o.id;
    }
}

// OK in the options dialog stops the running spin and writes AutoSpin for the next start, without
// changing the current autoSpin. It sets the degrade style, the voice count and the window size.
// An unknown style name gives style 2, and a window height over 2048 is refused.
TEST_F(WindowTest, ConfigWritesTheProfileAndKeepsTheRunningAutoSpin) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView* view = frame->View();
    YView& b = *view->browser;
    // Off at the start, to show that the running setting stays off after the dialog turns it on.
    view->viewSettings.autoSpin = 0;
    std::vector<OptionsValues> filled;
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        auto* options = dynamic_cast<DOptionsDialog*>(&dialog);
        if (!options) return int(wxID_CANCEL);
        filled.push_back(options->Values());
        OptionsValues v = options->Values();
        v.autoSpin = 1;
        v.degradeStyle = "Flat";
        v.numSounds = 5;
        v.windowX = 640;
        options->SetValues(v);
        return PressOk(dialog);
    });
    view->spinning = 1;
    Command(cmd::kConfig);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(view->spinning, 0);
    EXPECT_EQ(settings->GetInt("tovel", "AutoSpin", -1), 1);
    EXPECT_EQ(view->viewSettings.autoSpin, 0) << "until the next start";
    // The degrade style name "Flat" is stored as 5.
    EXPECT_EQ(b.degradeStyle, 5);
    EXPECT_EQ(b.maxVoices, 5);
    EXPECT_EQ(settings->GetInt("Sound", "numSounds", -1), 5);
    EXPECT_EQ(settings->GetInt("tovel", "WinSizeX", -1), 640);

    OptionsValues v = view->FillOptions();
    EXPECT_EQ(v.degradeStyle, "Flat");
    v.degradeStyle = "Nonsense";
    view->ApplyOptions(v);
    EXPECT_EQ(b.degradeStyle, 2) << "an unknown style name gives wireframe";

    // Window sizes beyond 2048 keep the dialog open.
    DOptionsDialog dialog(frame, v);
    // Control 335 is the GL extensions check box.
    auto* extensions = wxDynamicCast(dialog.FindWindow(335), wxCheckBox);
    ASSERT_NE(extensions, nullptr);
    EXPECT_EQ(extensions->GetLabel(), "use gl extensions");
    // 2049 is just over the top size; TransferDataFromWindow fails and posts exactly one message.
    v.windowY = 2049;
    dialog.SetValues(v);
    messages.clear();
    EXPECT_FALSE(dialog.TransferDataFromWindow());
    EXPECT_EQ(messages.size(), 1u);
}

// The Direct 3D dialog applies each check on its own. An unchanged dialog writes only the memory
// choice. Texture filtering, the software engine and dithering follow their own checks, and a
// change to the software engine prints a console notice. The Direct X level list has its own text
// entries.
TEST_F(WindowTest, Direct3DOptionsApplyTheirOwnChecks) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView* view = frame->View();
    YView& b = *view->browser;
    RenderState& rs = *b.renderState;
    // Edits nothing at first; later runs replace this with the edit to make.
    std::function<void(Direct3DOptions&)> change = [](Direct3DOptions&) {};
    Direct3DOptions shown;
    ScopedDialogs dialogs([&](wxDialog& dialog) {
        auto* d3d = dynamic_cast<DD3DOptionsDialog*>(&dialog);
        if (!d3d) return int(wxID_CANCEL);
        shown = d3d->Values();
        Direct3DOptions v = d3d->Values();
        change(v);
        d3d->SetValues(v);
        return PressOk(dialog);
    });
    // Nothing changed: only the memory choice is written.
    Command(cmd::kDirect3D);
    // The stored setting is the inverse of useVideoMemory: 1 when video memory is not used.
    EXPECT_EQ(settings->GetInt("Direct3D", "onlySystemMemory", -1), shown.useVideoMemory ? 0 : 1);
    EXPECT_FALSE(shown.drivers.empty());
    EXPECT_EQ(shown.softwareEngine, rs.softwareTransformOption);
    EXPECT_NE(shown.info.find("Video Mem : "), std::string::npos);
    EXPECT_TRUE(Console().empty());

    // Texture filtering follows its own check; the software engine its own.
    const bool software = rs.softwareTransformOption;
    // Flips the software engine and dithering, turns filtering on and video memory off, all in one
    // run.
    change = [&](Direct3DOptions& v) {
        v.smoothTextures = 1;
        v.softwareEngine = !software;
        v.useVideoMemory = 0;
        v.dither = !v.dither;
    };
    const bool dither = rs.dithering;
    Command(cmd::kDirect3D);
    EXPECT_EQ(b.textureFilter, 1);
    EXPECT_NE(rs.softwareTransformOption, software);
    EXPECT_NE(rs.dithering, dither);
    EXPECT_EQ(settings->GetInt("Direct3D", "onlySystemMemory", -1), 1);
    // Changing the software engine prints this notice to the console.
    EXPECT_NE(Console().find("Resize or change device to HAL / RGB for software lighting change "), std::string::npos);

    // Only filtering changes now; the software engine keeps what the last run set.
    change = [&](Direct3DOptions& v) { v.smoothTextures = 0; };
    Command(cmd::kDirect3D);
    EXPECT_EQ(b.textureFilter, 0);
    EXPECT_EQ(rs.softwareTransformOption, !software) << "the software engine is not touched by the filter";

    // The Direct X level is a list of its own, exchanged as text.
    Direct3DOptions values = view->FillDirect3DOptions();
    values.directXLevel = "Direct X5";
    DD3DOptionsDialog dialog(frame, values);
    auto* level = wxDynamicCast(dialog.FindWindow(1008), wxComboBox);
    ASSERT_NE(level, nullptr);
    // The list has four entries, from "Auto" to "Direct X6", and shows the level passed in.
    ASSERT_EQ(level->GetCount(), 4u);
    EXPECT_EQ(level->GetString(0), "Auto");
    EXPECT_EQ(level->GetString(3), "Direct X6");
    EXPECT_EQ(level->GetValue(), "Direct X5");
    level->SetValue("Direct X6");
    ASSERT_EQ(PressOk(dialog), wxID_OK);
    EXPECT_EQ(dialog.Values().directXLevel, "Direct X6");
}

TEST(Direct3DOptions, TextureFormatTexts) {
    EXPECT_EQ(TextureFormatText(true, 8, 0, 0, 0, 0), "Palette 8");
    EXPECT_EQ(TextureFormatText(false, 0, 5, 6, 5, 0), "RGB 5 6 5");
    EXPECT_EQ(TextureFormatText(false, 0, 4, 4, 4, 4), "RGBA 4 4 4 4");
}

// Each Full Screen command switches the frame, the check mark and the browser's full-screen state
// together: on first, then off.
TEST_F(WindowTest, FullScreenCommandTogglesWithItsCheckMark) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView* view = frame->View();
    for (int expected : {1, 0}) {
        Command(cmd::kFullScreen);
        // Waits until the frame has switched, because the switch is finished through the event
        // loop.
        Pump([&] { return frame->IsFullScreen() == (expected != 0); });
        bool enabled = false;
        int check = -1;
        ASSERT_TRUE(view->UpdateCommand(cmd::kFullScreen, enabled, check));
        EXPECT_EQ(check, expected);
        EXPECT_EQ(view->browser->IsFullScreen(), expected);
    }
}

// ChooserFolder gives everything before the last separator. A path with a separator only at its
// start, or with none, gives an empty folder, and a backslash also counts as a separator.
TEST(WwwOptionsChooser, FolderOfAPath) {
    EXPECT_EQ(ChooserFolder("/usr/bin/firefox"), "/usr/bin");
    EXPECT_EQ(ChooserFolder("/firefox"), "");
    EXPECT_EQ(ChooserFolder("firefox"), "");
    EXPECT_EQ(ChooserFolder("C:\\tools\\b.exe"), "C:\\tools");
}

}  // namespace
