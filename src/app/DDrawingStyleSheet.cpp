/*
 * Converts between RenderState's per-kind style words and colours and the page values of the
 * Drawing Style sheet, and builds the sheet and its Drawstyle sub-dialog. FillStylePage seeds each
 * notebook page at construction. Leaving a page, or OK on the shown page, reads its controls back
 * through PageValues and passes them to the apply callback. Every page reuses the same control
 * ids, so each lookup goes through that page's panel rather than the dialog.
 */
#include "app/DDrawingStyleSheet.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "app/DAboutDialog.h"
#include "app/ViewHost.h"
#include "render/RenderState.h"

namespace {

// The page index is the kind index: page n shows drawKinds[n] and drawKindColors[n].
const char* const kPageCaptions[StylePageValues::kKinds] = {"Vertex", "Edge", "Face", "Normal", "BBox"};
// Check ids of bits 0..5.
const int kBitIds[6] = {241, 243, 245, 242, 244, 246};
// Captions are in bit order, matching kBitIds index for index.
const char* const kBitCaptions[6] = {"visbile", "lighted", "smooth", "textured", "colored", "color"};

// The colour chooser on a "%g %g %g" text; false when cancelled.
bool ChooseColorText(wxWindow* parent, std::string& text) {
    float rgb[3] = {0, 0, 0};
    ParseVector3(text, rgb[0], rgb[1], rgb[2]);
    wxColourData data;
    // Each component is clamped to 0..1 and rounded to the nearest byte: 0.5 gives 127.5 + 0.5, so
    // 128.
    data.SetColour(wxColour(static_cast<unsigned char>(std::clamp(rgb[0], 0.0f, 1.0f) * 255.0f + 0.5f),
                            static_cast<unsigned char>(std::clamp(rgb[1], 0.0f, 1.0f) * 255.0f + 0.5f),
                            static_cast<unsigned char>(std::clamp(rgb[2], 0.0f, 1.0f) * 255.0f + 0.5f)));
    wxColourDialog chooser(parent, &data);
    if (RunModal(chooser) != wxID_OK) return false;
    const wxColour c = chooser.GetColourData().GetColour();
    // The chosen bytes come back as fractions, so 128 returns as about 0.502; a typed value need
    // not survive a round trip through the chooser.
    text = FormatVector3(c.Red() / 255.0f, c.Green() / 255.0f, c.Blue() / 255.0f);
    return true;
}

}  // namespace

StylePageValues FillStylePage(const RenderState& state, int kind) {
    StylePageValues v;
    v.kind = kind;
    // An out-of-range kind keeps the kind but leaves bits zero and colour empty, and the array
    // indexing below is never reached.
    if (kind < 0 || kind >= StylePageValues::kKinds) return v;
    const int32_t word = state.drawKinds[size_t(kind)];
    // Only the low six bits are read: word 0b100101 gives bits {1, 0, 1, 0, 0, 1}.
    for (int bit = 0; bit < 6; ++bit) v.bits[size_t(bit)] = (word >> bit) & 1;
    const auto& c = state.drawKindColors[size_t(kind)];
    v.color = FormatVector3(c[0], c[1], c[2]);
    return v;
}

void ApplyStylePage(RenderState& state, const StylePageValues& page) {
    if (page.kind < 0 || page.kind >= StylePageValues::kKinds) return;
    float rgb[3] = {0, 0, 0};
    ParseVector3(page.color, rgb[0], rgb[1], rgb[2]);
    auto& c = state.drawKindColors[size_t(page.kind)];
    // Alpha is always set to 1, whatever alpha the state held.
    c = {rgb[0], rgb[1], rgb[2], 1.0f};
    // Clearing 0x3f first lets an unchecked box turn its bit off while bits 6 and up survive: word
    // 0x47 with only bit 1 checked becomes 0x40 | 2 = 0x42.
    int32_t word = state.drawKinds[size_t(page.kind)] & ~0x3f;
    for (int bit = 0; bit < 6; ++bit)
        if (page.bits[size_t(bit)]) word |= 1 << bit;
    state.drawKinds[size_t(page.kind)] = word;
}

// kind is stored, but the controls start from the DrawStyleValues defaults, not from any per-kind
// state.
DDrawStyleDialog::DDrawStyleDialog(wxWindow* parent, int kind) : BoundDialog(parent, "Drawstyle") {
    DrawStyleValues& v = values_;
    v.kind = kind;
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    binder_.ComboText(left, kStyle, nullptr, {"default", "sphere", "cube", "cylinder", "cone", "dcone", "disc"},
                      &v.style, 0);
    binder_.Float(left, 221, "Radius", &v.radius);
    binder_.Float(left, 222, "Radius 2", &v.radius2);
    // Steps X is limited to 0..64; y accepts any int except the lowest.
    binder_.Int(left, kStepsX, "Steps X", &v.stepsX, 0, 64);
    binder_.Int(left, 225, "y", &v.stepsY, -2147483647, 2147483647);
    binder_.Check(right, 226, "texture", &v.texture);
    binder_.Check(right, 224, "orient", &v.orient);
    binder_.Check(right, 177, "Enable", &v.enable);
    binder_.Check(right, 227, "fill", &v.fill);
    binder_.Check(right, 245, "smooth", &v.smooth);
    binder_.Check(right, 249, "Point", &v.point);
    auto* apply = new wxButton(this, kApply, "Apply");
    // Apply only saves the controls into values_; nothing leaves the dialog.
    apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { binder_.Save(); });
    FinishLayout(left, right, apply);
}

DDrawingStyleSheet::DDrawingStyleSheet(wxWindow* parent, const RenderState& state,
                                       std::function<void(const StylePageValues&)> apply)
    : wxDialog(parent, wxID_ANY, "Drawing Style"), apply_(std::move(apply)) {
    pages_ = new wxNotebook(this, wxID_ANY);
    for (int kind = 0; kind < StylePageValues::kKinds; ++kind) {
        auto* panel = new wxPanel(pages_);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        for (int bit = 0; bit < 6; ++bit)
            sizer->Add(new wxCheckBox(panel, kBitIds[bit], kBitCaptions[bit]), 0, wxALL, 2);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(panel, wxID_ANY, "Color"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        row->Add(new wxTextCtrl(panel, kColor, "", wxDefaultPosition, wxSize(140, -1)), 1);
        row->Add(new wxButton(panel, kEditColor, "Edit"), 0, wxLEFT, 4);
        sizer->Add(row, 0, wxALL | wxEXPAND, 2);
        sizer->Add(new wxButton(panel, kDrawStyle, "Drawstyle ..."), 0, wxALL, 2);
        panel->SetSizer(sizer);
        pages_->AddPage(panel, kPageCaptions[kind]);
        // Pages are added in kind order, so GetPage(kind) inside SetPageValues finds the panel
        // just added.
        SetPageValues(kind, FillStylePage(state, kind));
        // Bound on the panel for kEditColor, so each page's Edit button acts only on its own
        // colour edit.
        panel->Bind(wxEVT_BUTTON, [this, panel](wxCommandEvent&) {
            auto* edit = static_cast<wxTextCtrl*>(panel->FindWindow(kColor));
            std::string text = edit->GetValue().utf8_string();
            if (ChooseColorText(this, text)) edit->SetValue(wxString::FromUTF8(text));
        }, kEditColor);
        // A new Drawstyle dialog is made for each click, and its values are lost when it closes.
        panel->Bind(wxEVT_BUTTON, [this, kind](wxCommandEvent&) {
            DDrawStyleDialog drawStyle(this, kind);
            RunModal(drawStyle);
        }, kDrawStyle);
    }
    // Leaving a page applies it.
    pages_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent& event) {
        // GetOldSelection is -1 when no page was shown before; Skip lets the page change go ahead.
        if (event.GetOldSelection() >= 0) ApplyPage(event.GetOldSelection());
        event.Skip();
    });
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(pages_, 1, wxALL | wxEXPAND, 6);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 6);
    SetSizerAndFit(top);
}

StylePageValues DDrawingStyleSheet::PageValues(int page) const {
    StylePageValues v;
    v.kind = page;
    // page must be a valid page index; the casts rely on the ids naming the controls made in the
    // constructor.
    wxWindow* panel = pages_->GetPage(size_t(page));
    for (int bit = 0; bit < 6; ++bit)
        v.bits[size_t(bit)] = static_cast<wxCheckBox*>(panel->FindWindow(kBitIds[bit]))->GetValue() ? 1 : 0;
    v.color = static_cast<wxTextCtrl*>(panel->FindWindow(kColor))->GetValue().utf8_string();
    return v;
}

void DDrawingStyleSheet::SetPageValues(int page, const StylePageValues& values) {
    wxWindow* panel = pages_->GetPage(size_t(page));
    for (int bit = 0; bit < 6; ++bit)
        static_cast<wxCheckBox*>(panel->FindWindow(kBitIds[bit]))->SetValue(values.bits[size_t(bit)] != 0);
    // ChangeValue sets the text without sending a text-change event.
    static_cast<wxTextCtrl*>(panel->FindWindow(kColor))->ChangeValue(wxString::FromUTF8(values.color));
}

bool DDrawingStyleSheet::TransferDataFromWindow() {
    // The standard OK handler calls this; pages left earlier were already applied by the
    // page-changing handler, so only the shown page remains.
    if (pages_->GetSelection() >= 0) ApplyPage(pages_->GetSelection());
    return true;
}

void DDrawingStyleSheet::ApplyPage(int page) {
    // With no callback nothing is applied, yet Cancel is still relabelled.
    if (apply_) apply_(PageValues(page));
    // Applied changes stay: Cancel now only closes.
    if (auto* cancel = FindWindow(wxID_CANCEL)) cancel->SetLabel("Close");
}
