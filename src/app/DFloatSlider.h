// A trackbar that edits one float. The trackbar runs over the positions 0..1000,
// mapped linearly onto [minimum, maximum]; the slider keeps a float of its owner
// up to date and mirrors the value into a buddy edit box of the same dialog.
#pragma once

#include <wx/slider.h>

class wxWindow;

// The trackbar position of value v on [minimum, maximum], truncated toward zero
// and clamped to 0..1000; 0 for an empty range.
int FloatSliderPosition(float v, float minimum, float maximum);
// The value of trackbar position p on [minimum, maximum].
float FloatSliderValue(int p, float minimum, float maximum);

class DFloatSlider : public wxSlider {
public:
    static constexpr int kPositions = 1000;

    explicit DFloatSlider(int buddyId = -1, float* value = nullptr);
    // Makes the control as a horizontal trackbar child of parent.
    bool Create(wxWindow* parent, wxWindowID id);

    // Stores buddy, owner's variable and range and shows the variable's value.
    void Init(int buddyId, float* value, float minimum, float maximum);
    // A new range; the trackbar keeps its position.
    void SetFloatRange(float minimum, float maximum);
    float GetFloatValue() const;
    // Moves the trackbar to v.
    void SetFloatPos(float v);
    // Moves the trackbar; with a buddy, also stores v in the owner's variable and
    // writes it into the buddy edit.
    void SetFloatValue(float v);
    // The owner's scroll handler calls this for each of its sliders: a changed
    // value goes to the owner's variable and the buddy edit.
    void OnScroll();
    // The buddy edit's change handler calls this: its number goes to the owner's
    // variable and the trackbar. A text that is not a number is refused with a
    // message; variable and trackbar keep their values.
    void OnEditChange();

    float minimum = 0;
    float maximum = 1.0f;
    int buddyId = -1;
    float* value = nullptr;

private:
    void WriteBuddy(float v);
};
