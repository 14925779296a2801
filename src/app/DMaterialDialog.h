// The Material dialog (dialog 109, modeless): the browser's default material
// as four colours, shininess and alpha. "Apply" and "&Color ..." hand the
// values to the view, "&Load ..." reads a material file.
#pragma once

#include <wx/dialog.h>

#include <string>

class CRulkView;

class DMaterialDialog : public wxDialog {
public:
    enum { kDiffuse = 147, kAmbient = 152, kSpecular = 150, kEmission = 153, kShininess = 161, kAlpha = 162,
           kColor = 155, kApply = 156, kLoad = 163 };

    DMaterialDialog(wxWindow* parent, CRulkView& view);

    // The browser's default material into the members.
    void Fill();
    // Members into controls (UpdateData FALSE) and back (TRUE); false when a
    // value is refused.
    void ToControls();
    bool FromControls();

    float ambient[3] = {0, 0, 0}, diffuse[3] = {0, 0, 0}, emission[3] = {0, 0, 0}, specular[3] = {0, 0, 0};
    float shininess = 0, alpha = 1;
    int focusedEdit = kDiffuse;

private:
    CRulkView& view_;
};
