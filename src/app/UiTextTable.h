// User-interface texts that the settings may override: section "TRIV", keys
// "p<control id>" or a plain English text that is its own default. The first
// backslash-t pair of a stored text stands for a tab. Looked-up texts are kept.
#pragma once

#include <map>
#include <string>

class Settings;

class UiTextTable {
public:
    explicit UiTextTable(const Settings* settings, std::string section = "TRIV")
        : settings_(settings), section_(std::move(section)) {}

    // Always true: the cached text, else the stored one, else def.
    bool Lookup(const std::string& key, const std::string& def, std::string& out);
    // Lookup with the key as its own default.
    std::string Get(const std::string& key) {
        std::string out;
        Lookup(key, key, out);
        return out;
    }

private:
    const Settings* settings_;
    std::string section_;
    std::map<std::string, std::string> cache_;
};

// Replaces the first backslash-t pair by a tab.
std::string ReplaceFirstTab(std::string text);
