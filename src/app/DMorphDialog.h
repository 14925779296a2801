// The Morph dialog (dialog 130, modeless): the fields of one Morph node, its
// effect by name, the scales, waves and times with float sliders, and its
// rotation as axis and angle in degrees. Reading back sets every field with
// its change notification.
#pragma once

#include <wx/dialog.h>

#include <string>

#include "vrml/YvNodeRef.h"

class CRulkView;
class DFloatSlider;
class YvMorph;

class DMorphDialog : public wxDialog {
public:
    enum { kType = 285, kHermite = 286, kScale1 = 288, kScale1Slider = 287, kScale2 = 289, kScale2Slider = 295,
           kRadius = 290, kRadiusSlider = 297, kWaves = 291, kWavesSlider = 294, kOffset = 292, kScale = 293,
           kScaleSlider = 296, kT0 = 299, kT0Slider = 280, kT1 = 300, kT1Slider = 301, kCycle = 356,
           kRotation = 302, kApply = 192, kDefaults = 193 };
    static constexpr float kRangeMin = -2.0f, kRangeMax = 2.0f;

    DMorphDialog(wxWindow* parent, CRulkView& view);
    ~DMorphDialog() override;

    // The node's fields into the members and the controls (nothing without a node).
    void Load();
    // The controls into the members and the node's fields; false (message
    // given) when an edit holds no number.
    bool ReadBack();
    // Apply: read back and redraw.
    void Apply();

    YvRef<YvMorph> morph;  // the node edited, none while the world has none

    std::string effect = "NONE";
    float scale1 = 1.0f, scale2 = 1.0f, waves = 1.0f, radius = 1.0f, offset = 0, scale = 1.0f;
    bool useNormals = false;
    float t0 = 0, t1 = 1.0f;
    bool cycle = false;
    std::string rotation;
    DFloatSlider* sliders[7] = {};

private:
    void OnOk();
    CRulkView& view_;
};
