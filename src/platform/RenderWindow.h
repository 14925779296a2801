// The window a render device draws into, seen from the device: its client
// area, where that lies on the screen, and the switch to a borderless
// full-screen window. The GUI implements it for its GL canvas; tests use a fake.
#pragma once

class RenderWindow {
public:
    virtual ~RenderWindow() = default;

    virtual void GetClientSize(int& width, int& height) const = 0;
    // The client area's top-left corner in screen coordinates.
    virtual void GetScreenOrigin(int& x, int& y) const = 0;
    // Sizes the window so that its client area is width x height.
    virtual void SetClientSize(int width, int height) = 0;
    // The size of the screen the window is on, in the client area's pixels.
    // A window that no screen shows is its own screen.
    virtual void GetScreenSize(int& width, int& height) const { GetClientSize(width, height); }
    // On: borderless, topmost, covering the screen; off: back to the size and
    // decoration it had before.
    virtual void SetFullScreen(bool on) = 0;
    virtual bool IsFullScreen() const = 0;
};
