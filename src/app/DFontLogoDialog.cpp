/*
 * Builds the New Font Logo dialog on BoundDialog, whose binder ties each control to a field of the
 * caller's FontLogoValues. The font button stores its choice in values_.font as a
 * platform::FontRequest rather than through the binder. Conversions both ways assume a 96 dpi
 * screen and 72 points per inch: FontToRequest turns a wxFont into a negative pixel height, and
 * RequestToFont turns that height back into points for the chooser's starting font.
 * TransferDataToWindow copies the request's face name into the values and the label before the
 * binder fills the other controls.
 */
#include "app/DFontLogoDialog.h"

#include <wx/fontdlg.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <cmath>

#include "app/DAboutDialog.h"
#include "app/ObjectCreation.h"

namespace {

constexpr int kScreenDpi = 96, kPointsPerInch = 72;

// A negative height asks for the em height in pixels, as the font chooser's
// point size gives it.
void FontToRequest(const wxFont& font, platform::FontRequest& request) {
    request.faceName = font.GetFaceName().utf8_string();
    // For 12 pt this gives 12 * 96 / 72 = 16 pixels, stored as -16. A size of 11 pt gives 14.67
    // pixels, which lround makes 15.
    request.height = -int(std::lround(font.GetFractionalPointSize() * kScreenDpi / kPointsPerInch));
    request.weight = font.GetNumericWeight();
    request.italic = font.GetStyle() != wxFONTSTYLE_NORMAL;
    request.underline = font.GetUnderlined();
    request.strikeOut = font.GetStrikethrough();
}

wxFont RequestToFont(const platform::FontRequest& request) {
    // Either sign of height is read as pixels, so -16 and 16 both give 16 * 72 / 96 = 12 points. A
    // height of 0 has no size and falls back to 12 points.
    const int pixels = std::abs(request.height);
    wxFontInfo info(pixels > 0 ? double(pixels) * kPointsPerInch / kScreenDpi : 12.0);
    info.FaceName(wxString::FromUTF8(request.faceName)).Italic(request.italic).Underlined(request.underline)
        .Strikethrough(request.strikeOut);
    wxFont font(info);
    // A weight of 0 or less becomes the normal weight, so a request whose weight was never set
    // still makes a valid font.
    font.SetNumericWeight(request.weight > 0 ? request.weight : wxFONTWEIGHT_NORMAL);
    return font;
}

}  // namespace

DFontLogoDialog::DFontLogoDialog(wxWindow* parent, FontLogoValues& v)
    : BoundDialog(parent, "New Font Logo"), values_(v) {
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    binder_.Text(left, kText, "Text", &v.text, 0, wxTE_MULTILINE);
    auto* fontRow = new wxBoxSizer(wxHORIZONTAL);
    fontRow->Add(new wxButton(this, kFont, "Font ..."), 0, wxALL, 2);
    fontRow->Add(new wxStaticText(this, kFaceName, ""), 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    left->Add(fontRow);
    binder_.Radio(left, {{kLeft, "left"}, {kCenter, "center"}, {kRight, "right"}}, &v.alignment);
    binder_.Check(right, kExtrude, "Extrude", &v.extrude);
    binder_.Float(right, kExtrusion, "Extrusion factor ", &v.extrusion);
    binder_.Check(right, kTop, "Top", &v.top);
    binder_.Check(right, kBottom, "Bottom", &v.bottom);
    binder_.Check(right, kTextureParameters, "Texture Parameters", &v.textureParameters);
    binder_.Check(right, kInvert, "Invert", &v.invert);
    binder_.Float(right, kInvertSize, "Invert size", &v.invertSize);
    binder_.Check(right, kOutlineOnly, "Outline only", &v.outlineOnly);
    FinishLayout(left, right);
    // The font button is the one control the binder does not own, and its result lands in
    // values_.font.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseFont(); }, kFont);
}

bool DFontLogoDialog::TransferDataToWindow() {
    // The shown face name always follows the font request, so any other faceName already in the
    // values is overwritten before the binder's own transfer.
    values_.faceName = values_.font.faceName;
    if (auto* label = FindWindow(kFaceName)) label->SetLabel(wxString::FromUTF8(values_.faceName));
    return BoundDialog::TransferDataToWindow();
}

bool DFontLogoDialog::ChooseFont() {
    // A height of 0 means no font has been chosen yet. The chooser then starts from the parent's
    // font, or from this dialog's font when there is no parent, or from the system font when that
    // font is not valid.
    if (values_.font.height == 0) {
        wxWindow* owner = GetParent() ? GetParent() : this;
        FontToRequest(owner->GetFont().IsOk() ? owner->GetFont() : wxSystemSettings::GetFont(wxSYS_SYSTEM_FONT),
                      values_.font);
    }
    wxFontData data;
    data.SetInitialFont(RequestToFont(values_.font));
    data.SetAllowSymbols(false);
    wxFontDialog dialog(this, data);
    // Cancel leaves values_.font as it was, apart from the request filled from the window's font
    // just above.
    if (RunModal(dialog) != wxID_OK) return false;
    FontToRequest(dialog.GetFontData().GetChosenFont(), values_.font);
    values_.faceName = values_.font.faceName;
    if (auto* label = FindWindow(kFaceName)) label->SetLabel(wxString::FromUTF8(values_.faceName));
    return true;
}
