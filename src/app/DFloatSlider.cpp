/*
 * Maps a float onto the 0..kPositions trackbar positions and keeps three copies of one value in
 * step: the trackbar, the owner's float behind value, and a buddy text edit found by id in the
 * same parent. Scrolling flows trackbar to float to edit through OnScroll, and typed text flows
 * edit to float to trackbar through OnEditChange; the owner must call both from its own handlers.
 * WriteBuddy uses ChangeValue, so writing the edit sends no change event back.
 */
#include "app/DFloatSlider.h"

#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>

#include "base/CLocale.h"
#include "platform/MessageBox.h"

int FloatSliderPosition(float v, float minimum, float maximum) {
    const double span = double(maximum) - minimum;
    if (span == 0) return 0;  // an empty range has no position but its start
    // For example, 0.25 on [0, 1] gives 250; -0.1 gives -100 and is clamped to 0; 1.5 gives 1500
    // and is clamped to 1000.
    const double p = std::trunc((double(v) - minimum) * DFloatSlider::kPositions / span);
    if (!(p > 0)) return 0;  // also NaN
    return p >= DFloatSlider::kPositions ? DFloatSlider::kPositions : int(p);
}

float FloatSliderValue(int p, float minimum, float maximum) {
    // Position 250 on [-1, 1] gives -1 + 2 * 0.25 = -0.5; the arithmetic stays in double until the
    // final cast.
    return float(minimum + (double(maximum) - minimum) * (double(p) / DFloatSlider::kPositions));
}

DFloatSlider::DFloatSlider(int buddy, float* variable) : buddyId(buddy), value(variable) {}

bool DFloatSlider::Create(wxWindow* parent, wxWindowID id) {
    return wxSlider::Create(parent, id, 0, 0, kPositions, wxDefaultPosition, wxDefaultSize,
                            wxSL_HORIZONTAL | wxSL_AUTOTICKS);
}

void DFloatSlider::Init(int buddy, float* variable, float low, float high) {
    buddyId = buddy;
    value = variable;
    SetFloatRange(low, high);
    if (value) SetFloatPos(*value);
}

void DFloatSlider::SetFloatRange(float low, float high) {
    minimum = low;
    maximum = high;
    // The position is put back after SetRange, so the float it stands for now follows the new
    // range.
    const int position = GetValue();
    SetRange(0, kPositions);
    SetTickFreq(50);
    SetValue(position);
}

float DFloatSlider::GetFloatValue() const { return FloatSliderValue(GetValue(), minimum, maximum); }

void DFloatSlider::SetFloatPos(float v) { SetValue(FloatSliderPosition(v, minimum, maximum)); }

void DFloatSlider::SetFloatValue(float v) {
    SetFloatPos(v);
    // With no buddy (id 0 or less), v only moves the trackbar and the owner's variable is left
    // unchanged.
    if (buddyId <= 0) return;
    if (value) *value = v;
    WriteBuddy(v);
}

void DFloatSlider::OnScroll() {
    const float v = GetFloatValue();
    // Scroll events that leave the value unchanged, or a slider with no variable, write nothing.
    if (!value || *value == v) return;
    *value = v;
    if (buddyId > 0) WriteBuddy(v);
}

void DFloatSlider::OnEditChange() {
    if (buddyId <= 0) return;
    auto* edit = dynamic_cast<wxTextCtrl*>(GetParent() ? GetParent()->FindWindow(buddyId) : nullptr);
    if (!edit) return;
    const std::string text = edit->GetValue().ToStdString();
    const char* start = text.c_str();
    while (*start == ' ' || *start == '\t') ++start;
    char* end = nullptr;
    // The number is parsed in the C locale, so '.' is the decimal point whatever the user's
    // locale; " 2.5 " is accepted, while "2.5x" or an empty text is refused.
    const float v = strtof_l(start, &end, CLocale());
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == start || !end || *end != '\0') {
        platform::ShowMessageBox(platform::BoxKind::Warning, "Please enter a number.");
        return;
    }
    if (value) *value = v;
    SetFloatPos(v);
}

void DFloatSlider::WriteBuddy(float v) {
    auto* edit = dynamic_cast<wxTextCtrl*>(GetParent() ? GetParent()->FindWindow(buddyId) : nullptr);
    if (!edit) return;
    char text[32];
    // %.6g keeps six significant digits: 0.1234567 is written as 0.123457.
    FormatC(text, sizeof text, "%.6g", double(v));
    edit->ChangeValue(text);
}
