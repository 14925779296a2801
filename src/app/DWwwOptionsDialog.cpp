/*
 * Shows a copy of WwwOptions in a two-column BoundDialog whose DialogBinder ties each control to
 * one field of values_ through that field's address. FinishLayout loads the fields into the
 * controls, and the binder's Save checks the controls and writes them back. The three '...'
 * buttons run a file chooser that starts from the edit's current text and writes the chosen path
 * back into both the field and the controls. 'Save now' passes the values to the apply and save
 * callbacks while the dialog stays open.
 */
#include "app/DWwwOptionsDialog.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "app/DAboutDialog.h"
#include "app/DLoaderDialogs.h"

// Cuts the path at its last '/' or '\\', so '/usr/bin/x' gives '/usr/bin'; 'x' and '/x' give an
// empty result.
std::string ChooserFolder(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos || slash == 0) return {};
    return path.substr(0, slash);
}

DWwwOptionsDialog::DWwwOptionsDialog(wxWindow* parent, const WwwOptions& values,
                                     std::function<void(const WwwOptions&)> apply, std::function<void()> save)
    : BoundDialog(parent, "WWW & VRML Scene Options"),
      values_(values),
      apply_(std::move(apply)),
      save_(std::move(save)) {
    // The binder keeps pointers into values_ itself, which is why SetValues assigns into the
    // member instead of rebinding.
    WwwOptions& v = values_;
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* inlines = new wxStaticBoxSizer(wxVERTICAL, this, "Inline Loading");
    // The stored value is the button's position, not its id, so inlineLoading 1 selects 'if
    // needed' and -1 selects no button.
    binder_.Radio(inlines, {{303, "Never"}, {304, "if needed"}, {305, "all"}}, &v.inlineLoading);
    left->Add(inlines, 0, wxALL | wxEXPAND, 2);
    auto* textures = new wxStaticBoxSizer(wxVERTICAL, this, "Starting Texture Loading/Display ");
    binder_.Radio(textures, {{320, "if needed"}, {321, "Ask"}, {322, "always"}}, &v.textureLoading);
    left->Add(textures, 0, wxALL | wxEXPAND, 2);
    // The binder's check on save rejects anything outside 0 to 60.
    binder_.Int(left, 313, "Max inline depth", &v.maxInlineDepth, 0, 60);
    binder_.Check(left, 314, "Incremental updates", &v.incrementalUpdates);
    binder_.Check(left, 344, "Autoplay animations", &v.autoPlay);
    binder_.Check(left, 308, "use initial camera", &v.useInitialCamera);
    binder_.Check(left, 309, "use scene lights", &v.useSceneLights);
    binder_.Check(left, 310, "use spot lights", &v.useSpotLights);
    binder_.Check(left, 324, "head light", &v.headLight);
    binder_.Float(left, 319, "Light scale", &v.lightScale);
    binder_.Text(left, 327, "Ambient light", &v.ambientText);
    binder_.Check(left, 315, "use textures", &v.useTextures);
    binder_.Check(left, 316, "use shapes hints", &v.useShapeHints);
    binder_.Check(left, 317, "use materials", &v.useMaterials);
    binder_.Check(left, 206, "use background", &v.useBackground);
    binder_.Check(left, 325, "sensors in navigation modes", &v.sensorsInNavigation);
    binder_.Check(left, 326, "collision detection", &v.collisionDetection);
    // Each chooser row is a bound text edit plus a '...' button, and the button's id tells Choose
    // which field to change.
    auto chooser = [&](int id, const char* label, std::string* value, int button) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        binder_.Text(row, id, label, value);
        // Fitted to its label: a fixed narrow width leaves no room for it.
        row->Add(new wxButton(this, button, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0, wxALL, 2);
        right->Add(row, 0, wxEXPAND);
        Bind(wxEVT_BUTTON, [this, button](wxCommandEvent&) { Choose(button); }, button);
    };
    chooser(318, "Path to WWW browser", &v.browserPath, kChooseBrowser);
    chooser(307, "Cache directory", &v.cacheDirectory, kChooseCache);
    chooser(328, "Avatar file", &v.avatarFile, kChooseAvatar);
    binder_.Check(right, 331, "use files from Vorlix cache", &v.useFilesFromCache);
    // The 256-character limit applies both inside the edit and in the binder's check on save.
    binder_.Text(right, 311, "Email address", &v.email, 256);
    right->Add(new wxButton(this, kInternetConfig, "Internet Config ..."), 0, wxALL, 2);
    right->Add(new wxButton(this, kSaveNow, "Save now"), 0, wxALL, 2);
    FinishLayout(left, right);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunInternetConfig(this); }, kInternetConfig);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Validate and TransferDataFromWindow must both succeed before the callbacks run; the
        // dialog stays open afterwards.
        if (!Validate() || !TransferDataFromWindow()) return;
        if (apply_) apply_(values_);
        if (save_) save_();
    }, kSaveNow);
}

// Assigns the fields in place and reloads every control from them.
void DWwwOptionsDialog::SetValues(const WwwOptions& values) {
    values_ = values;
    binder_.Load();
}

void DWwwOptionsDialog::Choose(int button) {
    // The edit's current text first, so that the chooser starts from it.
    if (!binder_.Save()) return;
    WwwOptions& v = values_;
    // Any button other than the browser or cache button selects the avatar file.
    std::string* value = button == kChooseBrowser ? &v.browserPath
                         : button == kChooseCache ? &v.cacheDirectory
                                                  : &v.avatarFile;
    wxString title, filter, folder, file;
    if (button == kChooseBrowser) {
        title = "Path to WWW Browser";
        filter = "Executables|*";
        // The browser and avatar choosers open in the folder of the current path with that path as
        // the file; the cache chooser opens in the stored folder itself, with no file.
        folder = wxString::FromUTF8(ChooserFolder(*value));
        file = wxString::FromUTF8(*value);
    } else if (button == kChooseCache) {
        title = "Path for Vorlix WWW cache directory";
        filter = "All files|*";
        folder = wxString::FromUTF8(*value);
    } else {
        title = "Avatar file";
        filter = "Avatar Vrml files|*.wrl";
        folder = wxString::FromUTF8(ChooserFolder(*value));
        file = wxString::FromUTF8(*value);
    }
    wxFileDialog chooser(this, title, folder, file, filter, wxFD_OPEN);
    if (RunModal(chooser) != wxID_OK) return;
    // For the cache, the folder of the picked file is stored, so picking /var/c/x.dat gives
    // /var/c.
    const std::string path = chooser.GetPath().utf8_string();
    *value = button == kChooseCache ? ChooserFolder(path) : path;
    // The field changed behind the controls, so all controls are reloaded; the Save at the start
    // has already kept the other edits.
    binder_.Load();
}
