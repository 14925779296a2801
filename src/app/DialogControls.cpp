/*
 * Builds the labelled rows of the tool dialogs and moves text, check and float values between
 * their controls and the caller's variables. Each getter and setter finds its control by id under
 * parent; when no control of the expected kind is there, setters do nothing and getters return ""
 * or false. Floats are written in %g form and read back with strtof, and ControlFloatInRange adds
 * a range check, a message and the return of focus on top of ControlFloat.
 */
#include "app/DialogControls.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>

#include "app/ViewHost.h"
#include "base/CLocale.h"

namespace {

// The label has a fixed width of 110 pixels, so the controls that callers append to the returned
// row start at the same x in every row of a column.
wxSizer* LabelRow(wxWindow* parent, wxSizer* sizer, const char* label) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxSize(110, -1)), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
    return row;
}

}  // namespace

wxTextCtrl* AddEditRow(wxWindow* parent, wxSizer* sizer, int id, const char* label) {
    auto* edit = new wxTextCtrl(parent, id, "", wxDefaultPosition, wxSize(200, -1));
    LabelRow(parent, sizer, label)->Add(edit, 1);
    return edit;
}

wxComboBox* AddComboRow(wxWindow* parent, wxSizer* sizer, int id, const char* label,
                        std::initializer_list<const char*> items, bool editable) {
    wxArrayString choices;
    for (const char* item : items) choices.Add(item);
    // When editable is false the combo is read-only, so the user can only pick one of items.
    auto* combo = new wxComboBox(parent, id, "", wxDefaultPosition, wxSize(200, -1), choices,
                                 editable ? 0 : wxCB_READONLY);
    LabelRow(parent, sizer, label)->Add(combo, 1);
    return combo;
}

wxCheckBox* AddCheckRow(wxWindow* parent, wxSizer* sizer, int id, const char* label) {
    auto* check = new wxCheckBox(parent, id, label);
    sizer->Add(check, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    return check;
}

wxSpinButton* AddClickSpin(wxWindow* parent, int id, std::function<void(int step)> click) {
    auto* spin = new wxSpinButton(parent, id, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    // The toolkit greys an arrow at the end of the range, so the button rests
    // in its middle; each click's change is vetoed, which puts it back there
    // and keeps the button's own idea of its value in step with the toolkit's.
    spin->SetRange(-1, 1);
    spin->SetValue(0);
    // Each handler holds its own copy of click, so the function passed in need not outlive this
    // call.
    spin->Bind(wxEVT_SPIN_UP, [click](wxSpinEvent& e) {
        e.Veto();
        click(1);
    });
    spin->Bind(wxEVT_SPIN_DOWN, [click](wxSpinEvent& e) {
        e.Veto();
        click(-1);
    });
    return spin;
}

void AddButtonRow(wxWindow* parent, wxSizer* sizer, std::initializer_list<std::pair<int, const char*>> buttons) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (const auto& [id, caption] : buttons) row->Add(new wxButton(parent, id, caption), 0, wxRIGHT, 4);
    sizer->Add(row, 0, wxALL, 6);
}

std::string ControlText(wxWindow* parent, int id) {
    wxWindow* w = parent->FindWindow(id);
    // A missing id gives a null window, both casts then fail, and the result is "".
    if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) return edit->GetValue().utf8_string();
    if (auto* combo = dynamic_cast<wxComboBox*>(w)) return combo->GetValue().utf8_string();
    return {};
}

void SetControlText(wxWindow* parent, int id, const std::string& text) {
    wxWindow* w = parent->FindWindow(id);
    // ChangeValue, unlike SetValue, sends no text event, so loading an edit does not look like a
    // user edit to handlers bound to it.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) edit->ChangeValue(wxString::FromUTF8(text));
    else if (auto* combo = dynamic_cast<wxComboBox*>(w)) combo->SetValue(wxString::FromUTF8(text));
}

bool ControlChecked(wxWindow* parent, int id) {
    auto* check = dynamic_cast<wxCheckBox*>(parent->FindWindow(id));
    return check && check->GetValue();
}

void SetControlChecked(wxWindow* parent, int id, bool on) {
    if (auto* check = dynamic_cast<wxCheckBox*>(parent->FindWindow(id))) check->SetValue(on);
}

bool ControlFloat(wxWindow* parent, int id, float& value) {
    const std::string text = ControlText(parent, id);
    CNumericScope c;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // strtof skips leading blanks; if end is still at the start, no number was read, as with "" or
    // "abc".
    if (end == text.c_str()) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Only blanks and tabs may follow the number: "1.5 " gives 1.5, while "1.5x" and "1.5 2" give
    // false and leave value unchanged.
    if (*end) return false;
    value = v;
    return true;
}

void SetControlFloat(wxWindow* parent, int id, float value) {
    CNumericScope c;
    SetControlText(parent, id, FormatText("%g", value));
}

bool ControlFloatInRange(wxWindow* parent, int id, float& value, float minimum, float maximum) {
    // The text is parsed into a copy, so value keeps its old content on any refusal.
    float v = value;
    if (!ControlFloat(parent, id, v)) {
        ShowMessage("Please enter a number.");
    } else if (v < minimum || v > maximum) {
        CNumericScope c;
        ShowMessage("Please enter a number between %g and %g.", minimum, maximum);
    } else {
        value = v;
        return true;
    }
    // After either refusal, focus goes back to the control so the user can correct it at once.
    if (wxWindow* w = parent->FindWindow(id)) w->SetFocus();
    return false;
}
