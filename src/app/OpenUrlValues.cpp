/*
 * Keeps the Open Url dialog's history in memory and in the settings, and interprets typed
 * addresses. LoadHistory reads indexed keys until the first empty value. SaveHistory and
 * AddToHistoryAlways write an empty value after the last item so that the next load stops there.
 */
#include "app/OpenUrlValues.h"

#include <strings.h>

#include "platform/Settings.h"

namespace {

// Keys run history0, history1 and so on.
std::string HistoryKey(size_t index) { return "history" + std::to_string(index); }

}  // namespace

void OpenUrlValues::LoadHistory(const Settings& s) {
    addToHistory = s.GetInt("History", "historyAddFiles", 1);
    history.clear();
    for (size_t i = 0; i < 1000; ++i) {
        std::string item = s.GetString("History", HistoryKey(i), "");
        // An empty item stored in the middle cuts the loaded list short at that point.
        if (item.empty()) break;
        history.push_back(item);
    }
    selection = -1;
}

void OpenUrlValues::SaveHistory(Settings& s) const {
    for (size_t i = 0; i < history.size(); ++i) s.SetString("History", HistoryKey(i), history[i]);
    // The empty value hides items left behind by an earlier, longer list.
    s.SetString("History", HistoryKey(history.size()), "");
    s.SetInt("History", "historyCnt", static_cast<int>(history.size()));
    s.SetInt("History", "historyAddFiles", addToHistory);
}

void OpenUrlValues::Select(int index) {
    selection = index;
    // An out-of-range index still becomes the selection but leaves url as it was.
    if (index >= 0 && static_cast<size_t>(index) < history.size()) url = history[static_cast<size_t>(index)];
}

void OpenUrlValues::AddToHistoryAlways(const std::string& text, Settings& s) {
    // No duplicate check: the same text can appear more than once.
    history.push_back(text);
    s.SetString("History", HistoryKey(history.size() - 1), text);
    s.SetString("History", HistoryKey(history.size()), "");
}

std::string ExpandHomeFolder(const std::string& typed, const char* home) {
    if (!home || !*home || typed.empty() || typed[0] != '~' || (typed.size() > 1 && typed[1] != '/')) return typed;
    std::string folder = home;
    // A trailing slash is dropped only when a path follows: HOME "/h/" with "~/a" gives "/h/a",
    // while "~" alone gives "/h/".
    if (typed.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + typed.substr(1);
}

bool TypedAddressIsLocalFile(const std::string& text) {
    // "FILE:" matches too, since the comparison ignores case.
    return (!text.empty() && text[0] == '/') || (text.size() >= 5 && strncasecmp(text.c_str(), "file:", 5) == 0);
}
