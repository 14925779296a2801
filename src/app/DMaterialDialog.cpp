/*
 * Runs the modeless Material dialog and moves material values between the browser, the dialog's
 * public members and its edits. Fill reads the browser's material, ToControls writes the members
 * into the edits (each colour as one three-number text), and FromControls reads them back after
 * range checks. Apply and the colour button then hand the whole dialog to the view. OK and Cancel
 * only hide the window, so it can be shown again later.
 */
#include "app/DMaterialDialog.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/ChooseColor.h"
#include "app/DialogControls.h"
#include "app/RulkView.h"
#include "app/ViewHost.h"
#include "core/Ymodel.h"

DMaterialDialog::DMaterialDialog(wxWindow* parent, CRulkView& view)
    : wxDialog(parent, wxID_ANY, "Material"), view_(view) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    const std::pair<int, const char*> colors[] = {
        {kDiffuse, "Diffuse"}, {kAmbient, "Ambient"}, {kSpecular, "Specular"}, {kEmission, "Emission"}};
    for (const auto& [id, label] : colors) {
        wxTextCtrl* edit = AddEditRow(this, top, id, label);
        // Each colour edit records its id when it gains focus, so the colour button knows which of
        // the four colours to change. Skip lets the focus change proceed as usual.
        edit->Bind(wxEVT_SET_FOCUS, [this, id = id](wxFocusEvent& e) {
            focusedEdit = id;
            e.Skip();
        });
    }
    AddEditRow(this, top, kShininess, "Shininess");
    AddEditRow(this, top, kAlpha, "Alpha");
    AddButtonRow(this, top, {{kColor, "&Color ..."}, {kApply, "Apply"}, {kLoad, "&Load ..."}});
    AddButtonRow(this, top, {{wxID_OK, "&OK"}, {wxID_CANCEL, "Cancel"}});
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (FromControls()) view_.ApplyMaterialDialog(*this);
    }, kApply);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The edit is rewritten even when the chooser is cancelled.
        float* color = focusedEdit == kAmbient    ? ambient
                       : focusedEdit == kSpecular ? specular
                       : focusedEdit == kEmission ? emission
                                                  : diffuse;
        // The chooser works on a copy of the colour. Focus on a non-colour control leaves
        // focusedEdit at the last colour edit, which is diffuse at first.
        float rgb[3] = {color[0], color[1], color[2]};
        auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(focusedEdit));
        // When ChooseColorForEdit returns true the edit is left as it set it. Either way the text
        // then goes through FromControls, so a refused shininess or alpha stops the apply.
        if (edit && !ChooseColorForEdit(this, edit, rgb)) edit->ChangeValue(FormatVector3(rgb[0], rgb[1], rgb[2]));
        if (FromControls()) view_.ApplyMaterialDialog(*this);
    }, kColor);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // A failed or cancelled load leaves both the members and the edits untouched.
        if (!view_.LoadMaterialFile()) return;
        Fill();
        ToControls();
    }, kLoad);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // OK hides the dialog only when both ranges pass, and unlike Apply it does not hand the
        // values to the view.
        if (FromControls()) Hide();
    }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_CANCEL);
}

void DMaterialDialog::Fill() {
    if (view_.browser) view_.browser->GetMaterial(ambient, diffuse, specular, emission, shininess, alpha);
}

void DMaterialDialog::ToControls() {
    // The unary + turns each enum into an int, so every pair has the same type, int with float*. c
    // points at the member array itself, which lets FromControls write straight into it.
    for (auto [id, c] : {std::pair{+kDiffuse, diffuse}, {+kAmbient, ambient}, {+kSpecular, specular},
                         {+kEmission, emission}})
        SetControlText(this, id, FormatVector3(c[0], c[1], c[2]));
    SetControlFloat(this, kShininess, shininess);
    SetControlFloat(this, kAlpha, alpha);
}

bool DMaterialDialog::FromControls() {
    // Shininess must lie in 0..128 and alpha in 0..1. The colours are read only after both checks
    // pass.
    if (!ControlFloatInRange(this, kShininess, shininess, 0, 128)) return false;
    if (!ControlFloatInRange(this, kAlpha, alpha, 0, 1)) return false;
    for (auto [id, c] : {std::pair{+kDiffuse, diffuse}, {+kAmbient, ambient}, {+kSpecular, specular},
                         {+kEmission, emission}})
        ParseVector3(ControlText(this, id), c[0], c[1], c[2]);
    return true;
}
