/*
 * Keeps the view's state and helpers that need no window. The navigation-mode table is searched
 * front to back, by name or by number. NavigationState sets both of its mode fields together, and
 * StatusState refuses new text in full screen. The settings readers return false when a value is
 * absent and leave the output as it was. Messages go through a handler that can be replaced, and
 * the printf-style helpers format into std::string, with number text read and written under
 * CNumericScope.
 */
#include "app/ViewHost.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/CLocale.h"
#include "platform/Settings.h"

// Several names share a number (4 is "orbit" and "examine", 1 is "walk" and "plane", and "plane"
// appears twice), so NavigationModeName(4) gives "orbit" and NavigationModeName(1) gives "walk".
// The -1 entry makes FindNavigationMode("<Invalid>") return -1, the same as not found.
const NavigationModeEntry kNavigationModes[] = {
    {-1, "<Invalid>"}, {11, "select"}, {0, "none"}, {2, "dolly"}, {4, "orbit"},  {4, "examine"}, {10, "pan"},
    {9, "zoom"},       {8, "roll"},    {1, "walk"}, {1, "plane"}, {1, "plane"},  {7, "walk2"},   {6, "lens"},
};
const size_t kNavigationModeCount = sizeof kNavigationModes / sizeof kNavigationModes[0];

int FindNavigationMode(const std::string& name) {
    for (const NavigationModeEntry& e : kNavigationModes)
        if (name == e.name) return e.number;
    return -1;
}

const char* NavigationModeName(int number) {
    for (const NavigationModeEntry& e : kNavigationModes)
        if (e.number == number) return e.name;
    return nullptr;
}

int NavigationState::SetNavigationMode(int number) {
    // Both fields always take the same number, so a mode chosen here is also the mode the mouse
    // drags with.
    navigationMode = mouseMode = number;
    return number;
}

int NavigationState::SetNavigationModeByName(const std::string& name) {
    int number = FindNavigationMode(name);
    // The exact name is tried first; "Walk" fails exactly, then its lower-cased form "walk" gives
    // 1. When neither search finds a mode, nothing is set.
    if (number >= 0) return SetNavigationMode(number);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    number = FindNavigationMode(lower);
    return number >= 0 ? SetNavigationMode(number) : 0;
}

bool StatusState::Set(const std::string& newText, int newLevel, bool fullScreen) {
    // In full screen, text and level both keep their old values.
    if (fullScreen) return false;
    text = newText;
    level = newLevel;
    return true;
}

bool ReadRegistryInt(const Settings& settings, const std::string& name, int& out) {
    std::string text;
    if (!ReadRegistryString(settings, name, text)) return false;
    int value = 0;
    CNumericScope c;
    // %d skips leading spaces and stops at the first non-digit, so " 7" gives 7; text with no
    // digits leaves out untouched.
    if (std::sscanf(text.c_str(), "%d", &value) != 1) return false;
    out = value;
    return true;
}

bool ReadRegistryString(const Settings& settings, const std::string& name, std::string& out) {
    std::string text = settings.GetString("", name, "");
    // A stored empty string reads the same as a missing key, because the default passed to
    // GetString is "".
    if (text.empty()) return false;
    out = text;
    return true;
}

bool ProfileReadInt(const Settings& settings, const std::string& section, const std::string& key, int& out) {
    int value = settings.GetInt(section, key, -1);
    // -1 doubles as the default, so a stored -1 also reads as absent.
    if (value == -1) return false;
    out = value;
    return true;
}

namespace {

ShowMessageHandler& MessageHandler() {
    static ShowMessageHandler handler;
    return handler;
}

}  // namespace

ShowMessageHandler SetShowMessageHandler(ShowMessageHandler handler) {
    // The old handler is returned so that a caller, such as a test, can put it back afterwards.
    ShowMessageHandler previous = std::move(MessageHandler());
    MessageHandler() = std::move(handler);
    return previous;
}

int ShowMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    // The handler's result is returned as it is; without a handler the text goes to stderr and the
    // result is 1.
    if (MessageHandler()) return MessageHandler()(text);
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

std::string FormatTextV(const char* format, va_list args) {
    va_list copy;
    // The first vsnprintf only measures the text and uses up the list it is given, so it works on
    // a copy; the second call uses args itself.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error and an empty result both give an empty string.
    if (n <= 0) return {};
    std::string text(static_cast<size_t>(n), '\0');
    // std::string keeps a terminator after its n characters, so n+1 bytes fit: "%d" with 42 gives
    // n=2, and 3 bytes are written.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}

int ParseVector3(const std::string& text, float& x, float& y, float& z) {
    CNumericScope c;
    int n = std::sscanf(text.c_str(), "%f %f %f", &x, &y, &z);
    // sscanf returns EOF (negative) on empty text, which is mapped to 0; "1 2" returns 2 and
    // leaves z unchanged.
    return n < 0 ? 0 : n;
}

std::string FormatVector3(float x, float y, float z) {
    CNumericScope c;
    return FormatText("%g %g %g", x, y, z);
}
