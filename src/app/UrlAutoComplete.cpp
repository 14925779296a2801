#include "app/UrlAutoComplete.h"

#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/textcompleter.h>

#include <algorithm>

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

// The combo box's completion list, filled on each change of its text. It
// shows under the text without the keyboard: dropping the combo box's own list
// instead would take every key typed after the first.
class ComboBoxCompleter : public wxTextCompleterSimple {
public:
    explicit ComboBoxCompleter(const UrlAutoComplete& owner) : owner_(owner) {}
    void GetCompletions(const wxString& prefix, wxArrayString& res) override {
        for (const std::string& url : owner_.Completions(prefix.utf8_string())) res.Add(wxString::FromUTF8(url));
    }

private:
    const UrlAutoComplete& owner_;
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
    if (auto* combo = dynamic_cast<wxComboBox*>(control_)) combo->AutoComplete(new ComboBoxCompleter(*this));
    control_->Bind(wxEVT_TEXT, &UrlAutoComplete::OnControlText, this);
    control_->Bind(wxEVT_DESTROY, &UrlAutoComplete::OnControlDestroyed, this);
    return true;
}

void UrlAutoComplete::Uninstall() {
    if (!control_) return;
    if (auto* combo = dynamic_cast<wxComboBox*>(control_)) combo->AutoComplete(static_cast<wxTextCompleter*>(nullptr));
    control_->Unbind(wxEVT_TEXT, &UrlAutoComplete::OnControlText, this);
    control_->Unbind(wxEVT_DESTROY, &UrlAutoComplete::OnControlDestroyed, this);
    control_ = nullptr;
}

void UrlAutoComplete::OnControlDestroyed(wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() != control_) return;
    // The control deletes its completion list itself.
    control_->Unbind(wxEVT_TEXT, &UrlAutoComplete::OnControlText, this);
    control_->Unbind(wxEVT_DESTROY, &UrlAutoComplete::OnControlDestroyed, this);
    control_ = nullptr;
}

void UrlAutoComplete::OnControlText(wxCommandEvent& event) {
    event.Skip();
    // Completion's own changes of the control raise text events too: they are
    // not the user's typing.
    if (reentry_ != 0 || !control_) return;
    ++reentry_;
    if (auto* text = dynamic_cast<wxTextCtrl*>(control_)) {
        EditControl adapter(*text);
        OnTextChanged(adapter, text->GetValue().utf8_string());
    }
    --reentry_;
}

void UrlAutoComplete::OnTextChanged(CompletionControl& control, const std::string& text) {
    if (kind_ != Kind::Edit) return;
    if (!text.empty()) {
        std::vector<std::string> matches;
        if (Collect(text, matches, true) > 0) Complete(control, text, matches);
    }
    previous_ = text;
}

std::vector<std::string> UrlAutoComplete::Completions(const std::string& text) const {
    std::vector<std::string> matches, unique;
    if (text.empty()) return unique;
    Collect(text, matches, false);
    for (const std::string& url : matches)
        if (std::find(unique.begin(), unique.end(), url) == unique.end()) unique.push_back(url);
    return unique;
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
    if (kind_ == Kind::Edit && !BeginsWith(previous_, text)) {
        control.SetText(matches.front());
        control.SelectAfter(text);
        control.ShowCaret();
    }
}
