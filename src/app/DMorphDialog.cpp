/*
 * Edits one YvMorph node through an effect combo, check boxes, seven edit-and-slider rows and a
 * rotation text. The kSliderRows table pairs each edit and slider id with a member pointer and a
 * range, and it drives building, binding, Load and ReadBack alike. Load copies the node's fields
 * into the members and then into the controls. ReadBack checks the edits, copies them into the
 * members and, when a node is set, into its fields. Apply is ReadBack followed by a redraw; it
 * runs on combo and check changes, on the Apply button, and on each released slider thumb.
 */
#include "app/DMorphDialog.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cfloat>

#include "app/DFloatSlider.h"
#include "app/DialogControls.h"
#include "app/ObjectCreation.h"
#include "app/RulkView.h"
#include "nodes/grouping/YvMorph.h"

namespace {

struct SliderRow {
    int edit, slider;
    const char* label;
    // A pointer to a float member of DMorphDialog, so one table serves every row through
    // this->*value.
    float DMorphDialog::*value;
    float minimum, maximum;
};

constexpr float kMin = DMorphDialog::kRangeMin, kMax = DMorphDialog::kRangeMax;
// Slider ranges by row: the scales and radius run -2..2, waves 0..10, and the times 0..1. The
// edits themselves accept any float, since ReadBack checks -FLT_MAX..FLT_MAX.
const SliderRow kSliderRows[7] = {
    {DMorphDialog::kScale1, DMorphDialog::kScale1Slider, "Scale 1", &DMorphDialog::scale1, kMin, kMax},
    {DMorphDialog::kScale2, DMorphDialog::kScale2Slider, "Scale 2", &DMorphDialog::scale2, kMin, kMax},
    {DMorphDialog::kRadius, DMorphDialog::kRadiusSlider, "Radius", &DMorphDialog::radius, kMin, kMax},
    {DMorphDialog::kWaves, DMorphDialog::kWavesSlider, "#waves", &DMorphDialog::waves, 0, 10},
    {DMorphDialog::kScale, DMorphDialog::kScaleSlider, "Scale", &DMorphDialog::scale, kMin, kMax},
    {DMorphDialog::kT0, DMorphDialog::kT0Slider, "t0", &DMorphDialog::t0, 0, 1},
    {DMorphDialog::kT1, DMorphDialog::kT1Slider, "t1", &DMorphDialog::t1, 0, 1},
};

}  // namespace

DMorphDialog::DMorphDialog(wxWindow* parent, CRulkView& view) : wxDialog(parent, wxID_ANY, "Morph"), view_(view) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddComboRow(this, top, kType, "Effect",
                {"NONE", "SPHERE", "CYLINDER", "CONE", "BOX", "HANTEL", "WAVE", "SWIRL", "WAVING", "MELT", "BEND",
                 "TWIST", "TAPER", "PINCH"},
                false);
    AddCheckRow(this, top, kHermite, "use normals for interpolation");
    for (size_t i = 0; i < 7; ++i) {
        const SliderRow& row = kSliderRows[i];
        AddEditRow(this, top, row.edit, row.label);
        // Create makes the slider a child of this dialog, so wx destroys it with the dialog.
        sliders[i] = new DFloatSlider();
        sliders[i]->Create(this, row.slider);
        top->Add(sliders[i], 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
        // Offset has no slider and no table row; its edit is placed right after the #waves slider.
        if (row.edit == kWaves) AddEditRow(this, top, kOffset, "Offset");
    }
    AddCheckRow(this, top, kCycle, "Cycle");
    AddEditRow(this, top, kRotation, "Rotation");
    AddButtonRow(this, top, {{kApply, "Apply"}, {kDefaults, "Defaults"}, {wxID_OK, "OK"}, {wxID_CANCEL, "Cancel"}});
    SetSizerAndFit(top);
    for (size_t i = 0; i < 7; ++i) {
        const SliderRow& row = kSliderRows[i];
        DFloatSlider* slider = sliders[i];
        // The slider receives its edit id, the address of the member its row names, and that row's
        // range.
        slider->Init(row.edit, &(this->*row.value), row.minimum, row.maximum);
        // Moving the slider only calls OnScroll and does not touch the node until Apply runs.
        Bind(wxEVT_SLIDER, [slider](wxCommandEvent&) { slider->OnScroll(); }, row.slider);
        // The release of a dragged thumb applies the new value.
        Bind(wxEVT_SCROLL_THUMBRELEASE, [this, slider](wxScrollEvent&) {
            slider->OnScroll();
            Apply();
        }, row.slider);
        // Typing in an edit passes the change to its slider through OnEditChange.
        Bind(wxEVT_TEXT, [slider](wxCommandEvent&) { slider->OnEditChange(); }, row.edit);
    }
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { Apply(); }, kType);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Apply(); }, kHermite);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Apply(); }, kApply);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Defaults does nothing when there is no node.
        if (!morph) return;
        // The node's fields return to their defaults, Load shows them and the view redraws. There
        // is no ReadBack first, so edits not yet applied are lost.
        morph->resetFields();
        Load();
        view_.Invalidate();
    }, kDefaults);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_CANCEL);
}

DMorphDialog::~DMorphDialog() = default;

void DMorphDialog::Load() {
    if (morph) {
        const char* name = morph->type.getName();
        // A type with no name gives an empty effect text.
        effect = name ? name : "";
        useNormals = morph->hermite.getValue();
        scale1 = morph->nscale1.getValue();
        scale2 = morph->nscale2.getValue();
        radius = morph->rscale.getValue();
        waves = morph->wave_nwaves.getValue();
        offset = morph->wave_offset.getValue();
        scale = morph->wave_radius.getValue();
        t0 = morph->t0.getValue();
        t1 = morph->t1.getValue();
        cycle = morph->cycle.getValue();
        rotation = FormatRotationDegrees(morph->rotation);
    }
    // Without a node the members are shown as they stand, which at first are their initial values.
    SetControlText(this, kType, effect);
    SetControlChecked(this, kHermite, useNormals);
    for (size_t i = 0; i < 7; ++i) {
        SetControlFloat(this, kSliderRows[i].edit, this->*kSliderRows[i].value);
        sliders[i]->SetFloatPos(this->*kSliderRows[i].value);
    }
    SetControlFloat(this, kOffset, offset);
    SetControlChecked(this, kCycle, cycle);
    SetControlText(this, kRotation, rotation);
}

bool DMorphDialog::ReadBack() {
    for (const SliderRow& row : kSliderRows)
        if (!ControlFloatInRange(this, row.edit, this->*row.value, -FLT_MAX, FLT_MAX)) return false;
    if (!ControlFloatInRange(this, kOffset, offset, -FLT_MAX, FLT_MAX)) return false;
    effect = ControlText(this, kType);
    useNormals = ControlChecked(this, kHermite);
    cycle = ControlChecked(this, kCycle);
    rotation = ControlText(this, kRotation);
    // Without a node only the members change and true is returned, so Apply still redraws.
    if (!morph) return true;
    YvMorph& m = *morph;
    m.type.setByName(effect.c_str());
    m.hermite.setValue(useNormals);
    m.nscale1.setValue(scale1);
    m.nscale2.setValue(scale2);
    m.rscale.setValue(radius);
    m.wave_nwaves.setValue(waves);
    // The one waves value sets both the wave count and the swirl wave count.
    m.swirl_nwaves.setValue(waves);
    m.wave_offset.setValue(offset);
    // The dialog's Scale row sets the node's wave_radius.
    m.wave_radius.setValue(scale);
    m.t0.setValue(t0);
    m.t1.setValue(t1);
    m.cycle.setValue(cycle);
    float axis[3], angle = 0;
    const bool turned = ParseRotationDegrees(rotation, axis, angle);
    m.rotation.setValue(axis[0], axis[1], axis[2], angle);
    // When the rotation text gives no rotation, the field is marked as default.
    m.rotation.setDefault(!turned);
    return true;
}

void DMorphDialog::Apply() {
    // A refused edit skips the redraw; ReadBack has already shown the message.
    if (ReadBack()) view_.Invalidate();
}

void DMorphDialog::OnOk() {
    if (!ReadBack()) return;
    // The animation is offered, and the dialog hidden, only after a successful read; a refused
    // edit keeps the dialog open.
    view_.AskToStartAnimation();
    Hide();
}
