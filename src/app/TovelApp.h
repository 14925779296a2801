// The application: start-up (command line, settings, start world, frame),
// message boxes shown by the window system, and the exit code.
#pragma once

#include <wx/app.h>

#include <string>
#include <vector>

class CMainFrame;
class Settings;

// Start-up after the window system is up: scans args, raises the settings
// version, creates and shows the frame, queues the start world and then the
// command line's file or URL, and starts the view. Null (with the warning
// given) when graphics cannot start; exitCode then holds -1.
CMainFrame* StartProgram(const std::vector<std::string>& args, Settings& settings, int& exitCode);

// The toolkit's GL canvas draws through X11 only: on a Wayland desktop the
// program runs as a client of its X server (XWayland). Given the values of
// DISPLAY and WAYLAND_DISPLAY (null when unset), the plain-words reason why
// the program cannot open a window, or empty when an X display is named.
std::string MissingDisplayText(const char* display, const char* waylandDisplay);

// Tells the user why the program cannot start: on standard error, and, when
// standard error is no terminal (a start from the desktop's menu), also as a
// desktop notification (notify-send) or, without one, in the system journal
// (logger).
void AnnounceStartFailure(const std::string& text, bool stderrIsTerminal);

// Shows the engine's message boxes as modal wx boxes on the user-interface
// thread; off that thread the text goes to standard error and the answer is OK.
void InstallWindowMessageBoxes();

class CRulkApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;

    int commandLineFlag = 0;

private:
    int exitCode_ = 0;
};
