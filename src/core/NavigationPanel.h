// The navigation panel: a direction pad (eight arrows) and seven buttons
// centred at the bottom of the view, drawn over the 3D picture. It keeps its
// pictures (PNG files panel/<id>.png in the data folder, pure blue standing
// for transparent) as colour-keyed surfaces of the render device and copies
// them onto the back buffer each frame, or at once onto the front surface when
// the picture shown changes under the pointer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d/DxTypes.h"

class DirectDrawSurface;
class YD3Device;

// One picture, top row first, 4 bytes (R, G, B, A) a pixel; empty when it
// could not be read.
struct NavigationPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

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

    static constexpr int kSlots = 43;
    static constexpr int kBackgroundSlot = 16;
    // The picture id shown in each slot (a slot's index is the state that shows it).
    static const int kSlotPictures[kSlots];

    // Reads the 43 pictures from folder (data/panel), lays the pad and
    // buttons out from their sizes.
    explicit NavigationPanel(const std::string& folder);
    // Only the layout, without pictures.
    explicit NavigationPanel(const NavigationPanelSizes& sizes);
    ~NavigationPanel();
    NavigationPanel(const NavigationPanel&) = delete;
    NavigationPanel& operator=(const NavigationPanel&) = delete;

    // Makes the background and the 43 slot surfaces on the device's DirectDraw
    // object; the first failure clears `enabled` and is returned.
    HRESULT CreateSurfaces(YD3Device* onDevice);
    void ReleaseSurfaces();
    // ReleaseSurfaces, then drops the pictures.
    void Release();
    // The background (unless collapsed) and the shown state's picture onto
    // dest at `placement`; 1 without background surface or destination.
    HRESULT Draw(DirectDrawSurface* dest);
    // Draws at once onto the device's front surface.
    void Refresh();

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
    // Replaces the immediate redraw when the shown state changes (tests).
    std::function<void()> onRedraw;

    std::array<NavigationPicture, kSlots> bitmaps;
    YD3Device* device = nullptr;
    DirectDrawSurface* backgroundSurface = nullptr;
    std::array<DirectDrawSurface*, kSlots> surfaces{};

private:
    void LayOut(const NavigationPanelSizes& sizes);
    void UpdateState();
    void Redraw();
};

// The direction flags of a slope t = -dy / dx on the side of dx (dx >= 0: right).
int NavigationDirectionFlags(bool rightSide, float t);
