#include "app/UrlAutoComplete.h"

#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

// Positions in a control count characters; the completion's texts are UTF-8.
long CharacterLength(const std::string& text) { return long(wxString::FromUTF8(text).length()); }

class TextEntryControl : public CompletionControl {
public:
    explicit TextEntryControl(wxTextEntry& entry) : entry_(entry) {}
    void SetText(const std::string& text) override { entry_.ChangeValue(wxString::FromUTF8(text)); }
    void SelectAfter(const std::string& prefix) override {
        entry_.SetSelection(CharacterLength(prefix), entry_.GetLastPosition());
    }

protected:
    wxTextEntry& entry_;
};

class ComboBoxControl : public TextEntryControl {
public:
    explicit ComboBoxControl(wxComboBox& combo) : TextEntryControl(combo), combo_(combo) {}
    void SetItems(const std::vector<std::string>& items) override {
        wxArrayString list;
        for (const std::string& item : items) list.Add(wxString::FromUTF8(item));
        combo_.Set(list);
    }
    void ShowArrowCursor() override { wxSetCursor(*wxSTANDARD_CURSOR); }
    void DropDown() override { combo_.Popup(); }

private:
    wxComboBox& combo_;
};

class EditControl : public TextEntryControl {
public:
    explicit EditControl(wxTextCtrl& text) : TextEntryControl(text), text_(text) {}
    void ShowCaret() override { text_.ShowPosition(text_.GetInsertionPoint()); }

private:
    wxTextCtrl& text_;
};

bool BeginsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

UrlAutoComplete::~UrlAutoComplete() { Uninstall(); }

bool UrlAutoComplete::Install(wxWindow* control) {
    Uninstall();
    if (dynamic_cast<wxComboBox*>(control))
        kind_ = Kind::ComboBox;
    else if (dynamic_cast<wxTextCtrl*>(control))
        kind_ = Kind::Edit;
    else
        return false;
    control_ = control;
    control_->Bind(wxEVT_TEXT, &UrlAutoComplete::OnControlText, this);
    control_->Bind(wxEVT_DESTROY, &UrlAutoComplete::OnControlDestroyed, this);
    return true;
}

void UrlAutoComplete::Uninstall() {
    if (!control_) return;
    control_->Unbind(wxEVT_TEXT, &UrlAutoComplete::OnControlText, this);
    control_->Unbind(wxEVT_DESTROY, &UrlAutoComplete::OnControlDestroyed, this);
    control_ = nullptr;
}

void UrlAutoComplete::OnControlDestroyed(wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == control_) Uninstall();
}

void UrlAutoComplete::OnControlText(wxCommandEvent& event) {
    event.Skip();
    // Completion's own changes of the control raise text events too: they are
    // not the user's typing.
    if (reentry_ != 0 || !control_) return;
    ++reentry_;
    if (auto* combo = dynamic_cast<wxComboBox*>(control_)) {
        // Picking an entry of the list is no typing: the picked entry is the
        // combo box's selection, which typing clears.
        if (combo->GetSelection() == wxNOT_FOUND) {
            ComboBoxControl adapter(*combo);
            OnTextChanged(adapter, combo->GetValue().utf8_string());
        }
    } else if (auto* text = dynamic_cast<wxTextCtrl*>(control_)) {
        EditControl adapter(*text);
        OnTextChanged(adapter, text->GetValue().utf8_string());
    }
    --reentry_;
}

void UrlAutoComplete::OnTextChanged(CompletionControl& control, const std::string& text) {
    if (!text.empty()) {
        std::vector<std::string> matches;
        if (Collect(text, matches, kind_ == Kind::Edit) > 0) Complete(control, text, matches);
    }
    previous_ = text;
}

int UrlAutoComplete::Collect(const std::string& text, std::vector<std::string>& out, bool firstOnly) const {
    out.clear();
    const std::string prefixes[] = {text, "www." + text, "http://www." + text};
    for (const std::string& url : urls)
        for (const std::string& prefix : prefixes) {
            if (!BeginsWith(url, prefix)) continue;
            out.push_back(url);
            if (firstOnly) return 1;
        }
    return int(out.size());
}

void UrlAutoComplete::Complete(CompletionControl& control, const std::string& text,
                               const std::vector<std::string>& matches) {
    if (matches.empty()) return;
    if (kind_ == Kind::ComboBox) {
        control.SetItems(matches);
        control.ShowArrowCursor();
        control.DropDown();
        control.SetText(text);
        control.SelectAfter(text);
    } else if (kind_ == Kind::Edit && !BeginsWith(previous_, text)) {
        control.SetText(matches.front());
        control.SelectAfter(text);
        control.ShowCaret();
    }
}
