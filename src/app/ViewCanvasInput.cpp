// The canvas's input events: wx mouse, wheel and key events become the view's
// input calls with Windows key flags and virtual keys; a 20 ms timer drives
// the drag.
#include <wx/menu.h>
#include <wx/timer.h>

#include "app/Commands.h"
#include "app/DTimeDialog.h"
#include "app/MainFrame.h"
#include "app/RulkView.h"
#include "app/ViewCanvas.h"
#include "app/ViewInput.h"
#include "core/YvSceneInfo.h"
#include "platform/d3d/canvas/CanvasGlContext.h"
#include "render/YD3Device.h"

#include <algorithm>
#include <memory>

namespace {

// wx keys of the key table and their virtual keys.
const struct {
    int wx;
    int vk;
} kKeyTable[] = {
    {WXK_ESCAPE, kVkEscape}, {WXK_PAGEUP, kVkPrior},  {WXK_PAGEDOWN, kVkNext},   {WXK_END, kVkEnd},
    {WXK_HOME, kVkHome},     {WXK_LEFT, kVkLeft},     {WXK_UP, kVkUp},           {WXK_RIGHT, kVkRight},
    {WXK_DOWN, kVkDown},     {WXK_SELECT, kVkSelect}, {WXK_EXECUTE, kVkExecute}, {WXK_INSERT, kVkInsert},
    {WXK_NUMPAD_MULTIPLY, kVkMultiply}, {WXK_NUMPAD_DIVIDE, kVkDivide}, {WXK_NUMPAD6, kVkNumpad6},
    {WXK_F4, kVkF4}, {WXK_F5, kVkF5}, {WXK_F6, kVkF6}, {WXK_F7, kVkF7}, {WXK_F8, kVkF8}, {WXK_F9, kVkF9},
    {WXK_F10, kVkF10}, {WXK_SHIFT, kVkShift}, {WXK_CONTROL, kVkControl}, {WXK_ALT, kVkMenu}, {'=', kVkEqual},
};

int KeyOf(const wxKeyEvent& e) {
    const int code = e.GetKeyCode();
    for (const auto& k : kKeyTable)
        if (k.wx == code) return k.vk;
    if (code >= 'a' && code <= 'z') return code - 'a' + 'A';
    return code;
}

uint32_t Flags(const wxMouseState& m) {
    uint32_t f = 0;
    if (m.LeftIsDown()) f |= kMkLButton;
    if (m.RightIsDown()) f |= kMkRButton;
    if (m.MiddleIsDown()) f |= kMkMButton;
    if (m.ShiftDown()) f |= kMkShift;
    if (m.ControlDown()) f |= kMkControl;
    return f;
}

// The modifier keys of the browser's key table follow the keyboard state
// that comes with every key and mouse message, so that a modifier pressed
// while another window had the focus counts too.
void SyncModifiers(YView& browser, const wxKeyboardState& k) {
    browser.SetKeyState(kVkShift, k.ShiftDown());
    browser.SetKeyState(kVkControl, k.ControlDown());
    browser.SetKeyState(kVkMenu, k.AltDown());
}

// The key flags of a key message.
uint32_t KeyFlags(const wxKeyEvent& e) { return (e.ShiftDown() ? kMkShift : 0u) | (e.ControlDown() ? kMkControl : 0u); }

// The mouse key flags of a mouse message, its modifiers synced first.
uint32_t MouseFlags(YView& browser, const wxMouseEvent& e) {
    SyncModifiers(browser, e);
    return Flags(e);
}

}  // namespace

wxMenu* CreateViewPopupMenu(const YView& browser) {
    auto* menu = new wxMenu;
    menu->Append(cmd::ToWxId(cmd::kNextViewpoint), "Next Viewpoint");
    menu->Append(cmd::ToWxId(cmd::kPrevViewpoint), "Prev Viewpoint");
    auto* list = new wxMenu;
    if (const YvSceneInfo* info = browser.sceneInfo.get())
        for (const auto& [id, text] : PopupViewpointItems(*info)) {
            list->AppendCheckItem(cmd::ToWxId(id), wxString::FromUTF8(text.c_str()));
            if (id - cmd::kPopupViewpoint1 == browser.viewpointIndex) list->Check(cmd::ToWxId(id), true);
        }
    menu->AppendSubMenu(list, "Viewpoints");
    menu->Append(cmd::ToWxId(cmd::kViewpoints), "&Viewpoints Dialog");
    menu->Append(cmd::ToWxId(cmd::kSeekToObject), "Seek To Object");
    menu->Append(cmd::ToWxId(cmd::kFollowObject), "Follow Object");
    // The menu bar's Camera, Render and Tools menus follow.
    menu->AppendSubMenu(CreateCommandMenu(MenuId::Camera), "Camera");
    menu->AppendSubMenu(CreateCommandMenu(MenuId::Render), "Render");
    menu->AppendSubMenu(CreateCommandMenu(MenuId::Tools), "Tools");
    menu->Append(cmd::ToWxId(cmd::kFullScreen), "Fullscreen");
    if (const YD3Device* device = browser.device.get()) {
        const int count = std::min(device->numDrivers, cmd::kPopupDriverCount);
        for (int i = 0; i < count; ++i) {
            const YD3Driver& driver = device->drivers[size_t(i)];
            const std::string& name = driver.displayName.empty() ? driver.name : driver.displayName;
            const int id = cmd::ToWxId(cmd::kPopupDriver1 + i);
            menu->AppendCheckItem(id, wxString::FromUTF8(name));
            if (i == device->currentDriver) menu->Check(id, true);
        }
    }
    return menu;
}

class CanvasInput : public ViewInputHost, public wxTimer {
public:
    CanvasInput(ViewCanvas& canvas, CRulkView& view) : canvas(canvas), view(view), input(view.browser.get(), *this) {}

    void SetStatusText(const char* text, int level) override { view.SetStatusText(text, level); }
    int GetStatusLevel() override { return view.GetStatusLevel(); }
    void Invalidate() override { view.Invalidate(); }
    void SetNavigationMode(int mode) override {
        view.SetNavigationMode(mode);
        Sync();
    }
    void SetCursor(int index) override {
        ViewInputHost::SetCursor(index);
        index = ShownCursor(index, view.loadRequest.get() != nullptr);
        const wxStockCursor stock = index == 1 ? wxCURSOR_ARROWWAIT
                                    : index == 3 ? wxCURSOR_NO_ENTRY
                                    : index == 6 ? wxCURSOR_SIZEWE
                                    : index == 8 ? wxCURSOR_SIZING
                                    : index == 5 || index == 7 || index == 9 ? wxCURSOR_HAND
                                                                             : wxCURSOR_ARROW;
        canvas.SetCursor(wxCursor(stock));
    }
    void CaptureMouse(bool on) override {
        ViewInputHost::CaptureMouse(on);
        if (on && !canvas.HasCapture()) canvas.CaptureMouse();
        if (!on && canvas.HasCapture()) canvas.ReleaseMouse();
    }
    void StartTimer(bool on) override {
        ViewInputHost::StartTimer(on);
        if (on) Start(20);
        else Stop();
    }
    void OpenUrl(const std::string& url, const std::string& origin) override {
        view.OpenUrl(url, 0, false, origin, true);
    }
    void ToggleFullScreen() override { view.OnCommand(cmd::kFullScreen); }
    int& ShowUpdateRate() override { return view.showUpdateRate; }
    void ClockChanged() override {
        if (view.timeDialog) view.timeDialog->Load();
    }
    void StopSpinning() override {
        ViewInputHost::StopSpinning();
        view.spinning = 0;
    }
    void Notify() override {
        Sync();
        if (!input.TimerMove()) view.OnIdleStep(1);
    }

    // The view's modes and the browser, which a world change may replace.
    void Sync() {
        input.browser = view.browser.get();
        input.navigationMode = view.nav.navigationMode;
        input.mouseMode = view.nav.mouseMode;
        // Vrml/sensors and the WWW options: drags in modes 2 to 6 try sensors.
        input.sensorsEnabled = view.browserSettings.sensors != 0;
        // Camera > Relative Move.
        input.relativeMove = view.relativeMove != 0;
    }

    ViewCanvas& canvas;
    CRulkView& view;
    ViewInput input;
};

ViewCanvas::~ViewCanvas() = default;

void CanvasInputDeleter::operator()(CanvasInput* input) const { delete input; }

float* ViewCanvas::MoveSpeed() { return input_ ? &input_->input.moveSpeed : nullptr; }

int ViewCanvas::CursorIndex() const { return input_ ? input_->cursor : 0; }

void ViewCanvas::RestoreCursor() {
    if (!input_) return;
    if (input_->input.dragMode != 0) input_->SetCursor(0);
    input_->input.dragMode = 0;
}

void ViewCanvas::BindInput() {
    auto withInput = [this](auto call) {
        if (!view_ || !view_->browser) return;
        // Any input restarts the quiet time before AutoSpin.
        view_->NoteUserAction();
        if (!input_) input_.reset(new CanvasInput(*this, *view_));
        input_->Sync();
        call(*input_);
    };
    Bind(wxEVT_LEFT_DOWN, [this, withInput](wxMouseEvent& e) {
        e.Skip();
        SetFocus();
        withInput([&](CanvasInput& in) {
            in.input.OnLButtonDown(e.GetX(), e.GetY(), MouseFlags(*in.view.browser, e));
        });
    });
    Bind(wxEVT_LEFT_UP, [withInput](wxMouseEvent& e) {
        withInput([&](CanvasInput& in) {
            in.input.OnLButtonUp(e.GetX(), e.GetY(), MouseFlags(*in.view.browser, e));
            in.view.RefreshViewpointsDialog();
        });
    });
    Bind(wxEVT_LEFT_DCLICK, [withInput](wxMouseEvent& e) {
        withInput([&](CanvasInput& in) {
            in.input.OnLButtonDblClk(e.GetX(), e.GetY(), MouseFlags(*in.view.browser, e));
        });
    });
    Bind(wxEVT_MOTION, [withInput](wxMouseEvent& e) {
        withInput([&](CanvasInput& in) {
            in.input.OnMouseMove(e.GetX(), e.GetY(), MouseFlags(*in.view.browser, e));
        });
    });
    Bind(wxEVT_RIGHT_DOWN, [this, withInput](wxMouseEvent& e) {
        withInput([&](CanvasInput& in) {
            const uint32_t flags = MouseFlags(*in.view.browser, e);
            in.view.browser->SendMouseEvent(0x1f, "mousedown", float(e.GetX()), float(e.GetY()), flags);
            in.input.popupPoint = {e.GetX(), e.GetY(), flags};
            std::unique_ptr<wxMenu> menu(CreateViewPopupMenu(*in.view.browser));
            const int chosen = GetPopupMenuSelectionFromUser(*menu, e.GetPosition());
            if (chosen == wxID_NONE) return;
            const int id = cmd::FromWxId(chosen);
            if (in.input.OnPopupCommand(id)) {
                in.view.RefreshViewpointsDialog();
                return;
            }
            // A menu-bar command: the frame runs it as if chosen there.
            wxCommandEvent command(wxEVT_MENU, chosen);
            if (wxWindow* frame = wxGetTopLevelParent(this)) frame->GetEventHandler()->ProcessEvent(command);
        });
    });
    Bind(wxEVT_RIGHT_UP, [withInput](wxMouseEvent& e) {
        e.Skip();
        withInput([&](CanvasInput& in) {
            const uint32_t flags = MouseFlags(*in.view.browser, e);
            in.view.browser->SendMouseEvent(0x1f, "mouseup", float(e.GetX()), float(e.GetY()), flags);
        });
    });
    Bind(wxEVT_MOUSEWHEEL, [withInput](wxMouseEvent& e) {
        e.Skip();
        withInput([&](CanvasInput& in) {
            const uint32_t flags = MouseFlags(*in.view.browser, e);
            in.view.browser->SendKeyEvent(0xe0, e.GetWheelRotation() < 0 ? "wheeldown" : "wheelup", 999, flags);
        });
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (input_ && input_->input.activeDragMode) {
            input_->SetCursor(0);
            input_->input.activeDragMode = 0;
        }
    });
    Bind(wxEVT_KEY_DOWN, [this, withInput](wxKeyEvent& e) {
        // A key that a menu entry shows is that entry's command, as it is with
        // the focus anywhere else: it never reaches the view's own key table.
        if (const int command = MenuAcceleratorCommand(e.GetKeyCode(), e.GetModifiers())) {
            wxCommandEvent event(wxEVT_MENU, cmd::ToWxId(command));
            if (wxWindow* frame = wxGetTopLevelParent(this)) frame->GetEventHandler()->ProcessEvent(event);
            return;
        }
        bool handled = false;
        withInput([&](CanvasInput& in) {
            SyncModifiers(*in.view.browser, e);
            in.view.browser->SetKeyState(KeyOf(e), true);
            handled = in.input.OnKeyDown(KeyOf(e), 1, KeyFlags(e));
            if (handled) in.view.RefreshViewpointsDialog();
        });
        if (!handled) e.Skip();
    });
    // A key the view leaves to the window (one a world claimed, or one the
    // view has no use for) gets the window's default handling, which for an
    // arrow key is nothing: the toolkit's would move the keyboard focus to
    // the next control, and the keys after it would go there instead of to
    // the view.
    Bind(wxEVT_CHAR, [](wxKeyEvent& e) {
        switch (e.GetKeyCode()) {
            case WXK_LEFT:
            case WXK_RIGHT:
            case WXK_UP:
            case WXK_DOWN:
            case WXK_NUMPAD_LEFT:
            case WXK_NUMPAD_RIGHT:
            case WXK_NUMPAD_UP:
            case WXK_NUMPAD_DOWN: return;
            default: e.Skip();
        }
    });
    Bind(wxEVT_KEY_UP, [withInput](wxKeyEvent& e) {
        e.Skip();
        withInput([&](CanvasInput& in) {
            SyncModifiers(*in.view.browser, e);
            in.view.browser->SetKeyState(KeyOf(e), false);
            in.view.browser->SendKeyEvent(0xe0, "keyup", KeyOf(e), KeyFlags(e));
        });
    });
}
