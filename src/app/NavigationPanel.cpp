/*
 * Lays a navigation panel of a direction pad and buttons out near the bottom centre of a client
 * area, turns pointer positions or movement directions into pad directions, button codes and
 * picture slots, and calls onRedraw whenever the slot to show changes. Layout must run before
 * TrackPointer, HitTest, InPad and the corner getters, since they all measure from placement. The
 * mode, the direction flags and drawnState are shared by SetMode, SetDirection and TrackPointer,
 * and each redraws only when the slot differs from drawnState.
 */
#include "app/NavigationPanel.h"

namespace {

// tan 60° and tan 30°: straight directions cover 60 degrees, diagonals 30.
constexpr float kSteep = 1.732f, kFlat = 0.577f;

RECT At(POINT corner, POINT size) { return {corner.x, corner.y, corner.x + size.x, corner.y + size.y}; }

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Picture slot 2k of pad direction k (clockwise from up) for direction flags.
int DirectionSlot(int flags) {
    switch (flags) {
    case NavigationPanel::kUp | NavigationPanel::kRight: return 2;
    case NavigationPanel::kRight | NavigationPanel::kDown: return 6;
    case NavigationPanel::kDown | NavigationPanel::kLeft: return 10;
    case NavigationPanel::kUp | NavigationPanel::kLeft: return 14;
    case NavigationPanel::kUp: return 0;
    case NavigationPanel::kRight: return 4;
    case NavigationPanel::kDown: return 8;
    case NavigationPanel::kLeft: return 12;
    default: return -1;
    }
}

}  // namespace

// t is the slope with up positive. On the left side the signs are mirrored, so a steep positive t
// there means down. For example, t = 1 on the right side falls between kFlat and kSteep and gives
// up-right.
int NavigationDirectionFlags(bool rightSide, float t) {
    using P = NavigationPanel;
    if (rightSide) {
        if (t >= kSteep) return P::kUp;
        if (t >= kFlat) return P::kUp | P::kRight;
        if (t >= -kFlat) return P::kRight;
        if (t > -kSteep) return P::kDown | P::kRight;
        return P::kDown;
    }
    if (t >= kSteep) return P::kDown;
    if (t >= kFlat) return P::kDown | P::kLeft;
    if (t >= -kFlat) return P::kLeft;
    if (t > -kSteep) return P::kUp | P::kLeft;
    return P::kUp;
}

NavigationPanel::NavigationPanel(const NavigationPanelSizes& sizes) {
    panelSize = {0, 0, sizes.panel.x, sizes.panel.y};
    padRect = At({88, 0}, sizes.pad);
    for (int i = 0; i < kButtons; ++i) buttonRects[i] = At(kButtonCorners[i], sizes.buttons[size_t(i)]);
}

int NavigationPanel::Layout(int width, int height) {
    clientRect = {0, 0, width, height};
    const int w = panelSize.right, h = panelSize.bottom;
    // c is half the width, rounded up. The panel is centred on it and sits 3 pixels above the
    // bottom edge.
    const int c = (width + 1) / 2;
    placement = {c - w / 2, height - h - 3, c + w - w / 2, height - 3};
    // The panel is too small when the left half is narrower than half the panel, or when the
    // height is below twice the panel height plus 3. For example, with height 100 and a panel
    // height of 40, placement.top is 57, so it fits.
    tooSmall = c < w / 2 || placement.top < h;
    return tooSmall;
}

void NavigationPanel::SetMode(int newMode) {
    if (newMode == mode) return;
    // Clearing the flags makes the new mode start without a stale direction.
    directionFlags = 0;
    mode = newMode;
    UpdateState();
}

void NavigationPanel::SetDirection(float dx, float dy) {
    // The dx == 0 case avoids dividing by zero. Screen y grows downward, so dy is negated before
    // it becomes the slope.
    if (dx == 0)
        directionFlags = dy > 0 ? kDown : dy < 0 ? kUp : 0;
    else
        directionFlags = NavigationDirectionFlags(dx > 0, -dy / dx);
    UpdateState();
}

void NavigationPanel::UpdateState() {
    switch (mode) {
    case 0:
    case 1:
    case 5: {
        const int d = DirectionSlot(directionFlags);
        // In mode 5, slots 0..14 become states 20..27: slot 0 gives (0+2)/2+19 = 20 and slot 14
        // gives 27. No direction gives 28.
        if (mode == 5) state = d < 0 ? 28 : (d + 2) / 2 + 19;
        else state = d;
        break;
    }
    case 2:
    case 7:
    case 9: state = 18; break;
    case 3:
    case 6:
    case 10: state = 19; break;
    case 4: state = 17; break;
    default: state = -1;
    }
    if (state != drawnState) {
        drawnState = state;
        Redraw();
    }
}

int NavigationPanel::TrackPointer(int x, int y, int kind) {
    if (!enabled) {
        hot = 0;
        return -1;
    }
    const int px = x - placement.left, py = y - placement.top;
    int result = -1;
    state = -1;
    if (Inside(padRect, px, py)) {
        // Here the slope is measured with y upward. On the right the bands run through directions
        // 0..4 clockwise from up. On the left they run 4, 5, 6, 7, 0, because a steep positive
        // slope there lies below the centre.
        const int cx = (padRect.left + padRect.right) / 2, cy = (padRect.top + padRect.bottom) / 2;
        float e = float(px - cx);
        if (e == 0) e = 0.1f;  // the centre line counts as the right side
        const float g = float(cy - py) / e;
        static constexpr int kRight[5] = {0, 1, 2, 3, 4}, kLeft[5] = {4, 5, 6, 7, 0};
        const int* side = e >= 0 ? kRight : kLeft;
        const int band = g >= kSteep ? 0 : g >= kFlat ? 1 : g >= -kFlat ? 2 : g > -kSteep ? 3 : 4;
        result = side[band];
        state = 2 * result;
    } else {
        for (int i = 0; i < kButtons; ++i)
            if (Inside(buttonRects[i], px, py)) {
                state = kButtonSlots[i];
                result = kButtonCodes[i];
                break;
            }
    }
    // For kind 2, a button code above 7 is dropped when its slot differs from the one drawn. Kinds
    // 3 and 4 show the hit's following picture slot.
    if (kind == 2 && state != drawnState && result > 7) state = result = -1;
    else if ((kind == 3 || kind == 4) && result != -1) ++state;
    hot = state != -1;
    // While the panel does not fit, state changes are tracked but not drawn.
    if (state != drawnState && !tooSmall) {
        drawnState = state;
        Redraw();
    }
    return result;
}

int NavigationPanel::HitTest(int x, int y) {
    // Collapsed, only the collapsed button responds. Leaving the panel clears hot.
    const bool on = collapsed ? Inside(buttonRects[kCollapsedButton], x - placement.left, y - placement.top)
                              : Inside(placement, x, y);
    if (on) return 1;
    hot = 0;
    return 0;
}

int NavigationPanel::InPad(int x, int y) const { return Inside(padRect, x - placement.left, y - placement.top); }

POINT NavigationPanel::GetPadCentre() const {
    return {placement.left + (padRect.left + padRect.right) / 2, placement.top + (padRect.top + padRect.bottom) / 2};
}

POINT NavigationPanel::GetLastButtonCorner() const {
    return {placement.left + buttonRects[kButtons - 1].left, placement.top + buttonRects[kButtons - 1].top};
}

void NavigationPanel::Redraw() {
    if (onRedraw) onRedraw();
}
