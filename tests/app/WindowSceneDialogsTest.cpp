// The scene and texture tool dialogs in the program's window under a virtual
// display, driven through their commands and buttons.
#include "WindowFixture.h"

#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>

#include "app/Commands.h"
#include "app/DFogDialog.h"
#include "app/DMaterialDialog.h"
#include "app/DParametrizationDialog.h"
#include "app/DTextureOptionsDialog.h"
#include "app/DTimeDialog.h"
#include "app/DBackgroundDialog.h"
#include "app/DViewpointsDialog.h"
#include "app/DialogControls.h"
#include "app/DFloatSlider.h"
#include "app/SceneDialogCommands.h"
#include "vrml/YCamera.h"
#include "geometry/YParameter.h"
#include "render/RenderState.h"

namespace {

using namespace windowtest;

// Helper that runs one command through the scene dialog handler, which must accept it; the id is
// printed on failure. An ASSERT inside a helper returns only from the helper, so callers that need
// the dialog also assert its pointer afterwards.
void RunScene(CRulkView& view, int id) { ASSERT_TRUE(HandleSceneDialogCommand(view, id)) << id; }

// Sends a button event with the given id straight to the dialog's handler. ProcessEvent runs the
// bound handlers synchronously, so the effect of the click can be checked on the next line without
// a mouse or the event loop.
void Click(wxWindow* dialog, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    dialog->GetEventHandler()->ProcessEvent(click);
}

// Two viewpoints: one named by DEF, one unnamed and turned a quarter turn about y at x = 3, plus a
// box so the world has geometry. The unnamed one is listed by "#" and its index, the named one by
// its name.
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
    RunScene(view, cmd::kViewpoints);
    DViewpointsDialog* d = view.viewpointsDialog;
    ASSERT_NE(d, nullptr);
    // Each "..." sits right of its own edit, on its row.
    for (auto [editId, buttonId] : {std::pair{+DViewpointsDialog::kDistance, +DViewpointsDialog::kFit},
                                    {+DViewpointsDialog::kWorldUp, +DViewpointsDialog::kSnapWorldUp}}) {
        // Compares the screen rectangles of each edit and its "..." button. The button must start
        // at or after the edit's right edge, and the edit's vertical middle must fall within the
        // button's height.
        const wxRect edit = d->FindWindow(editId)->GetRect(), button = d->FindWindow(buttonId)->GetRect();
        EXPECT_GE(button.GetLeft(), edit.GetRight()) << buttonId;
        EXPECT_TRUE(button.GetTop() <= edit.GetTop() + edit.GetHeight() / 2 &&
                    edit.GetTop() + edit.GetHeight() / 2 <= button.GetBottom())
            << buttonId;
        EXPECT_EQ(d->FindWindow(buttonId)->GetLabel(), "...");
    }
    // Each entry reads as name (or "#index") then " - " and the description, in file order.
    ASSERT_EQ(d->list->GetCount(), 2u);
    EXPECT_EQ(d->list->GetString(0), "Front - Front");
    EXPECT_EQ(d->list->GetString(1), "#1 - Side");

    // Near 0 is stored as 1e-8; a far plane below the distance is raised to it.
    SetControlText(d, DViewpointsDialog::kNear, "0");
    // The far value 1 is below the distance 5 entered next, so Apply must raise far to 5 rather
    // than keep 1.
    SetControlText(d, DViewpointsDialog::kFar, "1");
    SetControlText(d, DViewpointsDialog::kDistance, "5");
    Click(d, DViewpointsDialog::kApply);
    // Float comparison against 1e-8f, the value a near plane of 0 is replaced by.
    EXPECT_FLOAT_EQ(browser.camera->znear, 1e-8f);
    EXPECT_FLOAT_EQ(browser.camera->zfar, 5.0f);

    // A selection is bound only by Apply.
    SetControlChecked(d, DViewpointsDialog::kAnimate, false);
    // OnSelect is called directly instead of clicking the list. Animate is unchecked first so that
    // Apply is expected to put the eye on the Side viewpoint (x = 3) at once.
    d->OnSelect(1);
    EXPECT_NE(browser.viewpointIndex, 1);
    Click(d, DViewpointsDialog::kApply);
    EXPECT_EQ(browser.viewpointIndex, 1);
    EXPECT_NEAR(browser.camera->eye.x, 3.0f, 1e-3f);
    // After the bind the dialog holds no pending selection.
    EXPECT_EQ(d->selected, nullptr);

    // Save New adds an entry for the current camera, taking the list from two entries to three.
    Click(d, DViewpointsDialog::kSaveNew);
    EXPECT_EQ(d->list->GetCount(), 3u);

    // wxID_CANCEL is the dialog's Close button; closing must also clear the view's pointer to the
    // dialog.
    Click(d, wxID_CANCEL);  // "Close"
    EXPECT_EQ(view.viewpointsDialog, nullptr);
    // The fixture's collected messages stay empty, so none of the steps above reported an error.
    EXPECT_TRUE(messages.empty());
}

// The dialog opens without a complaint of the toolkit, its two "..." buttons
// as wide as their caption needs; picking another entry of the list (here with
// the Down key) shows that viewpoint's eye at once, before anything binds it.
TEST_F(WindowTest, SceneDialogsViewpointsShowThePickedEntry) {
    WriteWorld("world.wrl", kViewpointWorld);
    Start();
    CRulkView& view = *frame->View();
    // Collects the toolkit's complaints while it is in scope; they are checked once the dialog is
    // on screen.
    GtkComplaints complaints;
    RunScene(view, cmd::kViewpoints);
    DViewpointsDialog* d = view.viewpointsDialog;
    ASSERT_NE(d, nullptr);
    // Pump runs events until the dialog is really shown, so sizes and best sizes below are final.
    ASSERT_TRUE(Pump([d] { return d->IsShownOnScreen(); }));
    for (int id : {+DViewpointsDialog::kFit, +DViewpointsDialog::kSnapWorldUp}) {
        wxWindow* button = d->FindWindow(id);
        // A button narrower than its best size would clip its "..." caption.
        EXPECT_GE(button->GetSize().x, button->GetBestSize().x) << id;
    }
    // The streamed front() is evaluated only when the expectation fails, that is when texts is not
    // empty.
    EXPECT_TRUE(complaints.texts.empty()) << complaints.texts.front();

    ASSERT_EQ(d->list->GetSelection(), 0);
    // The dialog is raised and the list focused by the pointer so that the simulated key goes to
    // the list and not to another window.
    d->Raise();
    ASSERT_TRUE(FocusByPointer(d->list));
    wxUIActionSimulator sim;
    // A real key press through the toolkit, which moves the list selection the way a user would,
    // rather than calling OnSelect.
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(Pump([d] { return d->list->GetSelection() == 1; }));
    // The eye edit must show the Side viewpoint's position, formatted as "3 0 0", while the
    // browser is still bound elsewhere.
    EXPECT_TRUE(Pump([d] { return ControlText(d, DViewpointsDialog::kEye) == "3 0 0"; }))
        << ControlText(d, DViewpointsDialog::kEye);
    EXPECT_NE(view.browser->viewpointIndex, 1) << "shown, not bound";
}

// Stopping the tour shows where it left the camera in the Viewpoints dialog.
TEST_F(WindowTest, SceneDialogsStoppingTheTourReloadsTheViewpointsDialog) {
    WriteWorld("world.wrl", kViewpointWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    RunScene(view, cmd::kViewpoints);
    DViewpointsDialog* d = view.viewpointsDialog;
    ASSERT_NE(d, nullptr);
    // The first toggle starts the viewpoint tour; the second, after the camera is moved by hand,
    // stops it.
    Command(cmd::kAnimateViewpoints);
    ASSERT_TRUE(browser.viewpointAnimation);
    // Moving the eye between start and stop makes the expected text "7 0 0" differ from any
    // viewpoint in the world. This shows that stopping reloads the dialog from the camera.
    browser.camera->eye = Point3(7, 0, 0);
    Command(cmd::kAnimateViewpoints);
    EXPECT_FALSE(browser.viewpointAnimation);
    EXPECT_EQ(ControlText(d, DViewpointsDialog::kEye), "7 0 0");
}

TEST_F(WindowTest, SceneDialogsTimeDialogEditsAndFollowsTheClock) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    YAnimationClock& clock = browser.clock;
    // An empty time range puts the trackbar at its start.
    clock.timeStart = clock.timeStop = clock.animationTime = 5;
    RunScene(view, cmd::kTimeDialog);
    DTimeDialog* d = view.timeDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->trackbar->GetValue(), 0);

    // A stop below the start is swapped with it.
    SetControlText(d, DTimeDialog::kStart, "8");
    // Start 8 and stop 2 are entered inverted; Apply must store start 2 and stop 8.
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
    // The t edit and the trackbar must match the clock's current time: the text in "%g" form, the
    // slider at FloatSliderPosition for the range 2 to 8.
    EXPECT_EQ(ControlText(d, DTimeDialog::kT), FormatText("%g", clock.animationTime));
    EXPECT_EQ(d->trackbar->GetValue(), FloatSliderPosition(clock.animationTime, 2, 8));

    // OK closes the dialog and clears the view's pointer to it.
    Click(d, wxID_OK);
    EXPECT_EQ(view.timeDialog, nullptr);
}

TEST_F(WindowTest, SceneDialogsAnimateStartsTogglesPauseAndTicks) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    YAnimationClock& clock = browser.clock;
    // The clock starts stopped but marked paused, so the first Animate must both start it and
    // clear the pause.
    clock.animating = 0;
    clock.animationPaused = 1;
    RunScene(view, cmd::kTimeDialog);
    // Expected state after each Animate: the first starts and unpauses, later ones toggle pause.
    // The menu check is on exactly when running and not paused.
    struct Step {
        int paused;
        bool checked;
    } steps[] = {{0, true}, {1, false}, {0, true}};
    for (const Step& s : steps) {
        RunScene(view, cmd::kAnimate);
        EXPECT_EQ(clock.animating, 1);
        EXPECT_EQ(clock.animationPaused, s.paused);
        // checked is preset to the opposite of the expected value, so the test sees that the
        // update handler really wrote it.
        bool checked = !s.checked;
        EXPECT_TRUE(UpdateSceneDialogCommand(view, cmd::kAnimate, checked));
        EXPECT_EQ(checked, s.checked);
        // The open Time dialog follows each Animate: its Pause box mirrors the pause flag, and its
        // button keeps reading "Stop" because the clock stays running.
        EXPECT_EQ(ControlChecked(view.timeDialog, DTimeDialog::kPause), s.paused != 0);
        EXPECT_EQ(view.timeDialog->startStop->GetLabel(), "Stop");
    }
    bool checked = false;
    // The update handler does not claim the Time dialog command, though the command handler opens
    // it.
    EXPECT_FALSE(UpdateSceneDialogCommand(view, cmd::kTimeDialog, checked));
}

TEST_F(WindowTest, SceneDialogsMaterialAndBackgroundColours) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    wxColour offered;
    bool accept = true;
    // Stands in for every modal dialog. A colour chooser records the colour it was offered, has
    // green set and returns OK or Cancel per accept; any other dialog is cancelled. The previous
    // handler is kept for restoring at the end.
    ModalDialogHandler previous = SetModalDialogHandler([&](wxDialog& dialog) {
        auto* chooser = dynamic_cast<wxColourDialog*>(&dialog);
        if (!chooser) return wxID_CANCEL;
        offered = chooser->GetColourData().GetColour();
        chooser->GetColourData().SetColour(wxColour(0, 255, 0));
        return accept ? wxID_OK : wxID_CANCEL;
    });

    RunScene(view, cmd::kEditMaterial);
    DMaterialDialog* d = view.materialDialog;
    ASSERT_NE(d, nullptr);
    float a[3], di[3], sp[3], em[3], power = 0, alpha = 0;
    browser.GetMaterial(a, di, sp, em, power, alpha);
    const std::string diffuseBefore = FormatVector3(di[0], di[1], di[2]);
    SetControlText(d, DMaterialDialog::kDiffuse, "1 0 0");
    // A shininess of 200 is refused with one message, and the valid diffuse entered with it is not
    // applied either. Apply checks all fields before writing any.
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
    // The edit's 0..1 values are scaled by 255 and truncated: 0.5 → 127, 0.25 → 63, 1 → 255.
    EXPECT_EQ(offered, wxColour(127, 63, 255));
    // The chosen green is written back to the edit in 0..1 form and applied to the material
    // without a separate Apply.
    EXPECT_EQ(ControlText(d, DMaterialDialog::kAmbient), "0 1 0");
    browser.GetMaterial(a, di, sp, em, power, alpha);
    EXPECT_EQ(FormatVector3(a[0], a[1], a[2]), "0 1 0");
    // Components outside 0..1 are truncated and masked to a byte; one beyond
    // the int range counts as 0.
    SetControlText(d, DMaterialDialog::kAmbient, "2 -1 1e30");
    Click(d, DMaterialDialog::kColor);
    // Worked values: 2 × 255 = 510, masked to 254; −1 × 255 = −255, masked to 1; 1e30 is beyond
    // int and gives 0.
    EXPECT_EQ(offered, wxColour(254, 1, 0));
    // Cancelled: the edit is rewritten from what parsed, the rest kept.
    accept = false;
    d->focusedEdit = DMaterialDialog::kEmission;
    SetControlText(d, DMaterialDialog::kEmission, "0.5 x");
    Click(d, DMaterialDialog::kColor);
    // Only 0.5 parsed from "0.5 x", so the green and blue parts come from the emission read before
    // this step.
    EXPECT_EQ(ControlText(d, DMaterialDialog::kEmission), FormatVector3(0.5f, em[1], em[2]));

    // The window background colour.
    browser.SetBackgroundColor(0.2f, 0.2f, 0.2f);
    // accept is still false, so this colour chooser is cancelled and the background stays at 0.2
    // grey.
    RunScene(view, cmd::kBackgroundColor);  // cancelled
    float r, g, b;
    browser.GetBackgroundColor(r, g, b);
    EXPECT_EQ(FormatVector3(r, g, b), "0.2 0.2 0.2");
    accept = true;
    RunScene(view, cmd::kBackgroundColor);
    browser.GetBackgroundColor(r, g, b);
    EXPECT_EQ(FormatVector3(r, g, b), "0 1 0");

    // Background Options: a type and three colours, starting empty; its
    // "Color ..." works on the colour edit last focused, and OK and Apply
    // only redraw.
    std::vector<std::string> shown;
    // Replaces the handler for the Background Options run. The int() casts make every return of
    // the lambda the same type, as return type deduction requires.
    SetModalDialogHandler([&](wxDialog& dialog) {
        if (auto* chooser = dynamic_cast<wxColourDialog*>(&dialog)) {
            chooser->GetColourData().SetColour(wxColour(255, 0, 0));
            return int(wxID_OK);
        }
        // The options dialog is itself modal, so the test drives it from inside the handler. The
        // colour chooser its "Color ..." opens re-enters this same handler and is answered with
        // red.
        auto* options = dynamic_cast<DBackgroundDialog*>(&dialog);
        if (!options) return int(wxID_CANCEL);
        shown.push_back(options->GetTitle().utf8_string());
        EXPECT_EQ(ControlText(options, DBackgroundDialog::kColor1), "");
        options->focusedEdit = DBackgroundDialog::kColor2;
        Click(options, DBackgroundDialog::kColor);
        EXPECT_EQ(ControlText(options, DBackgroundDialog::kColor2), "1 0 0");
        // invalidated is cleared just before Apply so that its being set again is caused by Apply
        // alone.
        view.invalidated = false;
        Click(options, DBackgroundDialog::kApply);
        EXPECT_TRUE(view.invalidated);
        return int(wxID_OK);
    });
    Command(cmd::kBackgroundOptions);
    // The handler saw exactly one options dialog, identified by its title.
    EXPECT_EQ(shown, std::vector<std::string>{"Background Options"});
    browser.GetBackgroundColor(r, g, b);
    EXPECT_EQ(FormatVector3(r, g, b), "0 1 0") << "the dialog changes nothing";
    SetModalDialogHandler(previous);
}

// A material file goes into the default material; a file that is not one is
// reported and changes nothing. A cancelled chooser reads nothing.
TEST_F(WindowTest, SceneDialogsMaterialFileIsLoaded) {
    WriteWorld("world.wrl", kGoodWorld);
    // The file's shininess 0.5 on a 0..1 scale appears in the dialog as 64, that is 0.5 × 128.
    WriteFile(work / "blue.3dm", "material {\n  diffusecolor 0 0 1  # blue\n  shininess 0.5\n}\n");
    WriteFile(work / "text.3dm", "not a material\n");
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    // Every file chooser is cancelled and any other dialog accepted, so LoadMaterialFile must read
    // nothing and return false.
    ModalDialogHandler previous = SetModalDialogHandler([](wxDialog& dialog) {
        return dynamic_cast<wxFileDialog*>(&dialog) ? wxID_CANCEL : wxID_OK;
    });
    EXPECT_FALSE(view.LoadMaterialFile());
    SetModalDialogHandler(previous);

    const std::string blue = work / "blue.3dm";
    // LoadMaterialFrom reads a path directly, bypassing the chooser, and remembers it as the last
    // material path.
    EXPECT_TRUE(view.LoadMaterialFrom(blue));
    EXPECT_EQ(view.lastMaterialPath, blue);
    RunScene(view, cmd::kEditMaterial);
    DMaterialDialog* d = view.materialDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ControlText(d, DMaterialDialog::kDiffuse), "0 0 1");
    EXPECT_EQ(ControlText(d, DMaterialDialog::kShininess), "64");  // 0..1 in the file

    // The failed load must leave the diffuse from blue.3dm and the remembered path in place, and
    // name the file on the console.
    EXPECT_FALSE(view.LoadMaterialFrom(work / "text.3dm"));
    float a[3], di[3], sp[3], em[3], power = 0, alpha = 0;
    browser.GetMaterial(a, di, sp, em, power, alpha);
    EXPECT_EQ(FormatVector3(di[0], di[1], di[2]), "0 0 1");
    EXPECT_EQ(view.lastMaterialPath, blue);
    EXPECT_NE(Console().find("text.3dm"), std::string::npos) << Console();

    // A file without its closing brace is applied as far as it was read, and
    // what it does not name starts from zero, not from the material before.
    WriteFile(work / "open.3dm", "material {\n  diffusecolor 1 0 0\n");
    EXPECT_TRUE(view.LoadMaterialFrom(work / "open.3dm"));
    browser.GetMaterial(a, di, sp, em, power, alpha);
    EXPECT_EQ(FormatVector3(di[0], di[1], di[2]), "1 0 0");
    // Shininess is not in open.3dm, so it is 0 rather than the 64 loaded before.
    EXPECT_EQ(power, 0);
    // After the load, the default material's texture handle is the render state's current one.
    EXPECT_EQ(browser.renderState->defaultMaterialValues.hTexture, browser.renderState->currentTextureHandle);
}

// The background picture command: its chooser starts at the current picture,
// a chosen picture goes behind the world, and the reset takes it away.
TEST_F(WindowTest, SceneDialogsBackgroundImageFromAFile) {
    WriteWorld("world.wrl", kGoodWorld);
    // A binary PPM of 2 × 2 pixels with maximum 255, so its body is 2 × 2 × 3 = 12 bytes, all set
    // to 200.
    WriteFile(work / "pics/sky.ppm", std::string("P6\n2 2\n255\n") + std::string(12, char(200)));
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    const std::string sky = work / "pics/sky.ppm";
    EXPECT_TRUE(view.LoadBackgroundImageFrom(sky));
    EXPECT_EQ(browser.backgroundImageUrl, sky);
    EXPECT_NE(browser.backgroundScene.get(), nullptr);
    // A successful load also names the picture in the status text.
    EXPECT_EQ(std::string(view.GetStatusText()), "Background " + sky);

    std::string title, folder, file;
    // Records the file chooser's title, folder and file name, then cancels every dialog, so the
    // command must leave the current picture in place.
    ModalDialogHandler previous = SetModalDialogHandler([&](wxDialog& dialog) {
        if (auto* chooser = dynamic_cast<wxFileDialog*>(&dialog)) {
            title = chooser->GetMessage().utf8_string();
            folder = chooser->GetDirectory().utf8_string();
            file = chooser->GetFilename().utf8_string();
        }
        return int(wxID_CANCEL);
    });
    RunScene(view, cmd::kBackgroundImage);
    SetModalDialogHandler(previous);
    EXPECT_EQ(title, "Read Background from image file");
    // The chooser opens on the current picture: its folder joined with its file name gives the
    // loaded path back.
    EXPECT_EQ(folder + "/" + file, sky);
    EXPECT_EQ(browser.backgroundImageUrl, sky) << "a cancelled chooser changes nothing";
    RunScene(view, cmd::kResetBackgroundImage);
    EXPECT_EQ(browser.backgroundScene.get(), nullptr);
}

// Load Texture: the chosen picture becomes the texture of single objects and
// texturing goes back on; the chooser then starts in that picture's folder,
// and a file that is no picture is said.
TEST_F(WindowTest, SceneDialogsLoadTextureFromAFile) {
    WriteWorld("world.wrl", kGoodWorld);
    const std::string green = work / "pics/green.ppm", broken = work / "pics/broken.ppm";
    // A 2 × 2 binary PPM whose four RGB triples are identical.
    WriteFile(green, std::string("P6\n2 2\n255\n") + std::string("\x00\xff\x00", 3) + std::string("\x00\xff\x00", 3) +
                         std::string("\x00\xff\x00", 3) + std::string("\x00\xff\x00", 3));
    WriteFile(broken, "no picture");
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    // Texturing is switched off first, so its being on after the load shows the command turned it
    // back on.
    browser.SetTexturing(0);
    std::string chosen = green;
    std::vector<std::string> titles, folders;
    ModalDialogHandler previous = SetModalDialogHandler([&](wxDialog& dialog) {
        auto* chooser = dynamic_cast<wxFileDialog*>(&dialog);
        if (!chooser) return int(wxID_CANCEL);
        titles.push_back(chooser->GetMessage().utf8_string());
        folders.push_back(chooser->GetDirectory().utf8_string());
        // The chooser is given the path and events are pumped until it reports that path, so the
        // command reads the intended file once OK is returned. Pump's result is not checked here.
        chooser->SetPath(wxString::FromUTF8(chosen));
        Pump([&] { return chooser->GetPath().utf8_string() == chosen; });
        return int(wxID_OK);
    });
    RunScene(view, cmd::kLoadTexture);
    EXPECT_EQ(browser.textureFile, green);
    EXPECT_TRUE(browser.renderState->defaultTextureActive);
    EXPECT_TRUE(browser.GetTexturing());
    EXPECT_EQ(std::string(view.GetStatusText()), "Texture " + green);
    EXPECT_EQ(Console().find("Error reading texture file"), std::string::npos) << Console();

    chosen = broken;
    RunScene(view, cmd::kLoadTexture);
    SetModalDialogHandler(previous);
    EXPECT_NE(Console().find("Error reading texture file " + broken), std::string::npos) << Console();
    // Both runs used the same chooser title.
    EXPECT_EQ(titles, std::vector<std::string>(2, "Read Texture from image file"));
    ASSERT_EQ(folders.size(), 2u);
    // The second chooser starts in the folder of the picture loaded by the first.
    EXPECT_EQ(folders[1], work / "pics");
}

TEST_F(WindowTest, SceneDialogsFogOptionsApply) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    RenderState& rs = *browser.renderState;
    // Mode 3 is expected to show as "linear"; the blue part 0.75 is set to check that a short
    // colour text keeps it.
    rs.fogMode = 3;
    rs.fogColor[2] = 0.75f;
    RunScene(view, cmd::kFogOptions);
    DFogDialog* d = view.fogDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ControlText(d, DFogDialog::kType), "linear");
    SetControlText(d, DFogDialog::kType, "mist");  // unknown: the mode stays
    // Only two components are given, so the third, 0.75, is kept from before, and alpha is set to
    // 1.
    SetControlText(d, DFogDialog::kColorText, "1 0.5");
    SetControlText(d, DFogDialog::kEnd, "40");
    SetControlChecked(d, DFogDialog::kEnable, true);
    Click(d, DFogDialog::kApply);
    EXPECT_TRUE(rs.fogOn);
    EXPECT_EQ(rs.fogMode, 3);
    EXPECT_FLOAT_EQ(rs.fogEnd, 40);
    EXPECT_EQ(FormatVector3(rs.fogColor[0], rs.fogColor[1], rs.fogColor[2]), "1 0.5 0.75");
    EXPECT_FLOAT_EQ(rs.fogColor[3], 1);
    // "exp2" is a known name and maps to mode 2. Disabling fog then clears both fogOn and
    // fogApplied.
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
    // Blend 2 is shown as "Modulate"; the wrap flags are set so an unchanged Apply can be seen to
    // keep them.
    rs.textureBlend = 2;
    RunScene(view, cmd::kTextureOptions);
    DTextureOptionsDialog* d = view.textureOptionsDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ControlText(d, DTextureOptionsDialog::kBlend), "Modulate");
    Click(d, DTextureOptionsDialog::kApply);  // loaded and applied unchanged
    EXPECT_FALSE(rs.wrapU);
    EXPECT_TRUE(rs.wrapV);

    SetControlText(d, DTextureOptionsDialog::kBlend, "Blend");  // not in the table
    // The name is matched exactly as it appears in the filter table, and it sets minFilter to 4.
    // The unknown "Blend" above leaves the blend at 2.
    SetControlText(d, DTextureOptionsDialog::kMinFilter, "Mipmap_Linerar Nearest");
    Click(d, DTextureOptionsDialog::kApply);
    EXPECT_EQ(rs.textureBlend, 2);
    EXPECT_EQ(rs.minFilter, 4);

    // The spins under the mouse: a click on Scale's "-" doubles each part, on
    // Rotate's "+" adds 2.5 to the third number, and each click is applied.
    SetControlText(d, DTextureOptionsDialog::kScale, "1 1 1");
    SetControlText(d, DTextureOptionsDialog::kRotate, "0 0 10");
    // Each row gives a spin, which arrow, the edit it changes and the text expected after the
    // click. Scale "-" doubles (1 → 2 → 4) and "+" halves (4 → 2); Rotate "+" adds 2.5 to the
    // third number (10 → 12.5 → 15).
    const struct {
        int spin;
        bool minus;
        int edit;
        const char* text;
    } clicks[] = {
        {DTextureOptionsDialog::kScaleSpin, true, DTextureOptionsDialog::kScale, "2.000000 2.000000 2.000000"},
        {DTextureOptionsDialog::kScaleSpin, true, DTextureOptionsDialog::kScale, "4.000000 4.000000 4.000000"},
        {DTextureOptionsDialog::kScaleSpin, false, DTextureOptionsDialog::kScale, "2.000000 2.000000 2.000000"},
        {DTextureOptionsDialog::kRotateSpin, false, DTextureOptionsDialog::kRotate, "0.000000 0.000000 12.500000"},
        {DTextureOptionsDialog::kRotateSpin, false, DTextureOptionsDialog::kRotate, "0.000000 0.000000 15.000000"},
    };
    for (const auto& c : clicks) {
        // Clicks the real arrow under the pointer. Pump then allows up to 10000 for the text to
        // change, since the click goes through the toolkit's event queue.
        ClickSpinArrow(d->FindWindow(c.spin), c.minus);
        EXPECT_TRUE(Pump([&] { return ControlText(d, c.edit) == c.text; }, 10000))
            << c.spin << ": " << ControlText(d, c.edit) << " instead of " << c.text;
    }
    // Each click was applied without Apply: the scale ended at 2 and the rotation at 15.
    EXPECT_FLOAT_EQ(rs.textureScale[1], 2);
    EXPECT_FLOAT_EQ(rs.textureRotation[2], 15);
    // The rotate text is changed to 30 but not applied; Reset must bring both texts and the render
    // state back to scale 1 and rotation 0.
    SetControlText(d, DTextureOptionsDialog::kRotate, "0 0 30");
    Click(d, DTextureOptionsDialog::kReset);
    EXPECT_EQ(ControlText(d, DTextureOptionsDialog::kScale), "1 1 1");
    EXPECT_FLOAT_EQ(rs.textureScale[1], 1);
    EXPECT_FLOAT_EQ(rs.textureRotation[2], 0);

    // A maximum size of 20000 is refused with exactly one message.
    SetControlText(d, DTextureOptionsDialog::kMaxSize, "20000");  // refused
    Click(d, DTextureOptionsDialog::kApply);
    EXPECT_EQ(messages.size(), 1u);
}

// The text nearest to the left of a dialog's control on the control's line:
// what names it for the eye ("" when nothing does).
std::string LabelLeftOf(wxWindow* dialog, int id) {
    // The control's vertical middle is the line a label must cross to count as on the same row.
    const wxRect control = dialog->FindWindow(id)->GetRect();
    const int middle = control.GetTop() + control.GetHeight() / 2;
    std::string label;
    // Starts below any on-screen x, so the first qualifying text always wins. Later texts win only
    // with a strictly larger right edge, so on a tie the first one found is kept.
    int nearest = -1;
    for (wxWindow* child : dialog->GetChildren()) {
        auto* text = dynamic_cast<wxStaticText*>(child);
        if (!text) continue;
        const wxRect r = text->GetRect();
        // Skips texts that miss the control's middle line or reach past its left edge.
        if (r.GetTop() > middle || r.GetBottom() < middle || r.GetRight() > control.GetLeft()) continue;
        if (r.GetRight() > nearest) {
            nearest = r.GetRight();
            label = text->GetLabel().utf8_string();
        }
    }
    return label;
}

// Every spin of the texture options stands behind the text it changes, named
// as the axis for the translation's two, and the wrap switches under
// "Repeat"; the blend list offers no blank entry.
TEST_F(WindowTest, SceneDialogsTextureOptionsNameEveryControl) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    RunScene(view, cmd::kTextureOptions);
    DTextureOptionsDialog* d = view.textureOptionsDialog;
    ASSERT_NE(d, nullptr);
    // Layout rectangles are only final once the dialog is on screen.
    ASSERT_TRUE(Pump([&] { return d->IsShownOnScreen(); }));
    using D = DTextureOptionsDialog;
    // The translation's two spins are named "x" and "y", while the translation edit itself carries
    // "Translate"; the first wrap switch sits under "Repeat".
    const std::pair<int, const char*> named[] = {{D::kScaleSpin, "Scale"}, {D::kRotateSpin, "Rotate"},
                                                 {D::kTranslateXSpin, "x"}, {D::kTranslateYSpin, "y"},
                                                 {D::kTranslate, "Translate"}, {D::kRepeatX, "Repeat"}};
    for (const auto& [id, label] : named) EXPECT_EQ(LabelLeftOf(d, id), label) << id;
    // Only the X translation spin is checked against the translation edit's position.
    for (const auto& [spin, edit] : {std::pair{+D::kScaleSpin, +D::kScale}, {+D::kRotateSpin, +D::kRotate},
                                     {+D::kTranslateXSpin, +D::kTranslate}}) {
        const wxRect s = d->FindWindow(spin)->GetRect(), e = d->FindWindow(edit)->GetRect();
        EXPECT_GE(s.GetLeft(), e.GetRight()) << spin << " behind its text";
        EXPECT_TRUE(s.GetTop() <= e.GetTop() + e.GetHeight() / 2 && e.GetTop() + e.GetHeight() / 2 <= s.GetBottom())
            << spin << " on its text's line";
    }
    auto* blend = dynamic_cast<wxComboBox*>(d->FindWindow(D::kBlend));
    ASSERT_NE(blend, nullptr);
    // Every entry of the blend combo box must have text.
    for (const wxString& item : blend->GetStrings()) EXPECT_FALSE(item.empty()) << "a blank blend";
}

// The blend chosen in the dialog is the one lit textured shapes are drawn with:
// a green texture on a lit box without any light shows green with Decal, which
// ignores the lighting, and next to nothing of it with Modulate.
TEST_F(WindowTest, SceneDialogsTextureBlendChangesTheShapesDrawn) {
    // The camera is one unit in front of a 4 × 4 box, so the box fills the frame. With no
    // headlight, no light and ambientIntensity 0, lighting alone gives black, so only the blend
    // decides how much green shows.
    WriteWorld("world.wrl",
               "#VRML V2.0 utf8\nViewpoint { position 0 0 1.5 }\nNavigationInfo { headlight FALSE }\n"
               "Shape { appearance Appearance { material Material { diffuseColor 1 1 1 ambientIntensity 0 }"
               " texture PixelTexture { image 1 1 3 0x00FF00 } } geometry Box { size 4 4 1 } }\n");
    Start();
    CRulkView& view = *frame->View();
    RunScene(view, cmd::kTextureOptions);
    DTextureOptionsDialog* d = view.textureOptionsDialog;
    ASSERT_NE(d, nullptr);
    const RenderState& rs = *view.browser->renderState;
    SetControlText(d, DTextureOptionsDialog::kBlend, "Decal");
    Click(d, DTextureOptionsDialog::kApply);
    // Decal is blend 1 in the render state, Modulate blend 2.
    EXPECT_EQ(rs.bestBlend, 1);
    // FrameShare gives the fraction of the frame's pixels that are green; Pump waits for the
    // redraw after Apply.
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsGreen) > 0.5; })) << "Decal shows the texture";
    SetControlText(d, DTextureOptionsDialog::kBlend, "Modulate");
    Click(d, DTextureOptionsDialog::kApply);
    EXPECT_EQ(rs.bestBlend, 2);
    // Modulate multiplies the texture by the black lit colour, so under 5% of the frame stays
    // green.
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsGreen) < 0.05; })) << "Modulate darkens it";
}

TEST_F(WindowTest, SceneDialogsParametrizationResetOnlyRewritesTexts) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    RunScene(view, cmd::kParametrization);
    DParametrizationDialog* d = view.parameterDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ControlText(d, DParametrizationDialog::kSurface), "xyz");
    EXPECT_EQ(ControlText(d, DParametrizationDialog::kSource), "native");
    EXPECT_EQ(ControlText(d, DParametrizationDialog::kScale), "1 1 1");

    SetControlText(d, DParametrizationDialog::kSurface, "sphere");
    SetControlText(d, DParametrizationDialog::kSource, "vertex normal");
    // "sideways" is not a known mapping, so the mapping stays "none".
    SetControlText(d, DParametrizationDialog::kMapping, "sideways");  // unknown: stays
    SetControlText(d, DParametrizationDialog::kTranslate, "1 2 3");
    SetControlChecked(d, DParametrizationDialog::kEnable, true);
    Click(d, DParametrizationDialog::kApply);
    YParameter& p = view.Parameter();
    EXPECT_EQ(p.surfaceName, "sphere");
    EXPECT_EQ(p.sourceName, "vertex normal");
    EXPECT_EQ(p.mappingName, "none");
    // Apply sets the enabled flag and marks the parameter dirty.
    EXPECT_EQ(p.enabled, 1);
    EXPECT_EQ(p.dirty, 1);
    float scale[3], shear[3], angles[3], translation[3];
    // The translation is read back from the parameter's transform, not from the dialog's text.
    p.transform.Decompose(scale, shear, angles, translation);
    EXPECT_EQ(FormatVector3(translation[0], translation[1], translation[2]), "1 2 3");

    // dirty is cleared so that Reset can be seen not to set it again.
    p.dirty = 0;
    Click(d, DParametrizationDialog::kReset);
    EXPECT_EQ(ControlText(d, DParametrizationDialog::kTranslate), "0 0 0");
    p.transform.Decompose(scale, shear, angles, translation);
    // Reset rewrote the texts only: the transform still holds the applied translation and the
    // parameter stays clean.
    EXPECT_EQ(FormatVector3(translation[0], translation[1], translation[2]), "1 2 3");
    EXPECT_EQ(p.dirty, 0);
}

TEST_F(WindowTest, SceneDialogsAWorldLoadClosesTheToolDialogs) {
    WriteWorld("world.wrl", kGoodWorld);
    WriteWorld("other.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    // Opens all six tool dialogs so that the world load below must close each of them.
    for (int id : {cmd::kViewpoints, cmd::kEditMaterial, cmd::kFogOptions, cmd::kTimeDialog,
                   cmd::kTextureOptions, cmd::kParametrization})
        RunScene(view, id);
    // The reset clears the URL string even when it names a file never loaded.
    browser.backgroundImageUrl = "sky.png";
    RunScene(view, cmd::kResetBackgroundImage);
    EXPECT_EQ(browser.backgroundImageUrl, "");
    // Reading another world closes every open tool dialog and clears the view's pointer to each.
    view.ReadFile(ThemeFile("other.wrl"));
    CRulkView& v = view;
    EXPECT_EQ(v.viewpointsDialog, nullptr);
    EXPECT_EQ(v.materialDialog, nullptr);
    EXPECT_EQ(v.fogDialog, nullptr);
    EXPECT_EQ(v.timeDialog, nullptr);
    EXPECT_EQ(v.textureOptionsDialog, nullptr);
    EXPECT_EQ(v.parameterDialog, nullptr);
    // The About command is not a scene dialog command, so the handler declines it.
    EXPECT_FALSE(HandleSceneDialogCommand(v, cmd::kAbout));
}

}  // namespace
