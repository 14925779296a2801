/*
 * Ties dialog controls to plain fields through three closures per control: load shows the field,
 * check validates the control, and save writes it back. Each Check, Text, Int or similar call
 * creates the control, adds it with an optional label to a sizer and appends one Binding. Load
 * runs every load; Save runs every check before any save, so one bad entry leaves all fields
 * untouched. BoundDialog lays out two columns with OK and Cancel and loads the controls at the
 * end. The closures keep raw pointers to controls and fields, so both must stay alive while the
 * bindings are used.
 */
#include "app/DialogBinder.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>

#include "app/ViewHost.h"

// Accepts base-10 text with optional leading whitespace and only spaces after the number, so '12 '
// passes while '12x' and '' fail; out is written even when parsing fails.
bool ParseInt(const wxString& text, long& out) {
    std::string s = text.utf8_string();
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str()) return false;
    while (*end == ' ') ++end;
    return *end == 0;
}

namespace {

// With no label the control goes in alone; otherwise a row holds the label and the control, and
// the control takes the spare width.
void AddLabelled(wxWindow* parent, wxSizer* sizer, const char* label, wxWindow* control, int labelId) {
    if (!label) {
        sizer->Add(control, 0, wxALL, 2);
        return;
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, labelId, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(control, 1);
    sizer->Add(row, 0, wxALL | wxEXPAND, 2);
}

// The framework's length check of a text control.
std::function<bool()> MaxCharsCheck(wxTextEntry* entry, size_t maxChars) {
    return [entry, maxChars] {
        // A maxChars of 0 means no limit; the length is counted in UTF-8 bytes, so 'é' counts as
        // 2.
        if (!maxChars || entry->GetValue().utf8_string().size() <= maxChars) return true;
        ShowMessage("Please enter no more than %zu characters.", maxChars);
        return false;
    };
}

}  // namespace

void DialogBinder::Check(wxSizer* sizer, int id, const char* caption, int* value) {
    auto* box = new wxCheckBox(parent_, id, caption);
    sizer->Add(box, 0, wxALL, 2);
    // Fields hold 0 or 1: any non-zero value ticks the box, and saving writes exactly 1 or 0.
    bindings_.push_back({[box, value] { box->SetValue(*value != 0); }, [] { return true; },
                         [box, value] { *value = box->GetValue() ? 1 : 0; }});
}

void DialogBinder::Text(wxSizer* sizer, int id, const char* label, std::string* value, size_t maxChars,
                        long style) {
    auto* edit = new wxTextCtrl(parent_, id, "", wxDefaultPosition,
                                wxSize(220, (style & wxTE_MULTILINE) ? 60 : -1), style);
    // Besides the control's own limit, the check on save measures the text again.
    if (maxChars) edit->SetMaxLength(maxChars);
    AddLabelled(parent_, sizer, label, edit, TakeLabelId());
    bindings_.push_back({[edit, value] { edit->ChangeValue(wxString::FromUTF8(*value)); },
                         MaxCharsCheck(edit, maxChars),
                         [edit, value] { *value = edit->GetValue().utf8_string(); }});
}

void DialogBinder::ComboText(wxSizer* sizer, int id, const char* label, const std::vector<const char*>& items,
                             std::string* value, size_t maxChars) {
    // The items are suggestions only, and whatever text is typed gets saved.
    auto* combo = new wxComboBox(parent_, id, "", wxDefaultPosition, wxSize(220, -1));
    for (const char* item : items) combo->Append(wxString::FromUTF8(item));
    AddLabelled(parent_, sizer, label, combo, TakeLabelId());
    bindings_.push_back({[combo, value] { combo->ChangeValue(wxString::FromUTF8(*value)); },
                         MaxCharsCheck(combo, maxChars),
                         [combo, value] { *value = combo->GetValue().utf8_string(); }});
}

void DialogBinder::Int(wxSizer* sizer, int id, const char* label, int* value, int min, int max) {
    auto* edit = new wxTextCtrl(parent_, id, "", wxDefaultPosition, wxSize(80, -1));
    AddLabelled(parent_, sizer, label, edit, TakeLabelId());
    bindings_.push_back({[edit, value] { edit->ChangeValue(wxString::Format("%d", *value)); },
                         [edit, min, max] {
                             long v = 0;
                             if (ParseInt(edit->GetValue(), v) && v >= min && v <= max) return true;
                             ShowMessage("Please enter an integer between %d and %d.", min, max);
                             return false;
                         },
                         [edit, value] {
                             long v = 0;
                             ParseInt(edit->GetValue(), v);
                             *value = int(v);
                         }});
}

void DialogBinder::Float(wxSizer* sizer, int id, const char* label, float* value) {
    auto* edit = new wxTextCtrl(parent_, id, "", wxDefaultPosition, wxSize(80, -1));
    AddLabelled(parent_, sizer, label, edit, TakeLabelId());
    // Numbers in the "C" form, whatever the desktop's language.
    bindings_.push_back({[edit, value] { edit->ChangeValue(wxString::FromUTF8(FormatText("%g", *value))); },
                         [edit] {
                             std::string s = edit->GetValue().utf8_string();
                             char* end = nullptr;
                             std::strtod(s.c_str(), &end);
                             if (end != s.c_str()) return true;
                             ShowMessage("Please enter a number.");
                             return false;
                         },
                         [edit, value] { *value = float(std::strtod(edit->GetValue().utf8_string().c_str(), nullptr)); }});
}

void DialogBinder::Choice(wxSizer* sizer, int id, const char* label, const std::vector<const char*>& items,
                          int* value) {
    auto* choice = new wxChoice(parent_, id);
    for (const char* item : items) choice->Append(item);
    AddLabelled(parent_, sizer, label, choice, TakeLabelId());
    // The field is the selected position, and it becomes wxNOT_FOUND (-1) when nothing is chosen.
    bindings_.push_back({[choice, value] { choice->SetSelection(*value); }, [] { return true; },
                         [choice, value] { *value = choice->GetSelection(); }});
}

void DialogBinder::ChoiceText(wxSizer* sizer, int id, const char* label, const std::vector<const char*>& items,
                              std::string* value) {
    auto* choice = new wxChoice(parent_, id);
    for (const char* item : items) choice->Append(item);
    AddLabelled(parent_, sizer, label, choice, TakeLabelId());
    // A value that is not among the items leaves no selection, and save then keeps the field as it
    // was.
    bindings_.push_back({[choice, value] { choice->SetStringSelection(wxString::FromUTF8(*value)); },
                         [] { return true; },
                         [choice, value] {
                             if (choice->GetSelection() != wxNOT_FOUND)
                                 *value = choice->GetStringSelection().utf8_string();
                         }});
}

void DialogBinder::Slider(wxSizer* sizer, int id, const char* label, int min, int max, int* value) {
    // The slider starts at min until Load sets it.
    auto* slider = new wxSlider(parent_, id, min, min, max, wxDefaultPosition, wxSize(160, -1));
    AddLabelled(parent_, sizer, label, slider, TakeLabelId());
    bindings_.push_back({[slider, value] { slider->SetValue(*value); }, [] { return true; },
                         [slider, value] { *value = slider->GetValue(); }});
}

void DialogBinder::Radio(wxSizer* sizer, const std::vector<std::pair<int, const char*>>& buttons, int* value) {
    std::vector<wxRadioButton*> radios;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Only the first button starts a group, so the buttons of one call exclude each other.
        radios.push_back(new wxRadioButton(parent_, buttons[i].first, buttons[i].second, wxDefaultPosition,
                                           wxDefaultSize, i == 0 ? wxRB_GROUP : 0));
        sizer->Add(radios.back(), 0, wxALL, 2);
    }
    bindings_.push_back({[radios, value] {
                             for (size_t i = 0; i < radios.size(); ++i) radios[i]->SetValue(int(i) == *value);
                         },
                         [] { return true; },
                         [radios, value] {
                             // If no button is on, the field is left unchanged.
                             for (size_t i = 0; i < radios.size(); ++i)
                                 if (radios[i]->GetValue()) *value = int(i);
                         }});
}

void DialogBinder::Load() {
    for (Binding& b : bindings_) b.load();
}

bool DialogBinder::Save() {
    // Stops at the first failing check, so only that check's message shows.
    for (Binding& b : bindings_)
        if (!b.check()) return false;
    for (Binding& b : bindings_) b.save();
    return true;
}

// Must come after every binding is added, because its Load fills only the controls bound so far;
// below, when given, spans the full width under the columns.
void BoundDialog::FinishLayout(wxSizer* left, wxSizer* right, wxWindow* below) {
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(left, 0, wxALL, 8);
    columns->Add(right, 0, wxALL, 8);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(columns);
    if (below) top->Add(below, 0, wxALL | wxEXPAND, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
    binder_.Load();
}
