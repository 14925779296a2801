/*
 * Lets the user pick a colour in the desktop dialog, either directly on an rgb array or through an
 * edit's text, which is parsed, chosen and written back.
 */
#include "app/ChooseColor.h"

#include <wx/colordlg.h>
#include <wx/textctrl.h>

#include <climits>

#include "app/DAboutDialog.h"
#include "app/ViewHost.h"

bool ChooseColorRgb(wxWindow* parent, float rgb[3]) {
    wxColourData data;
    data.SetChooseFull(true);
    // Truncated and masked to a byte; a value beyond the int range counts as 0.
    auto byte = [](float v) {
        // For example, 0.5 gives 127.5, truncated to 127; 1.2 gives 306, masked to 50.
        const double x = double(v) * 255;
        return static_cast<unsigned char>((x > INT_MIN && x < INT_MAX ? static_cast<int>(x) : 0) & 0xFF);
    };
    data.SetColour(wxColour(byte(rgb[0]), byte(rgb[1]), byte(rgb[2])));
    wxColourDialog dialog(parent, &data);
    if (RunModal(dialog) != wxID_OK) return false;
    const wxColour c = dialog.GetColourData().GetColour();
    rgb[0] = c.Red() / 255.0f;
    rgb[1] = c.Green() / 255.0f;
    rgb[2] = c.Blue() / 255.0f;
    return true;
}

bool ChooseColorForEdit(wxWindow* parent, wxTextCtrl* edit, float rgb[3]) {
    if (!edit) return false;
    ParseVector3(edit->GetValue().utf8_string().substr(0, 180), rgb[0], rgb[1], rgb[2]);
    if (!ChooseColorRgb(parent, rgb)) return false;
    // ChangeValue, unlike SetValue, raises no text-change event for the written colour.
    edit->ChangeValue(FormatVector3(rgb[0], rgb[1], rgb[2]));
    return true;
}
