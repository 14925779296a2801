// The view's input without the window: the left drag (press, timer moves,
// release), the navigation of a drag by mode, the arrow and letter keys, the
// viewpoint list of the popup menu. The canvas turns its window events into
// these calls; tests call them directly.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/Commands.h"

class NavigationPanel;
class Point3;
class YView;
struct YvSceneInfo;

// Windows key flags of mouse messages.
constexpr uint32_t kMkLButton = 0x01, kMkRButton = 0x02, kMkShift = 0x04, kMkControl = 0x08, kMkMButton = 0x10;

// Virtual-key codes of the key table, and the window system's keys map onto them.
enum VirtualKey : int {
    kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkEscape = 0x1B, kVkPrior = 0x21, kVkNext = 0x22,
    kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28,
    kVkSelect = 0x29, kVkExecute = 0x2B, kVkInsert = 0x2D, kVkMultiply = 0x6A, kVkDivide = 0x6F,
    kVkNumpad6 = 0x66, kVkF4 = 0x73, kVkF5 = 0x74, kVkF6 = 0x75, kVkF7 = 0x76, kVkF8 = 0x77, kVkF9 = 0x78,
    kVkF10 = 0x79, kVkEqual = 0x3D
};

// The first command id of the popup's viewpoint items and their count.
constexpr int kViewpointCommandBase = cmd::kPopupViewpoint1;
constexpr int kPopupViewpointLimit = cmd::kPopupViewpointCount;
// The popup's other commands that the input runs itself.
constexpr int kCommandNextViewpoint = cmd::kNextViewpoint, kCommandPrevViewpoint = cmd::kPrevViewpoint,
              kCommandSeek = cmd::kSeekToObject, kCommandFollow = cmd::kFollowObject,
              kDriverCommandBase = cmd::kPopupDriver1, kPopupDriverLimit = cmd::kPopupDriverCount;
// (command id, text) of the popup's viewpoints: the first 20 entries of the
// list with a non-empty text (a Viewpoint's description, else the node's
// name), cut to 50 characters.
std::vector<std::pair<int, std::string>> PopupViewpointItems(const YvSceneInfo& info);

// A timer-move component after the dead zone of 3 pixels.
int DeadZone(int d);

// The cursor shown for a cursor index of the view: the arrows (0 and 2) show
// the busy arrow (1) while a world loads.
inline int ShownCursor(int index, bool loading) { return (index == 0 || index == 2) && loading ? 1 : index; }

// What the input needs of its window.
class ViewInputHost {
public:
    virtual ~ViewInputHost() = default;
    virtual void SetStatusText(const char* text, int level) = 0;
    virtual int GetStatusLevel() = 0;
    virtual void Invalidate() = 0;
    virtual void SetNavigationMode(int mode) = 0;
    virtual void SetCursor(int index) { cursor = index; }
    virtual void CaptureMouse(bool on) { captured = on; }
    virtual void StartTimer(bool on) { timerRunning = on; }
    // A link of the world that a person clicked: origin is the URL of the file
    // that holds it.
    virtual void OpenUrl(const std::string& url, const std::string& origin) {}
    // The full-screen switch of the view (its command: tool windows close
    // before the window goes full screen).
    virtual void ToggleFullScreen() { ++fullScreenToggles; }
    // The view's report of updates per second, switched by keys.
    virtual int& ShowUpdateRate() { return showUpdateRate; }
    // The keys started, paused or resumed the world's clock.
    virtual void ClockChanged() {}
    // A left press that navigates ends AutoSpin's spinning.
    virtual void StopSpinning() { ++spinStops; }
    int spinStops = 0;
    int cursor = 0;
    int fullScreenToggles = 0;
    int showUpdateRate = 0;
    bool captured = false;
    bool timerRunning = false;
};

struct MousePoint {
    int x = 0, y = 0;
    uint32_t flags = 0;
};

class ViewInput {
public:
    ViewInput(YView* browser, ViewInputHost& host) : browser(browser), host(host) {}

    void OnLButtonDown(int x, int y, uint32_t flags);
    void OnMouseMove(int x, int y, uint32_t flags);
    void OnLButtonUp(int x, int y, uint32_t flags);
    void OnLButtonDblClk(int x, int y, uint32_t flags);
    // A tick of the move timer: 1 when the camera moved, else 0.
    int TimerMove();
    // One drag step by activeDragMode; 1 when the camera moved.
    int NavigateDrag(uint32_t flags, float dx, float dy);
    // WM_KEYDOWN with its repeat count; true when the key was handled.
    bool OnKeyDown(int key, int repeat, uint32_t flags);
    // A command of the right-button menu opened at popupPoint; true when handled.
    bool OnPopupCommand(int id);
    MousePoint popupPoint;
    // What a press on the navigation panel does: a pad direction (0 up,
    // clockwise to 7) walks and turns, a button code (8..14) acts once. The
    // press turns by a step; held (each timer tick), the pad turns at a
    // steady rate: held is true for the ticks.
    void PanelAction(int code, bool held = false);
    // The pad direction or button held down on the panel, -1 when none;
    // kPanelOffPad while a press on the pad has left it.
    int panelPress = -1;
    static constexpr int kPanelOffPad = 99;

    YView* browser;
    ViewInputHost& host;
    int navigationMode = 4;
    int mouseMode = 4;
    int dragMode = 0;
    int activeDragMode = 0;
    bool relativeMove = false;
    float moveSpeed = 1.0f;
    bool sensorsEnabled = true;
    bool continuousMove = true;
    MousePoint downPoint, lastPoint, dragPoint;
    int flyClicks = 0;
    bool buttonDown = false;
    bool timerMoved = false;
    // The last camera move ended at a wall: "Collision !" was said once for
    // this contact and is not said again (over a newer text) until the viewer
    // has been free of it.
    bool colliding = false;

private:
    // After a camera move from the eye point before: stops the camera at a
    // wall when collision is on and, for a walk, sets the eye at its height
    // above the ground when gravity is on.
    void SettleCamera(const Point3& before, bool walking);
    // The handler's result: 3 takes it out of the browser.
    void EndHandlerOn(int result);
    // The panel under the pointer, or null.
    NavigationPanel* PanelAt(int x, int y) const;
};
