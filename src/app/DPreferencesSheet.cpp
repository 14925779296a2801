/*
 * Builds the nine-page preference sheet and moves PreferencesValues between its controls. Each
 * page gets its own DialogBinder, and the bound controls point into values_. TransferDataToWindow
 * loads every binder, and TransferDataFromWindow saves them in page order. Spin buttons save the
 * page, change one value through the Spin functions and reload the page. Captions can be replaced
 * from the text table by control id, and the buttons that act at once call the optional functions
 * in PreferencesActions.
 */
#include "app/DPreferencesSheet.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "app/DialogControls.h"
#include "app/UiTextTable.h"

// The delta is subtracted, so a delta of -1 adds one: 30 goes to 31, and stepping down from 1
// stays at 1.
float SpinTargetFps(float value, int delta) { return std::max(value - float(delta), 1.0f); }

float SpinTessellationFactor(float value, int delta) {
    // Each step is half a unit: 1.0 with delta -1 becomes 1.5, while 0.5 with delta 1 gives 0,
    // which the floor lifts to 0.00001.
    return std::max(value - float(delta) * 0.5f, 0.00001f);
}

int SpinCacheMB(int value, int delta) {
    // The result is clamped to 0..kMaxCacheMB and then 0 becomes 1: 1 stepped down gives 1, and
    // kMaxCacheMB stepped up stays kMaxCacheMB.
    const int result = std::clamp(value - delta, 0, kMaxCacheMB);
    return result == 0 ? 1 : result;
}

namespace {

// A spin button beside the last control: up counts as a delta of -1.
void AddSpin(wxWindow* page, wxSizer* sizer, int id, DialogBinder& binder, std::function<void(int delta)> step) {
    sizer->Add(AddClickSpin(page, id, [&binder, step](int click) {
        // Saving first puts any typed text into the values, so the step starts from it; if the
        // text does not save, the click does nothing.
        if (!binder.Save()) return;
        step(-click);
        // Load shows the stepped value in its control.
        binder.Load();
    }), 0, wxALL, 2);
}

// Control captions that the profile's TRIV section replaces: key p<id>.
void OverrideCaptions(wxWindow* page, UiTextTable& texts, std::initializer_list<int> ids) {
    for (int id : ids) {
        std::string text;
        // The key for control 251 is "p251"; an empty result keeps the built-in caption.
        texts.Lookup("p" + std::to_string(id), "", text);
        if (text.empty()) continue;
        // Ids that have no control on this page are passed over.
        if (wxWindow* control = page->FindWindow(id)) control->SetLabel(wxString::FromUTF8(text));
    }
}

void AddChoiceItems(wxWindow* page, int id, const std::vector<std::string>& items) {
    auto* choice = dynamic_cast<wxChoice*>(page->FindWindow(id));
    if (!choice) return;
    // Clearing and then appending in vector order makes each entry's index match its position in
    // the vector.
    choice->Clear();
    for (const std::string& item : items) choice->Append(wxString::FromUTF8(item));
}

}  // namespace

DPreferencesSheet::DPreferencesSheet(wxWindow* parent, const std::string& caption, const PreferencesValues& values,
                                     PreferencesActions actions, UiTextTable& texts)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(caption)), values_(values), actions_(std::move(actions)) {
    pages_ = new wxNotebook(this, wxID_ANY);
    PreferencesValues& v = values_;
    // Each page is a panel with its own binder. binders_ owns the binders through unique_ptr,
    // which keeps their addresses fixed; the spin handlers rely on this because they hold a binder
    // by reference.
    auto page = [&](const char* title) {
        auto* panel = new wxPanel(pages_);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        panel->SetSizer(sizer);
        pages_->AddPage(panel, title);
        binders_.push_back(std::make_unique<DialogBinder>(panel));
        return std::make_tuple(panel, sizer, binders_.back().get());
    };

    {
        auto [p, s, b] = page("Irc Settings");
        b->Text(s, 431, "Default Server", &v.ircServer);
        b->Text(s, 433, "Irc Nickname", &v.ircNick, 8);
        b->Check(s, 442, "Override scripted Values ", &v.ircOverride);
        b->Text(s, 434, "script readable keys", &v.readableSections);
    }
    {
        auto [p, s, b] = page("Themes/Startup");
        b->Text(s, 436, "Startup Theme (Directory)", &v.themeDir);
        b->Check(s, 437, "On Startup restore Last Session", &v.restoreOnStartup);
        b->Check(s, 438, "On Shutdown save Last Session", &v.saveOnShutdown);
        b->Text(s, 439, "Use this HTML Cache Directory", &v.htmlCacheDir);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxButton(p, kSaveSessionNow, "Save Session Now"), 0, wxALL, 2);
        row->Add(new wxButton(p, kClearToOriginal, "Clear to Original"), 0, wxALL, 2);
        s->Add(row);
        // An action left empty makes its button do nothing.
        p->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { if (actions_.saveSession) actions_.saveSession(); },
                kSaveSessionNow);
        p->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { if (actions_.clearToOriginal) actions_.clearToOriginal(); },
                kClearToOriginal);
    }
    {
        auto [p, s, b] = page("Webtexture Properties");
        b->Slider(s, 443, "Thumb Size", 0, 2, &v.thumbSize);
        b->Slider(s, 444, "Html Page Size", 0, 2, &v.pageSize);
        b->Slider(s, 448, "Html Page Visibility\nTimerange", 0, 5, &v.timeRange);
        // The slider spans 100 to 500 MB in steps of 20, with position (MB - 100) / 20, so 200 MB
        // starts at 5 and 600 MB is clamped to 20.
        auto* slider = new wxSlider(p, 445, std::clamp((v.htmlCacheMB - 100) / 20, 0, 20), 0, 20);
        s->Add(new wxStaticText(p, wxID_ANY, "Cache Size  (MB)"), 0, wxALL, 2);
        s->Add(slider, 0, wxALL | wxEXPAND, 2);
        b->Int(s, 446, nullptr, &v.htmlCacheMB, -2147483647, 2147483647);
        b->Check(s, 450, "compress page ", &v.compressHtml);
        // Letting go of the track bar puts its size into the edit.
        wxWindow* panel = p;
        // Only letting go updates the edit: position 5 writes 200. ChangeValue is used, so no text
        // event follows.
        slider->Bind(wxEVT_SCROLL_THUMBRELEASE, [panel, slider](wxScrollEvent&) {
            if (auto* edit = dynamic_cast<wxTextCtrl*>(panel->FindWindow(446)))
                edit->ChangeValue(wxString::Format("%i", slider->GetValue() * 20 + 100));
        });
    }
    {
        auto [p, s, b] = page("Direct 3D");
        std::vector<const char*> none;
        // The choice is created empty and filled next. Its selection is set only when the binders
        // load at the end of the constructor, after the entries exist.
        b->Label(251).Choice(s, 207, "Direct 3D Driver", none, &v.driver);
        AddChoiceItems(p, 207, v.drivers);
        b->Check(s, 1001, "Dither", &v.dither);
        b->Check(s, 389, "Smooth Textures", &v.smoothTextures);
        b->Check(s, 212, "Mip Mapping", &v.mipMapping);
        b->Check(s, 213, "Anti Aliasing", &v.antiAlias);
        b->Check(s, 211, "Use Video Memory (disable for MMX)", &v.useVideoMemory);
        b->Label(252).Choice(s, 210, "Direct 3D Fullscreen Mode", none, &v.mode);
        AddChoiceItems(p, 210, v.modes);
        s->Add(new wxTextCtrl(p, 337, wxString::FromUTF8(v.deviceInfo), wxDefaultPosition, wxSize(300, -1),
                              wxTE_READONLY),
               0, wxALL | wxEXPAND, 2);
        OverrideCaptions(p, texts, {251, 1001, 389, 211, 252, 213, 212});
    }
    {
        auto [p, s, b] = page("Render options");
        b->Check(s, 265, "3D Transform/Lighting in software", &v.softwareLighting);
        b->Check(s, 274, "Use Direct 3D culling", &v.d3dCulling);
        auto* nurbs = new wxStaticBoxSizer(wxVERTICAL, p, "NURBS Settings");
        auto* fps = new wxBoxSizer(wxHORIZONTAL);
        b->Float(fps, 267, "Target Frame Rate FPS", &v.targetFps);
        AddSpin(p, fps, 268, *b, [&v](int delta) { v.targetFps = SpinTargetFps(v.targetFps, delta); });
        nurbs->Add(fps, 0, wxLEFT, 4);
        auto* factor = new wxBoxSizer(wxHORIZONTAL);
        b->Float(factor, 271, "Tessellation Factor", &v.tessellationFactor);
        AddSpin(p, factor, 272, *b,
                [&v](int delta) { v.tessellationFactor = SpinTessellationFactor(v.tessellationFactor, delta); });
        nurbs->Add(factor, 0, wxLEFT, 4);
        b->Choice(nurbs, 269, "NURBS Tessellation Mode", {"Static", "Dynamic  ", "Framerate", "Dynamic & Framerate"},
                  &v.tessellationMode);
        s->Add(nurbs, 0, wxALL | wxEXPAND, 2);
        // The information line says something only when software lighting
        // is asked for but the device cannot give it; without a text it is
        // not shown, where it would look like a field to fill in.
        if (!v.renderInfo.empty())
            s->Add(new wxTextCtrl(p, 337, wxString::FromUTF8(v.renderInfo), wxDefaultPosition, wxSize(300, -1),
                                  wxTE_READONLY),
                   0, wxALL | wxEXPAND, 2);
        OverrideCaptions(p, texts, {264, 265, 269, 267, 271, 274});
    }
    {
        auto [p, s, b] = page("Sound");
        b->Label(253).Int(s, 321, "Number of active Sounds", &v.numSounds, 0, 32);
        b->Check(s, 225, "Use Intel RSX 3D Sound if installed", &v.useRsx);
        b->Label(254).Choice(s, 224, "3D Quality (lower = faster processing)",
                  {"No 3D", "Min quality", "Medium quality", "Max quality"}, &v.soundQuality);
        OverrideCaptions(p, texts, {253, 225, 254});
    }
    {
        auto [p, s, b] = page("General");
        b->Check(s, 234, "verbose VRML warnings", &v.verbose);
        b->Check(s, 235, "exact collision detection", &v.exactCollision);
        OverrideCaptions(p, texts, {250, 249, 233, 235, 234, 217});
    }
    {
        auto [p, s, b] = page("Caching");
        b->Check(s, 228, "Cache Internet VRML Worlds to the harddisk", &v.writeCache);
        b->Label(255).Text(s, 229, "Cache Harddisk Directory", &v.cacheDirectory);
        b->Label(257).Text(s, 230, "Additional Read Only Cache Directories", &v.readonlyDirectories);
        s->Add(new wxStaticText(p, 256, "eg. CDROM:\\cache;D:\\cache"), 0, wxALL, 2);
        OverrideCaptions(p, texts, {228, 255, 257, 256});
    }
    {
        auto [p, s, b] = page("Cache Settings");
        s->Add(new wxStaticText(p, 258, "Check for newer versions"), 0, wxALL, 2);
        b->Radio(s, {{241, "Every Visit"}, {242, "Once per session"}, {243, "After"}}, &v.verifyMode);
        b->Label(261).Int(s, 232, "days", &v.verifyDays, -2147483647, 2147483647);
        auto* use = new wxBoxSizer(wxHORIZONTAL);
        b->Label(259).Int(use, 244, "Amount of Diskspace to use (MB)", &v.useMB, 0, kMaxCacheMB);
        // Both cache sizes use the same spin rule, so after any click each lies in 1..kMaxCacheMB.
        AddSpin(p, use, 246, *b, [&v](int delta) { v.useMB = SpinCacheMB(v.useMB, delta); });
        s->Add(use);
        auto* keep = new wxBoxSizer(wxHORIZONTAL);
        b->Label(260).Int(keep, 245, "Amount of Diskspace to keep free (MB)", &v.keepFreeMB, 0, kMaxCacheMB);
        AddSpin(p, keep, 247, *b, [&v](int delta) { v.keepFreeMB = SpinCacheMB(v.keepFreeMB, delta); });
        s->Add(keep);
        s->Add(new wxButton(p, kEmptyCache, "Empty Cache now ..."), 0, wxALL, 2);
        p->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { if (actions_.emptyCache) actions_.emptyCache(); },
                kEmptyCache);
        OverrideCaptions(p, texts, {241, 242, 243, 258, 261, 259, 260, 231});
    }

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(pages_, 1, wxALL | wxEXPAND, 6);
    // CreateButtonSizer uses the standard OK and Cancel ids, so the dialog's default OK handling
    // calls TransferDataFromWindow and closes only if it returns true.
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 6);
    SetSizerAndFit(top);
    // This runs once every page and choice list is built, so each control receives its value.
    TransferDataToWindow();
}

void DPreferencesSheet::SetValues(const PreferencesValues& values) {
    values_ = values;
    // Assigning in place keeps values_ at the address the binders hold.
    TransferDataToWindow();
}

bool DPreferencesSheet::TransferDataToWindow() {
    for (auto& b : binders_) b->Load();
    return true;
}

bool DPreferencesSheet::TransferDataFromWindow() {
    // Saving stops at the first page whose values do not save, and the sheet stays open. Pages
    // before that one have already written into values_.
    for (auto& b : binders_)
        if (!b->Save()) return false;
    return true;
}
