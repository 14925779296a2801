// The view's scene and texture tool dialogs: viewpoints, material, fog,
// background colour and image, the animation clock, texture options and the
// texture parametrization, with the commands that open and apply them.
#include <wx/filedlg.h>
#include <wx/utils.h>

#include <cstring>
#include <filesystem>

#include "app/ChooseColor.h"
#include "app/Commands.h"
#include "app/DAboutDialog.h"
#include "app/DBackgroundDialog.h"
#include "app/DFogDialog.h"
#include "app/DMaterialDialog.h"
#include "app/DParametrizationDialog.h"
#include "app/DTextureOptionsDialog.h"
#include "app/DTimeDialog.h"
#include "app/DViewpointsDialog.h"
#include "app/MainFrame.h"
#include "app/RulkView.h"
#include "app/SceneDialogCommands.h"
#include "app/ViewCanvas.h"
#include "app/ViewHost.h"
#include "base/Reporter.h"
#include "geometry/YParameter.h"
#include "platform/Settings.h"
#include "render/RenderNames.h"
#include "render/RenderState.h"

namespace {

// Render-state ids passed to SetRenderState when fog is switched off and when perspective
// texturing is set.
constexpr int kFogEnableState = 28;
constexpr int kPerspectiveState = 4;
// Radians per degree (pi/180); for example, 90 degrees times kDegree gives about 1.5708.
constexpr float kDegree = 0.017453292f;

// Destroys a dialog if it is open and nulls the pointer, so that the next command makes a fresh
// one; a null pointer is left alone.
template <class T>
void DestroyDialog(T*& dialog) {
    if (!dialog) return;
    dialog->Destroy();
    dialog = nullptr;
}

}  // namespace

// The list and controls are refilled on every opening, unlike the fog and texture dialogs, which
// are filled only when they are created.
void CRulkView::OnViewpoints() {
    if (!viewpointsDialog) viewpointsDialog = new DViewpointsDialog(frame_, *this);
    viewpointsDialog->camera = browser ? browser->camera.get() : nullptr;
    viewpointsDialog->selected = nullptr;
    viewpointsDialog->FillList();
    viewpointsDialog->ToControls();
    viewpointsDialog->Show();
}

void CRulkView::OnEditMaterial() {
    if (!materialDialog) materialDialog = new DMaterialDialog(frame_, *this);
    materialDialog->Fill();
    materialDialog->ToControls();
    materialDialog->Show();
}

bool CRulkView::LoadMaterialFile() {
    if (!browser || !browser->renderState) return false;
    // The chooser starts with the last material file name, and no folder is given.
    wxFileDialog dialog(frame_, "Read Material from ASCII File", "", wxString::FromUTF8(lastMaterialPath),
                        "Material-Files (*.3dm)|*.3dm", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (RunModal(dialog) != wxID_OK) return false;
    return LoadMaterialFrom(dialog.GetPath().utf8_string());
}

bool CRulkView::LoadMaterialFrom(const std::string& path) {
    if (!browser || !browser->renderState) return false;
    wxBusyCursor wait;
    // A file that cannot be read or is no material file is reported and leaves
    // the material as it is; any other is applied by the browser, as far as it
    // could be read.
    MaterialSpec probe;
    // The file is read into a probe first, and a result of 0 rejects it. The browser then reads
    // the file again itself, and the path is remembered only after that.
    if (probe.ReadFile(path.c_str()) == 0) {
        ReportError(GetReporter(), "Could not read material file '%s'", path.c_str());
        return false;
    }
    browser->LoadMaterialFile(path.c_str());
    Invalidate();
    lastMaterialPath = path;
    return true;
}

void CRulkView::ApplyMaterialDialog(const DMaterialDialog& d) {
    if (browser) browser->SetMaterial(d.ambient, d.diffuse, d.specular, d.emission, d.shininess, d.alpha);
    Invalidate();
}

void CRulkView::OnEditBackgroundColor() {
    if (!browser) return;
    float rgb[3];
    browser->GetBackgroundColor(rgb[0], rgb[1], rgb[2]);
    // A cancelled colour chooser leaves the background as it was.
    if (!ChooseColorRgb(frame_, rgb)) return;
    browser->SetBackgroundColor(rgb[0], rgb[1], rgb[2]);
    Invalidate();
}

void CRulkView::OnBackgroundOptions() {
    // Made afresh for each opening and modal; the callback lets the dialog redraw the view while
    // it is open.
    DBackgroundDialog dialog(frame_, [this] { Invalidate(); });
    if (RunModal(dialog) == wxID_OK) Invalidate();
}

namespace {

// The image file chooser of the background and texture commands, starting at
// current (a file, or a folder ending in '/'); empty when cancelled.
std::string ChooseImageFile(wxWindow* parent, const char* title, const std::string& current) {
    // current is split into a folder and a name: "tex/a.png" gives folder "tex" and name "a.png",
    // while "tex/" gives folder "tex" and an empty name.
    const std::filesystem::path start(current);
    wxFileDialog dialog(parent, title, wxString::FromUTF8(start.parent_path().string()),
                        wxString::FromUTF8(start.filename().string()),
                        "Image-Files (*.bmp;*.dib;*.rgb;*.jpg;*.jpeg;*.gif;*.tga;*.ppm;*.png)|*.bmp;*.dib;*.rgb;"
                        "*.jpg;*.jpeg;*.gif;*.tga;*.ppm;*.png|RGB-Files (*.rgb)|*.rgb",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (RunModal(dialog) != wxID_OK) return {};
    return dialog.GetPath().utf8_string();
}

}  // namespace

bool CRulkView::LoadBackgroundImageFile() {
    if (!browser) return false;
    const std::string path = ChooseImageFile(frame_, "Read Background from image file", browser->backgroundImageUrl);
    return !path.empty() && LoadBackgroundImageFrom(path);
}

bool CRulkView::LoadTextureFile() {
    if (!browser) return false;
    // The chooser opens in the folder of the texture in use.
    const std::string folder = std::filesystem::path(browser->textureFile).parent_path().string();
    // The trailing '/' makes ChooseImageFile take the folder as a folder, not as a file name: a
    // textureFile of "maps/wood.jpg" gives "maps/", so the chooser opens in maps with no name. An
    // empty folder is passed on as it is.
    const std::string path =
        ChooseImageFile(frame_, "Read Texture from image file", folder.empty() ? folder : folder + "/");
    return !path.empty() && LoadTextureFrom(path);
}

bool CRulkView::LoadTextureFrom(const std::string& path) {
    if (!browser) return false;
    SetStatusText(("Reading texture " + path + "...").c_str(), 4);
    int result = 0;
    {
        wxBusyCursor wait;
        result = browser->SetDefaultTexture(path.c_str(), 0);
    }
    if (result < 0) ReportWarning(GetReporter(), "Error reading texture file %s", path.c_str());
    // Texturing is switched on even when the read failed; the result then still returns false.
    browser->SetTexturing(1);
    Invalidate();
    SetStatusText(("Texture " + path).c_str(), 0);
    return result >= 0;
}

bool CRulkView::LoadBackgroundImageFrom(const std::string& path) {
    if (!browser) return false;
    browser->SetBackgroundImage(path.c_str());
    Invalidate();
    SetStatusText(("Background " + path).c_str(), 0);
    return true;
}

void CRulkView::OnResetBackgroundImage() {
    if (browser) browser->SetBackgroundImage("");
    Invalidate();
}

void CRulkView::OnFogOptions() {
    // The dialog is filled from the render state only when it is made, so reopening it shows the
    // values it last held.
    if (!fogDialog) {
        fogDialog = new DFogDialog(frame_, *this);
        if (browser && browser->renderState) fogDialog->Fill(*browser->renderState);
        fogDialog->ToControls();
    }
    fogDialog->Show();
}

void CRulkView::ApplyFog(const DFogDialog& d) {
    if (browser && browser->renderState) {
        RenderState& rs = *browser->renderState;
        const bool wasOn = rs.fogOn;
        rs.fogOn = d.enable;
        // A fog type name that is not recognised keeps the current mode.
        const int mode = FogModeFromName(d.type.c_str());
        if (mode >= 0) rs.fogMode = mode;
        rs.fogDensity = d.density;
        rs.fogStart = d.start;
        rs.fogEnd = d.end;
        rs.fogColorFromBackground = d.useBackground;
        ParseVector3(d.color, rs.fogColor[0], rs.fogColor[1], rs.fogColor[2]);
        rs.fogColor[3] = 1.0f;
        // Fog that is on is applied again with the new values. Fog switched off is disabled on the
        // device only if it was on or had been applied; otherwise nothing is sent.
        if (rs.fogOn) {
            rs.ApplyFog();
        } else if (wasOn || rs.fogApplied) {
            rs.fogApplied = false;
            rs.SetRenderState(kFogEnableState, 0);
        }
    }
    Invalidate();
}

void CRulkView::OnTimeDialog() {
    if (!timeDialog) timeDialog = new DTimeDialog(frame_, *this);
    timeDialog->Load();
    timeDialog->Show();
}

void CRulkView::OnAnimate() {
    if (!browser) return;
    YAnimationClock& clock = browser->clock;
    // While running, the command toggles the pause; when stopped, it starts the animation
    // unpaused.
    if (clock.animating) {
        clock.animationPaused = !clock.animationPaused;
    } else {
        clock.animationPaused = 0;
        clock.animating = 1;
    }
    if (timeDialog) timeDialog->Load();
}

bool CRulkView::IsAnimateChecked() const {
    // Shown as checked only while the animation runs unpaused.
    return browser && browser->clock.animating && !browser->clock.animationPaused;
}

void CRulkView::OnTextureOptions() {
    if (!textureOptionsDialog) {
        textureOptionsDialog = new DTextureOptionsDialog(frame_, *this);
        FillTextureOptions(*textureOptionsDialog);
        textureOptionsDialog->ToControls();
    }
    textureOptionsDialog->Show();
}

void CRulkView::FillTextureOptions(DTextureOptionsDialog& d) {
    if (!browser || !browser->renderState) return;
    const RenderState& rs = *browser->renderState;
    // A null name from the lookup tables becomes an empty string in the dialog.
    auto name = [](const char* text) { return std::string(text ? text : ""); };
    d.minFilter = name(FilterName(rs.minFilter));
    d.magFilter = name(FilterName(rs.magFilter));
    d.blend = name(EnumNameFromValue(kTextureBlendNames, rs.textureBlend));
    d.repeatX = rs.wrapU;
    d.repeatY = rs.wrapV;
    d.mipmaps = rs.mipMapOption;
    d.whiteDiffuse = rs.texturesReplaceDiffuse;
    d.rotate = FormatVector3(rs.textureRotation[0], rs.textureRotation[1], rs.textureRotation[2]);
    d.scale = FormatVector3(rs.textureScale[0], rs.textureScale[1], rs.textureScale[2]);
    d.translate = FormatVector3(rs.textureTranslation[0], rs.textureTranslation[1], rs.textureTranslation[2]);
    d.perspective = rs.texturePerspective;
    int w = 0, h = 0;
    rs.GetMaxTextureSize(w, h);
    // Only the width is shown; ApplyTextureOptions sets both sides from this one value.
    d.maxSize = w;
}

void CRulkView::ApplyTextureOptions(const DTextureOptionsDialog& d) {
    if (browser && browser->renderState) {
        RenderState& rs = *browser->renderState;
        // The list's misspelt item stands for the filter it shows.
        const char* minName = d.minFilter == "Mipmap_Linerar Nearest" ? "Mipmap_Linear_Nearest" : d.minFilter.c_str();
        const int minFilter = FilterFromName(minName);
        // A result of 0 or less means the name was not recognised, and the current filter is kept;
        // the same holds for the magnifying filter and the blend.
        if (minFilter > 0) rs.minFilter = minFilter;
        const int magFilter = FilterFromName(d.magFilter.c_str());
        if (magFilter > 0) {
            // The magnifying filter is the "Smooth Textures" choice of the
            // other dialogs, and is remembered with them.
            rs.magFilter = magFilter;
            // Only the Linear filter counts as smooth (1); any other known filter stores 0.
            browser->textureFilter = magFilter == FilterFromName("Linear") ? 1 : 0;
            settings_.SetInt("Direct3D", "textureFiltering", browser->textureFilter);
        }
        const int blend = EnumValueFromName(kTextureBlendNames, d.blend.c_str());
        // Shapes take the blend of textured faces from the best-blend member; the
        // other is what the device was last told.
        if (blend > 0) rs.textureBlend = rs.bestBlend = blend;
        rs.wrapU = d.repeatX;
        rs.wrapV = d.repeatY;
        rs.mipMapOption = d.mipmaps;
        rs.texturesReplaceDiffuse = d.whiteDiffuse;
        ParseVector3(d.rotate, rs.textureRotation[0], rs.textureRotation[1], rs.textureRotation[2]);
        ParseVector3(d.scale, rs.textureScale[0], rs.textureScale[1], rs.textureScale[2]);
        ParseVector3(d.translate, rs.textureTranslation[0], rs.textureTranslation[1], rs.textureTranslation[2]);
        // The filter states are sent after both filters have been set, so the device gets the pair
        // chosen in the dialog.
        rs.EmitTextureFilterStates();
        rs.texturePerspective = d.perspective;
        rs.SetRenderState(kPerspectiveState, d.perspective ? 1 : 0);
        rs.SetMaxTextureSize(d.maxSize, d.maxSize);
        rs.ReleaseBuffers();
    }
    Invalidate();
}

// The browser holds the parametrisation and applies it in its frame; the view
// keeps one of its own only while there is no browser.
YParameter& CRulkView::Parameter() {
    // The parametrisation is taken from the browser when there is one and from the view otherwise,
    // and a default one is made on first use.
    std::unique_ptr<YParameter>& held = browser ? browser->objectParameter : parameter;
    if (!held) held = std::make_unique<YParameter>();
    return *held;
}

void CRulkView::OnParametrization() {
    if (!parameterDialog) {
        parameterDialog = new DParametrizationDialog(frame_, *this);
        FillParametrization(*parameterDialog);
        parameterDialog->ToControls();
    }
    parameterDialog->Show();
}

void CRulkView::FillParametrization(DParametrizationDialog& d) {
    YParameter& p = Parameter();
    d.surface = p.surfaceName;
    d.source = p.sourceName;
    d.mapping = p.mappingName;
    d.enable = p.enabled != 0;
    d.normalize = p.normalizeToBox != 0;
    d.displaySurface = p.options[0] != 0;
    d.displayMapped = p.options[1] != 0;
    float scale[3], shear[3], angles[3], translation[3];
    p.transform.Decompose(scale, shear, angles, translation);
    d.scale = FormatVector3(scale[0], scale[1], scale[2]);
    // Angles are stored in radians and shown in degrees; for example, 1.5708 divided by kDegree
    // shows about 90.
    d.rotate = FormatVector3(angles[0] / kDegree, angles[1] / kDegree, angles[2] / kDegree);
    d.translate = FormatVector3(translation[0], translation[1], translation[2]);
}

void CRulkView::ApplyParametrization(const DParametrizationDialog& d) {
    YParameter& p = Parameter();
    // Any apply marks the parametrisation as in use, even if enable is off.
    parameterInUse = true;
    p.SetSurface(d.surface.c_str());
    p.SetSource(d.source.c_str());
    p.SetMapping(d.mapping.c_str());
    p.enabled = d.enable;
    p.normalizeToBox = d.normalize;
    p.options[0] = d.displaySurface;
    p.options[1] = d.displayMapped;
    Point3 scale{1, 1, 1}, angles{0, 0, 0}, translation{0, 0, 0};
    ParseVector3(d.scale, scale.x, scale.y, scale.z);
    ParseVector3(d.rotate, angles.x, angles.y, angles.z);
    ParseVector3(d.translate, translation.x, translation.y, translation.z);
    // The dialog has no shear field, so shear is always composed as zero, and the shear read out
    // in FillParametrization is dropped.
    p.transform.Compose(scale, Point3{0, 0, 0}, angles * kDegree, translation);
    // The inverse is rebuilt together with the transform, and dirty marks the parametrisation to
    // be applied again.
    p.inverseTransform.SetInverse(p.transform);
    p.hasTransform = 1;
    p.dirty = 1;
    Invalidate();
}

void CRulkView::OnSceneDialogClosed(wxDialog* dialog) {
    if (!dialog) return;
    // Only the viewpoints and time dialogs are forgotten here; the pointers of other dialogs are
    // left as they are.
    if (dialog == viewpointsDialog) DestroyDialog(viewpointsDialog);
    else if (dialog == timeDialog) DestroyDialog(timeDialog);
}

float CRulkView::GetMoveSpeed() const {
    // The speed defaults to 1 when there is no canvas or the canvas gives no speed; SetMoveSpeed
    // likewise does nothing in that case.
    const float* speed = canvas_ ? canvas_->MoveSpeed() : nullptr;
    return speed ? *speed : 1.0f;
}

void CRulkView::SetMoveSpeed(float speed) {
    if (float* s = canvas_ ? canvas_->MoveSpeed() : nullptr) *s = speed;
}

// Destroys each scene dialog that is held by a pointer; the background dialog is modal and is not
// held.
void CRulkView::CloseSceneDialogs() {
    DestroyDialog(viewpointsDialog);
    DestroyDialog(materialDialog);
    DestroyDialog(fogDialog);
    DestroyDialog(timeDialog);
    DestroyDialog(textureOptionsDialog);
    DestroyDialog(parameterDialog);
}

bool HandleSceneDialogCommand(CRulkView& view, int id) {
    switch (id) {
        case cmd::kViewpoints: view.OnViewpoints(); return true;
        case cmd::kEditMaterial: view.OnEditMaterial(); return true;
        // The results of the load commands are not used here; any failure has already been
        // reported or was a cancel.
        case cmd::kLoadMaterial: view.LoadMaterialFile(); return true;
        case cmd::kBackgroundColor: view.OnEditBackgroundColor(); return true;
        case cmd::kBackgroundOptions: view.OnBackgroundOptions(); return true;
        case cmd::kBackgroundImage: view.LoadBackgroundImageFile(); return true;
        case cmd::kLoadTexture: view.LoadTextureFile(); return true;
        case cmd::kResetBackgroundImage: view.OnResetBackgroundImage(); return true;
        case cmd::kFogOptions: view.OnFogOptions(); return true;
        case cmd::kTimeDialog: view.OnTimeDialog(); return true;
        case cmd::kAnimate: view.OnAnimate(); return true;
        case cmd::kTextureOptions: view.OnTextureOptions(); return true;
        case cmd::kParametrization: view.OnParametrization(); return true;
        default: return false;
    }
}

bool UpdateSceneDialogCommand(const CRulkView& view, int id, bool& checked) {
    // Animate is the only scene command with a check state.
    if (id != cmd::kAnimate) return false;
    checked = view.IsAnimateChecked();
    return true;
}
