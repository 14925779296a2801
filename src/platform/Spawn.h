// Starting outside programs (the web browser, the desktop's opener). Programs are
// started with an argument list, never through a shell command string, and are
// found on PATH. The child is reaped in the background.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts argv[0] with the arguments; 0 on success, else an errno value.
    virtual int Launch(const std::vector<std::string>& argv);
};

// The launcher in use; tests install a recording one.
ProcessLauncher& TheProcessLauncher();
void SetProcessLauncher(ProcessLauncher* launcher);

// Starts argv[0] with its standard output on a pipe and returns the pipe's read
// end as a C file opened with `mode`; null when the program cannot be started.
// The child is reaped in the background once it ends.
FILE* LaunchReadingOutput(const std::vector<std::string>& argv, const char* mode);

// The program that opens a file or URL with the desktop's handler.
inline const char* DesktopOpener() { return "xdg-open"; }
