// URL completion for the URL bar: while the user types, the earlier entries
// that begin with the typed text (also when "www." or "http://www." is missing
// in front of it) are offered. A combo box gets them as its drop-down list; an
// edit control gets the first one written in, its added part selected so that
// typing on replaces it. The control's text-change events drive it.
#pragma once

#include <string>
#include <vector>

class wxEvtHandler;
class wxCommandEvent;
class wxWindow;
class wxWindowDestroyEvent;

// What completion does to its control. The window's combo box and text control
// have adapters; tests use their own.
class CompletionControl {
public:
    virtual ~CompletionControl() = default;
    // Replaces the text without raising a text-change event.
    virtual void SetText(const std::string& text) = 0;
    // Selects from the end of prefix (a beginning of the text) to the end of
    // the text, which leaves the caret there.
    virtual void SelectAfter(const std::string& prefix) = 0;
    // Combo box: the drop-down list's items, the arrow cursor, the list shown.
    virtual void SetItems(const std::vector<std::string>& items) {}
    virtual void ShowArrowCursor() {}
    virtual void DropDown() {}
    // Edit control: the caret scrolled into view.
    virtual void ShowCaret() {}
};

class UrlAutoComplete {
public:
    enum class Kind { None, Edit, ComboBox };

    UrlAutoComplete() = default;
    virtual ~UrlAutoComplete();
    UrlAutoComplete(const UrlAutoComplete&) = delete;
    UrlAutoComplete& operator=(const UrlAutoComplete&) = delete;

    // Watches control's text changes: a wxComboBox makes the kind combo box,
    // a wxTextCtrl an edit control; false (nothing watched) for any other
    // window. A control installed before is released first.
    bool Install(wxWindow* control);
    // Stops watching the control.
    void Uninstall();
    Kind GetKind() const { return kind_; }
    // Sets the kind without a control (tests).
    void SetKind(Kind kind) { kind_ = kind; }

    // The user changed the control's text: a non-empty text is completed when
    // it has matches (an edit control takes the first only); the text is then
    // remembered as the previous one.
    virtual void OnTextChanged(CompletionControl& control, const std::string& text);
    // Empties out, then appends each candidate, in list order, once for each of
    // these tests that it passes: it begins with text, with "www." + text, with
    // "http://www." + text (bytes compared exactly). With firstOnly the first
    // append ends the search. Returns the number appended.
    virtual int Collect(const std::string& text, std::vector<std::string>& out, bool firstOnly) const;
    // Shows matches in the control (see the header comment); an edit control
    // is not completed when text begins the previous text (the user deleted).
    virtual void Complete(CompletionControl& control, const std::string& text,
                          const std::vector<std::string>& matches);

    // The candidates in order: the view fills them from entries.txt, appends
    // what the URL bar hands to the world and writes them back.
    std::vector<std::string> urls;

private:
    void OnControlText(wxCommandEvent& event);
    void OnControlDestroyed(wxWindowDestroyEvent& event);

    Kind kind_ = Kind::None;
    std::string previous_;
    int reentry_ = 0;
    wxWindow* control_ = nullptr;
};
