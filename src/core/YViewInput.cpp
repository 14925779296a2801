// Pointer input: a pick through the pointer, the pointing-device sensors and
// anchors above the hit (isOver, touches, drag handlers), the status line,
// seek and follow, the last hit, and the raw input events of the Browser
// node's event node.
#include <cmath>
#include <string>

#include "core/YViewHost.h"
#include "core/Ymodel.h"
#include "core/YEventHandler.h"
#include "interaction/YRaySelectTraversal.h"
#include "core/YSensorHandler.h"
#include "nodes/interaction/YvEvent.h"
#include "nodes/interaction/YvGeometrySensor.h"
#include "render/RenderState.h"
#include "vrml/YvFieldForward.h"
#include "nodes/grouping/YvAnchor.h"

namespace {

// The virtual-key codes of the three modifier keys in the view's key table.
constexpr int kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;

// Compares pointers only, so a sensor counts as still hit just when that very node is in the new
// hit's list.
bool HasNode(const std::vector<YvNode*>& list, YvNode* node) {
    for (YvNode* n : list)
        if (n == node) return true;
    return false;
}

// The Browser node's event field may hold any node or none; only a YvEvent is returned, and every
// Send* method returns false when this gives null.
YvEvent* EventNode(YView& view) {
    YvNode* node = view.event.getValue();
    return node && node->IsA(&YvEvent::classType) ? static_cast<YvEvent*>(node) : nullptr;
}

// The render size in pixels.
void RenderSize(const YView& view, float& w, float& h) {
    // The render state's size comes first; the display camera's pixel size is used only when one
    // of those is zero or less.
    w = h = 0;
    if (view.renderState) {
        w = float(view.renderState->renderWidth);
        h = float(view.renderState->renderHeight);
    }
    if ((w <= 0 || h <= 0) && view.displayCamera) {
        w = view.displayCamera->pixelWidth;
        h = view.displayCamera->pixelHeight;
    }
    // Each side is at least 2, so the divisions by w - 1 and h - 1 in the pixel and NDC
    // conversions never divide by zero; a 0 by 0 render area becomes 2 by 2.
    if (w <= 1) w = 2;
    if (h <= 1) h = 2;
}

// isOver FALSE to a TouchSensor leaving the pointer; a MouseSensor also gets
// the event node as "mouseout".
void LeaveOver(YView& view, YvNode* node) {
    // Nodes that are not touch sensors are skipped, so the over-list can hold any node without
    // harm here.
    if (!node || !node->IsA(&YvTouchSensor::classType)) return;
    auto* sensor = static_cast<YvTouchSensor*>(node);
    sensor->isOver.setValue(false);
    if (node->IsA(&YvMouseSensor::classType)) {
        if (YvEvent* e = EventNode(view)) {
            e->type.setValue("mouseout");
            static_cast<YvMouseSensor*>(node)->event.setValue(e);
        }
    }
}

// The drag handler of one sensor under a press, working from a copy of the hit.
YEventHandler* NewSensorHandler(YView& view, YvNode* sensor, const YRayHit& hit) {
    // The handler gets its own copy of the hit, so it stays valid after the traversal that made
    // the original is gone.
    auto* handler = new YSensorHandler(&view);
    handler->hit = hit;
    handler->SetSensor(sensor);
    handler->SetupSensorPath();
    return handler;
}

}  // namespace

// x runs from -1 at pixel 0 to 1 at pixel w - 1, and y is flipped because window rows grow
// downward: with h = 480, row 480 gives -1 and row 1 gives 1.
void YView::WindowToNdc(int x, int y, Point3& out, float z) const {
    float w = 0, h = 0;
    RenderSize(*this, w, h);
    out.x = float(x) / (w - 1) * 2 - 1;
    out.y = (h - float(y)) / (h - 1) * 2 - 1;
    out.z = z;
}

void YView::ComputePickRay(const Point3& ndc, YRay& ray) {
    // The same camera choice as OnMouse: the third-person camera only when that view is active and
    // the camera exists.
    YCamera& c = thirdPersonActive && thirdPersonCamera ? *thirdPersonCamera : *displayCamera;
    c.ComputeMatrices();
    const Matrix4& inverse = c.GetInverseViewProjection();
    // The NDC point is unprojected at depth 0 and 1, and the segment between them gives the ray;
    // tmax is its length, so t from 0 to tmax spans the view volume. Normalizing happens only for
    // a non-zero length.
    const Point3 a = TransformPoint(inverse, Point3(ndc.x, ndc.y, 0));
    const Point3 b = TransformPoint(inverse, Point3(ndc.x, ndc.y, 1));
    ray.origin = a;
    ray.direction = b - a;
    ray.tmin = 0;
    ray.tmax = ray.direction.Length();
    if (ray.tmax > 0) ray.direction.Normalize();
    ray.axis = ray.direction.DominantAxis();
}

YEventHandler* YView::SetEventHandler(YEventHandler* handler) {
    activeHandler = handler;
    return handler;
}

// The handler is dropped from the view without being handed anywhere.
void YView::ReleaseEventHandler() { activeHandler.release(); }

// This is the inverse of WindowToNdc, truncated to whole pixels: with w = 640 and h = 480, NDC (1,
// -1) gives (639, 480) and NDC (-1, 1) gives (0, 1).
void YView::NdcToWindow(const Point3& ndc, int& x, int& y) const {
    float w = 0, h = 0;
    RenderSize(*this, w, h);
    x = int((w - 1) * (ndc.x + 1) / 2);
    y = int(h) - int((h - 1) * (ndc.y + 1) / 2);
}

// The extra reference comes before the release, so the caller receives a live handler and owns
// that reference.
YEventHandler* YView::TakeEventHandler() {
    YEventHandler* handler = activeHandler.get();
    if (handler) handler->ref();
    activeHandler.release();
    return handler;
}

// The status text is copied before any sensor runs, so a change made during handling can be
// detected afterwards. Action 1 tracks hover text, 2 and 3 activate anchors, only 3 builds drag
// handlers, 4 seeks the hit point and 5 follows it.
int YView::OnMouse(int x, int y, uint32_t keyFlags, int action) {
    const std::string remembered = host && host->GetStatusText() ? host->GetStatusText() : "";
    YRaySelectTraversal t;
    SetupRaySelect(t);
    t.mode = 0;
    t.computeDetails = true;
    t.recordPath = true;
    float w = 0, h = 0;
    RenderSize(*this, w, h);
    YCamera& drawn = thirdPersonActive && thirdPersonCamera ? *thirdPersonCamera : *displayCamera;
    Point3 nearPoint, farPoint;
    drawn.ComputeMatrices();
    // The pointer is passed as fractions of the render size, with y measured from the bottom.
    drawn.GetPickRay(float(x) / (w - 1), (h - float(y)) / (h - 1), nearPoint, farPoint);
    t.ray.SetSegment(nearPoint, farPoint);
    t.eye = drawn.eye;
    t.pointer[0] = float(x), t.pointer[1] = h - float(y);
    t.viewport[2] = int(w), t.viewport[3] = int(h);
    // Without a scene or object nothing is traversed, and the miss branch below runs.
    if (scene || object) Traverse(&t);
    YRayHit* hit = t.GetNearestHit();
    // Only hover text of level 1 is cleared, and only on action 1, so texts of other levels such
    // as errors stay shown.
    auto clearHoverText = [&] {
        if (action == 1 && host && GetStatusLevel() == 1 && !remembered.empty()) SetStatusText("", 1);
    };
    // On a miss every sensor that was under the pointer gets isOver FALSE. The taken flag is reset
    // only when no drag handler is running.
    if (!hit) {
        for (int32_t i = 0; i < overTouchSensors.getNum(); ++i) LeaveOver(*this, overTouchSensors.get1Value(i));
        overTouchSensors.removeAll();
        if (!activeHandler) statusTextTaken = 0;
        clearHoverText();
        return 0;
    }
    int result = 1;
    if (action >= 1 && action <= 3) {
        // The loop runs backwards because removeAt shifts later entries. The hold keeps the node
        // alive while LeaveOver runs and the list drops its reference.
        for (int32_t i = overTouchSensors.getNum() - 1; i >= 0; --i) {
            YvNode* node = overTouchSensors.get1Value(i);
            if (HasNode(hit->sensors, node)) continue;
            YvNodeRef hold(node);
            LeaveOver(*this, node);
            overTouchSensors.removeAt(i);
        }
        if (hit->sensors.empty()) {
            clearHoverText();
            if (!activeHandler) statusTextTaken = 0;
            result = 0;
        } else {
            std::string status;
            YvRef<YEventHandler> handler;
            // The loop runs over a copy, so changes to the hit's own list during handling cannot
            // disturb it.
            const std::vector<YvNode*> sensors = hit->sensors;
            for (YvNode* node : sensors) {
                YvNodeRef hold(node);
                // Results are OR'ed: an anchor gives 5 and a sensor 3 or 19, so an anchor and a
                // touch sensor together give 7.
                result |= HandleSensorEvent(action, x, y, keyFlags, *hit, node, status, handler);
            }
            if (action == 1 && host) {
                const char* now = host->GetStatusText();
                // If a sensor or script changed the status line itself, that text is marked taken
                // and the collected text is not written over it.
                if (remembered != (now ? now : "")) statusTextTaken = 1;
                else if (!statusTextTaken && status != remembered) SetStatusText(status.c_str(), 1);
            }
            if (handler) SetEventHandler(handler.get());
        }
    } else if (action == 4) {
        BindViewpoint(nullptr);
        if (!viewpointAnimation) viewpointAnimation = std::make_unique<YViewpointAnimation>();
        YViewpointAnimation& a = *viewpointAnimation;
        a.from.SetFromCamera(drawn);
        // The seek distance is 2.5 times the larger of the hit matrix's m[0] and m[5]: for 2 and 1
        // the eye ends 5 units along +z from the hit point. A NaN or negative value gives 0.
        const float sx = hit->hitMatrix.m[0], sy = hit->hitMatrix.m[5];
        float d = 2.5f * std::max(sx, sy);
        if (!(d > 0)) d = 0;
        drawn.target = hit->worldPoint;
        drawn.eye = hit->worldPoint + Point3(0, 0, d);
        drawn.width = drawn.height = d;
        drawn.Changed();
        a.to.SetFromCamera(drawn);
        const double now = Now();
        // The start is moved back by the last frame time, at most one second, so the first step
        // already shows progress; the move lasts 1.2 s from now.
        a.startTime = now - std::min(double(frameTimeMs) / 1000.0, 1.0);
        a.endTime = now + 1.2;
        a.fraction = 0;
        a.current = a.from;
        // A seek ends a viewpoint tour and any animation toward a viewpoint node.
        tourActive = 0;
        viewpointAnimationNode.setValue(nullptr);
        viewpointAnimationPath.clear();
    } else if (action == 5) {
        // The path and the local point are stored, so the followed point can be found again by the
        // same path.
        BindViewpoint(nullptr);
        followActive = 1;
        followPath = hit->path;
        followPoint = hit->localPoint;
        followLastPoint = hit->worldPoint;
    }
    // The last hit is allocated once and then overwritten; a miss returns earlier and leaves the
    // previous hit in place.
    if (!lastHit) lastHit = std::make_unique<YRayHit>();
    *lastHit = *hit;
    return result;
}

// Returns 0 for a node that is neither a sensor nor an anchor, 5 for an anchor, 3 for a sensor,
// and 19 for a geometry sensor that wants hit events on a press.
int YView::HandleSensorEvent(int action, int x, int y, uint32_t keyFlags, YRayHit& hit, YvNode* sensor,
                            std::string& status, YvRef<YEventHandler>& handler) {
    if (!sensor) return 0;
    // A URL starting with '#' names a viewpoint of this world, and the camera-change count rises
    // only when that viewpoint is found. Any other URL is kept as the pending anchor.
    auto activate = [&](const char* url) {
        if (url && url[0] == '#') {
            if (GoToViewpoint(url + 1, viewpointAnimationOn != 0)) ++cameraChangeCount;
        } else {
            pendingAnchor = sensor;
        }
    };
    if (sensor->IsA(&YvWWWAnchor::classType)) {
        auto* anchor = static_cast<YvWWWAnchor*>(sensor);
        if (!anchor->description.isDefault()) status += std::string(anchor->description.getValue()) + "  ";
        status += std::string(anchor->name.getValue()) + " ";
        if (action == 2 || action == 3) activate(anchor->name.getValue());
        return 5;
    }
    if (sensor->IsA(&Yv2Anchor::classType)) {
        auto* anchor = static_cast<Yv2Anchor*>(sensor);
        if (!anchor->description.isDefault()) status += std::string(anchor->description.getValue()) + "  ";
        // Only the first URL is used; an anchor with no URL adds only its description and
        // activates nothing.
        const char* first = anchor->url.getNum() > 0 ? anchor->url.getString(0) : nullptr;
        if (first) status += std::string(first) + " ";
        if ((action == 2 || action == 3) && first) activate(first);
        return 5;
    }
    if (!sensor->IsA(&YvSensor::classType)) return 0;
    const bool touch = sensor->IsA(&YvTouchSensor::classType);
    if (action == 3) {
        Point3 ndc;
        // The press position is converted to NDC at depth 0, both for the handler factory and for
        // the handler's press.
        WindowToNdc(x, y, ndc, 0);
        YvRef<YEventHandler> one(sensorHandlerFactory ? sensorHandlerFactory(*this, sensor, hit, ndc)
                                                      : NewSensorHandler(*this, sensor, hit));
        // A press marks the touch sensor as over even when no move came first.
        if (touch) {
            auto* ts = static_cast<YvTouchSensor*>(sensor);
            if (!ts->isOver.getValue()) {
                ts->isOver.setValue(true);
                overTouchSensors.append(sensor);
                if (sensor->IsA(&YvMouseSensor::classType)) {
                    if (YvEvent* e = EventNode(*this)) {
                        e->type.setValue("mouseover");
                        MatrixPair pair;
                        YvNodeRef target;
                        // NULL when the hit names no node for the sensor.
                        e->target.setValue(hit.GetSensorMatrix(sensor, pair, target) ? target.get() : nullptr);
                        static_cast<YvMouseSensor*>(sensor)->event.setValue(e);
                    }
                }
            }
        }
        // A single multi-handler gathers the handlers of all sensors under one press, because the
        // caller passes the same handler to each call.
        if (!handler) handler = new YMultitSensorHandler(this);
        // A handler finished by its press (no sensor to drive) is not kept.
        if (one && one->OnLButtonDown(keyFlags, ndc) != 3)
            static_cast<YMultitSensorHandler*>(handler.get())->AddHandler(one.get());
        const bool wantsHits = sensor->IsA(&YvGeometrySensor::classType) &&
                               static_cast<YvGeometrySensor*>(sensor)->needsHitEvents();
        // 19 is 16 added to the usual 3.
        return wantsHits ? 19 : 3;
    }
    if (!touch) {
        status += std::string(sensor->getTypeName()) + " ";
        return 3;
    }
    auto* ts = static_cast<YvTouchSensor*>(sensor);
    // "Touch " is added unless the text is exactly "Touch ", so two touch sensors in a row show it
    // once.
    if (status != "Touch ") status += "Touch ";
    if (!ts->isOver.getValue()) {
        ts->isOver.setValue(true);
        overTouchSensors.append(sensor);
    }
    // A click makes the sensor active only while its hit outputs are sent; isActive then goes back
    // to FALSE and touchTime is set.
    if (action == 2) {
        activeTouchSensors.append(sensor);
        ts->isActive.setValue(true);
    }
    SendTouchHitOutputs(*ts, hit);
    if (action == 2) {
        ts->isActive.setValue(false);
        ts->touchTime.setValue(Now());
        activeTouchSensors.remove(sensor);
    }
    return 3;
}

bool YView::SendMouseEvent(uint32_t mask, const char* type, float x, float y, uint32_t keyFlags) {
    YvEvent* e = EventNode(*this);
    // Returns true only when returnValue reads FALSE after the routes ran. It was set TRUE just
    // before, so something fed by the event must have cleared it.
    if (!(mask & uint32_t(eventMask.getValue())) || !e) return false;
    YvNodeRef hold(e);
    e->setMouse(x, y, keyFlags);
    e->altKey.setValue(IsKeyPressed(kVkMenu));
    e->ctrlKey.setValue(IsKeyPressed(kVkControl));
    e->shiftKey.setValue(IsKeyPressed(kVkShift));
    float w = 0, h = 0;
    RenderSize(*this, w, h);
    // The coordinates are truncated to whole pixels before they are mapped to the -1..1 position.
    const float px = float(int(x)), py = float(int(y));
    e->position.setValue(px / (w - 1) * 2 - 1, (h - py) / (h - 1) * 2 - 1);
    e->returnValue.setValue(true);
    e->type.setValue(type);
    yvForwardChanged(event);  // marked changed, then its routes run
    return !e->returnValue.getValue();
}

bool YView::SendScreenEvent(uint32_t mask, const char* type, float x, float y, float screenX, float screenY,
                            uint32_t keyFlags) {
    YvEvent* e = EventNode(*this);
    if (!(mask & uint32_t(eventMask.getValue())) || !e) return false;
    // The screen position is set before delegating; the mask check is repeated there.
    e->screen.setValue(screenX, screenY);
    return SendMouseEvent(mask, type, x, y, keyFlags);
}

bool YView::SendPositionEvent(uint32_t mask, const char* type, float ndcX, float ndcY, uint32_t keyFlags) {
    YvEvent* e = EventNode(*this);
    if (!(mask & uint32_t(eventMask.getValue())) || !e) return false;
    YvNodeRef hold(e);
    e->altKey.setValue(IsKeyPressed(kVkMenu));
    e->ctrlKey.setValue(IsKeyPressed(kVkControl));
    e->shiftKey.setValue(IsKeyPressed(kVkShift));
    int cx = 0, cy = 0;
    // The pixel fields are derived from the NDC position, with the same truncation as NdcToWindow.
    NdcToWindow(Point3(ndcX, ndcY, 0), cx, cy);
    e->setMouse(float(cx), float(cy), keyFlags);
    e->position.setValue(ndcX, ndcY);
    e->returnValue.setValue(true);
    e->type.setValue(type);
    yvForwardChanged(event);
    return !e->returnValue.getValue();
}

bool YView::SendEventType(uint32_t mask, const char* type) {
    YvEvent* e = EventNode(*this);
    if (!(mask & uint32_t(eventMask.getValue())) || !e) return false;
    YvNodeRef hold(e);
    e->returnValue.setValue(true);
    e->type.setValue(type);
    yvForwardChanged(event);
    return !e->returnValue.getValue();
}

bool YView::SendKeyEvent(uint32_t mask, const char* type, int keyCode, uint32_t) {
    YvEvent* e = EventNode(*this);
    if (!(mask & uint32_t(eventMask.getValue())) || !e) return false;
    YvNodeRef hold(e);
    // The modifier fields are written only when their value differs, so an unchanged key sends
    // nothing on its field.
    auto setIfChanged = [](YvSFBool& field, bool value) {
        if (field.getValue() != value) field.setValue(value);
    };
    setIfChanged(e->altKey, IsKeyPressed(kVkMenu));
    setIfChanged(e->ctrlKey, IsKeyPressed(kVkControl));
    setIfChanged(e->shiftKey, IsKeyPressed(kVkShift));
    // For any key but the three modifiers, type first takes the new value with notification off;
    // for a modifier key only the notifying set below changes it.
    if (keyCode != kVkShift && keyCode != kVkControl && keyCode != kVkMenu) {
        const bool notify = e->type.enableNotify(false);
        e->type.setValue(type);
        e->type.enableNotify(notify);
    }
    e->keyCode.setValue(keyCode);
    e->returnValue.setValue(true);
    e->type.setValue(type);
    yvForwardChanged(event);  // marked changed, then its routes run
    return !e->returnValue.getValue();
}
