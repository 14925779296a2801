// The values of the Open Url dialog (resource 133) and its URL history, which
// lives in the settings section "History": "history%d" from 0 on (the first
// empty value ends it, at most 1000), "historyCnt" and "historyAddFiles".
#pragma once

#include <string>
#include <vector>

class Settings;

struct OpenUrlValues {
    std::string url;                   // edit 298
    std::string statusText;            // static 300
    std::vector<std::string> history;  // list 299, in order
    int selection = -1;                // index in history, -1 for none
    int addToHistory = 0;              // check box 302

    // historyAddFiles (default 1) and the history items.
    void LoadHistory(const Settings& settings);
    // Every item under its index, an empty value after the last, historyCnt
    // and historyAddFiles.
    void SaveHistory(Settings& settings) const;
    void SetUrlText(const std::string& text) {
        url = text;
        selection = -1;
    }
    // A list selection: the item becomes the address (nothing for -1).
    void Select(int index);
    // The address was typed into: the list loses its selection.
    void UrlEdited() { selection = -1; }
    // "Clear": empties the list; the settings keep their values until Save.
    void Clear() {
        history.clear();
        selection = -1;
    }
    // Appends text to the list and writes it under its index, with an empty
    // value under the next one; AddToHistory does so only while addToHistory
    // is set.
    void AddToHistoryAlways(const std::string& text, Settings& settings);
    void AddToHistory(const std::string& text, Settings& settings) {
        if (addToHistory) AddToHistoryAlways(text, settings);
    }
};

// A typed address with "~" at its start (alone or before a '/') names the
// home folder there, as in a shell; any other text comes back as it is. home
// is the value of HOME (null or empty: no change).
std::string ExpandHomeFolder(const std::string& typed, const char* home);

// A typed address that names a file of this computer: an absolute path (after
// ExpandHomeFolder) or a "file:" URL. The user opens such a file as File > Open
// does; any other address is a URL, and a relative one resolves against the
// world shown.
bool TypedAddressIsLocalFile(const std::string& text);
