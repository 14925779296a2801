// The Texture Options dialog (dialog 110, modeless): the render state's
// texture filters, blend mode, wrapping, mipmaps, texture transformation,
// perspective correction and largest texture size. Apply, every spin and
// "Reset" hand the values to the view.
#pragma once

#include <wx/dialog.h>

#include <string>

class CRulkView;

// One spin click on a texture-transform text ("%f %f %f" in and out): 367
// scales (d > 0 multiplies by d x 0.5, d < 0 divides by |d| x 0.5), 368 adds
// d x 2.5 to the rotation's third component, 369 and 370 add d x 0.05 to the
// translation's x and y. A delta of 0 leaves the text alone.
std::string SpinTextureText(int spin, const std::string& text, int delta);

class DTextureOptionsDialog : public wxDialog {
public:
    enum { kMinFilter = 167, kMagFilter = 168, kBlend = 170, kFunction = 164, kRepeatX = 181, kRepeatY = 182,
           kScale = 190, kRotate = 184, kTranslate = 186, kScaleSpin = 367, kRotateSpin = 368,
           kTranslateXSpin = 369, kTranslateYSpin = 370, kReset = 187, kMipmaps = 188, kWhiteDiffuse = 189,
           kPerspective = 338, kMaxSize = 183, kApply = 192 };

    DTextureOptionsDialog(wxWindow* parent, CRulkView& view);

    void ToControls();
    bool FromControls();
    // A spin click: the text rewritten, then applied.
    void OnSpin(int spin, int delta);
    void OnReset();

    std::string magFilter, minFilter, function, blend, rotate, scale, translate;
    bool repeatX = true, repeatY = true, mipmaps = false, whiteDiffuse = false, perspective = true;
    int maxSize = 0;

private:
    void Apply();

    CRulkView& view_;
};
