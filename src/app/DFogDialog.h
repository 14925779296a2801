// The Fog Options dialog (dialog 117, modeless): the render state's fog.
// Loaded once when made; "Apply" hands the values to the view.
#pragma once

#include <wx/dialog.h>

#include <string>

class CRulkView;
class RenderState;

class DFogDialog : public wxDialog {
public:
    enum { kType = 199, kStart = 200, kEnd = 201, kDensity = 202, kColorText = 203, kColor = 190,
           kQuality = 205, kUseBackground = 206, kEnable = 208, kApply = 192 };

    DFogDialog(wxWindow* parent, CRulkView& view);

    // The members from the render state's fog.
    void Fill(const RenderState& state);
    void ToControls();
    bool FromControls();

    std::string type, color;
    float density = 1, end = 1, start = 0;
    bool useBackground = false, enable = false, quality = false;

private:
    CRulkView& view_;
};
