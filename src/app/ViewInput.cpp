#include "app/ViewInput.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Reporter.h"
#include "geometry/YDeformer.h"
#include "core/Ymodel.h"
#include "core/NavigationPanel.h"
#include "core/YvSceneInfo.h"
#include "core/YEventHandler.h"
#include "interaction/YRaySelectTraversal.h"
#include "media/FileTypes.h"
#include "media/YFile.h"
#include "platform/Clock.h"
#include "render/RenderState.h"
#include "render/ShellDraw.h"
#include "render/YD3Device.h"
#include "vrml/YvAtom.h"
#include "nodes/grouping/YvAnchor.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/YvViewpoint.h"

namespace {

// Adds step to one component of a follow-camera vector.
void Nudge(YvSFVec3f& v, int axis, float step) {
    float p[3] = {v.x, v.y, v.z};
    p[axis] += step;
    v.setValue(p[0], p[1], p[2]);
}

bool IsFollowCameraKey(int key) { return (key >= '0' && key <= '9') || key == kVkSelect; }

constexpr float kPi = 3.14159265f;
constexpr float kTenDegrees = 0.17453292f;

float ClampAngle(float a) { return std::clamp(a, -kPi, kPi); }

const char* OnOff(bool on) { return on ? "On" : "Off"; }

// The figures of the drawing on the console: primitives, vertices and faces
// drawn, the triangles among them, and the last frame's time with the rates
// it gives.
void TraceStatistics(const YView& b) {
    const ShellRenderStats& stats = GetShellRenderStats();
    const int primitives = b.renderState ? b.renderState->lastPrimitivesDrawn : 0;
    ReportTrace(theReporter, "Total Primitives %d Vertices %d Faces %d", primitives, stats.vertices, stats.faces);
    ReportTrace(theReporter, "Triangles %d", stats.triangles);
    const double seconds = double(b.frameTimeMs) / 1000.0;
    if (seconds > 0)
        ReportTrace(theReporter, "Last frame time : %f = FPS %f trispersecond %f \n", seconds, 1.0 / seconds,
                    double(stats.triangles) / seconds);
}

// The drag hint shown at a left press, by drag mode.
const char* DragHint(int mode) {
    switch (mode) {
        case 0: return "Hold and drag to activate sensors";
        case 1:
            return "Hold and drag horizontal to look left/right, vertical to walk into or outof scene, SHIFT pans, "
                   "CONTROL translates in xy";
        case 4: return "Hold and drag to orbit around the object, SHIFT Rolls, CONTROL zooms";
        case 5:
            return "Move the mouse horizontal to look left/right, vertical to walk into or outof scene, SHIFT pans, "
                   "CONTROL translates in xy";
        case 8: return "Hold and drag horizontal to change up direction";
        case 9: return "Hold and drag horizontal to change zoom scale";
        case 12: return "Click objects to seek to, SHIFT follows";
        default: return "Drag with the mouse";
    }
}

}  // namespace

std::vector<std::pair<int, std::string>> PopupViewpointItems(const YvSceneInfo& info) {
    std::vector<std::pair<int, std::string>> items;
    const int count = std::min<int>(info.viewpoints.getNum(), kPopupViewpointLimit);
    for (int i = 0; i < count; ++i) {
        YvNode* node = info.viewpoints.get1Value(i);
        if (!node) continue;
        std::string text = node->IsA(&YvViewpoint::classType) ? static_cast<YvViewpoint*>(node)->description.getValue()
                                                               : node->getName().getString();
        if (text.empty()) continue;
        if (text.size() > 50) text.resize(50);
        items.emplace_back(kViewpointCommandBase + i, text);
    }
    return items;
}

int DeadZone(int d) {
    if (d >= 3) return d - 3;
    if (d <= -3) return d + 3;
    return 0;
}

void ViewInput::EndHandlerOn(int result) {
    if (result != 3 || !browser) return;
    if (YEventHandler* handler = browser->TakeEventHandler()) handler->Release();
}

NavigationPanel* ViewInput::PanelAt(int x, int y) const {
    NavigationPanel* panel = browser ? browser->navigationPanel.get() : nullptr;
    return panel && !panel->tooSmall && panel->enabled && panel->HitTest(x, y) ? panel : nullptr;
}

void ViewInput::PanelAction(int code, bool held) {
    if (!browser || !browser->camera) return;
    YView& b = *browser;
    YCamera& c = *b.camera;
    constexpr float kStepAngle = 0.5f * kTenDegrees;
    // Held down, the pad turns 45 degrees a second on the 20 ms timer, so a
    // short click stays near the one step of the press.
    constexpr float kHeldTurn = 4.5f * kTenDegrees * 0.02f;
    if (code >= 0 && code <= 7) {
        // Up walks forward, down back, right and left turn as the Left and
        // Right keys do; diagonals do both.
        const int forward = (code == 7 || code <= 1) ? 1 : (code >= 3 && code <= 5) ? -1 : 0;
        const int right = (code >= 1 && code <= 3) ? 1 : (code >= 5) ? -1 : 0;
        if (right) c.Turn(-float(right) * (held ? kHeldTurn : kStepAngle), 0, false);
        if (forward) c.Move(0, 0, float(forward) * 0.05f * moveSpeed * c.TargetDistance(), false);
        b.StopViewpointTour();
    } else {
        switch (code) {
            case 13: c.Turn(0, kStepAngle, false); break;   // look up
            case 12: c.Turn(0, -kStepAngle, false); break;  // look down
            case 14: b.ResetView(); break;
            case 11:
                if (b.navigationPanel->collapsed) b.navigationPanel->Expand();
                else b.navigationPanel->Collapse();
                break;
            case 9: c.Move(0, 0.1f * c.width, 0, false); break;   // rise
            case 8: c.Move(0, -0.1f * c.width, 0, false); break;  // sink
            case 10: b.NextViewpoint(b.viewpointAnimationOn); break;
            default: return;
        }
    }
    host.Invalidate();
}

void ViewInput::OnLButtonDown(int x, int y, uint32_t flags) {
    if (!browser) return;
    YView& b = *browser;
    b.UpdateTimeOnly();
    // A press on the navigation panel belongs to the panel: a pad direction
    // acts at once and again on every timer tick while held, a button when it
    // is let go over the same button.
    if (NavigationPanel* panel = PanelAt(x, y)) {
        panelPress = panel->TrackPointer(x, y, 3);
        host.CaptureMouse(true);
        if (panelPress >= 0 && panelPress <= 7) {
            PanelAction(panelPress);
            host.StartTimer(true);
        }
        return;
    }
    b.SendMouseEvent(0x1f, "mousedown", float(x), float(y), flags);
    host.StartTimer(false);
    downPoint = {x, y, flags};
    if (b.activeHandler) {
        Point3 p;
        b.WindowToNdc(x, y, p, 0);
        EndHandlerOn(b.activeHandler->OnLButtonDown(flags, p));
        host.CaptureMouse(true);
        if (b.sceneChanged) host.Invalidate();
        return;
    }
    dragMode = mouseMode;
    if (continuousMove) host.StartTimer(true);
    dragPoint = downPoint;
    lastPoint = downPoint;
    activeDragMode = dragMode;
    timerMoved = false;
    buttonDown = true;
    colliding = false;  // a new press against a wall says so again
    host.StopSpinning();
    host.SetStatusText(DragHint(activeDragMode), 2);
    if (dragMode == 12) {
        if (b.OnMouse(x, y, flags, (flags & kMkShift) ? 5 : 4)) activeDragMode = dragMode = 0;
        return;
    }
    host.CaptureMouse(true);
    if (dragMode == 0) {
        if (b.OnMouse(x, y, flags, 3) && b.sceneChanged) host.Invalidate();
        return;
    }
    // Sensors under the pointer come before navigation, in walk mode (the
    // mode of worlds that name none) as in the others that drag the camera.
    if (sensorsEnabled && dragMode >= 1 && dragMode <= 6 && b.OnMouse(x, y, flags, 3) && b.activeHandler) {
        activeDragMode = 0;
        if (b.sceneChanged) host.Invalidate();
        return;
    }
    if (dragMode == 5) {
        // The avatar hears when a flight starts and ends.
        if (flyClicks == 0) {
            host.SetCursor(5);
            b.OnNavigationStart();
            b.SetFlying(true);
            flyClicks = 1;
        } else {
            host.SetCursor(2);
            b.SetFlying(false);
            flyClicks = 0;
            activeDragMode = 0;
        }
        return;
    }
    b.OnNavigationStart();
    host.SetCursor(dragMode == 9 ? 6 : 5);
}

void ViewInput::OnMouseMove(int x, int y, uint32_t flags) {
    if (!browser) return;
    YView& b = *browser;
    b.UpdateTimeOnly();
    if (NavigationPanel* panel = b.navigationPanel.get()) {
        if (panelPress >= 0) {
            // Held on the pad the direction follows the pointer; a button
            // stays pressed only while the pointer is over it.
            const int code = panel->TrackPointer(x, y, 2);
            if (panelPress <= 7 || panelPress == kPanelOffPad) panelPress = code >= 0 && code <= 7 ? code : kPanelOffPad;
            return;
        }
        if (PanelAt(x, y)) {
            panel->TrackPointer(x, y, 1);
            return;
        }
        if (panel->hot) panel->TrackPointer(x, y, 1);
    }
    if (b.activeHandler) {
        Point3 p;
        b.WindowToNdc(x, y, p, 0);
        b.OnMouse(x, y, flags, 0);
        if (b.activeHandler) EndHandlerOn(b.activeHandler->OnMouseMove(flags, p));
        if (b.sceneChanged) host.Invalidate();
        return;
    }
    lastPoint = {x, y, flags};
    if (activeDragMode > 0 || buttonDown) return;
    if (std::abs(x - dragPoint.x) + std::abs(y - dragPoint.y) < 2) return;
    const int result = b.OnMouse(x, y, flags, 1);
    dragPoint = {x, y, flags};
    // A link under the pointer (an anchor, or a link of a web page on a
    // texture that asked for the link cursor) shows the hand.
    host.SetCursor((result & 4) ? 8 : ((result & 2) || b.linkCursor) ? 7 : 2);
}

void ViewInput::OnLButtonUp(int x, int y, uint32_t flags) {
    if (!browser) return;
    YView& b = *browser;
    b.UpdateTimeOnly();
    if (panelPress >= 0) {
        const int pressed = panelPress;
        panelPress = -1;
        host.StartTimer(false);
        host.CaptureMouse(false);
        if (NavigationPanel* panel = b.navigationPanel.get()) {
            const int code = panel->TrackPointer(x, y, 1);
            if (pressed >= 8 && code == pressed) PanelAction(code);
        }
        return;
    }
    b.SendMouseEvent(0x1f, "mouseup", float(x), float(y), flags);
    if (host.GetStatusLevel() == 2) host.SetStatusText("", 2);
    if (b.activeHandler) {
        Point3 p;
        b.WindowToNdc(x, y, p, 0);
        EndHandlerOn(b.activeHandler->OnLButtonUp(flags, p));
        host.SetCursor(0);
        host.CaptureMouse(false);
        if (b.sceneChanged) host.Invalidate();
        return;
    }
    if (flyClicks == 1) return;
    host.StartTimer(false);
    if (b.navigationPanel) b.navigationPanel->SetDirection(0, 0);
    // The user's options come back with the next frame, drawn at once.
    b.EndDegradedRendering();
    host.Invalidate();
    host.SetCursor(0);
    buttonDown = false;
    activeDragMode = 0;
    lastPoint = {x, y, flags};
    host.CaptureMouse(false);
}

void ViewInput::OnLButtonDblClk(int x, int y, uint32_t flags) {
    if (!browser) return;
    YView& b = *browser;
    b.UpdateTimeOnly();
    b.SendMouseEvent(0x1f, "dblclck", float(x), float(y), flags);
    if (b.activeHandler) {
        Point3 p;
        b.WindowToNdc(x, y, p, 0);
        EndHandlerOn(b.activeHandler->OnLButtonDblClk(flags, p));
        if (b.sceneChanged) host.Invalidate();
        return;
    }
    b.EndDegradedRendering();
    if (!b.OnMouse(x, y, flags, 2) || !b.pendingAnchor) return;
    YvNodeRef anchor = b.pendingAnchor;
    b.pendingAnchor.release();
    std::string url, base;
    if (anchor->IsA(&YvWWWAnchor::classType)) {
        auto* a = static_cast<YvWWWAnchor*>(anchor.get());
        const Point3 hit = b.lastHit ? b.lastHit->worldPoint : Point3(0, 0, 0);
        url = a->getLink(hit);
        base = a->anchorBaseUrl.getString();
    } else if (anchor->IsA(&Yv2Anchor::classType) && static_cast<Yv2Anchor*>(anchor.get())->url.getNum() > 0) {
        auto* a = static_cast<Yv2Anchor*>(anchor.get());
        url = a->url.getString(0);
        base = a->anchorBaseUrl.getString();
    }
    if (url.empty()) return;
    if (!base.empty()) url = ResolveRelativeUrl(base, url);
    const char* world = b.GetWorldUrl();
    host.OpenUrl(url, !base.empty() ? base : world ? world : "");
}

int ViewInput::TimerMove() {
    if (panelPress >= 0) {
        if (panelPress > 7) return 0;  // a button, or the pointer off the pad
        PanelAction(panelPress, true);
        return 1;
    }
    const int dx = DeadZone(lastPoint.x - downPoint.x);
    const int dy = DeadZone(downPoint.y - lastPoint.y);
    if (dx == 0 && dy == 0) return 0;
    const int result = NavigateDrag(lastPoint.flags, 0.1f * float(dx), 0.1f * float(dy));
    timerMoved = true;
    return result;
}

int ViewInput::NavigateDrag(uint32_t flags, float dx, float dy) {
    if (activeDragMode <= 0 || !browser || !browser->camera) return 0;
    YView& b = *browser;
    YCamera& c = *b.camera;
    const float t = float(b.frameTimeMs) / 1000.0f;
    const float angle = t * kPi;
    const float distance = t * b.navigationSpeed;
    const float ax = 0.01f * dx, ay = 0.01f * dy;
    const bool worldUp = !relativeMove;
    const float m = moveSpeed;
    const float z = std::clamp(-ax, -0.5f, 0.5f);
    const float factor = z >= 0 ? 1 + z : 1 / (1 - z);
    const bool shift = flags & kMkShift, ctrl = flags & kMkControl;
    const Point3 before = c.eye;
    if (activeDragMode == 13) {
        // The drag moves the sphere deformer in the view's plane (Shift: in x and z).
        if (!b.objectDeformer) return 0;
        const float x = c.pixelWidth > 0 ? dx * c.width / c.pixelWidth : dx;
        const float y = c.pixelHeight > 0 ? dy * c.height / c.pixelHeight : dy;
        b.objectDeformer->Translate(shift ? Point3(x, 0, y) : Point3(x, y, 0));
        b.objectDeformer->changed = 1;
        host.Invalidate();
        return 1;
    }
    switch (activeDragMode) {
        case 1:
        case 5:
            if (ctrl) c.Move(-dx * m * distance, dy * m * distance, 0, worldUp);
            else if (shift) c.Turn(ClampAngle(-0.5f * ax * angle), ClampAngle(0.5f * ay * angle), worldUp);
            else {
                c.Turn(ClampAngle(-0.5f * ax * angle), 0, worldUp);
                c.Move(0, 0, dy * m * distance, worldUp);
            }
            break;
        case 2:
            if (shift) c.Move(-dx * m * distance, 0, dy * m * distance, worldUp);
            else c.Move(-dx * m * distance, -dy * m * distance, 0, worldUp);
            break;
        case 4:
            if (ctrl) c.Zoom(factor);
            else if (shift) c.OrbitCenter(ClampAngle(-ax * angle), ClampAngle(ay * angle), false);
            else c.Orbit(ClampAngle(-ax * angle), ClampAngle(ay * angle), false);
            break;
        case 6: c.ScaleTargetDistance(factor); break;
        case 8: c.Roll(ClampAngle(ax * angle)); break;
        case 9: c.Zoom(factor); break;
        case 10:
            if (shift) c.Zoom(factor);
            else c.Turn(ClampAngle(-0.5f * ax * angle), ClampAngle(0.5f * ay * angle), worldUp);
            break;
        default: break;
    }
    if (c.changeCount <= 0) return 0;
    if (b.navigationPanel) b.navigationPanel->SetDirection(dx, -dy);  // the panel takes screen axes
    SettleCamera(before, activeDragMode == 1 && !shift && !ctrl);
    host.Invalidate();
    return 1;
}

void ViewInput::SettleCamera(const Point3& before, bool walking) {
    YView& b = *browser;
    YCamera& c = *b.camera;
    Point3 stop, normal;
    const Point3 after = c.eye;
    // The text is said when a contact starts and taken back when it ends,
    // not on every step against the same wall: a text shown meanwhile (a
    // command's result) stays while the viewer keeps pressing.
    if (b.collisionEnabled && b.CollisionDetect(before, after, stop, normal)) {
        c.Translate(stop - after);
        if (!colliding) host.SetStatusText("Collision !", 3);
        host.SetCursor(3);
        colliding = true;
    } else if (b.collisionEnabled || colliding) {
        if (colliding && host.GetStatusLevel() == 3) host.SetStatusText("", 3);
        if (host.cursor == 3) host.SetCursor(2);
        colliding = false;
    }
    if (walking && b.gravityEnabled) {
        Point3 q, g, n;
        const Point3 eye = c.eye;
        if (b.GroundDetect(eye, q, g, n) > 0) c.Translate(q - eye);
    }
}

bool ViewInput::OnKeyDown(int key, int repeat, uint32_t flags) {
    if (!browser) return false;
    YView& b = *browser;
    b.SendKeyEvent(0xe0, "keydown", key, flags);
    if (YvScene* scene = b.GetScene()) {
        if (YvNode* world = scene->findNode(YvAtom("mWUserWorldInterface"))) {
            YvField* f = world->getFieldData()->getField(world, "overrideKeyCode");
            // The world claims this one key press: the flag goes back to FALSE
            // through the ordinary setter (its routes see it) and the key is
            // left to the window's default handling.
            if (f && f->getType() == kYvSFBool && static_cast<YvSFBool*>(f)->getValue()) {
                static_cast<YvSFBool*>(f)->setValue(false);
                return false;
            }
        }
    }
    const bool ctrl = flags & kMkControl, shift = flags & kMkShift;
    // Ctrl turns; Shift moves (in walk mode the plain key moves and Shift orbits).
    enum { kMove, kTurn, kOrbit } variant = kOrbit;
    if (ctrl) variant = kTurn;
    else if (navigationMode == 1 ? !shift : shift) variant = kMove;
    const float r = float(std::max(repeat, 1));
    YCamera& c = *b.camera;
    // A key that moves the camera is checked against walls and, walking,
    // kept on the ground, as a drag is.
    const Point3 before = c.eye;
    bool moved = false, walking = false;
    auto toggle = [&](uint8_t& flag, const char* text) {
        flag = !flag;
        host.SetStatusText((std::string(text) + OnOff(flag)).c_str(), 0);
    };
    // A world whose NavigationInfo says "NONE" keeps its camera: the keys
    // that move it are handled and do nothing.
    const bool cameraKey = key == kVkLeft || key == kVkRight || key == kVkUp || key == kVkDown ||
                           key == kVkExecute || key == kVkInsert;
    if (cameraKey && !b.navigationAllowed) return true;
    switch (key) {
        case kVkEscape:
            if (b.IsFullScreen()) {
                b.ToggleFullScreen();
                host.Invalidate();
            } else if (b.tourActive || b.viewpointAnimation) {
                b.StopViewpointTour();
            } else if (b.clock.animating) {
                b.clock.animationPaused = !b.clock.animationPaused;
                host.ClockChanged();
            } else if (b.GetTexturing()) {
                b.ToggleTexturing();
                host.Invalidate();
            } else {
                YFile::StopAll();
                return true;
            }
            break;
        // The follow camera of the third-person view: orbit, dolly and pan.
        case '0':
        case '9': Nudge(b.followOrbit, 0, key == '0' ? 0.2f : -0.2f); break;
        case kVkSelect: Nudge(b.followOrbit, 1, 0.2f); break;
        case '1':
        case '2': Nudge(b.followDolly, 2, key == '1' ? -0.2f : 0.2f); break;
        case '3':
        case '4': Nudge(b.followDolly, 1, key == '3' ? -0.2f : 0.2f); break;
        case '5':
        case '6': Nudge(b.followPan, 1, key == '5' ? -0.2f : 0.2f); break;
        case '7':
        case '8': Nudge(b.followPan, 0, key == '7' ? -0.2f : 0.2f); break;
        case 'A':
            if (b.clock.animating) {
                b.clock.animationPaused = !b.clock.animationPaused;
            } else {
                b.clock.animating = 1;
                b.clock.animationPaused = 0;
            }
            host.ClockChanged();
            break;
        case kVkPrior: b.PrevViewpoint(b.viewpointAnimationOn); host.Invalidate(); break;
        case kVkNext: b.NextViewpoint(b.viewpointAnimationOn); host.Invalidate(); break;
        case kVkHome:
        case kVkEnd: b.ResetView(); break;
        case kVkLeft:
        case kVkRight: {
            const float s = key == kVkLeft ? -1.0f : 1.0f;
            // Left turns the look to the left: a positive yaw about the
            // vertical, as the orbit's eye moving right does.
            if (variant == kMove) c.Move(s * 0.1f * r * c.width, 0, 0, false);
            else if (variant == kTurn) c.Turn(-s * kTenDegrees * r, 0, false);
            else c.Orbit(-s * kTenDegrees * r, 0, false);
            b.StopViewpointTour();
            moved = true;
            break;
        }
        case kVkUp:
        case kVkDown: {
            const float s = key == kVkUp ? 1.0f : -1.0f;
            if (variant == kMove) c.Move(0, 0, s * 0.1f * r * c.TargetDistance(), false);
            else if (variant == kTurn) c.Turn(0, s * kTenDegrees * r, false);
            else c.Orbit(0, s * kTenDegrees * r, false);
            b.StopViewpointTour();
            moved = true;
            walking = navigationMode == 1 && variant == kMove;
            break;
        }
        case kVkExecute:
        case kVkInsert: {
            const float s = key == kVkExecute ? 1.0f : -1.0f;
            if (variant == kOrbit) c.Zoom(key == kVkExecute ? 0.877193f : 1.14f);
            else c.Move(0, s * 0.1f * r * c.width, 0, false);
            moved = true;
            break;
        }
        case 'B': b.BindBackground(nullptr); host.Invalidate(); break;
        case 'C': toggle(b.collisionEnabled, "Collision detection is now "); break;
        case 'G': toggle(b.gravityEnabled, "Gravity is now "); break;
        // F4, F6, F7 and F8 are the menus' accelerators (full screen,
        // viewpoints, tree editor, transform): they never reach this table.
        case 'K':
        case 'U': toggle(b.frustumCulling, "View frustrum culling  is now "); break;
        case 'J':
        case kVkMultiply:
            host.SetStatusText("Click on objects to jump ...", 0);
            host.SetNavigationMode(12);
            break;
        case 'D':
        case kVkEqual:
        case kVkF7: {
            int& show = host.ShowUpdateRate();
            show = !show;
            host.SetStatusText((std::string("Frame Rate display  is now ") + OnOff(show)).c_str(), 0);
            break;
        }
        case 'F':
        case kVkNumpad6:
        case kVkF5: host.ToggleFullScreen(); break;
        case 'S':
        case kVkF4:
            // The next display device, the first after the last; only the first
            // runs in a window.
            if (b.device && b.device->numAdapters > 1) {
                const int next = (b.device->currentAdapter + 1) % b.device->numAdapters;
                if (!b.device->ChangeDevice(next, next == 0 ? YD3Device::kInWindow : 0)) b.ReportDeviceError();
            }
            break;
        case 'T':
            b.ToggleTexturing();
            host.Invalidate();
            break;
        case 'X':
        case kVkF9:
            b.bspMode = !b.bspMode;
            host.Invalidate();
            host.SetStatusText("BSP Mode toggled ", 0);
            break;
        case 'Y':
        case kVkF10:
            b.SetTextureFiltering(b.textureFilter ? 0 : 1);
            host.Invalidate();
            host.SetStatusText("Texture filtering toggled ", 0);
            break;
        case 'Z': TraceStatistics(b); break;
        case 'O':
        case kVkDivide: host.SetNavigationMode(4); break;
        case 'P': host.SetNavigationMode(10); break;
        case 'W': host.SetNavigationMode(1); break;
        default: return false;
    }
    if (IsFollowCameraKey(key)) {
        // The camera behind the avatar takes its new place at once.
        b.UpdateFollowCamera(true);
        host.Invalidate();
    }
    if (moved && c.changeCount > 0) SettleCamera(before, walking);
    if (c.changeCount > 0) host.Invalidate();
    return true;
}

bool ViewInput::OnPopupCommand(int id) {
    if (!browser) return false;
    YView& b = *browser;
    if (id == kCommandNextViewpoint || id == kCommandPrevViewpoint) {
        if (id == kCommandNextViewpoint) b.NextViewpoint(b.viewpointAnimationOn);
        else b.PrevViewpoint(b.viewpointAnimationOn);
        host.Invalidate();
        return true;
    }
    if (id >= kViewpointCommandBase && id < kViewpointCommandBase + kPopupViewpointLimit) {
        b.SelectViewpoint(id - kViewpointCommandBase, b.viewpointAnimationOn);
        if (b.camera->changeCount > 0 || b.viewpointAnimation) host.Invalidate();
        return true;
    }
    if (id == kCommandSeek) {
        if (b.OnMouse(popupPoint.x, popupPoint.y, popupPoint.flags, 4)) {
            host.SetStatusText("Jumping to object", 0);
            host.Invalidate();
        }
        return true;
    }
    if (id == kCommandFollow) {
        if (b.OnMouse(popupPoint.x, popupPoint.y, popupPoint.flags, 5)) host.Invalidate();
        return true;
    }
    if (id >= kDriverCommandBase && id < kDriverCommandBase + kPopupDriverLimit) {
        if (YD3Device* device = b.device.get(); device && id - kDriverCommandBase < device->numDrivers) {
            if (!device->ChangeDriver(id - kDriverCommandBase, 0)) b.ReportDeviceError();
            host.Invalidate();
        }
        return true;
    }
    return false;
}
