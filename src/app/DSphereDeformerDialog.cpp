/*
 * A modeless dialog for editing the browser's sphere deformer. Load copies the deformer's radius,
 * strength and display flag into the members and controls. ReadBack validates the controls, copies
 * them into the members and the deformer, and marks the deformer changed. Apply, Enable and Drag
 * go through Changed, which reads back and then tells the view. OK reads back and hides, while
 * Cancel only hides. The deformer is looked up afresh on each use, so with no browser or deformer
 * the members still follow the controls.
 */
#include "app/DSphereDeformerDialog.h"

#include <wx/sizer.h>

#include <cfloat>

#include "app/DialogControls.h"
#include "app/RulkView.h"
#include "base/Matrix4.h"
#include "core/Ymodel.h"
#include "geometry/YDeformer.h"

YSphereDeformer* DSphereDeformerDialog::Deformer() const {
    return view_.browser ? view_.browser->objectDeformer.get() : nullptr;
}

DSphereDeformerDialog::DSphereDeformerDialog(wxWindow* parent, CRulkView& view)
    : wxDialog(parent, wxID_ANY, "Sphere Deformer"), view_(view) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddEditRow(this, top, kRadius, "Radius");
    AddEditRow(this, top, kScale, "Scale");
    AddCheckRow(this, top, kEnable, "Enable");
    AddCheckRow(this, top, kDrag, "Drag ");
    // Display has no handler of its own, so it reaches the deformer only on Apply, Enable, Drag or
    // OK.
    AddCheckRow(this, top, kDisplay, "Display");
    AddButtonRow(this, top, {{kUnsetTransform, "UnSet Transform"}});
    AddButtonRow(this, top, {{kApply, "Apply"}, {wxID_OK, "OK"}, {wxID_CANCEL, "Cancel"}});
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Changed(); }, kApply);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Changed(); }, kEnable);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Changed(); }, kDrag);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        YSphereDeformer* deformer = Deformer();
        if (!deformer) return;
        // Both matrices return to identity and the deformer is marked changed. Only a repaint
        // follows; OnSphereDeformerChanged is not called on this path.
        deformer->transform.SetIdentity();
        deformer->inverseTransform.SetIdentity();
        deformer->hasTransform = 0;
        deformer->changed = 1;
        view_.Invalidate();
    }, kUnsetTransform);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (ReadBack()) Hide();
    }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_CANCEL);
}

void DSphereDeformerDialog::Load() {
    // Enable and Drag are never taken from the deformer, so they keep the members' last values.
    if (YSphereDeformer* deformer = Deformer()) {
        radius = deformer->radius;
        scale = deformer->strength;
        display = deformer->display != 0;
    }
    SetControlFloat(this, kRadius, radius);
    SetControlFloat(this, kScale, scale);
    SetControlChecked(this, kEnable, enable);
    SetControlChecked(this, kDrag, drag);
    SetControlChecked(this, kDisplay, display);
}

bool DSphereDeformerDialog::ReadBack() {
    // The unary plus turns the unnamed enum into int, so every pair has one type. A refused number
    // returns before any check box or the deformer is touched.
    for (auto [id, v] : {std::pair{+kRadius, &radius}, {+kScale, &scale}})
        if (!ControlFloatInRange(this, id, *v, -FLT_MAX, FLT_MAX)) return false;
    enable = ControlChecked(this, kEnable);
    drag = ControlChecked(this, kDrag);
    display = ControlChecked(this, kDisplay);
    if (YSphereDeformer* deformer = Deformer()) {
        deformer->radius = radius;
        deformer->strength = scale;
        deformer->display = display;
        deformer->changed = 1;
    }
    return true;
}

void DSphereDeformerDialog::Changed() {
    if (ReadBack()) view_.OnSphereDeformerChanged();
}
