// The view's drawing surface: a GL canvas that the render device draws into
// through the canvas GL context, seen by the device as its RenderWindow.
#pragma once

#include <wx/glcanvas.h>

#include <memory>

#include "platform/RenderWindow.h"

class GlContext;
class CRulkView;
class CanvasInput;
class YView;
class wxMenu;

// The view's right-button menu for browser: next and previous viewpoint, the
// scene's viewpoints (the bound one ticked), the Viewpoints dialog, seek and
// follow, the menu bar's Camera, Render and Tools menus, Fullscreen and the
// device's drivers (the current one ticked). Its item ids are window ids
// (cmd::ToWxId of the commands).
wxMenu* CreateViewPopupMenu(const YView& browser);

// Deletes the canvas input (ViewCanvasInput.cpp), so that this header needs only its name.
struct CanvasInputDeleter {
    void operator()(CanvasInput* input) const;
};

class ViewCanvas : public wxGLCanvas, public RenderWindow {
public:
    explicit ViewCanvas(wxWindow* parent);
    ~ViewCanvas() override;

    void SetView(CRulkView* view) { view_ = view; }
    // The device's context on this canvas; null when GL could not be had.
    GlContext* DeviceContext() const { return device_.get(); }
    bool HasGlContext() const { return context_ != nullptr && context_->IsOK(); }
    // Runs the event loop until the canvas is on screen: shown, exposed once,
    // with a size, and its GL context can be made current on it. A window
    // manager maps a frame some time after the program showed it (and the
    // toolkit may hold the frame back until the manager has told it the size
    // of its decorations), so the device must not be made before. False when
    // that has not happened within the given milliseconds.
    bool WaitUntilOnScreen(int milliseconds);

    // RenderWindow.
    void GetClientSize(int& width, int& height) const override;
    void GetScreenSize(int& width, int& height) const override;
    void GetScreenOrigin(int& x, int& y) const override;
    void SetClientSize(int width, int height) override;
    void SetFullScreen(bool on) override;
    bool IsFullScreen() const override;

    // The navigation's move speed, null before the input exists.
    float* MoveSpeed();
    // The number of the navigation cursor shown last (0 before any input).
    int CursorIndex() const;
    // Disarms the drag mode of the last left press; when one was armed, its
    // cursor gives way to the arrow.
    void RestoreCursor();

private:
    // Mouse, wheel, key and timer events to the view's input (ViewCanvasInput.cpp).
    void BindInput();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    std::unique_ptr<wxGLContext> context_;
    std::unique_ptr<GlContext> device_;
    CRulkView* view_ = nullptr;
    std::unique_ptr<CanvasInput, CanvasInputDeleter> input_;
    // The client size before full screen, and whether the frame is just
    // giving it back (its own sizes then lag behind until the window system
    // has answered, so they must not be used to size it).
    int windowedWidth_ = 0, windowedHeight_ = 0;
    bool restoringFromFullScreen_ = false;
    bool exposed_ = false;  // the window system has asked for a paint
};
