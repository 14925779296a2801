// The navigation panel's logic: a direction pad (eight arrows) and seven buttons
// centred at the bottom of the view, the picture state they show, and the
// pointer tracking over them. The panel shows pictures over a background; the
// sizes of those pictures are given to the constructor, and an immediate redraw
// goes to `onRedraw`. Nothing in the program creates a panel, so no pictures are
// loaded.
#pragma once

#include <array>
#include <functional>

#include "platform/d3d/DxTypes.h"

// The picture sizes the panel's layout is made of: the background, the pad and
// the pressed picture of each button, in button order.
struct NavigationPanelSizes {
    POINT panel;
    POINT pad;
    std::array<POINT, 7> buttons;
};

class NavigationPanel {
public:
    static constexpr int kButtons = 7;
    // Top-left corners of the buttons in panel coordinates, and their codes.
    static constexpr POINT kButtonCorners[kButtons] = {{10, 16}, {27, 16}, {42, 16}, {63, 29},
                                                      {158, 12}, {188, 12}, {226, 15}};
    static constexpr int kButtonCodes[kButtons] = {13, 12, 14, 11, 9, 8, 10};
    // The first picture slot of each button (the pressed picture follows it).
    static constexpr int kButtonSlots[kButtons] = {29, 31, 33, 35, 37, 39, 41};
    static constexpr int kCollapsedButton = 3;  // the button at (63, 29)
    // Direction flags of SetDirection.
    enum { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

    explicit NavigationPanel(const NavigationPanelSizes& sizes);

    // Places the panel centred at the bottom of a window of that size; 1 (and
    // `tooSmall`) when it does not fit.
    int Layout(int width, int height);
    void SetMode(int newMode);
    // A drag in screen axes (y downwards) picks one of eight directions.
    void SetDirection(float dx, float dy);
    // The direction 0..7 or button code 8..14 under a window point, or -1;
    // kind 2 drops a button not already shown, kinds 3 and 4 show the pressed
    // picture.
    int TrackPointer(int x, int y, int kind);
    int HitTest(int x, int y);
    int InPad(int x, int y) const;
    POINT GetPadCentre() const;
    POINT GetLastButtonCorner() const;

    void Collapse() { collapsed = 1; }
    void Expand() { collapsed = 0; }
    void Enable() { enabled = 1; }
    void Disable() { enabled = 0; }

    uint8_t enabled = 1;
    int hot = 0;
    int collapsed = 0;
    uint8_t tooSmall = 0;
    RECT clientRect;
    RECT panelSize;
    RECT placement;
    RECT padRect;
    RECT buttonRects[kButtons];
    int mode = 0;
    int directionFlags = 0;
    int state = -1;
    int drawnState = -1;
    // Draws the panel at once when the shown state changes.
    std::function<void()> onRedraw;

private:
    void UpdateState();
    void Redraw();
};

// The direction flags of a slope t = -dy / dx on the side of dx (dx >= 0: right).
int NavigationDirectionFlags(bool rightSide, float t);
