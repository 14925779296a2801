// The Time dialog (dialog 129, modeless): edits the browser's animation clock
// and its real-time flag. The time trackbar shows t between start and stop
// over the positions 0..1000; the idle step keeps it following the clock.
#pragma once

#include <wx/dialog.h>

class wxButton;
class wxSlider;
class CRulkView;
class DFloatSlider;

class DTimeDialog : public wxDialog {
public:
    enum { kT = 278, kStart = 279, kStop = 280, kSpeed = 281, kWrap = 283, kRealTime = 284, kSpeedSlider = 295,
           kTrackbar = 296, kPause = 343, kStartStop = 200, kApply = 192 };

    DTimeDialog(wxWindow* parent, CRulkView& view);

    // The browser's clock into the members and the controls.
    void Load();
    // Controls into the members and the browser's clock; false when a number
    // is refused. A stop below start is swapped with it.
    bool FromControls();
    // The clock's time into edit 278 and the trackbar.
    void RefreshTime();
    // The running and pause state into the caption and the check.
    void RefreshState();

    // A move of either slider, as the window system reports it.
    void OnScroll();
    void OnStartStop();

    bool running = false, wrap = true, realTime = true, pause = false;
    float t = 0, start = 0, stop = 10, speed = 0.1f;
    wxSlider* trackbar = nullptr;
    DFloatSlider* speedSlider = nullptr;
    wxButton* startStop = nullptr;

private:
    void ToControls();
    void SetTrackbar();
    void ApplyTime();

    CRulkView& view_;
};
