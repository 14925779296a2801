// Small helpers that build the rows of the tool dialogs and move values
// between their controls and the dialogs' members, found by control id.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

class wxCheckBox;
class wxComboBox;
class wxSizer;
class wxSpinButton;
class wxTextCtrl;
class wxWindow;

// A label and an edit (or an editable combo with items) in one row of sizer.
wxTextCtrl* AddEditRow(wxWindow* parent, wxSizer* sizer, int id, const char* label);
wxComboBox* AddComboRow(wxWindow* parent, wxSizer* sizer, int id, const char* label,
                        std::initializer_list<const char*> items, bool editable = true);
wxCheckBox* AddCheckRow(wxWindow* parent, wxSizer* sizer, int id, const char* label);
// A vertical spin button that only counts clicks: click gets +1 for its upper
// arrow and -1 for its lower one. It rests where neither arrow is greyed.
wxSpinButton* AddClickSpin(wxWindow* parent, int id, std::function<void(int step)> click);
// A row of buttons (id, caption).
void AddButtonRow(wxWindow* parent, wxSizer* sizer, std::initializer_list<std::pair<int, const char*>> buttons);

// Text of an edit or combo (UTF-8), "" when the control is missing.
std::string ControlText(wxWindow* parent, int id);
void SetControlText(wxWindow* parent, int id, const std::string& text);
bool ControlChecked(wxWindow* parent, int id);
void SetControlChecked(wxWindow* parent, int id, bool on);
// A float read from an edit; false (value unchanged) when the text is not a number.
bool ControlFloat(wxWindow* parent, int id, float& value);
void SetControlFloat(wxWindow* parent, int id, float value);
// As ControlFloat, and the framework's range check: a number outside
// minimum..maximum is refused with a message, focus goes to the edit.
bool ControlFloatInRange(wxWindow* parent, int id, float& value, float minimum, float maximum);
