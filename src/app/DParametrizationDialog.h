// The Parametrization Options dialog (dialog 118, modeless): the browser's
// texture-coordinate generator. "Apply" and OK hand the values to the view;
// "Reset" only rewrites the transformation texts.
#pragma once

#include <wx/dialog.h>

#include <string>

class CRulkView;

class DParametrizationDialog : public wxDialog {
public:
    enum { kSurface = 209, kSource = 210, kMapping = 218, kNormalize = 211, kDisplaySurface = 212,
           kDisplayMapped = 219, kEnable = 213, kScale = 214, kRotate = 215, kTranslate = 216, kReset = 217,
           kApply = 192 };

    DParametrizationDialog(wxWindow* parent, CRulkView& view);

    void ToControls();
    void FromControls();
    void OnReset();

    std::string surface, source, mapping, rotate, scale, translate;
    bool normalize = false, displaySurface = false, enable = false, displayMapped = false;

private:
    CRulkView& view_;
};
