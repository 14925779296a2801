/*
 * Picks the world file the program opens at start and keeps it recoverable. The theme folder named
 * in the settings yields saved.wrl or world.wrl, and SettleStartWorld then either keeps a ".bak"
 * copy of a clean read or puts that copy back after a failed one. Session files carry their net
 * origin as a head comment that SessionNetOrigin reads back, with a settings entry as fallback.
 * The URL list is read line by line and written through a temporary file that then replaces the
 * old one.
 */
#include "app/StartWorld.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/Reporter.h"
#include "media/FileTypes.h"
#include "platform/DataRoot.h"
#include "platform/Settings.h"

namespace fs = std::filesystem;

const char* const kStartWorldRestoredText = "file read error. restoring previous session.\nplease start again.";
const char* const kUrlListPath = "mWstuff/entries.txt";

std::string ThemeFolder(const Settings& settings) {
    // The trailing slash lets callers append a file name directly; with the default this gives
    // "<data>/mWstuff/mWDefaultTheme/".
    return platform::DataPath("mWstuff/" + settings.GetString("Themes", "themedir", "mWDefaultTheme") + "/");
}

std::string ChooseStartWorld(const Settings& settings) {
    int restore = settings.GetInt("Themes", "restoreonstartup", 1);
    const std::string folder = ThemeFolder(settings);
    std::error_code ec;
    // The error code keeps is_regular_file from throwing: a filesystem error counts as no saved
    // file and falls back to world.wrl, as does restoreonstartup set to 0 even when saved.wrl
    // exists.
    if (restore && fs::is_regular_file(folder + "saved.wrl", ec)) return folder + "saved.wrl";
    return folder + "world.wrl";
}

const char* const kSessionOriginKey = "savedfrom";

namespace {
const char* const kSessionOriginLead = "saved from ";
// The header line, the writer's line and then the record.
constexpr int kSessionHeadLines = 3;
}  // namespace

std::string SessionOriginComment(const std::string& url) {
    std::string text = kSessionOriginLead;
    for (unsigned char c : url) {
        // A newline (0x0A) becomes "%0A", so the record cannot split into a second line; bytes
        // from 0x80 up pass unchanged, so non-ASCII addresses stay as written.
        if (c < 0x20 || c == 0x7f) {
            char hex[4];
            // Four bytes hold '%', two hex digits and the terminator.
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            text += hex;
        } else {
            text += char(c);
        }
    }
    return text;
}

std::string SessionNetOrigin(const std::string& path, const Settings& settings) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    const std::string lead = std::string("#") + kSessionOriginLead;
    // Only the first three lines are searched, and the "#saved from " lead must start the line.
    for (int i = 0; i < kSessionHeadLines && std::getline(in, line); ++i) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // A record that names no network address counts as none: it never
        // makes a world local.
        if (line.compare(0, lead.size(), lead) == 0 && IsRemoteUrl(line.substr(lead.size())))
            return line.substr(lead.size());
    }
    // Fallback for a file without the head record; an entry that is not a remote address gives
    // empty, the same as a local world.
    const std::string recorded = settings.GetString("Themes", kSessionOriginKey, "");
    return IsRemoteUrl(recorded) ? recorded : std::string();
}

bool RaiseSettingsVersion(Settings& settings) {
    int version = settings.GetInt("tovel", "Version", 0);
    // 1900 or 0 is written as 2050; 2050 or 2100 is left alone and nothing is saved.
    if (version != 0 && version >= 2050) return false;
    settings.SetInt("tovel", "Version", 2050);
    return true;
}

StartWorldOutcome SettleStartWorld(const std::string& path, bool reported, Reporter* reporter) {
    const std::string bak = path + ".bak";
    std::error_code ec;
    if (!reported) {
        // A failed backup copy is ignored through the error code; the outcome is still Kept.
        fs::copy_file(path, bak, fs::copy_options::overwrite_existing, ec);
        return StartWorldOutcome::Kept;
    }
    if (!fs::is_regular_file(bak, ec)) {
        ReportWarning(reporter, "file read error in %s: no previous session to restore", path.c_str());
        return StartWorldOutcome::RunOn;
    }
    // The failed file is kept as ".bad" before the restore overwrites it; if that copy fails, the
    // restore still goes ahead.
    if (fs::exists(path, ec)) fs::copy_file(path, path + ".bad", fs::copy_options::overwrite_existing, ec);
    // With an error code, copy_file reports failure by returning false instead of throwing.
    if (!fs::copy_file(bak, path, fs::copy_options::overwrite_existing, ec)) {
        ReportWarning(reporter, "Could not restore %s from %s", path.c_str(), bak.c_str());
        return StartWorldOutcome::RunOn;
    }
    return StartWorldOutcome::Restored;
}

std::vector<std::string> ReadUrlList(const std::string& path) {
    std::vector<std::string> urls;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        urls.push_back(line);
    }
    return urls;
}

bool WriteUrlList(const std::string& path, const std::vector<std::string>& urls) {
    std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    // The call comes before "&& ok", so every entry is still written after an earlier failure,
    // while ok stays false.
    for (const std::string& url : urls) ok = std::fprintf(f, "%s\n", url.c_str()) >= 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    // The rename runs only after every write and the close succeed, so a failed write leaves the
    // old list in place and removes the temporary file.
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
