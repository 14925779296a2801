// The New Font Logo dialog (dialog 127, modal): the text, its font (chosen with
// the desktop's font dialog) and how the logo is made: extruded with caps and
// texture parameters, cut out of a plate, aligned, or as outlines only. The
// values live in the view between uses.
#pragma once

#include "app/DialogBinder.h"

struct FontLogoValues;

class DFontLogoDialog : public BoundDialog {
public:
    enum { kText = 259, kFont = 260, kFaceName = 266, kExtrude = 261, kExtrusion = 262, kTop = 264,
           kBottom = 265, kTextureParameters = 263, kInvert = 267, kInvertSize = 268, kLeft = 342,
           kCenter = 343, kRight = 344, kOutlineOnly = 269 };

    DFontLogoDialog(wxWindow* parent, FontLogoValues& values);
    bool TransferDataToWindow() override;
    // The font chooser on the values' font (the window's font first when its
    // height is 0); on OK the font and the face name label are replaced. False
    // when cancelled.
    bool ChooseFont();

private:
    FontLogoValues& values_;
};
