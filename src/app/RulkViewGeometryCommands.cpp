// The view's object creation and geometry commands: Create Object with the
// height field, the font logo, the sphere deformer, the Morph dialog, and
// combine, triangulate and flip normals of the current object.
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "app/Commands.h"
#include "app/DAboutDialog.h"
#include "app/DConsoleDialog.h"
#include "app/DCreateObjectDialog.h"
#include "app/DFontLogoDialog.h"
#include "app/DMorphDialog.h"
#include "app/DSphereDeformerDialog.h"
#include "app/DTimeDialog.h"
#include "app/DTreeEditor.h"
#include "app/DViewpointsDialog.h"
#include "app/MainFrame.h"
#include "app/ObjectCreation.h"
#include "app/RulkView.h"
#include "app/ViewHost.h"
#include "base/Reporter.h"
#include "core/YvSceneInfo.h"
#include "geometry/YDeformer.h"
#include "geometry/YShell.h"
#include "geometry/YSphereSubdiv.h"
#include "platform/GlyphOutline.h"
#include "platform/MessageBox.h"
#include "render/RenderState.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/grouping/YvMorph.h"

namespace {

constexpr int kDeformerMouseMode = 13;
const char* const kHeightFieldFilter =
    "Image-Files (*.bmp;*.dib;*.rgb;*.jpg;*.jpeg;*.gif;*.tga;*.ppm;*.png)|*.bmp;*.dib;*.rgb;*.jpg;*.jpeg;*.gif;"
    "*.tga;*.ppm;*.png|RGB-Files (*.rgb)|*.rgb";

// Only a Yes answer gives true; any other answer from the box counts as no.
bool AskYesNo(const char* question) {
    return platform::ShowMessageBox(platform::BoxKind::Question, question, platform::BoxButtons::YesNo) ==
           platform::BoxAnswer::Yes;
}

// Null when there is no browser, no object, or an object that is not a YShell, so callers need
// only one null check.
YShell* ObjectShell(const YView* browser) {
    return browser ? dynamic_cast<YShell*>(browser->object.get()) : nullptr;
}

}  // namespace

// Dispatches the eight geometry commands and reports true for them; any other id gets false and
// nothing is done.
bool CRulkView::HandleGeometryCommand(int id) {
    switch (id) {
        case cmd::kNewObject: OnNewObject(); return true;
        case cmd::kNewFontLogo: OnNewFontLogo(); return true;
        case cmd::kSphereDeformer: OnSphereDeformer(); return true;
        case cmd::kDisableDeformers: OnDisableDeformers(); return true;
        case cmd::kMorph: OnMorph(); return true;
        case cmd::kCombineObjects: OnCombineObjects(); return true;
        case cmd::kTriangulate: OnTriangulate(); return true;
        case cmd::kFlipNormals: OnFlipNormals(); return true;
        default: return false;
    }
}

// The check state is reset to -1 for every id, and only Flip Normals sets it to 1 or 0; ids this
// does not handle return false and leave enabled as it was passed in.
bool CRulkView::UpdateGeometryCommand(int id, bool& enabled, int& check) const {
    check = -1;
    switch (id) {
        case cmd::kSphereDeformer:
        // Enabled for any current object, even one that is not a shell; Triangulate itself then
        // reports that there is no object.
        case cmd::kTriangulate: enabled = browser && browser->object; return true;
        case cmd::kFlipNormals: {
            const YShell* shell = ObjectShell(browser.get());
            enabled = browser && browser->object;
            // Enabled for any object, but checked only when the object is a shell whose flip flag
            // is set, so a non-shell object shows unchecked.
            check = shell && (shell->props & YShell::kFlipNormals) ? 1 : 0;
            return true;
        }
        default: return false;
    }
}

// Called after the world has been replaced; each dialog is refreshed only if it is open. The
// viewpoint selection is cleared so that no viewpoint of the previous world stays selected.
void CRulkView::ReloadWorldDialogs() {
    if (timeDialog) timeDialog->Load();
    if (viewpointsDialog) {
        viewpointsDialog->camera = browser ? browser->camera.get() : nullptr;
        viewpointsDialog->selected = nullptr;
        viewpointsDialog->FillList();
        viewpointsDialog->ToControls();
    }
    // The editors show the new world (the library editor its library again).
    for (DTreeEditor* editor : {treeEditor, libraryEditor})
        if (editor) editor->RefreshTree();
}

// Unlike ReloadWorldDialogs, this keeps the list and the selection, and only points the dialog at
// the current camera and updates its controls.
void CRulkView::RefreshViewpointsDialog() {
    if (!viewpointsDialog) return;
    viewpointsDialog->camera = browser ? browser->camera.get() : nullptr;
    viewpointsDialog->ToControls();
}

// With keepMorph set, the Morph dialog stays open; OnMorph uses this so that it keeps the dialog
// it has just made. Its morph pointer is cleared before it is destroyed.
void CRulkView::CloseGeometryDialogs(bool keepMorph) {
    if (sphereDeformerDialog) {
        sphereDeformerDialog->Destroy();
        sphereDeformerDialog = nullptr;
    }
    if (morphDialog && !keepMorph) {
        morphDialog->morph = nullptr;
        morphDialog->Destroy();
        morphDialog = nullptr;
    }
}

// ---- Create Object ----

void CRulkView::OnNewObject() {
    spinning = 0;
    // The dialog is made once and then kept, so each Create Object starts from the values last
    // entered in createObjectValues.
    if (!createObjectDialog) createObjectDialog = new DCreateObjectDialog(frame_, createObjectValues);
    if (RunModal(*createObjectDialog) != wxID_OK) return;
    CreateObjectFromDialog();
}

void CRulkView::CreateObjectFromDialog() {
    if (!browser) return;
    CreateObjectValues& v = createObjectValues;
    ObjectKind kind = ObjectKind::Built;
    // kind is set by the builder, and shell may still be null; both are checked below.
    YvRef<YShell> shell(BuildObjectOfType(v, kind));
    // The dialog shows a limited step count.
    if (createObjectDialog) createObjectDialog->TransferDataToWindow();
    if (kind == ObjectKind::Unknown) {
        ShowMessage("Unknow object type type '%s'!", v.type.c_str());
        return;
    }
    // For a height field the built shell is not used. If the file chooser is cancelled, control
    // falls through to the "Could not create" message at the end.
    if (kind == ObjectKind::HeightField) {
        wxFileName last(wxString::FromUTF8(lastHeightFieldPath));
        wxFileDialog dialog(frame_, "Read Heightfield from image file", last.GetPath(), last.GetFullName(),
                            kHeightFieldFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (RunModal(dialog) == wxID_OK) {
            CreateHeightField(dialog.GetPath().utf8_string());
            return;
        }
    } else if (shell) {
        // A subdivided sphere makes its mesh on first use; drawing is not
        // such a use, so it is made before it becomes the world.
        if (shell->IsA(&YSphereSubdiv::classType)) static_cast<YSphereSubdiv*>(shell.get())->BuildIfNeeded();
        // Appending needs something to append to; with an empty view the new object replaces the
        // view's contents instead.
        if (v.append && (browser->GetScene() || browser->object)) {
            AppendObject(*shell);
            return;
        }
        browser->SetObject(shell.get(), true);
        // The object made here is no world at an address: the bar no longer
        // names the world it replaced.
        frame_->ShowWorldAddress("");
        ReloadWorldDialogs();
        Invalidate();
        return;
    }
    ShowMessage("Could not create object of type '%s'", v.type.c_str());
}

// TurnObjectIntoScene does nothing when a scene is already shown. If there is still no scene
// afterwards, nothing is appended.
void CRulkView::AppendObject(YShell& shell) {
    // A single object shown so far becomes the scene it stands for first.
    TurnObjectIntoScene();
    YvScene* scene = browser->GetScene();
    if (!scene) return;
    // The world, its address and its edits stay; the object joins it at the
    // top, where the tree editor shows it.
    YvRef<YvNode> node(BuildObjectNode(shell, browser->IsVrml2Scene()));
    // The node is tied to the browser before it joins the scene; the scene info and the bounding
    // box are then rebuilt so that they include it.
    node->setBrowser(browser.get());
    scene->addChild(node.get());
    browser->UpdateSceneInfo(false);
    browser->UpdateSceneBox();
    ReloadWorldDialogs();
    Invalidate();
}

void CRulkView::CreateHeightField(const std::string& path) {
    if (!browser) return;
    // The path is remembered before the build, so the chooser reopens at this file whether or not
    // the build succeeds.
    lastHeightFieldPath = path;
    SetStatusText(("Creating height field " + path).c_str(), 0);
    wxBusyCursor wait;
    YvRef<YvScene> scene(BuildHeightFieldScene(path));
    spinning = 0;
    // The tool windows are closed before the new scene replaces the world they refer to.
    CloseModelessDialogs();
    browser->SetSceneNode(scene.get(), true);
    frame_->ShowWorldAddress("");
    ReloadWorldDialogs();
    Invalidate();
}

// ---- Font logo ----

void CRulkView::OnNewFontLogo() {
    // The tool windows close as soon as the command is chosen, even if the dialog is then
    // cancelled.
    CloseModelessDialogs();
    if (!fontLogoDialog) fontLogoDialog = new DFontLogoDialog(frame_, fontLogoValues);
    if (RunModal(*fontLogoDialog) != wxID_OK) return;
    // A font height of zero means no font has been chosen yet, so the font chooser is offered;
    // cancelling it ends the command.
    if (fontLogoValues.font.height == 0 && !fontLogoDialog->ChooseFont()) return;
    BuildFontLogo();
}

// Returns false only when there is no browser or the font cannot be made; it returns true even
// when no logo shell was built. Outline-only extruded letters become an extrusion scene, and any
// other logo becomes the single object.
bool CRulkView::BuildFontLogo() {
    if (!browser) return false;
    const FontLogoValues& v = fontLogoValues;
    std::unique_ptr<platform::FontContext> font = platform::FontContext::Create(v.font);
    if (!font) {
        ShowMessage("Can\u00b4t create font");
        return false;
    }
    wxBusyCursor wait;
    const char* const creating = "Creating Font logo ...";
    SetStatusText(creating, 0);
    YvRef<YShell> logo(BuildFontLogoShell(*font, v));
    if (logo && v.outlineOnly && v.extrude) {
        YvRef<YvNode> tubes(BuildExtrusionScene(*logo));
        browser->SetSceneNode(tubes.get(), true);
    } else if (logo) {
        browser->SetObject(logo.get(), true);
    }
    if (logo) frame_->ShowWorldAddress("");
    // The letters' walls face both ways.
    if (browser->GetBackfaceCulling()) browser->SetBackfaceCulling(0);
    // Culling is switched off both in the browser setting and in the render state, so the inner
    // walls of the letters are drawn.
    if (browser->renderState) browser->renderState->SetCullMode(RenderState::kCullNone);
    spinning = 0;
    ReloadWorldDialogs();
    EndStatusText(creating);
    Invalidate();
    return true;
}

// ---- Sphere deformer ----

void CRulkView::OnSphereDeformer() {
    if (!browser) return;
    spinning = 0;
    // The deformer is made once with fixed start values and then kept; the dialog reloads from it
    // each time it opens, until Disable Deformers drops it.
    if (!browser->objectDeformer) browser->objectDeformer = std::make_unique<YSphereDeformer>(5.0f, 0, 0, 3.0f, 0.5f);
    if (!sphereDeformerDialog) sphereDeformerDialog = new DSphereDeformerDialog(frame_, *this);
    sphereDeformerDialog->Load();
    sphereDeformerDialog->Show();
}

void CRulkView::OnDisableDeformers() {
    if (sphereDeformerDialog) {
        sphereDeformerDialog->Destroy();
        sphereDeformerDialog = nullptr;
    }
    // Dropping the deformer means the next Sphere Deformer command starts again from the fixed
    // start values.
    if (browser) browser->objectDeformer.reset();
    Invalidate();
}

void CRulkView::OnSphereDeformerChanged() {
    // The mouse mode is switched to the deformer mode only while the dialog's drag option is on;
    // otherwise the mode is left as it was.
    if (browser && browser->objectDeformer && sphereDeformerDialog && sphereDeformerDialog->drag)
        nav.mouseMode = kDeformerMouseMode;
    Invalidate();
}

// ---- Morph ----

void CRulkView::OnMorph() {
    if (!browser) return;
    // At most one combine: a world that still has no Morph node after it ends the command.
    for (int round = 0; round < 2; ++round) {
        if (!morphDialog) morphDialog = new DMorphDialog(frame_, *this);
        if (browser->object) {
            if (consoleDialog) consoleDialog->Hide();
            CloseSceneDialogs();
            CloseGeometryDialogs(true);
            // The local reference keeps the object alive after the browser lets go of it, so that
            // it can be put into the shell holder under the Morph node.
            YvRef<YObject> object = browser->object;
            browser->object = nullptr;
            YvRef<YvScene> scene(browser->BuildSceneFromObject(false));
            YvRef<YvMorph> morph(new YvMorph());
            auto* holder = new YvNodeShell();
            holder->setShell(dynamic_cast<YShell*>(object.get()));
            morph->addChild(holder);
            scene->addChild(morph.get());
            browser->SetSceneNode(scene.get(), false);
        }
        browser->UpdateSceneInfo(false);
        YvMorph* found =
            browser->sceneInfo ? dynamic_cast<YvMorph*>(browser->sceneInfo->morph.get()) : nullptr;
        if (found) {
            morphDialog->morph = found;
            morphDialog->Load();
            morphDialog->Show();
            ReloadWorldDialogs();
            return;
        }
        morphDialog->morph = nullptr;
        if (round > 0 ||
            !AskYesNo("Current scene has no Morph Node\ncombine scene and create a new one ?")) {
            morphDialog->Hide();
            return;
        }
        // A successful combine leaves one object in browser->object, and the next round wraps it.
        // No object means the combine failed, so the command ends.
        OnCombineObjects();
        if (!browser->object) {
            morphDialog->Hide();
            return;
        }
    }
}

void CRulkView::AskToStartAnimation() {
    // Asks only when the animation is not already running.
    if (!browser || browser->clock.animating) return;
    if (AskYesNo("Enable animation now ?")) browser->clock.animating = 1;
}

// ---- Mesh operations ----

void CRulkView::OnCombineObjects() {
    if (!browser) return;
    wxBusyCursor wait;
    SetStatusText("Combining all objects into one ...", 0);
    // A result above zero means the scene became one shell; the tool windows are then closed
    // because they refer to the world that was replaced.
    if (browser->BuildShellFromScene() > 0) {
        CloseModelessDialogs();
        SetStatusText("Combining all objects into one done", 0);
    } else {
        ShowMessage("Could not build shell");
    }
    Invalidate();
}

void CRulkView::OnTriangulate() {
    YShell* shell = ObjectShell(browser.get());
    if (!shell) {
        ShowMessage("Can\u00b4t triangulate, no current object");
        return;
    }
    wxBusyCursor wait;
    SetStatusText("Triangulating current object  ...", 0);
    shell->TriangulateFaces();
    SetStatusText("Triangulation done", 0);
    Invalidate();
}

void CRulkView::OnFlipNormals() {
    YShell* shell = ObjectShell(browser.get());
    if (!shell) {
        // Unlike Triangulate, this goes to the reporter rather than a message box.
        ReportError(GetReporter(), "Flip Normals only supported for single object scenes \n");
        return;
    }
    shell->FlipNormals();
    Invalidate();
}
