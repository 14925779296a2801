// Start-up files of the program, in its data folder (platform::DataRoot): the
// theme's start world with its ".bak" safety copy, the URL list in
// mWstuff/entries.txt, and the settings version.
#pragma once

#include <string>
#include <vector>

class Reporter;
class Settings;

// The theme's folder in the data folder: "<data>/mWstuff/<Themes/themedir>/".
std::string ThemeFolder(const Settings& settings);

// "<theme folder>/saved.wrl" when Themes/restoreonstartup (default 1) is set
// and that file exists, else ".../world.wrl".
std::string ChooseStartWorld(const Settings& settings);

// Themes/<key>: the address of the world that the session file holds.
extern const char* const kSessionOriginKey;  // "savedfrom"

// The comment (without its '#') that records in a session file the address of
// the world from the net it holds: "saved from <url>", with control characters
// of the address written as %XX so that the record stays one line.
std::string SessionOriginComment(const std::string& url);

// The address of the world from the net that the session file at path holds:
// the record at the head of the file, else (a session written before files
// carried it) Themes/savedfrom when that names a network address. Empty for a
// local world.
std::string SessionNetOrigin(const std::string& path, const Settings& settings);

// tovel/Version: 0, absent or below 2050 becomes 2050. True when it was written.
bool RaiseSettingsVersion(Settings& settings);

enum class StartWorldOutcome {
    Kept,      // read cleanly; copied to "<start world>.bak"
    Restored,  // read with errors; "<start world>.bak" put back, the failed file kept as ".bad"
    RunOn,     // read with errors and no ".bak" to restore: reported, the program runs on
};

// After the first read of the start world: keeps a clean world as the next
// start's ".bak", or restores the ".bak" over a world that reported errors or
// warnings. The caller tells the user and ends the program on Restored.
StartWorldOutcome SettleStartWorld(const std::string& path, bool reported, Reporter* reporter);

// The message shown before the program ends with a restored start world.
extern const char* const kStartWorldRestoredText;

// The URL list of the URL bar: one entry per line, empty lines included; only
// the line ends ("\n", "\r") are removed. A missing file gives an empty list.
std::vector<std::string> ReadUrlList(const std::string& path);
// Replaces the file with one "%s\n" per entry; false when it cannot be written.
bool WriteUrlList(const std::string& path, const std::vector<std::string>& urls);

extern const char* const kUrlListPath;  // "mWstuff/entries.txt", inside the data folder
