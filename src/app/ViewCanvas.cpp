/*
 * A GL canvas that makes its own compatibility-profile GL 3.0 context, hands the render device
 * callbacks to make it current and swap buffers, passes paint and size events on to the view, and
 * answers the device's window questions by resizing the top-level frame. Paint sets exposed_,
 * which WaitUntilOnScreen polls. SetFullScreen saves the windowed client size, which the next
 * SetClientSize after leaving full screen checks.
 */
#include "app/ViewCanvas.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/toplevel.h>

#include <chrono>
#include <thread>

#include "app/MainFrame.h"
#include "app/RulkView.h"
#include "app/ViewInput.h"
#include "platform/d3d/canvas/CanvasGlContext.h"

namespace {

wxGLAttributes CanvasAttributes() {
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
    return attributes;
}

}  // namespace

ViewCanvas::ViewCanvas(wxWindow* parent) : wxGLCanvas(parent, CanvasAttributes(), wxID_ANY) {
    wxGLContextAttrs attributes;
    attributes.CompatibilityProfile().OGLVersion(3, 0).EndList();
    context_ = std::make_unique<wxGLContext>(this, nullptr, &attributes);
    // A context that failed is dropped, so makeCurrent returns false and HasGlContext is false.
    if (!context_->IsOK()) context_.reset();
    CanvasGlCalls calls;
    // Making current fails while the canvas is not shown on screen, so the device never binds to
    // an unmapped window.
    calls.makeCurrent = [this] { return context_ && IsShownOnScreen() && SetCurrent(*context_); };
    calls.swapBuffers = [this] { SwapBuffers(); };
    device_ = CreateCanvasGlContext(std::move(calls));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ViewCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, &ViewCanvas::OnSize, this);
    BindInput();
}

void ViewCanvas::OnPaint(wxPaintEvent&) {
    // wx requires a paint DC in every paint handler, even when GL does the drawing.
    wxPaintDC dc(this);
    exposed_ = true;
    if (view_) view_->OnDraw();
}

bool ViewCanvas::WaitUntilOnScreen(int milliseconds) {
    auto onScreen = [this] {
        int width = 0, height = 0;
        GetClientSize(width, height);
        return exposed_ && width > 0 && height > 0 && context_ && IsShownOnScreen() && SetCurrent(*context_);
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!onScreen()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        // Yielding lets the map, size and paint events arrive, and the short sleep keeps the loop
        // from spinning. A 1000 ms wait makes at most about 200 checks.
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void ViewCanvas::OnSize(wxSizeEvent& event) {
    event.Skip();
    int width = 0, height = 0;
    GetClientSize(width, height);
    if (view_) view_->OnSize(width, height);
}

void ViewCanvas::GetClientSize(int& width, int& height) const {
    // With a display scale of 2, a 400x300 logical client area becomes 800x600 pixels.
    wxSize size = ToPhys(wxGLCanvas::GetClientSize());  // the GL back buffer is in pixels
    width = size.x;
    height = size.y;
}

// The whole screen the view is on, in the GL buffer's pixels: what full
// screen covers.
void ViewCanvas::GetScreenSize(int& width, int& height) const {
    const int index = wxDisplay::GetFromWindow(this);
    // A window on no known display is measured against display 0.
    const wxSize size = ToPhys(wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetGeometry().GetSize());
    width = size.x;
    height = size.y;
}

void ViewCanvas::GetScreenOrigin(int& x, int& y) const {
    wxPoint p = ClientToScreen(wxPoint(0, 0));
    x = p.x;
    y = p.y;
}

void ViewCanvas::SetClientSize(int width, int height) {
    const bool restoring = restoringFromFullScreen_;
    restoringFromFullScreen_ = false;
    // Only the first call after leaving full screen is checked, and a request for the saved size
    // is skipped.
    if (restoring && width == windowedWidth_ && height == windowedHeight_) return;
    wxTopLevelWindow* top = wxDynamicCast(wxGetTopLevelParent(this), wxTopLevelWindow);
    wxSize now = ToPhys(wxGLCanvas::GetClientSize());
    // The frame grows by the difference. A request for 800x600 with the client now at 780x590 adds
    // FromPhys(20,10).
    if (top) top->SetSize(top->GetSize() + FromPhys(wxSize(width - now.x, height - now.y)));
}

// The frame covers the screen with the view alone: its menu, tool and status
// bars hidden by the toolkit, its own bars (the URL bar, the chat bar) by the
// frame. It comes back with its own size and the bars that were shown.
void ViewCanvas::SetFullScreen(bool on) {
    wxTopLevelWindow* top = wxDynamicCast(wxGetTopLevelParent(this), wxTopLevelWindow);
    if (!top || top->IsFullScreen() == on) return;
    auto* frame = dynamic_cast<CMainFrame*>(top);
    if (on) {
        GetClientSize(windowedWidth_, windowedHeight_);
        if (frame) frame->HideBarsForFullScreen();
    }
    top->ShowFullScreen(on, wxFULLSCREEN_ALL);
    if (!on && frame) frame->RestoreBarsAfterFullScreen();
    top->Layout();
    // Set last, after the bars and layout are back.
    restoringFromFullScreen_ = !on;
}

bool ViewCanvas::IsFullScreen() const {
    wxTopLevelWindow* top = wxDynamicCast(wxGetTopLevelParent(const_cast<ViewCanvas*>(this)), wxTopLevelWindow);
    return top && top->IsFullScreen();
}
