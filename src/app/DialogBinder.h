// Ties a dialog's controls to the members of its values struct: the controls
// are made here, loaded from the members and read back into them, with the
// range checks of integer and float edits (a value out of range is named in
// a message and keeps the dialog open).
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class wxSizer;

// An integer of the whole text (blanks around allowed).
bool ParseInt(const wxString& text, long& out);

class DialogBinder {
public:
    explicit DialogBinder(wxWindow* parent) : parent_(parent) {}

    // The window id of the label that the next labelled control gets, so that
    // the label can be found by it (captions replaced from the profile).
    DialogBinder& Label(int id) {
        labelId_ = id;
        return *this;
    }

    // Each adds its control (with its label, where given) to sizer.
    void Check(wxSizer* sizer, int id, const char* caption, int* value);
    // style: further edit styles (wxTE_MULTILINE for a text of several lines).
    void Text(wxSizer* sizer, int id, const char* label, std::string* value, size_t maxChars = 0, long style = 0);
    // An editable combo box offering items; the value is its text.
    void ComboText(wxSizer* sizer, int id, const char* label, const std::vector<const char*>& items,
                   std::string* value, size_t maxChars);
    void Int(wxSizer* sizer, int id, const char* label, int* value, int min, int max);
    void Float(wxSizer* sizer, int id, const char* label, float* value);
    // A drop-down list of items; the value is the selected item's index.
    void Choice(wxSizer* sizer, int id, const char* label, const std::vector<const char*>& items, int* value);
    // A drop-down list of items; the value is the selected item's text.
    void ChoiceText(wxSizer* sizer, int id, const char* label, const std::vector<const char*>& items,
                    std::string* value);
    // A track bar of min..max; the value is its position.
    void Slider(wxSizer* sizer, int id, const char* label, int min, int max, int* value);
    // Radio buttons of one group; the value is the index of the selected one
    // (-1: none).
    void Radio(wxSizer* sizer, const std::vector<std::pair<int, const char*>>& buttons, int* value);

    void Load();
    // False (after the message) when a value is out of range; the members
    // then keep what they had.
    bool Save();

private:
    struct Binding {
        std::function<void()> load;
        std::function<bool()> check;
        std::function<void()> save;
    };
    // The label id set by Label, once; wxID_ANY after that.
    int TakeLabelId() { return std::exchange(labelId_, wxID_ANY); }

    wxWindow* parent_;
    std::vector<Binding> bindings_;
    int labelId_ = wxID_ANY;
};

// A modal dialog whose controls are bound to a values struct: two columns of
// controls, an optional line below them, then OK and Cancel.
class BoundDialog : public wxDialog {
public:
    BoundDialog(wxWindow* parent, const char* title) : wxDialog(parent, wxID_ANY, title), binder_(this) {}
    bool TransferDataToWindow() override {
        binder_.Load();
        return true;
    }
    bool TransferDataFromWindow() override { return binder_.Save(); }

protected:
    // Lays the columns out and loads the controls from the values.
    void FinishLayout(wxSizer* left, wxSizer* right, wxWindow* below = nullptr);

    DialogBinder binder_;
};
