// URL completion for the URL bar: while the user types, the earlier entries
// that begin with the typed text (also when "www." or "http://www." is missing
// in front of it) are offered. A combo box shows them in a list of our own that
// pops up under its text and never takes the keyboard, so typing goes on in
// the text and the combo box's own list keeps every entry; an edit control gets
// the first one written in, its added part selected so that typing on replaces it.
#pragma once

#include <string>
#include <vector>

class wxEvtHandler;
class wxCommandEvent;
class wxFocusEvent;
class wxKeyEvent;
class wxListBox;
class wxMouseEvent;
class wxPopupWindow;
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

    // The user changed an edit control's text: a non-empty text is completed
    // with its first match; the text is then remembered as the previous one.
    // A combo box is left alone here: its completion list shows Completions.
    virtual void OnTextChanged(CompletionControl& control, const std::string& text);
    // What a combo box's completion list shows for text: the matches of
    // Collect, each once, in list order; nothing for an empty text.
    std::vector<std::string> Completions(const std::string& text) const;
    // The entries the combo box's completion list shows now; none while it is
    // hidden.
    std::vector<std::string> Offered() const;
    // The list itself (null before the combo box's first offer): a click on
    // an entry chooses it as one in the combo box's own list does.
    wxListBox* OfferList() const { return offerList_; }
    // Empties out, then appends each candidate, in list order, once for each of
    // these tests that it passes: it begins with text, with "www." + text, with
    // "http://www." + text (bytes compared exactly). With firstOnly the first
    // append ends the search. Returns the number appended.
    virtual int Collect(const std::string& text, std::vector<std::string>& out, bool firstOnly) const;
    // Writes the first match into an edit control, unless text begins the
    // previous text (the user deleted).
    virtual void Complete(CompletionControl& control, const std::string& text,
                          const std::vector<std::string>& matches);

    // The candidates in order: the view fills them from entries.txt, appends
    // what the URL bar hands to the world and writes them back.
    std::vector<std::string> urls;

private:
    void OnControlText(wxCommandEvent& event);
    void OnControlDestroyed(wxWindowDestroyEvent& event);
    void OnControlKey(wxKeyEvent& event);
    void OnControlFocusLost(wxFocusEvent& event);
    void OnOfferClicked(wxMouseEvent& event);
    // Shows the combo box's completions for text under it, or hides the list
    // when there are none.
    void Offer(const std::string& text);
    void HideOffer();
    void Unbind();

    Kind kind_ = Kind::None;
    std::string previous_;
    int reentry_ = 0;
    wxWindow* control_ = nullptr;
    // The combo box's completion list: a pop-up child of the combo box (so
    // destroyed with it) holding the list.
    wxPopupWindow* offer_ = nullptr;
    wxListBox* offerList_ = nullptr;
};
