// Profile settings: sections of keys with integer or text values, kept in one
// INI file under the user's configuration folder. Section and key names compare
// without regard to case, as registry names do; the first spelling seen is the
// one written back. Numbers are read and written in the "C" locale. Keys before
// the first section header form the root section, named "" (plain values that
// other programs write, such as Performance.*).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class Settings {
public:
    // An empty path keeps everything in memory (Save does nothing).
    explicit Settings(std::string path = {});

    // $XDG_CONFIG_HOME/tovel/tovel.ini, or ~/.config/tovel/tovel.ini.
    static std::string DefaultPath();

    // Replaces the values by the file's; false when the file cannot be read
    // (the values are then empty).
    bool Load();
    // Writes the file through a temporary name; false when that fails.
    bool Save() const;

    bool Has(const std::string& section, const std::string& key) const;
    // A value that is not a decimal 32-bit integer gives the default.
    int32_t GetInt(const std::string& section, const std::string& key, int32_t def) const;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& def) const;
    void SetInt(const std::string& section, const std::string& key, int32_t value);
    void SetString(const std::string& section, const std::string& key, const std::string& value);

    const std::string& Path() const { return path_; }

private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Entry* Find(const std::string& section, const std::string& key) const;

    std::string path_;
    mutable std::mutex mutex_;
    std::vector<Section> sections_;
};

// The settings of the program, loaded from DefaultPath on first use.
Settings& AppSettings();
// Replaces the program's settings (tests); null puts the default back.
void SetAppSettings(Settings* settings);
