/*
 * Keeps INI-style sections of key/value text in memory behind one mutex. Load fills them from the
 * file and Save writes them back whole. Load, Save and each getter and setter (SetInt through
 * SetString) lock mutex_, then search sections_ with the unlocked helper Find or their own loop.
 * Section and key names match without regard to case, so the first spelling stored is kept. Save
 * writes the root section first and named sections after it, into a temporary file that is then
 * renamed over the path. AppSettings returns an installed override, or else one lazily created
 * instance loaded from DefaultPath.
 */
#include "platform/Settings.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The size check short-circuits before strcasecmp, so "Video" and "VIDEO" match while "Video" and
// "Videos" do not.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Strips spaces, tabs, CR and LF from both ends; an all-blank string gives an empty one.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Creates each prefix that ends before a '/', then the whole path: "/a/b" makes "/a" and then
// "/a/b". Starting at 1 skips the empty prefix of an absolute path. mkdir failures, including
// folders that already exist, are ignored.
void MakeDirectories(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0700);
    }
}

}  // namespace

Settings::Settings(std::string path) : path_(std::move(path)) {}

// XDG_CONFIG_HOME is used only when it is absolute; otherwise HOME plus "/.config" is used, or
// "./.config" when HOME is unset or empty.
std::string Settings::DefaultPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.config";
    }
    return base + "/tovel/tovel.ini";
}

bool Settings::Load() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Sections are cleared before the file is opened, so a failed Load leaves no values behind.
    sections_.clear();
    if (path_.empty()) return false;
    std::ifstream in(path_);
    if (!in) return false;
    std::string line;
    // Keys before the first section header belong to the root section "".
    Section* current = nullptr;
    // Finds or appends the root section; it is only reached for keys that come before any header.
    auto root = [&]() -> Section* {
        for (Section& s : sections_)
            if (s.name.empty()) return &s;
        sections_.push_back({"", {}});
        return &sections_.back();
    };
    bool seenHeader = false;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        // Blank lines, and lines starting with ';' or '#', are skipped; a comment written after a
        // value stays part of that value.
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        // A header must end in ']' after trimming. "[Video" is not a header, so it is skipped
        // unless it contains '='.
        if (t[0] == '[' && t.back() == ']') {
            std::string name = Trim(t.substr(1, t.size() - 2));
            seenHeader = true;
            current = nullptr;
            // A repeated header, in any case, reopens the existing section, so its keys merge into
            // it.
            for (Section& s : sections_)
                if (SameName(s.name, name)) current = &s;
            if (!current) {
                // push_back can move the sections, so current is taken again from back() rather
                // than kept from before.
                sections_.push_back({name, {}});
                current = &sections_.back();
            }
            continue;
        }
        // The first '=' splits the line, so "url=a=b" gives key "url" and value "a=b"; lines
        // without '=' are ignored.
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        if (!current && !seenHeader) current = root();
        if (!current) continue;
        std::string key = Trim(t.substr(0, eq));
        std::string value = t.substr(eq + 1);
        // Values keep inner blanks; only the blank after '=' goes.
        size_t b = value.find_first_not_of(" \t");
        // Trailing blanks were already removed by Trim on the whole line, so "name =  Big Map "
        // gives the value "Big Map".
        value = b == std::string::npos ? std::string() : value.substr(b);
        bool replaced = false;
        // A key repeated later in the file overwrites the earlier value and keeps the first
        // spelling of the key.
        for (Entry& e : current->entries)
            if (SameName(e.key, key)) {
                e.value = value;
                replaced = true;
            }
        if (!replaced) current->entries.push_back({key, value});
    }
    return true;
}

bool Settings::Save() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (path_.empty()) return false;
    size_t slash = path_.rfind('/');
    // Parent folders are created first; a path without a slash, or one like "/x" with the slash at
    // 0, skips this step.
    if (slash != std::string::npos && slash > 0) MakeDirectories(path_.substr(0, slash));
    std::ostringstream out;
    // The root section is written first and without a header, since keys before any header load
    // back into it; each section ends with a blank line.
    for (const Section& s : sections_) {
        if (!s.name.empty()) continue;
        for (const Entry& e : s.entries) out << e.key << '=' << e.value << '\n';
        out << '\n';
    }
    for (const Section& s : sections_) {
        if (s.name.empty()) continue;
        out << '[' << s.name << "]\n";
        for (const Entry& e : s.entries) out << e.key << '=' << e.value << '\n';
        out << '\n';
    }
    // The text goes to path + ".tmp" and is renamed over the path only if writing succeeded; on
    // any failure the temporary file is removed and the old file stays.
    std::string temp = path_ + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    std::string text = out.str();
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose runs even after a short write, and its failure also counts, since buffered data may
    // only fail to reach the file at that point.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path_.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Takes no lock itself; its public callers already hold mutex_.
const Settings::Entry* Settings::Find(const std::string& section, const std::string& key) const {
    for (const Section& s : sections_) {
        if (!SameName(s.name, section)) continue;
        for (const Entry& e : s.entries)
            if (SameName(e.key, key)) return &e;
    }
    return nullptr;
}

bool Settings::Has(const std::string& section, const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Find(section, key) != nullptr;
}

int32_t Settings::GetInt(const std::string& section, const std::string& key, int32_t def) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry* e = Find(section, key);
    if (!e) return def;
    // Blanks are trimmed and a '+' is skipped by hand, since from_chars rejects a leading '+'. So
    // " +42 " gives 42, while "42px", "" and "99999999999" (overflow) give def.
    std::string v = Trim(e->value);
    int32_t result = 0;
    const char* first = v.data();
    if (!v.empty() && v[0] == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, v.data() + v.size(), result);
    if (ec != std::errc() || ptr != v.data() + v.size() || v.empty()) return def;
    return result;
}

std::string Settings::GetString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry* e = Find(section, key);
    return e ? e->value : def;
}

void Settings::SetString(const std::string& section, const std::string& key,
                         const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Line breaks cannot be stored in a line-based file.
    std::string clean = value;
    for (char& c : clean)
        if (c == '\n' || c == '\r') c = ' ';
    // Updates the matching key in the first matching section, or appends the key to that section.
    // A new section is added last, after all loaded ones.
    for (Section& s : sections_) {
        if (!SameName(s.name, section)) continue;
        for (Entry& e : s.entries)
            if (SameName(e.key, key)) {
                e.value = clean;
                return;
            }
        s.entries.push_back({key, clean});
        return;
    }
    sections_.push_back({section, {{key, clean}}});
}

void Settings::SetInt(const std::string& section, const std::string& key, int32_t value) {
    // 16 bytes hold any int32_t, the longest being "-2147483648" at 11 characters. to_chars writes
    // no terminator and ignores the locale, so the string is built from buf to ptr.
    char buf[16];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    SetString(section, key, std::string(buf, ptr));
}

namespace {
// When set, this takes precedence over the lazily built default instance.
Settings* g_override = nullptr;
}

Settings& AppSettings() {
    if (g_override) return *g_override;
    // Built on the first call made without an override, initialised once even if first calls run
    // concurrently, and never deleted; a failed Load just leaves it empty.
    static Settings* settings = [] {
        auto* s = new Settings(Settings::DefaultPath());
        s->Load();
        return s;
    }();
    return *settings;
}

// Null brings back the default instance, which is built on the next AppSettings call if it does
// not exist yet.
void SetAppSettings(Settings* settings) { g_override = settings; }
