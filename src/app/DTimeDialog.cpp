/*
 * Mirrors the browser's animation clock in members. Load pulls the clock into the members and
 * controls. FromControls validates the edits and pushes every member, running included, back into
 * the clock; ApplyTime then asks the browser to update its time and repaints. RefreshTime copies
 * only the clock's time back into the controls, and RefreshState only its running and pause flags.
 * Pause applies at once, while the other checks and edits wait for Apply, a start/stop toggle or a
 * trackbar move that changes t.
 */
#include "app/DTimeDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/slider.h>

#include <cfloat>
#include <utility>

#include "app/DFloatSlider.h"
#include "app/DialogControls.h"
#include "app/RulkView.h"
#include "core/Ymodel.h"

DTimeDialog::DTimeDialog(wxWindow* parent, CRulkView& view) : wxDialog(parent, wxID_ANY, "Time"), view_(view) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddEditRow(this, top, kT, "t");
    trackbar = new wxSlider(this, kTrackbar, 0, 0, DFloatSlider::kPositions, wxDefaultPosition, wxSize(300, -1),
                            wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    trackbar->SetTickFreq(50);
    top->Add(trackbar, 0, wxEXPAND | wxALL, 6);
    AddEditRow(this, top, kStart, "Start");
    AddEditRow(this, top, kStop, "Stop");
    AddEditRow(this, top, kSpeed, "Speed");
    speedSlider = new DFloatSlider();
    speedSlider->Create(this, kSpeedSlider);
    top->Add(speedSlider, 0, wxEXPAND | wxALL, 6);
    AddCheckRow(this, top, kWrap, "Wrap");
    AddCheckRow(this, top, kRealTime, "Realtime (= current system timer)");
    AddCheckRow(this, top, kPause, "Pause");
    AddButtonRow(this, top, {{kStartStop, "Start"}, {kApply, "Apply"}, {wxID_OK, "Close"}, {wxID_CANCEL, "Cancel"}});
    // Found by id after AddButtonRow made it. Its label reads Stop while running and Start
    // otherwise.
    startStop = dynamic_cast<wxButton*>(FindWindow(kStartStop));
    SetSizerAndFit(top);
    speedSlider->Init(kSpeed, &speed, 0, 1);

    Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnScroll(); }, kTrackbar);
    Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnScroll(); }, kSpeedSlider);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStartStop(); }, kStartStop);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (FromControls()) ApplyTime();
    }, kApply);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        // Pause goes straight to the clock without FromControls, so the other edits are not read
        // back.
        pause = ControlChecked(this, kPause);
        if (view_.browser) view_.browser->clock.animationPaused = pause;
    }, kPause);
    // Close and Cancel both leave through the view and neither reads the controls back. The
    // handlers don't skip the event, so closing is up to OnSceneDialogClosed.
    for (int id : {int(wxID_OK), int(wxID_CANCEL)})
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { view_.OnSceneDialogClosed(this); }, id);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { view_.OnSceneDialogClosed(this); });
}

void DTimeDialog::Load() {
    if (view_.browser) {
        const YAnimationClock& clock = view_.browser->clock;
        t = clock.animationTime;
        speed = clock.timeStep;
        start = clock.timeStart;
        stop = clock.timeStop;
        running = clock.animating != 0;
        pause = clock.animationPaused != 0;
        wrap = clock.timeWrap != 0;
        realTime = view_.browser->realTime != 0;
    }
    ToControls();
}

void DTimeDialog::ToControls() {
    SetControlFloat(this, kT, t);
    SetControlFloat(this, kStart, start);
    SetControlFloat(this, kStop, stop);
    SetControlFloat(this, kSpeed, speed);
    speedSlider->SetFloatPos(speed);
    SetControlChecked(this, kWrap, wrap);
    SetControlChecked(this, kRealTime, realTime);
    SetControlChecked(this, kPause, pause);
    SetTrackbar();
    startStop->SetLabel(running ? "Stop" : "Start");
}

// The position is t scaled between start and stop, so both must be current before this call.
void DTimeDialog::SetTrackbar() { trackbar->SetValue(FloatSliderPosition(t, start, stop)); }

bool DTimeDialog::FromControls() {
    for (auto [id, v] : {std::pair{+kT, &t}, {+kStart, &start}, {+kStop, &stop}, {+kSpeed, &speed}})
        if (!ControlFloatInRange(this, id, *v, -FLT_MAX, FLT_MAX)) return false;
    // For example, start 10 and stop 2 become start 2 and stop 10, in the members and in the
    // clock.
    if (stop < start) std::swap(start, stop);
    pause = ControlChecked(this, kPause);
    wrap = ControlChecked(this, kWrap);
    realTime = ControlChecked(this, kRealTime);
    if (view_.browser) {
        YAnimationClock& clock = view_.browser->clock;
        clock.animationTime = t;
        clock.timeStart = start;
        clock.timeStop = stop;
        clock.animationPaused = pause;
        clock.timeStep = speed;
        clock.timeWrap = wrap;
        // The clock starts or stops from running, which OnStartStop toggles and RefreshState
        // copies from the clock.
        clock.animating = running;
        view_.browser->realTime = realTime;
    }
    startStop->SetLabel(running ? "Stop" : "Start");
    return true;
}

void DTimeDialog::RefreshTime() {
    if (!view_.browser) return;
    t = view_.browser->clock.animationTime;
    SetControlFloat(this, kT, t);
    SetTrackbar();
}

void DTimeDialog::RefreshState() {
    if (!view_.browser) return;
    running = view_.browser->clock.animating != 0;
    pause = view_.browser->clock.animationPaused != 0;
    startStop->SetLabel(running ? "Stop" : "Start");
    SetControlChecked(this, kPause, pause);
}

void DTimeDialog::OnScroll() {
    const float previous = t;
    // t follows the trackbar position scaled between start and stop, replacing whatever the t edit
    // held.
    t = FloatSliderValue(trackbar->GetValue(), start, stop);
    SetControlFloat(this, kT, t);
    speedSlider->OnScroll();
    // This is an exact float compare. The clock is written and the view repainted only when t
    // moved, so a move of the speed slider alone does not run FromControls here.
    if (t != previous && FromControls()) ApplyTime();
}

void DTimeDialog::OnStartStop() {
    // The label flips at once. FromControls then writes running into the clock unless a number is
    // refused.
    running = !running;
    startStop->SetLabel(running ? "Stop" : "Start");
    FromControls();
    view_.Invalidate();
}

void DTimeDialog::ApplyTime() {
    if (view_.browser) view_.browser->UpdateTime();
    view_.Invalidate();
}
