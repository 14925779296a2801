// The configuration dialog (dialog 116 "Options", modal) that the view's
// Config command fills, runs and applies.
#pragma once

#include <string>

#include "app/DialogBinder.h"

struct OptionsValues {
    int degrade = 0;
    std::string degradeStyle;  // a draw-style name
    int printTime = 0;
    int triStrips = 0;
    int updateColors = 0;
    int glCache = 0;
    int drawDirect = 0;
    int zoomBy2 = 0;
    int glExtensions = 0;  // shown, not filled or applied
    int autoSpin = 0;
    int windowX = 0;
    int windowY = 0;
    int saveWindowSize = 1;
    int zBuffer16 = 0;
    int useRsx = 0;
    int numSounds = 6;
    int minimizeFiles = 0;
};

class DOptionsDialog : public BoundDialog {
public:
    DOptionsDialog(wxWindow* parent, const OptionsValues& values);
    const OptionsValues& Values() const { return values_; }
    // Loads values into the controls (as a person would type them).
    void SetValues(const OptionsValues& values);

private:
    OptionsValues values_;
};
