/*
 * Formats the text of texture-format list entries and builds the Direct 3D Options dialog on a
 * private copy of the caller's options. The four lists are filled from the options' string
 * vectors, the switches and Direct X level are bound fields, and a read-only edit shows the info
 * text. SetValues replaces the copy and reloads the controls; Values() hands the edited copy back.
 */
#include "app/DD3DOptionsDialog.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/ViewHost.h"

// A palettized format shows only its index bits, and alpha 0 drops the alpha count: (false, 0, 5,
// 6, 5, 0) gives "RGB 5 6 5", while alpha 1 gives "RGBA 5 6 5 1".
std::string TextureFormatText(bool palettized, int indexBits, int red, int green, int blue, int alpha) {
    if (palettized) return FormatText("Palette %d", indexBits);
    if (alpha == 0) return FormatText("RGB %d %d %d", red, green, blue);
    return FormatText("RGBA %d %d %d %d", red, green, blue, alpha);
}

DD3DOptionsDialog::DD3DOptionsDialog(wxWindow* parent, const Direct3DOptions& values)
    : BoundDialog(parent, "Direct 3D Options"), values_(values) {
    // The binder is given addresses inside values_, the member copy, not inside the caller's
    // struct, so edits stay in the dialog until read through Values().
    Direct3DOptions& v = values_;
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    // The binder makes the choice with no items; the lambda finds it again by id and appends the
    // option strings, and the bound int is the selected index.
    auto list = [&](int id, const char* label, const std::vector<std::string>& items, int* value) {
        binder_.Choice(left, id, label, {}, value);
        auto* choice = static_cast<wxChoice*>(FindWindow(id));
        for (const std::string& item : items) choice->Append(wxString::FromUTF8(item));
    };
    list(1007, "Device", v.devices, &v.device);
    list(1003, "Driver", v.drivers, &v.driver);
    list(1004, "Fullscreen Mode", v.modes, &v.mode);
    list(1005, "Texture Mode", v.textureFormats, &v.textureFormat);
    binder_.ComboText(left, 1008, "Direct X Level", {"Auto", "Direct X3", "Direct X5", "Direct X6"}, &v.directXLevel, 0);
    binder_.Check(right, 1002, "Highlights", &v.highlights);
    binder_.Check(right, 1001, "Dither", &v.dither);
    binder_.Check(right, 1006, "Stipple", &v.stipple);
    binder_.Check(right, 1009, "Anitalias", &v.antialias);
    binder_.Check(right, 389, "Software Engine", &v.softwareEngine);
    binder_.Check(right, 392, "Smooth Textures", &v.smoothTextures);
    binder_.Check(right, 390, "Use Video Memory", &v.useVideoMemory);
    binder_.Check(right, 391, "use D3D Culling", &v.d3dCulling);
    FinishLayout(left, right,
                 new wxTextCtrl(this, 337, wxString::FromUTF8(v.info), wxDefaultPosition, wxSize(360, -1), wxTE_READONLY));
}

// values_ is assigned in place, so the addresses bound in the constructor still point at it and
// Load shows the new values.
void DD3DOptionsDialog::SetValues(const Direct3DOptions& values) {
    values_ = values;
    binder_.Load();
}
