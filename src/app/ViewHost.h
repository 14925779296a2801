// The window side of the browser's host interface that needs no window: the
// navigation-mode table and state, the status text, the plain values of the
// settings' root section (Performance.*), and the small text helpers shared by
// the view's commands and dialogs.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

class Settings;

// The navigation-mode table: number and name, in table order.
struct NavigationModeEntry {
    int number;
    const char* name;
};
extern const NavigationModeEntry kNavigationModes[];
extern const size_t kNavigationModeCount;

// The number of the first entry named exactly name (case-sensitive); -1 when none.
int FindNavigationMode(const std::string& name);
// The name of the first entry with number; null when no entry has it.
const char* NavigationModeName(int number);

struct NavigationState {
    int navigationMode = 4;
    int mouseMode = 4;

    // Sets both modes; returns number.
    int SetNavigationMode(int number);
    // Exact search, then the lower-cased name; 0 (mode kept) when neither finds
    // a mode of 0 or more ("<Invalid>" never selects one).
    int SetNavigationModeByName(const std::string& name);
    const char* GetNavigationModeName() const { return NavigationModeName(navigationMode); }
};

// The host's status line: the last text and its level (0 plain, 2 mouse hint,
// 3 collision, 4 error or warning).
struct StatusState {
    std::string text;
    int level = 0;
    // False (nothing kept) in full-screen mode.
    bool Set(const std::string& newText, int newLevel, bool fullScreen);
};

// Plain values of the settings' root section, written only from outside the
// program. ReadRegistryInt: true when the text is not empty and starts with a
// decimal integer ("12abc" gives 12). ReadRegistryString: true when not empty.
// On false the output is untouched.
bool ReadRegistryInt(const Settings& settings, const std::string& name, int& out);
bool ReadRegistryString(const Settings& settings, const std::string& name, std::string& out);
// The settings read of the device start-up: false when the key is absent or -1.
bool ProfileReadInt(const Settings& settings, const std::string& section, const std::string& key, int& out);

// A message box with an OK button for the view's own messages. The program
// installs the window system's box; tests install their own answers. Without
// one the text goes to standard error. Returns the box's result.
using ShowMessageHandler = std::function<int(const std::string& text)>;
ShowMessageHandler SetShowMessageHandler(ShowMessageHandler handler);
int ShowMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// printf into a growing string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);
// Three floats read with "%f %f %f"; returns how many were read (the others keep
// their values).
int ParseVector3(const std::string& text, float& x, float& y, float& z);
// "%g %g %g".
std::string FormatVector3(float x, float y, float z);
