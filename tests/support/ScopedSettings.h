// Settings of their own in a private folder for one test (or benchmark), so that
// no user setting changes what it sees; the previous settings return after it.
#pragma once

#include "platform/Settings.h"
#include "support/TempDir.h"

struct ScopedSettings {
    ScopedSettings() : settings(dir / "tovel.ini") { SetAppSettings(&settings); }
    ~ScopedSettings() { SetAppSettings(nullptr); }
    TempDir dir;
    Settings settings;
};
