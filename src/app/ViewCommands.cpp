// The view's menu commands: navigation modes, spins and the viewpoint tour,
// the world switches, the tool windows, render to image and the information
// dialogs, each with its check mark and enabling rule.
#include <wx/filedlg.h>
#include <wx/utils.h>

#include <filesystem>

#include "app/Commands.h"
#include "app/DAboutDialog.h"
#include "app/DConsoleDialog.h"
#include "app/DDrawingStyleSheet.h"
#include "app/DInfoDialog.h"
#include "app/DRenderToFileDialog.h"
#include "app/DTransformSheet.h"
#include "app/DTreeEditor.h"
#include "app/MainFrame.h"
#include "app/RulkView.h"
#include "base/Reporter.h"
#include "edit/OptimizerSettings.h"
#include "edit/YNodeClipboard.h"
#include "edit/YOptimizeTraversal.h"
#include "platform/Clock.h"
#include "render/RenderState.h"
#include "vrml/YvScene.h"

namespace {

// Pairs a menu id with the mode number handed to SetNavigationMode; UpdateCommand checks the item
// when nav.navigationMode equals that number.
struct ModeCommand {
    int id;
    int mode;
};
// The mode numbers are not consecutive, so ModeOfCommand finds a row by its id, never by its
// index. kModeNone maps to 0, which is why callers test mode >= 0.
const ModeCommand kModeCommands[] = {
    {cmd::kModeNone, 0}, {cmd::kModeWalk, 1},  {cmd::kModeMove, 2}, {cmd::kModeRotate, 4}, {cmd::kModeFly, 5},
    {cmd::kModeRoll, 8}, {cmd::kModeZoom, 9}, {cmd::kModeTurn, 10}, {cmd::kModeJump, 12},
};

// The index of each entry is the style number passed to SetDrawStyle and compared with
// GetDrawStyle, so reordering the entries changes which style each menu item sets and checks.
const int kStyleCommands[7] = {cmd::kStyleVertices, cmd::kStyleBoxes, cmd::kStyleWireframe, cmd::kStyleSolid,
                               cmd::kStyleUnlit,    cmd::kStyleFlat,  cmd::kStyleSmooth};

// Returns the array index: cmd::kStyleSolid gives 3. Any other id gives -1, so the caller goes on
// to the next table.
int StyleOfCommand(int id) {
    for (int style = 0; style < 7; ++style)
        if (kStyleCommands[style] == id) return style;
    return -1;
}

// The render options: each command flips one option of the browser.
struct OptionCommand {
    int id;
    // Called on the browser through ->*; OnCommand ignores its int result.
    int (YView::*toggle)();
    // Gives the check mark of the option's menu item.
    bool (YView::*get)() const;
};
// A render option needs only a row here: OnCommand and UpdateCommand both find it by id.
const OptionCommand kOptionCommands[] = {
    {cmd::kLightedWireframe, &YView::ToggleLightedWireframe, &YView::GetLightedWireframe},
    {cmd::kShowNormals, &YView::ToggleShowNormals, &YView::GetShowNormals},
    {cmd::kVertexColors, &YView::ToggleVertexColors, &YView::GetVertexColors},
    {cmd::kTexturing, &YView::ToggleTexturing, &YView::GetTexturing},
    {cmd::kTransparency, &YView::ToggleTransparency, &YView::GetTransparency},
    {cmd::kBackfaceCulling, &YView::ToggleBackfaceCulling, &YView::GetBackfaceCulling},
    {cmd::kReverseCulling, &YView::ToggleReverseCulling, &YView::GetReverseCulling},
    {cmd::kTwoSidedLighting, &YView::ToggleTwoSidedLighting, &YView::GetTwoSidedLighting},
    {cmd::kLocalViewer, &YView::ToggleLocalViewer, &YView::GetLocalViewer},
    {cmd::kAntialiasedLines, &YView::ToggleAntialiasedLines, &YView::GetAntialiasedLines},
};

// Returns a pointer into the static table, valid for the whole run; null when id is not an option
// command.
const OptionCommand* FindOptionCommand(int id) {
    for (const OptionCommand& c : kOptionCommands)
        if (c.id == id) return &c;
    return nullptr;
}

// An unknown id gives -1; 0 is a real mode (kModeNone).
int ModeOfCommand(int id) {
    for (const ModeCommand& c : kModeCommands)
        if (c.id == id) return c.mode;
    return -1;
}

const char* OnOff(bool on) { return on ? "On" : "Off"; }

// The last file chosen for render to image in this run.
std::string& LastRenderPath() {
    // One path is shared by both render commands. It is empty until the first file is chosen, so
    // the first dialogs open with no name.
    static std::string path;
    return path;
}

}  // namespace

// Mode, style and option ids are looked up in the tables before the switch. The method returns
// true for every id it knows, even when there is no browser to act on, and false only in the
// switch's default.
bool CRulkView::OnCommand(int id) {
    NoteUserAction();
    if (int mode = ModeOfCommand(id); mode >= 0) {
        // Only jump mode writes a hint, because it waits for a click on an object.
        if (id == cmd::kModeJump) SetStatusText("Click on objects to jump ...", 0);
        SetNavigationMode(mode);
        return true;
    }
    if (int style = StyleOfCommand(id); style >= 0) {
        // Without a browser the style is dropped, but the view is still invalidated.
        if (browser) browser->SetDrawStyle(style);
        Invalidate();
        return true;
    }
    if (const OptionCommand* option = FindOptionCommand(id)) {
        // For example, the kTexturing row calls browser->ToggleTexturing().
        if (browser) (browser.get()->*option->toggle)();
        Invalidate();
        return true;
    }
    switch (id) {
    case cmd::kSpin: ToggleSpin(); return true;
    case cmd::kAutoSpin: ToggleAutoSpin(); return true;
    case cmd::kRelativeMove: relativeMove = !relativeMove; return true;
    case cmd::kAnimateViewpoints: ToggleViewpointTour(); return true;
    case cmd::kNextViewpoint:
    case cmd::kPrevViewpoint:
        // Without a browser the command still counts as handled.
        if (!browser) return true;
        // The browser's own viewpointAnimationOn is passed on, as the popup menu and the Page keys
        // also do, so every way of stepping viewpoints behaves alike.
        if (id == cmd::kNextViewpoint)
            browser->NextViewpoint(browser->viewpointAnimationOn);
        else
            browser->PrevViewpoint(browser->viewpointAnimationOn);
        RefreshViewpointsDialog();
        Invalidate();
        return true;
    case cmd::kFullScreen:
        if (!browser) return true;
        // Only on entering full screen are the modeless dialogs closed and the console hidden;
        // leaving full screen shows neither again.
        if (!browser->IsFullScreen()) {
            CloseModelessDialogs();
            if (consoleDialog) consoleDialog->Hide();
        }
        browser->ToggleFullScreen();
        Invalidate();
        return true;
    case cmd::kHeadlight: ToggleHeadlight(); return true;
    case cmd::kShowAvatar:
        if (browser) {
            browser->SetShowMyAvatar(!browser->GetShowMyAvatar());
            // Third-person mode follows the avatar setting just made: showing the avatar turns it
            // on, and hiding the avatar turns it off.
            browser->SetThirdPersonMode(browser->GetShowMyAvatar());
        }
        return true;
    case cmd::kCollision: ToggleCollision(); return true;
    case cmd::kGravity: ToggleGravity(); return true;
    case cmd::kSound:
        if (browser) browser->EnableSound(!browser->GetSoundEnabled());
        return true;
    case cmd::kLoadAllInlines: LoadAllInlines(); return true;
    // Both commands run OptimizeWorld, which converts a lone object or optimises a loaded scene.
    case cmd::kOptimize:
    case cmd::kConvertToVrml: OptimizeWorld(); return true;
    case cmd::kTreeEditor: OnTreeEditor(); return true;
    case cmd::kLibrary: OnLibrary(); return true;
    case cmd::kTransform: ShowTransformSheet(DTransformSheet::kAllPages); return true;
    case cmd::kObjectInfo: OnObjectInfo(); return true;
    case cmd::kConsole: ShowConsole(); return true;
    case cmd::kRenderToImage: OnRenderToImage(); return true;
    case cmd::kRenderToFile: OnRenderToFile(); return true;
    case cmd::kDrawingStyle: OnRenderingStyle(); return true;
    case cmd::kSaveSession: SaveSession(); return true;
    case cmd::kWwwOptions: OnWwwOptions(); return true;
    case cmd::kPreferences: OnPreferences(); return true;
    case cmd::kConfig: OnConfig(); return true;
    case cmd::kDirect3D: OnDirect3DOptions(); return true;
    default: return false;
    }
}

// enabled starts true and check starts -1. check stays -1 for commands with no check mark, and is
// 0 or 1 for the rest. Returns false for ids this view does not know.
bool CRulkView::UpdateCommand(int id, bool& enabled, int& check) {
    enabled = true;
    check = -1;
    if (int mode = ModeOfCommand(id); mode >= 0) {
        // Taken from nav rather than the browser, so mode items keep their check marks even
        // without a browser.
        check = nav.navigationMode == mode;
        return true;
    }
    // b may be null; each check below tests it first, so without a browser every browser setting
    // shows unchecked.
    YView* b = browser.get();
    if (int style = StyleOfCommand(id); style >= 0) {
        check = b && b->GetDrawStyle() == style;
        return true;
    }
    if (const OptionCommand* option = FindOptionCommand(id)) {
        check = b && (b->*option->get)();
        return true;
    }
    switch (id) {
    case cmd::kSpin: check = spinning != 0; return true;
    case cmd::kAutoSpin: check = viewSettings.autoSpin != 0; return true;
    case cmd::kRelativeMove: check = relativeMove != 0; return true;
    case cmd::kAnimateViewpoints: check = b && b->viewpointAnimation; return true;
    case cmd::kFullScreen: check = b && b->IsFullScreen(); return true;
    case cmd::kHeadlight: check = b && b->headlight; return true;
    case cmd::kShowAvatar: check = b && b->GetShowMyAvatar(); return true;
    case cmd::kCollision: check = b && b->collisionEnabled; return true;
    case cmd::kGravity: check = b && b->gravityEnabled; return true;
    case cmd::kSound: check = b && b->GetSoundEnabled(); return true;
    case cmd::kTransform:
    // These two need a loaded scene. Convert to VRML stays enabled, because OptimizeWorld can also
    // turn a lone object that has no scene into one.
    case cmd::kOptimize: enabled = b && b->GetScene(); return true;
    case cmd::kConvertToVrml:
    case cmd::kTreeEditor:
    case cmd::kLibrary:
    case cmd::kLoadAllInlines:
    case cmd::kNextViewpoint:
    case cmd::kPrevViewpoint:
    // Always enabled, even without a browser.
    case cmd::kRenderToImage: return true;
    default: return false;
    }
}

// Only the headlight marks the browser for redraw and invalidates; the collision and gravity
// toggles below only change a flag and the status text.
void CRulkView::ToggleHeadlight() {
    if (!browser) return;
    browser->headlight = !browser->headlight;
    browser->MarkRedraw();
    SetStatusText((std::string("Headlight is now ") + OnOff(browser->headlight)).c_str(), 0);
    Invalidate();
}

void CRulkView::ToggleCollision() {
    if (!browser) return;
    browser->collisionEnabled = !browser->collisionEnabled;
    SetStatusText((std::string("Collision detection is now ") + OnOff(browser->collisionEnabled)).c_str(), 0);
}

void CRulkView::ToggleGravity() {
    if (!browser) return;
    browser->gravityEnabled = !browser->gravityEnabled;
    SetStatusText((std::string("Gravity is now ") + OnOff(browser->gravityEnabled)).c_str(), 0);
}

void CRulkView::ToggleSpin() {
    spinning = !spinning;
    // The spin start is in seconds: 12345 ms gives 12.345f.
    if (spinning) spinStartTime = float(TheClock().NowMilliseconds()) / 1000.0f;
}

void CRulkView::ToggleAutoSpin() {
    viewSettings.autoSpin = !viewSettings.autoSpin;
    // Turning auto spin off also stops a running spin; turning it on starts none.
    if (!viewSettings.autoSpin) spinning = 0;
}

void CRulkView::ToggleViewpointTour() {
    if (!browser) return;
    // The viewpoints dialog is refreshed only when the tour stops.
    if (browser->viewpointAnimation) {
        browser->StopViewpointTour();
        RefreshViewpointsDialog();
    } else {
        browser->StartViewpointTour();
    }
}

void CRulkView::LoadAllInlines() {
    if (!browser) return;
    const char* const loading = "Loading all inlines of scene ...";
    // The same text is passed to EndStatusText after the load.
    ReportStatus(theReporter, "%s", loading);
    {
        // The busy cursor lasts only for the load and is gone before the status text ends.
        wxBusyCursor wait;
        browser->LoadAllInlines(false, true, false);
    }
    EndStatusText(loading);
    Invalidate();
}

void CRulkView::OnObjectInfo() {
    // browser.get() may be null here. The dialog gets the information as it stands when the
    // command runs.
    DInfoDialog dialog(frame_, ObjectInfo(browser.get(), frameSeconds));
    RunModal(dialog);
}

void CRulkView::ShowConsole() {
    // Nothing happens when no console dialog exists; it is never created here.
    if (consoleDialog) consoleDialog->Show();
}

void CRulkView::OnRenderingStyle() {
    // Without a browser or a render state, the command does nothing.
    RenderState* state = browser ? browser->renderState.get() : nullptr;
    if (!state) return;
    // The callback writes each applied page into the live render state and invalidates, so the
    // view changes while the modal sheet is still open.
    DDrawingStyleSheet sheet(frame_, *state, [this, state](const StylePageValues& page) {
        ApplyStylePage(*state, page);
        Invalidate();
    });
    RunModal(sheet);
}

void CRulkView::OnRenderToImage() {
    RenderToFileValues values;
    values.file = LastRenderPath();
    DRenderToFileDialog dialog(frame_, values);
    if (RunModal(dialog) != wxID_OK) return;
    values = dialog.Values();
    // The path is stored before rendering, so a failed render still keeps it for next time.
    LastRenderPath() = values.file;
    RenderToFile(values);
}

wxString CRulkView::FileDialogFolder() const { return frame_->FileDialogFolder(); }

void CRulkView::OnRenderToFile() {
    const std::filesystem::path last(LastRenderPath());
    // The folder of the last picture of this run, else where the window's file
    // dialogs start.
    const wxString folder = last.has_parent_path() ? wxString::FromUTF8(last.parent_path().string()) : FileDialogFolder();
    // The filter lists BMP first, so BMP is the type the dialog starts with.
    wxFileDialog dialog(frame_, "Render scene to image file", folder,
                        wxString::FromUTF8(last.filename().string()), "BMP-Files (*.bmp;*.dib)|*.bmp;*.dib|PNG-Files (*.png)|*.png|JPEG-Files (*.jpg;*.jpeg)|*.jpg;*.jpeg",
                        wxFD_SAVE);
    if (RunModal(dialog) != wxID_OK) return;
    // Stored before the size dialog, so cancelling that dialog still keeps the chosen file.
    LastRenderPath() = dialog.GetPath().utf8_string();
    RenderThroughDialog(LastRenderPath());
}

// Returns -1 on cancel, otherwise RenderToFile's result.
int CRulkView::RenderThroughDialog(const std::string& path) {
    RenderToFileValues values;
    values.file = path;
    DRenderToFileDialog dialog(frame_, values);
    if (RunModal(dialog) != wxID_OK) return -1;
    values = dialog.Values();
    // The path chosen in the file dialog overrides any file name edited in the size dialog.
    values.file = path;
    return RenderToFile(values);
}

// Checks run in order: browser, size, file name. Each failure returns -1, and all but the missing
// browser are reported; success returns 0.
int CRulkView::RenderToFile(const RenderToFileValues& values) {
    if (!browser) return -1;
    if (!values.Valid()) {
        ReportError(GetReporter(), "Bad image size %d x %d", values.width, values.height);
        return -1;
    }
    if (values.file.empty()) {
        ReportError(GetReporter(), "No file name to render the image to");
        return -1;
    }
    // The status line later shows this final path, not values.file.
    const std::string path = RenderedImagePath(values.file);
    std::vector<uint8_t> rgb;
    std::string error;
    bool written = false;
    {
        wxBusyCursor wait;
        if (!RenderOffscreenPixels(*browser, values.width, values.height, rgb, error)) {
            ReportError(GetReporter(), "Can't render the image: %s", error.c_str());
            return -1;
        }
        // The format the name asks for; a name that asks for none gets ".bmp".
        written = WriteThroughTemporary(path, [&](const char* temp) {
            return WriteRenderedImage(temp, path, values.width, values.height, rgb);
        });
    }
    // Runs whether or not writing worked, so the view is always redrawn after the off-screen
    // render.
    Invalidate();
    if (!written) return -1;
    SetStatusText(("Image " + path).c_str(), 0);
    return 0;
}

// Optimise and Convert to VRML: a single object becomes a VRML scene as it is;
// a world's nodes are optimised with the user's settings and replace its
// children.
void CRulkView::OptimizeWorld() {
    // The busy cursor and the closing of dialogs come before the browser check, so they happen
    // even without a browser.
    wxBusyCursor wait;
    CloseModelessDialogs();
    if (!browser) return;
    // A loaded object without a scene is converted instead of optimised. The object is cleared
    // before the new scene is set, and a failed conversion leaves both as they were.
    if (browser->object && !browser->GetScene()) {
        YvRef<YvScene> converted(browser->BuildSceneFromObject(true));
        if (converted) {
            browser->object = nullptr;
            browser->SetSceneNode(converted.get(), false);
            if (treeEditor) treeEditor->RefreshTree();
        }
        return;
    }
    YvRef<YvScene> world = browser->GetScene();
    if (!world) return;
    // The traversal is prepared in this order: elements, browser, default VRML elements, then the
    // user's settings. convertVrml1 is set after the settings, so the settings cannot turn it off.
    YOptimizeTraversal t;
    t.InitElements();
    t.browser = browser.get();
    t.PushDefaultVrmlElements();
    t.ApplySettings(CurrentOptimizerSettings());
    t.convertVrml1 = 1;
    ReportStatus(theReporter, "Optimizing Tree ...");
    OptimizeSceneChildren(*world, t);
    world->vrml2.setValue(true);  // no longer a default: written as VRML 2.0
    // Rebuilds the scene information after the children were replaced.
    browser->UpdateSceneInfo(false);
    // An open world editor shows the new nodes: the ones it showed are gone
    // from the world, and edits to them would change nothing.
    if (treeEditor) treeEditor->RefreshTree();
    ReportStatus(theReporter, "Optimizing Tree done");
    Invalidate();
}

namespace {

// Shows an open editor again as it is (not refilled); true when there was one.
bool ShowAgain(DTreeEditor* editor) {
    // Null gives false and creates nothing; the callers create the editor and then call this
    // again.
    if (!editor) return false;
    editor->ExpandRoot();
    editor->Show();
    editor->Raise();
    return true;
}

}  // namespace

void CRulkView::OnTreeEditor() {
    if (ShowAgain(treeEditor)) return;
    // The tree editor and the clipboard point to each other; the library editor below points to
    // the clipboard, but the clipboard does not point back to it.
    treeEditor = new DTreeEditor(frame_, this);
    treeEditor->clipboard = clipboard.get();
    if (clipboard) clipboard->editor = treeEditor;
    treeEditor->Fill(nullptr);
    ShowAgain(treeEditor);
}

void CRulkView::OnLibrary() {
    if (ShowAgain(libraryEditor)) return;
    libraryEditor = new DTreeEditor(frame_, this);
    libraryEditor->clipboard = clipboard.get();
    libraryEditor->flatGroups = true;
    libraryEditor->SetTitle("Object Library");
    // Without a browser, the library editor shows no scene.
    libraryEditor->shownScene = browser ? browser->GetObjectLibraryScene() : nullptr;
    libraryEditor->Fill(nullptr);
    ShowAgain(libraryEditor);
}

void CRulkView::CloseTreeEditors() {
    // Loops over the addresses of both pointers so that each can be set to null; the tree items
    // are deleted before the window is destroyed.
    for (DTreeEditor** editor : {&treeEditor, &libraryEditor}) {
        if (!*editor) continue;
        (*editor)->tree->DeleteAllItems();
        (*editor)->Destroy();
        *editor = nullptr;
    }
    // The clipboard's editor pointer is cleared even when neither editor was open.
    if (clipboard) clipboard->editor = nullptr;
}
