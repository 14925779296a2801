// Fixtures shared by the application shell's tests: a temporary working
// folder, and settings kept in memory and installed as the program's own.
#pragma once

#include <unistd.h>

#include <string>

#include "platform/DataRoot.h"
#include "platform/Settings.h"
#include "support/TempDir.h"

// Runs the test in a fresh temporary folder, which is also the program's data
// folder, and goes back to both afterwards.
class WorkingFolder {
public:
    WorkingFolder() {
        char buf[4096];
        previous_ = getcwd(buf, sizeof buf) ? buf : ".";
        if (chdir(dir_.path().c_str()) != 0) previous_.clear();
        previousRoot_ = platform::SetDataRoot(dir_.path());
    }
    ~WorkingFolder() {
        platform::SetDataRoot(previousRoot_);
        if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
        }
    }
    const TempDir& dir() const { return dir_; }
    std::string operator/(const std::string& name) const { return dir_ / name; }

private:
    TempDir dir_;
    std::string previous_;
    std::string previousRoot_;
};

// Settings in memory, installed as AppSettings() for the fixture's life.
class ScopedAppSettings {
public:
    explicit ScopedAppSettings(std::string path = {}) : settings(std::move(path)) { SetAppSettings(&settings); }
    ~ScopedAppSettings() { SetAppSettings(nullptr); }
    Settings settings;
};
