/*
 * Loads the pictures of an on-screen navigation panel (a direction pad plus buttons), lays out
 * their rectangles relative to the panel, and draws them through colour-keyed surfaces. The
 * constructor reads the pictures and sizes the layout from them. Layout must place the panel in
 * the window and CreateSurfaces must run with a device before Draw shows anything. Pointer
 * tracking, SetMode and SetDirection each pick a picture slot in state. They compare it with
 * drawnState and call Redraw only when it changes, through a callback or straight onto the front
 * buffer.
 */
#include "core/NavigationPanel.h"

#include <algorithm>

#include "media/ImageBuffer.h"
#include "media/ImageReaders.h"
#include "platform/RenderWindow.h"
#include "platform/d3d/DxObjects.h"
#include "render/YD3Device.h"

namespace {

// tan 60° and tan 30°: straight directions cover 60 degrees, diagonals 30.
constexpr float kSteep = 1.732f, kFlat = 0.577f;

// Builds a rectangle from a top-left corner and a width/height pair.
RECT At(POINT corner, POINT size) { return {corner.x, corner.y, corner.x + size.x, corner.y + size.y}; }

// Half-open test: the right and bottom edges lie outside.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Picture slot 2k of pad direction k (clockwise from up) for direction flags.
int DirectionSlot(int flags) {
    // Direction k is numbered clockwise from up, and its slot is 2k. Flags that name no single
    // direction or diagonal, such as 0 or up with down, give -1.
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

// t is the slope with upward counted positive, and the bands fall at tan 60° and tan 30°. Example:
// right side, t 1.0 is at least 0.577, so up-right. On the left side the bands are mirrored, so a
// positive t means down. Exactly kSteep counts as the steep band, while exactly -kSteep falls to
// the last band.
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

// Slot i is read from folder/<entry>.png by the constructor; the slot index, not the number, is
// what state refers to.
const int NavigationPanel::kSlotPictures[kSlots] = {
    250, 242, 251, 243, 252, 244, 253, 245, 254, 246, 255, 247, 256, 248, 257, 249,  // pad directions
    280,                                                                              // background
    295, 299, 293,                                                                    // mode pictures
    300, 301, 302, 303, 304, 305, 306, 307, 297,                                      // mode 5
    289, 290, 269, 287, 271, 288, 284, 283, 279, 278, 276, 275, 273, 285};            // buttons

namespace {

// Converts any readable image to top-down RGBA with 4 bytes per pixel. On any failure the picture
// keeps empty rgba, which MakeKeyedSurface later treats as missing.
NavigationPicture ReadPicture(const std::string& path) {
    NavigationPicture picture;
    ImageBuffer image;
    image.Init();
    // The pictures are colour-keyed, so any layout serves: images with alpha
    // keep it, all others go through RGB and are opaque.
    bool ok = ReadPngFile(path.c_str(), &image) >= 0 && image.pixels;
    // Formats other than RGBA32 must convert to RGB24, and any other result fails.
    if (ok && image.format != ImageBuffer::RGBA32) ok = image.ToRGB() >= 0 && image.format == ImageBuffer::RGB24;
    if (ok && image.width > 0 && image.height > 0) {
        const int source = image.format == ImageBuffer::RGBA32 ? 4 : 3;
        picture.width = image.width;
        picture.height = image.height;
        const size_t row = size_t(image.width) * 4;
        picture.rgba.resize(row * size_t(image.height));
        // The image's rows run bottom-up.
        for (int y = 0; y < image.height; ++y) {
            // Output row y comes from source row height - 1 - y, stepping by rowBytes so that
            // padded rows are handled.
            const unsigned char* s = image.pixels + size_t(image.height - 1 - y) * size_t(image.rowBytes);
            unsigned char* d = picture.rgba.data() + size_t(y) * row;
            for (int x = 0; x < image.width; ++x, s += source, d += 4) {
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
                d[3] = source == 4 ? s[3] : 255;
            }
        }
    }
    // Runs on every path, including failed reads.
    image.FreeAll();
    return picture;
}

POINT SizeOf(const NavigationPicture& p) { return {p.width, p.height}; }

}  // namespace

// Pad size comes from slot 0 and each button's size from the slot after its button slot. A picture
// that failed to load gives whatever size an empty picture has.
NavigationPanel::NavigationPanel(const std::string& folder) {
    for (int i = 0; i < kSlots; ++i)
        bitmaps[size_t(i)] = ReadPicture(folder + "/" + std::to_string(kSlotPictures[i]) + ".png");
    NavigationPanelSizes sizes;
    sizes.panel = SizeOf(bitmaps[kBackgroundSlot]);
    sizes.pad = SizeOf(bitmaps[0]);
    for (int i = 0; i < kButtons; ++i) sizes.buttons[size_t(i)] = SizeOf(bitmaps[size_t(kButtonSlots[i] + 1)]);
    LayOut(sizes);
}

NavigationPanel::NavigationPanel(const NavigationPanelSizes& sizes) { LayOut(sizes); }

NavigationPanel::~NavigationPanel() { ReleaseSurfaces(); }

// The pad sits at x 88 at the top of the panel. panelSize keeps the panel's width and height in
// right and bottom.
void NavigationPanel::LayOut(const NavigationPanelSizes& sizes) {
    panelSize = {0, 0, sizes.panel.x, sizes.panel.y};
    padRect = At({88, 0}, sizes.pad);
    for (int i = 0; i < kButtons; ++i) buttonRects[i] = At(kButtonCorners[i], sizes.buttons[size_t(i)]);
}

namespace {

// A colour-keyed off-screen surface holding the picture, in the back buffer's
// pixel format, with pure blue as its transparent colour. 1 when there is no
// picture.
HRESULT MakeKeyedSurface(YD3Device& device, const NavigationPicture& picture, DirectDrawSurface** out) {
    *out = nullptr;
    // Returning 1, which is not DD_OK, makes CreateSurfaces stop at the first missing picture.
    if (picture.rgba.empty()) return 1;
    DDSURFACEDESC back{};
    back.dwSize = sizeof back;
    HRESULT hr = device.lpBackBuffer->GetSurfaceDesc(&back);
    if (hr != DD_OK) return hr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = DWORD(picture.width);
    desc.dwHeight = DWORD(picture.height);
    // The colour key below is built from this same format's blue mask.
    desc.ddpfPixelFormat = back.ddpfPixelFormat;
    DirectDrawSurface* surface = nullptr;
    hr = device.lpDD->CreateSurface(&desc, &surface, nullptr);
    if (hr != DD_OK) return hr;
    hr = surface->WritePixels(picture.rgba.data(), picture.width, picture.height);
    // A failed pixel write releases the new surface so that nothing leaks, and reports 1.
    if (hr != DD_OK) {
        surface->Release();
        return 1;
    }
    // Pure blue in the surface's own pixel format: its blue bits all set.
    DDCOLORKEY key;
    key.dwColorSpaceLowValue = key.dwColorSpaceHighValue = back.ddpfPixelFormat.dwBBitMask;
    surface->SetColorKey(DDCKEY_SRCBLT, &key);
    *out = surface;
    return DD_OK;
}

}  // namespace

// Releases earlier surfaces first, so calling it again does not leak. The background picture gets
// its own surface and is also made into its slot in surfaces. The loop stops at the first failure
// and keeps the surfaces already made; any failure clears enabled, which this function never sets
// back.
HRESULT NavigationPanel::CreateSurfaces(YD3Device* onDevice) {
    ReleaseSurfaces();
    if (!onDevice || !onDevice->lpDD || !onDevice->lpBackBuffer) return E_FAIL;
    device = onDevice;
    HRESULT hr = MakeKeyedSurface(*device, bitmaps[kBackgroundSlot], &backgroundSurface);
    for (int i = 0; hr == DD_OK && i < kSlots; ++i) hr = MakeKeyedSurface(*device, bitmaps[size_t(i)], &surfaces[size_t(i)]);
    if (hr != DD_OK) enabled = 0;
    return hr;
}

// Also clears device, so Refresh does nothing until CreateSurfaces runs again.
void NavigationPanel::ReleaseSurfaces() {
    if (backgroundSurface) backgroundSurface->Release();
    backgroundSurface = nullptr;
    for (DirectDrawSurface*& s : surfaces) {
        if (s) s->Release();
        s = nullptr;
    }
    device = nullptr;
}

// Drops the pictures too, so a later CreateSurfaces meets empty pictures, fails and clears
// enabled.
void NavigationPanel::Release() {
    ReleaseSurfaces();
    for (NavigationPicture& p : bitmaps) p = NavigationPicture{};
}

// While collapsed the background is skipped and only the collapsed button's picture is drawn.
// Returns 1 without a background surface, and skips the picture when state is out of range or has
// no surface.
HRESULT NavigationPanel::Draw(DirectDrawSurface* dest) {
    if (!backgroundSurface || !dest) return 1;
    HRESULT hr = DD_OK;
    if (collapsed) state = kButtonSlots[kCollapsedButton];
    else hr = dest->Blt(&placement, backgroundSurface, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr);
    if (state < 0 || state >= kSlots || !surfaces[size_t(state)]) return hr;
    RECT r = padRect;
    // A state equal to a button's slot or the slot after it is drawn in that button's rectangle,
    // and the last match wins; any other state uses the pad rectangle.
    for (int i = 0; i < kButtons; ++i)
        if (state == kButtonSlots[i] || state == kButtonSlots[i] + 1) r = buttonRects[i];
    // Rectangles are panel-relative, so they are shifted by placement.
    r = {r.left + placement.left, r.top + placement.top, r.right + placement.left, r.bottom + placement.top};
    return dest->Blt(&r, surfaces[size_t(state)], nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr);
}

// Draws straight onto the front buffer with placement moved into screen coordinates for the
// duration, then restores it so that window-relative hit tests stay right.
void NavigationPanel::Refresh() {
    if (!device || !device->lpFrontBuffer) return;
    // The front surface takes screen coordinates.
    const RECT kept = placement;
    int ox = 0, oy = 0;
    if (device->hwndRender) device->hwndRender->GetScreenOrigin(ox, oy);
    placement = {kept.left + ox, kept.top + oy, kept.right + ox, kept.bottom + oy};
    Draw(device->lpFrontBuffer);
    placement = kept;
}

// Centres the panel horizontally, 3 pixels above the bottom. Example: width 801, height 600, panel
// 200 by 100: c 401 gives {301, 497, 501, 597}, and tooSmall is 0. It becomes 1 once height is
// below 2h + 3 or the half-width c is under w / 2.
int NavigationPanel::Layout(int width, int height) {
    clientRect = {0, 0, width, height};
    const int w = panelSize.right, h = panelSize.bottom;
    const int c = (width + 1) / 2;
    placement = {c - w / 2, height - h - 3, c + w - w / 2, height - 3};
    tooSmall = c < w / 2 || placement.top < h;
    return tooSmall;
}

// A new mode starts with no direction held.
void NavigationPanel::SetMode(int newMode) {
    if (newMode == mode) return;
    directionFlags = 0;
    mode = newMode;
    UpdateState();
}

// dy grows downward, so -dy/dx makes upward slopes positive; with dx 0 only the sign of dy counts.
void NavigationPanel::SetDirection(float dx, float dy) {
    if (dx == 0)
        directionFlags = dy > 0 ? kDown : dy < 0 ? kUp : 0;
    else
        directionFlags = NavigationDirectionFlags(dx > 0, -dy / dx);
    UpdateState();
}

// Modes 0 and 1 use the pad direction slot directly, or -1 with no direction. Mode 5 maps slot d
// to (d + 2) / 2 + 19, so up (0) gives 20 and up-left (14) gives 27, and no direction gives 28.
// Unknown modes give -1, which draws no picture over the background.
void NavigationPanel::UpdateState() {
    switch (mode) {
    case 0:
    case 1:
    case 5: {
        const int d = DirectionSlot(directionFlags);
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

// Returns a direction 0 to 7 for the pad, the button's code for a button, or -1 otherwise.
// Example: a point 10 left of and 10 above the pad centre has e -10 and g -1, which is band 3 on
// the left side, so direction 7 (up-left) and state 14.
int NavigationPanel::TrackPointer(int x, int y, int kind) {
    if (!enabled) {
        hot = 0;
        return -1;
    }
    const int px = x - placement.left, py = y - placement.top;
    int result = -1;
    state = -1;
    if (Inside(padRect, px, py)) {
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
    // Kind 2 drops a new state whose result is above 7. Kinds 3 and 4 move a hit to the slot after
    // it, which Draw places in the same rectangle.
    if (kind == 2 && state != drawnState && result > 7) state = result = -1;
    else if ((kind == 3 || kind == 4) && result != -1) ++state;
    hot = state != -1;
    // While the panel is too small, drawnState is left alone, so the change is redrawn once it
    // fits.
    if (state != drawnState && !tooSmall) {
        drawnState = state;
        Redraw();
    }
    return result;
}

// Collapsed, only the collapsed button counts, in panel-relative coordinates; otherwise the whole
// window-relative placement counts. A miss also clears hot.
int NavigationPanel::HitTest(int x, int y) {
    const bool on = collapsed ? Inside(buttonRects[kCollapsedButton], x - placement.left, y - placement.top)
                              : Inside(placement, x, y);
    if (on) return 1;
    hot = 0;
    return 0;
}

// Nonzero when the window point lies in the pad.
int NavigationPanel::InPad(int x, int y) const { return Inside(padRect, x - placement.left, y - placement.top); }

// The pad centre in window coordinates.
POINT NavigationPanel::GetPadCentre() const {
    return {placement.left + (padRect.left + padRect.right) / 2, placement.top + (padRect.top + padRect.bottom) / 2};
}

// The top-left corner of the last button in window coordinates.
POINT NavigationPanel::GetLastButtonCorner() const {
    return {placement.left + buttonRects[kButtons - 1].left, placement.top + buttonRects[kButtons - 1].top};
}

// Without a callback, the panel draws itself straight to the front buffer.
void NavigationPanel::Redraw() {
    if (onRedraw) onRedraw();
    else Refresh();
}
