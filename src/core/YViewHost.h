// YViewHost: the only way the browser object reaches the window that shows it:
// the status line, repaints, the cursor, the navigation mode, URL loading and
// the program's registry values. The view implements it and installs itself in
// its YView; the browser never deletes it. Every call site in the browser
// tolerates a missing host (see the YView pass-throughs).
#pragma once

#include <string>

class Reporter;
class YvMFString;

class YViewHost {
public:
    virtual ~YViewHost() = default;

    // Shows text in the status line and remembers text and level (0 plain,
    // 1 pointer-over, 2 mouse hint, 3 collision, 4 error or warning).
    virtual void SetStatusText(const char* text, int level) = 0;
    // Passes text to the trace operation of the current reporter.
    virtual void Trace(const char* text) = 0;
    // The level of the last status text.
    virtual int GetStatusLevel() = 0;
    // The last status text (owned by the host).
    virtual const char* GetStatusText() = 0;
    // The message sink for every report of this browser.
    virtual Reporter* GetReporter() = 0;
    // Asks for a repaint.
    virtual void Invalidate() = 0;
    // Ends a busy cursor shown while a viewpoint is bound.
    virtual void RestoreCursor() = 0;
    // Shows the link cursor over a web page on a texture (on) or the normal one.
    virtual void SetLinkCursor(bool on) {}
    // The main frame's chat bar: shown or hidden at once; the text standing in
    // its edit field appended to its drop-down list.
    virtual void ShowChatBar(bool show) {}
    virtual void AppendChatEditText() {}
    // Switches the navigation mode (1 walk, 4 examine, ...); returns the mode.
    virtual int SetNavigationMode(int mode) = 0;
    // Switches to the mode of that name; 0 when the name is not known.
    virtual int SetNavigationModeByName(const char* name) = 0;
    // Name of the current mode, or null.
    virtual const char* GetNavigationModeName() = 0;
    // Loads url for the browser's world (relative URLs against baseUrl).
    virtual int LoadUrl(const char* description, const YvMFString& url, const YvMFString& parameter,
                        const char* baseUrl) = 0;
    // Reads a setting of the program's registry key; false when absent (value
    // unchanged). Strings: false also when empty.
    virtual bool ReadRegistryInt(const char* name, int* value) = 0;
    virtual bool ReadRegistryString(const char* name, std::string* value) = 0;
};
