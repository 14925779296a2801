/*
 * Moves fog settings between the render state, the dialog's public fields and its controls in
 * three steps. Fill copies RenderState into the fields, ToControls writes the fields into the
 * controls, and FromControls reads them back after checking the numbers. Apply and OK both call
 * FromControls; Apply then passes the dialog to the view's ApplyFog, while OK and Cancel only hide
 * the window. quality is never filled from the state and keeps whatever the controls last held.
 */
#include "app/DFogDialog.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cfloat>

#include "app/ChooseColor.h"
#include "app/DialogControls.h"
#include "app/RulkView.h"
#include "app/ViewHost.h"
#include "render/RenderNames.h"
#include "render/RenderState.h"

DFogDialog::DFogDialog(wxWindow* parent, CRulkView& view) : wxDialog(parent, wxID_ANY, "Fog Options"), view_(view) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddComboRow(this, top, kType, "Type", {"linear", "exp", "exp2"});
    AddEditRow(this, top, kStart, "Start");
    AddEditRow(this, top, kEnd, "End");
    AddEditRow(this, top, kDensity, "Density");
    AddEditRow(this, top, kColorText, "Color");
    AddButtonRow(this, top, {{kColor, "Color"}});
    AddCheckRow(this, top, kUseBackground, "use background color");
    AddCheckRow(this, top, kEnable, "Enable");
    AddCheckRow(this, top, kQuality, "Quality");
    AddButtonRow(this, top, {{kApply, "Apply"}, {wxID_OK, "OK"}, {wxID_CANCEL, "Cancel"}});
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        float rgb[3] = {0, 0, 0};
        // The chooser starts from the color field as last filled or read, not from the text now in
        // the edit.
        ParseVector3(color, rgb[0], rgb[1], rgb[2]);
        ChooseColorForEdit(this, dynamic_cast<wxTextCtrl*>(FindWindow(kColorText)), rgb);
    }, kColor);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // ApplyFog is reached only when all three numbers pass the check.
        if (FromControls()) view_.ApplyFog(*this);
    }, kApply);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // OK stores the controls into the fields and hides without calling ApplyFog itself.
        if (FromControls()) Hide();
    }, wxID_OK);
    // Cancel hides without reading the controls, so the fields keep their last values.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_CANCEL);
}

void DFogDialog::Fill(const RenderState& state) {
    enable = state.fogOn;
    const char* name = FogModeName(state.fogMode);
    // A fog mode that FogModeName has no name for leaves type empty.
    type = name ? name : "";
    density = state.fogDensity;
    start = state.fogStart;
    end = state.fogEnd;
    useBackground = state.fogColorFromBackground;
    color = FormatVector3(state.fogColor[0], state.fogColor[1], state.fogColor[2]);
}

void DFogDialog::ToControls() {
    SetControlText(this, kType, type);
    SetControlFloat(this, kStart, start);
    SetControlFloat(this, kEnd, end);
    SetControlFloat(this, kDensity, density);
    SetControlText(this, kColorText, color);
    SetControlChecked(this, kUseBackground, useBackground);
    SetControlChecked(this, kEnable, enable);
    SetControlChecked(this, kQuality, quality);
}

bool DFogDialog::FromControls() {
    // The unary + turns each enum constant into an int so the braced list deduces one pair type. A
    // failing number returns before the text and check fields are read, though numbers checked
    // before it may already be stored.
    for (auto [id, v] : {std::pair{+kStart, &start}, {+kEnd, &end}, {+kDensity, &density}})
        if (!ControlFloatInRange(this, id, *v, -FLT_MAX, FLT_MAX)) return false;
    type = ControlText(this, kType);
    color = ControlText(this, kColorText);
    useBackground = ControlChecked(this, kUseBackground);
    enable = ControlChecked(this, kEnable);
    quality = ControlChecked(this, kQuality);
    return true;
}
