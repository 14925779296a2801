/*
 * Looks up user-interface texts in a settings section and caches each result per key, defaults
 * included, so each key reads the settings at most once.
 */
#include "app/UiTextTable.h"

#include "platform/Settings.h"

std::string ReplaceFirstTab(std::string text) {
    // Only the first pair changes: "a\tb\tc" becomes "a", tab, "b\tc".
    size_t at = text.find("\\t");
    if (at != std::string::npos) text.replace(at, 2, 1, '\t');
    return text;
}

bool UiTextTable::Lookup(const std::string& key, const std::string& def, std::string& out) {
    auto found = cache_.find(key);
    if (found != cache_.end()) {
        out = found->second;
        return true;
    }
    std::string stored = settings_ ? settings_->GetString(section_, key, "") : std::string();
    out = stored.empty() ? def : ReplaceFirstTab(stored);
    cache_[key] = out;
    return true;
}
