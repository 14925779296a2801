#include "app/UrlAutoComplete.h"

#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/popupwin.h>
#include <wx/textctrl.h>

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
    if (kind_ == Kind::ComboBox) {
        control_->Bind(wxEVT_KEY_DOWN, &UrlAutoComplete::OnControlKey, this);
        control_->Bind(wxEVT_KILL_FOCUS, &UrlAutoComplete::OnControlFocusLost, this);
    }
    return true;
}

void UrlAutoComplete::Uninstall() {
    if (!control_) return;
    if (offer_) offer_->Destroy();
    offer_ = nullptr;
    offerList_ = nullptr;
    Unbind();
}

void UrlAutoComplete::Unbind() {
    control_->Unbind(wxEVT_TEXT, &UrlAutoComplete::OnControlText, this);
    control_->Unbind(wxEVT_DESTROY, &UrlAutoComplete::OnControlDestroyed, this);
    if (kind_ == Kind::ComboBox) {
        control_->Unbind(wxEVT_KEY_DOWN, &UrlAutoComplete::OnControlKey, this);
        control_->Unbind(wxEVT_KILL_FOCUS, &UrlAutoComplete::OnControlFocusLost, this);
    }
    control_ = nullptr;
}

void UrlAutoComplete::OnControlDestroyed(wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() != control_) return;
    // The completion list is the control's child and goes with it.
    offer_ = nullptr;
    offerList_ = nullptr;
    Unbind();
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
    } else if (auto* combo = dynamic_cast<wxComboBox*>(control_)) {
        // Only the user's typing is completed: an entry picked from the combo
        // box's own list, or a text the program puts there, is not.
        if (combo->HasFocus() || combo->IsDescendant(wxWindow::FindFocus()))
            Offer(combo->GetValue().utf8_string());
        else
            HideOffer();
    }
    --reentry_;
}

void UrlAutoComplete::Offer(const std::string& text) {
    auto* combo = dynamic_cast<wxComboBox*>(control_);
    const std::vector<std::string> matches = Completions(text);
    if (!combo || matches.empty()) {
        HideOffer();
        return;
    }
    if (!offer_) {
        // A pop-up that is not transient grabs neither the pointer nor the
        // keyboard: the user types on in the combo box while it shows.
        offer_ = new wxPopupWindow(combo, wxBORDER_SIMPLE);
        offerList_ = new wxListBox(offer_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
        // Only a click picks: the list's own selection also changes when the
        // toolkit puts its cursor on the first entry.
        offerList_->Bind(wxEVT_LEFT_DOWN, &UrlAutoComplete::OnOfferClicked, this);
    }
    wxArrayString items;
    for (const std::string& url : matches) items.Add(wxString::FromUTF8(url));
    offerList_->Set(items);
    // As wide as the combo box, as tall as the list wants for its entries
    // (the toolkit bounds that to a few rows), with room for the rows'
    // padding that the list's own estimate leaves out: squeezed, its scroll
    // bar would be given less than nothing.
    const wxRect below = combo->GetScreenRect();
    offer_->SetSize(below.GetLeft(), below.GetBottom() + 1, below.width, offerList_->GetBestSize().y + 12);
    offerList_->SetSize(offer_->GetClientSize());
    if (!offer_->IsShown()) offer_->Show();
}

void UrlAutoComplete::HideOffer() {
    if (offer_ && offer_->IsShown()) offer_->Hide();
}

std::vector<std::string> UrlAutoComplete::Offered() const {
    std::vector<std::string> shown;
    if (offer_ && offer_->IsShown())
        for (const wxString& item : offerList_->GetStrings()) shown.push_back(item.utf8_string());
    return shown;
}

// A click on an entry of the completion list picks it as the combo box's own
// list does: it becomes the text and the combo box reports it as chosen, once
// the click is over, to whoever handles the combo box's choices.
void UrlAutoComplete::OnOfferClicked(wxMouseEvent& event) {
    auto* combo = dynamic_cast<wxComboBox*>(control_);
    const int picked = offerList_->HitTest(event.GetPosition());
    if (!combo || picked == wxNOT_FOUND) return;
    const wxString url = offerList_->GetString(unsigned(picked));
    HideOffer();
    combo->ChangeValue(url);
    combo->SetInsertionPointEnd();
    wxCommandEvent chosen(wxEVT_COMBOBOX, combo->GetId());
    chosen.SetEventObject(combo);
    chosen.SetString(url);
    chosen.SetInt(combo->FindString(url, true));
    combo->GetEventHandler()->AddPendingEvent(chosen);
}

// While the list shows, the arrow keys walk it, writing the entry they reach
// into the text; Escape hides it.
void UrlAutoComplete::OnControlKey(wxKeyEvent& event) {
    auto* combo = dynamic_cast<wxComboBox*>(control_);
    const int key = event.GetKeyCode();
    if (!combo || !offer_ || !offer_->IsShown() || event.HasAnyModifiers() ||
        (key != WXK_DOWN && key != WXK_UP && key != WXK_ESCAPE)) {
        event.Skip();
        return;
    }
    if (key == WXK_ESCAPE) {
        HideOffer();
        return;
    }
    const int count = int(offerList_->GetCount());
    int at = offerList_->GetSelection();
    at = key == WXK_DOWN ? (at == wxNOT_FOUND ? 0 : std::min(at + 1, count - 1)) : std::max(at - 1, 0);
    offerList_->SetSelection(at);
    combo->ChangeValue(offerList_->GetString(unsigned(at)));
    combo->SetInsertionPointEnd();
}

void UrlAutoComplete::OnControlFocusLost(wxFocusEvent& event) {
    event.Skip();
    // The click that picks an entry is no leaving.
    if (offerList_ && event.GetWindow() == offerList_) return;
    HideOffer();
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
