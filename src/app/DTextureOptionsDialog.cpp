/*
 * Edits texture settings held as plain members. ToControls fills the controls from the members,
 * and FromControls reads them back after validating the largest size. Apply hands the whole dialog
 * to the view's ApplyTextureOptions. Each spin click rewrites its edit's three-number text through
 * SpinTextureText, then reads back and applies, as Apply and Reset do. OK reads back and hides,
 * and Cancel hides without reading. Filters, blend and function are kept as the combo texts
 * themselves.
 */
#include "app/DTextureOptionsDialog.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <utility>

#include "app/DialogControls.h"
#include "app/RulkView.h"
#include "app/ViewHost.h"
#include "base/CLocale.h"

std::string SpinTextureText(int spin, const std::string& text, int delta) {
    // Worked values: scale "1 1 1" with delta +1 gives 0.5 per component (c × 1 × 0.5), with −1
    // gives 2 (c ÷ 0.5), and with +2 stays 1. Rotate "0 0 0" with +1 becomes "0 0 2.5".
    // Translate-x with −1 takes 0.05 off x.
    if (delta == 0) return text;
    float v[3] = {0, 0, 0};
    ParseVector3(text, v[0], v[1], v[2]);
    const float d = float(delta);
    switch (spin) {
        case DTextureOptionsDialog::kScaleSpin:
            for (float& c : v) c = d > 0 ? c * (d * 0.5f) : c / (std::fabs(d) * 0.5f);
            break;
        case DTextureOptionsDialog::kRotateSpin: v[2] += d * 2.5f; break;
        case DTextureOptionsDialog::kTranslateXSpin: v[0] += d * 0.05f; break;
        case DTextureOptionsDialog::kTranslateYSpin: v[1] += d * 0.05f; break;
        // An id that is not one of the four spins returns the text as it came.
        default: return text;
    }
    CNumericScope c;
    return FormatText("%f %f %f", v[0], v[1], v[2]);
}

namespace {

// The edit each spin changes.
int SpinEdit(int spin) {
    // Both translation spins, and any other id, map to the translate edit.
    switch (spin) {
        case DTextureOptionsDialog::kScaleSpin: return DTextureOptionsDialog::kScale;
        case DTextureOptionsDialog::kRotateSpin: return DTextureOptionsDialog::kRotate;
        default: return DTextureOptionsDialog::kTranslate;
    }
}

}  // namespace

DTextureOptionsDialog::DTextureOptionsDialog(wxWindow* parent, CRulkView& view)
    : wxDialog(parent, wxID_ANY, "Texture Options"), view_(view) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddComboRow(this, top, kMinFilter, "Filtering Min",
                {"Nearest", "Linear", "Mipmap_Nearest_Nearest", "Mipmap_Linerar Nearest", "Mipmap_Nearest_Linear",
                 "Mipmap_Linear_Linear"});
    AddComboRow(this, top, kMagFilter, "Filtering Mag", {"Nearest", "Linear"});
    AddComboRow(this, top, kBlend, "Blend", {"Blend", "Modulate", "Decal", "Copy"});
    AddComboRow(this, top, kFunction, "Function",
                {"none", "xyz", "xzy", "yzx", "sphere", "eye xyz", "eye xzy", "exe yzx"});
    // The two wrap switches in one row under their label.
    auto* repeat = new wxBoxSizer(wxHORIZONTAL);
    repeat->Add(new wxStaticText(this, wxID_ANY, "Repeat", wxDefaultPosition, wxSize(110, -1)), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    repeat->Add(new wxCheckBox(this, kRepeatX, "x"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    repeat->Add(new wxCheckBox(this, kRepeatY, "y"), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(repeat, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    // Each spin sits behind the text it changes; the translation's two are
    // named by the axis they move along. Each click is one step up (+1) or
    // down (-1).
    auto spinBehind = [this](wxTextCtrl* edit, int spin, const char* axis) {
        // This is the row AddEditRow built for the edit, so the axis label and the spin land to
        // the right of the text.
        wxSizer* row = edit->GetContainingSizer();
        if (axis) row->Add(new wxStaticText(this, wxID_ANY, axis), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
        row->Add(AddClickSpin(this, spin, [this, spin](int step) { OnSpin(spin, step); }), 0,
                 wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    };
    spinBehind(AddEditRow(this, top, kScale, "Scale"), kScaleSpin, nullptr);
    spinBehind(AddEditRow(this, top, kRotate, "Rotate"), kRotateSpin, nullptr);
    // The translate edit gets two spins, each after its axis letter, and both rewrite the same
    // text.
    wxTextCtrl* translate = AddEditRow(this, top, kTranslate, "Translate");
    spinBehind(translate, kTranslateXSpin, "x");
    spinBehind(translate, kTranslateYSpin, "y");
    AddCheckRow(this, top, kMipmaps, "Generate Mipmaps");
    AddCheckRow(this, top, kWhiteDiffuse, "Use white diffuse color");
    AddCheckRow(this, top, kPerspective, "Perspective Correction");
    AddEditRow(this, top, kMaxSize, "Max &Size");
    AddButtonRow(this, top, {{kReset, "Reset"}, {kApply, "Apply"}, {wxID_OK, "&OK"}, {wxID_CANCEL, "Cancel"}});
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); }, kReset);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (FromControls()) Apply();
    }, kApply);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (FromControls()) Hide();
    }, wxID_OK);
    // Cancel hides without reading back, and values already applied stay applied.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_CANCEL);
}

void DTextureOptionsDialog::ToControls() {
    // The unary plus makes each id an int, so every pair in the list has the same type.
    for (auto [id, text] : {std::pair{+kMinFilter, &minFilter}, {+kMagFilter, &magFilter}, {+kBlend, &blend},
                            {+kFunction, &function}, {+kScale, &scale}, {+kRotate, &rotate},
                            {+kTranslate, &translate}})
        SetControlText(this, id, *text);
    for (auto [id, on] : {std::pair{+kRepeatX, repeatX}, {+kRepeatY, repeatY}, {+kMipmaps, mipmaps},
                          {+kWhiteDiffuse, whiteDiffuse}, {+kPerspective, perspective}})
        SetControlChecked(this, id, on);
    SetControlText(this, kMaxSize, std::to_string(maxSize));
}

bool DTextureOptionsDialog::FromControls() {
    // The size is checked first, in a local, so a refused size (outside 0..12000) leaves every
    // member as it was. An accepted 256.7 is stored truncated as 256.
    float size = float(maxSize);
    if (!ControlFloatInRange(this, kMaxSize, size, 0, 12000)) return false;
    maxSize = int(size);
    for (auto [id, text] : {std::pair{+kMinFilter, &minFilter}, {+kMagFilter, &magFilter}, {+kBlend, &blend},
                            {+kFunction, &function}, {+kScale, &scale}, {+kRotate, &rotate},
                            {+kTranslate, &translate}})
        *text = ControlText(this, id);
    for (auto [id, on] : {std::pair{+kRepeatX, &repeatX}, {+kRepeatY, &repeatY}, {+kMipmaps, &mipmaps},
                          {+kWhiteDiffuse, &whiteDiffuse}, {+kPerspective, &perspective}})
        *on = ControlChecked(this, id);
    return true;
}

void DTextureOptionsDialog::OnSpin(int spin, int delta) {
    if (delta == 0) return;
    const int edit = SpinEdit(spin);
    // The rewritten text goes into the edit before FromControls, so the apply also carries any
    // unapplied changes in the other controls.
    SetControlText(this, edit, SpinTextureText(spin, ControlText(this, edit), delta));
    if (FromControls()) Apply();
}

void DTextureOptionsDialog::OnReset() {
    // Only the transformation is reset. Filters, blend, wrapping and the rest are read back from
    // the controls as they stand.
    SetControlText(this, kRotate, "0 0 0");
    SetControlText(this, kScale, "1 1 1");
    SetControlText(this, kTranslate, "0 0 0");
    if (FromControls()) Apply();
}

void DTextureOptionsDialog::Apply() { view_.ApplyTextureOptions(*this); }
