/*
 * Builds the modeless Parametrization dialog and moves its values between the controls and the
 * public members. ToControls and FromControls walk the same id-to-member lists: strings for the
 * combo and edit rows, and bools for the check rows. The Apply and OK handlers call FromControls
 * before handing the dialog to the view, so the view reads the members rather than the controls.
 */
#include "app/DParametrizationDialog.h"

#include <wx/sizer.h>

#include <utility>

#include "app/DialogControls.h"
#include "app/RulkView.h"

DParametrizationDialog::DParametrizationDialog(wxWindow* parent, CRulkView& view)
    : wxDialog(parent, wxID_ANY, "Parametrization Options"), view_(view) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddComboRow(this, top, kSurface, "Surface", {"xyz", "xzy", "yzx", "sphere", "cylinder", "plane"});
    AddComboRow(this, top, kSource, "Source",
                {"native", "vertex", "vertex normal", "vertex color", "vertex parameter"});
    AddComboRow(this, top, kMapping, "Mapping",
                {"project", "intersect point + normal", "intersect center + normal", "intersect reflected eye ray",
                 "intersect eye ray"});
    AddCheckRow(this, top, kNormalize, "Normalize to objects bounds");
    AddCheckRow(this, top, kDisplaySurface, "Display Surface");
    AddCheckRow(this, top, kDisplayMapped, "Display mapped object");
    AddCheckRow(this, top, kEnable, "Enable");
    const std::pair<int, const char*> edits[] = {{kScale, "Scale"}, {kRotate, "Rotate"}, {kTranslate, "Translate"}};
    for (const auto& [id, label] : edits) AddEditRow(this, top, id, label);
    // OK and Cancel get their own handlers below, so neither ends the dialog; each at most hides
    // it.
    AddButtonRow(this, top, {{kReset, "Reset"}, {kApply, "Apply"}, {wxID_OK, "&OK"}, {wxID_CANCEL, "Cancel"}});
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); }, kReset);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        FromControls();
        view_.ApplyParametrization(*this);
    }, kApply);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        FromControls();
        // Unlike Apply, OK hides the dialog first and then applies.
        Hide();
        view_.ApplyParametrization(*this);
    }, wxID_OK);
    // Cancel leaves the members as they were, but edited controls keep their text until ToControls
    // runs again.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_CANCEL);
}

void DParametrizationDialog::ToControls() {
    // Unary plus turns each enum constant into int, so every pair is std::pair<int, std::string*>
    // and the braced list has one element type.
    for (auto [id, text] : {std::pair{+kSurface, &surface}, {+kSource, &source}, {+kMapping, &mapping},
                            {+kScale, &scale}, {+kRotate, &rotate}, {+kTranslate, &translate}})
        SetControlText(this, id, *text);
    // The bools are taken by value here; FromControls takes their addresses so it can write them.
    for (auto [id, on] : {std::pair{+kNormalize, normalize}, {+kDisplaySurface, displaySurface},
                          {+kDisplayMapped, displayMapped}, {+kEnable, enable}})
        SetControlChecked(this, id, on);
}

void DParametrizationDialog::FromControls() {
    for (auto [id, text] : {std::pair{+kSurface, &surface}, {+kSource, &source}, {+kMapping, &mapping},
                            {+kScale, &scale}, {+kRotate, &rotate}, {+kTranslate, &translate}})
        *text = ControlText(this, id);
    for (auto [id, on] : {std::pair{+kNormalize, &normalize}, {+kDisplaySurface, &displaySurface},
                          {+kDisplayMapped, &displayMapped}, {+kEnable, &enable}})
        *on = ControlChecked(this, id);
}

void DParametrizationDialog::OnReset() {
    // Only the control texts change; the members and the view stay as they were until Apply or OK
    // reads the controls back.
    SetControlText(this, kRotate, "0 0 0");
    SetControlText(this, kScale, "1 1 1");
    SetControlText(this, kTranslate, "0 0 0");
}
