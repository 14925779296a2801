/*
 * Builds the Background Options dialog from shared row helpers and wires its two action buttons.
 * The edits reach the public strings only through TransferDataFromWindow, which "Apply" calls
 * directly before running the redraw callback. A focus handler on each colour edit records that
 * edit's id in focusedEdit, so the "Color ..." button knows which edit to open the chooser on.
 */
#include "app/DBackgroundDialog.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <utility>

#include "app/ChooseColor.h"
#include "app/DialogControls.h"
#include "app/ViewHost.h"

DBackgroundDialog::DBackgroundDialog(wxWindow* parent, std::function<void()> redraw)
    : wxDialog(parent, wxID_ANY, "Background Options"), redraw_(std::move(redraw)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddComboRow(this, top, kType, "Type", {"Solid", "Horizontal", "Vertical", "Radial", "Radial-Rect"}, true);
    const std::pair<int, const char*> colors[] = {{kColor1, "Color 1"}, {kColor2, "Color 2"}, {kColor3, "Color 3"}};
    for (const auto& [id, label] : colors) {
        wxTextCtrl* edit = AddEditRow(this, top, id, label);
        // id = id copies the loop's structured binding into the lambda, so each edit's handler
        // keeps its own id; e.Skip() lets the edit still take the focus normally.
        edit->Bind(wxEVT_SET_FOCUS, [this, id = id](wxFocusEvent& e) {
            focusedEdit = id;
            e.Skip();
        });
    }
    AddButtonRow(this, top, {{kColor, "Color ..."}, {kApply, "Apply"}});
    AddButtonRow(this, top, {{wxID_OK, "OK"}, {wxID_CANCEL, "Cancel"}});
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // If no window has the id in focusedEdit, or that window is not a text edit, the cast
        // gives null and the click does nothing.
        auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(focusedEdit));
        if (!edit) return;
        // The colour starts as black before the edit's text is parsed into it.
        float rgb[3] = {0, 0, 0};
        ParseVector3(edit->GetValue().utf8_string(), rgb[0], rgb[1], rgb[2]);
        ChooseColorForEdit(this, edit, rgb);
    }, kColor);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        TransferDataFromWindow();
        if (redraw_) redraw_();
    }, kApply);
}

bool DBackgroundDialog::TransferDataFromWindow() {
    type = ControlText(this, kType);
    color1 = ControlText(this, kColor1);
    color2 = ControlText(this, kColor2);
    color3 = ControlText(this, kColor3);
    return true;
}
