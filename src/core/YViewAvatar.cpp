// The viewer's avatar: how a node becomes the avatar (the wrappers it gets, the
// eventIns of the avatar protocol it offers), the Browser's avatar eventIns,
// the avatar's place in the frame, and the third-person follow camera.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "platform/Settings.h"
#include "vrml/YvRoute.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvLayer.h"
#include "nodes/grouping/YvLight.h"
#include "nodes/grouping/YvSwitch.h"
#include "nodes/grouping/YvViewpoint.h"
#include "nodes/grouping/Yv2Transform.h"

namespace {

// The eventIn of that name and field type, -1 for none.
int32_t EventIn(YvNode* node, const char* name, const RtType* type) {
    YvFieldData* data = node ? node->getFieldData() : nullptr;
    return data ? data->findEventIn(name, type) : -1;
}

// The eventOut of that name, or -1 for none or for a null node.
int32_t EventOut(YvNode* node, const char* name) {
    YvFieldData* data = node ? node->getFieldData() : nullptr;
    return data ? data->findEventOut(name) : -1;
}

// Entry i names the SFTime eventIn that BindAvatar stores in avatarEventIns[i], which
// SendAvatarEvent then uses for event i.
const char* const kAvatarEventNames[YView::kAvatarEventCount] = {
    "enterWorld", "leaveWorld",     "beginMove", "endMove", "beginCollision", "endCollision",
    "beginFly",   "endFly",         "beginJump", "endJump", "beginClick"};

// Sends value to the eventIn of that name and type, when node has it.
void SendNamed(YvNode* node, const char* name, const YvField& value) {
    // The eventIn is looked up with the value's own type, so an eventIn of the same name but
    // another type is not sent to.
    const int32_t index = EventIn(node, name, value.GetType().Get());
    if (index >= 0) YvNode::sendEventIn(&value, node, index);
}

// Any node but a WorldInfo, NavigationInfo, DirectionalLight or Viewpoint can be the avatar.
// OnSetMyAvatarNodes takes the first such node.
bool IsAvatarCandidate(YvNode* node) {
    return node && !node->IsA(&YvWorldInfo::classType) && !node->IsA(&YvNavigationInfo::classType) &&
           !node->IsA(&YvDirectionalLight::classType) && !node->IsA(&YvViewpoint::classType);
}

// The group size of the gesture table: doubling up to 1024 entries, then by 1024.
void ReserveGesture(std::vector<int32_t>& table) {
    // Grows only when the table is full: capacity 0 becomes 1, 512 becomes 1024, and 1024 becomes
    // 2048.
    if (table.size() < table.capacity()) return;
    const size_t n = table.capacity();
    table.reserve(n == 0 ? 1 : n < 1024 ? n * 2 : n + 1024);
}

}  // namespace

// ---------------------------------------------------------------------------
// Binding.

void YView::SendTimeToAvatar(YvNode* node, int32_t index) {
    // Sends the browser's time_changed value. A null node or a negative index sends nothing, so an
    // avatar without that eventIn is skipped.
    if (node && index >= 0) YvNode::sendEventIn(&time_changed, node, index);
}

void YView::SendAvatarEvent(AvatarEvent event) { SendTimeToAvatar(avatarEventNode.get(), avatarEventIns[event]); }

// The bound avatar leaves the world: told so, taken out of the top-level
// nodes, its gesture route gone.
void YView::UnbindAvatarFromScene() {
    // The reference keeps the bound node alive through removeChild and setValue below.
    YvNodeRef bound(boundAvatar.getValue());
    if (!bound) return;
    // leaveWorld goes out first, while avatarEventNode still refers to the leaving avatar.
    SendAvatarEvent(kLeaveWorld);
    if (scene) scene->removeChild(bound.get());
    if (avatarRoute) {
        if (scene) scene->removeRoute(static_cast<YvRoute*>(avatarRoute.get()));
        avatarRoute.release();
    }
    boundAvatar.setValue(nullptr);
    sceneChanged = 1;
}

void YView::BindAvatar(YvNode* node) {
    // Keeps node alive while UnbindAvatarFromScene removes the previous avatar, which may be this
    // node inside its wrappers.
    YvNodeRef hold(node);
    UnbindAvatarFromScene();
    // A null node clears every avatar link. With avatarFollowsViewer 0, MoveAvatarWithViewer does
    // nothing.
    if (!node) {
        boundAvatar.setValue(nullptr);
        avatarNode.release();
        avatarSwitch.release();
        avatarGestureNode.release();
        avatarEventNode.release();
        avatarWhichChoiceIn = -1;
        avatarFollowsViewer = 0;
        return;
    }
    // The node that takes the viewer's position and rotation.
    avatarNode = node;
    // The position eventIn is set_translation, else set_position.
    avatarPositionIn = EventIn(node, "set_translation", &YvSFVec3f::classType);
    if (avatarPositionIn < 0) avatarPositionIn = EventIn(node, "set_position", &YvSFVec3f::classType);
    const bool ownPosition = avatarPositionIn >= 0;
    avatarScaleIn = EventIn(node, "set_scale", &YvSFVec3f::classType);
    avatarOrientationIn = EventIn(node, "set_rotation", &YvSFRotation::classType);
    YvNodeRef outer(node);
    Yv2Transform* ownTransform = nullptr;
    // Without both position and rotation eventIns, the node goes into a new Transform that takes
    // all three. The node leaves the top level of the scene, because the outermost wrapper is
    // added there instead.
    if (avatarPositionIn < 0 || avatarOrientationIn < 0) {
        auto* transform = new Yv2Transform();
        transform->children.add(node);
        if (scene) scene->removeChild(node);
        ownTransform = transform;
        outer = transform;
        avatarNode = transform;
        avatarPositionIn = transform->getFieldIndex(&transform->translation);
        avatarOrientationIn = transform->getFieldIndex(&transform->rotation);
        avatarScaleIn = transform->getFieldIndex(&transform->scale);
    } else if (node->IsA(&Yv2Transform::classType)) {
        ownTransform = static_cast<Yv2Transform*>(node);
    }
    // The node that can hide it.
    avatarSwitch = node;
    avatarWhichChoiceIn = EventIn(node, "set_whichChoice", &YvSFInt32::classType);
    // Without set_whichChoice, the outer node (the new Transform, if one was made) goes into a new
    // Switch showing choice 0. From the outside in, the nesting is layer (mode 4 only), Switch,
    // Transform, node.
    if (avatarWhichChoiceIn < 0) {
        auto* choice = new Yv2Switch();
        choice->whichChoice.setValue(0);
        choice->choice.add(outer.get());
        outer = choice;
        avatarSwitch = choice;
        avatarWhichChoiceIn = choice->getFieldIndex(&choice->whichChoice);
    }
    // Events and gestures go to the avatar itself.
    avatarEventNode = node;
    // Each avatar event is looked up on the node itself as an SFTime eventIn. A missing eventIn is
    // left at -1, so that event is never sent.
    for (int i = 0; i < kAvatarEventCount; ++i) avatarEventIns[i] = EventIn(node, kAvatarEventNames[i], &YvSFTime::classType);
    // Emptied here, so gestures of a previous avatar cannot reach this one.
    gestureTable.clear();
    avatarGestureNode = node;
    setGestureIn = EventIn(node, "set_gesture", &YvSFInt32::classType);

    // The avatar's size: its own avatarSize values, else its box.
    avatarSizeOut = EventOut(node, "avatarSize");
    // The MFFloat values set the collision distance, height and step-over size, in that order,
    // together with their defaults. For example, [0.25, 1.6, 0.75] sets all three, and a single
    // value sets only collisionDistance. A field of any other type leaves myAvatarAvatarSize
    // empty.
    if (avatarSizeOut >= 0) {
        YvField* size = node->getField(avatarSizeOut);
        if (size && size->getType() == kYvMFFloat) {
            myAvatarAvatarSize.assign(*size);
            const YvMFFloat& values = *static_cast<YvMFFloat*>(size);
            if (values.getNum() > 0) collisionDistance = collisionDistanceDefault = values.values[0];
            if (values.getNum() > 1) avatarHeight = avatarHeightDefault = values.values[1];
            if (values.getNum() > 2) stepOverSize = stepOverSizeDefault = values.values[2];
        } else {
            myAvatarAvatarSize.allocValues(0);
        }
    } else if (!ownPosition) {
        Box3 box;
        box.SetEmpty();
        // The min.x <= max.x test rejects a box that getBBox left empty.
        if (node->getBBox(box) && box.min.x <= box.max.x) {
            if (box.min.y < 0) avatarHeight = avatarHeightDefault = -box.min.y;
            const float dx = box.max.x - box.min.x, dz = box.max.z - box.min.z;
            const float reach = 0.55f * std::sqrt(dx * dx + dz * dz);
            collisionDistance = std::max(collisionDistance, reach);
            collisionDistanceDefault = std::max(collisionDistanceDefault, reach);
        }
    }
    // Collects set_gesture1, set_gesture2 and so on, up to the first missing name. Entry 0 holds
    // set_gesture1, so gesture value g later reaches set_gesture(g+1).
    for (int n = 1;; ++n) {
        const int32_t index = EventIn(node, ("set_gesture" + std::to_string(n)).c_str(), &YvSFTime::classType);
        if (index < 0) break;
        ReserveGesture(gestureTable);
        gestureTable.push_back(index);
    }

    avatarFollowsViewer = 1;
    // Zone, URL, nickname and pilot flag go to the node's own eventIns, not to the wrappers.
    SendNamed(node, "set_sharedZone", sharedZone);
    SendNamed(node, "set_url", myAvatarURL);
    SendNamed(node, "set_nickname", myAvatarName);
    const YvSFBool pilot{true};
    SendNamed(node, "set_isPilot", pilot);
    // The avatar starts at the display camera's eye. The position goes to avatarNode, which is the
    // wrapper when one was made.
    const Point3& eye = displayCamera->eye;
    const YvSFVec3f position{eye.x, eye.y, eye.z};
    YvNode::sendEventIn(&position, avatarNode.get(), avatarPositionIn);

    // Its gestures reach the Browser's myAvatarGesture.
    const int32_t gestureOut = EventOut(node, "gesture_changed");
    // The route is kept only when set succeeds. It is stored in avatarRoute, so
    // UnbindAvatarFromScene can remove it from the scene.
    if (gestureOut >= 0 && scene) {
        YvRef<YvRoute> route(new YvRoute());
        if (route->set(node, gestureOut, this, getFieldIndex(&myAvatarGesture))) {
            scene->addRouteNode(route.get(), false);
            avatarRoute = route.get();
        }
    }

    // In mode 4 the avatar stands still in an inset of its own.
    if (thirdPersonMode.getValue() == 4) {
        // The inset places the avatar 0.8 up and 0.5 back inside a layer that fills a 0.3 by 0.4
        // region at (0.7, 0.2). The avatar's own transform is reset to identity. Its position and
        // rotation indices are dropped, so MoveAvatarWithViewer no longer has eventIns of its own
        // to drive.
        auto* inset = new Yv2Transform();
        inset->scale.setValue(1, 1, 1);
        inset->translation.setValue(0, 0.8f, -0.5f);
        inset->children.add(outer.get());
        if (ownTransform) {
            ownTransform->rotation.setValue(0, 0, 1, 0);
            ownTransform->translation.setValue(0, 0, 0);
        }
        avatarPositionIn = avatarOrientationIn = -1;
        auto* layer = new YvLayer();
        layer->fog.setValue(false);
        layer->pick.setValue(false);
        layer->clear.setValue(0x4100);
        layer->translation.setValue(0.7f, 0.2f);
        layer->size.setValue(0.3f, 0.4f);
        layer->depthWrite.setValue(true);
        layer->viewpointStretch.setValue(false);
        layer->children.add(inset);
        outer = layer;
    }
    // The outermost wrapper is both the node added to the scene and the one boundAvatar records,
    // so unbinding removes the whole nesting.
    if (scene) scene->addChild(outer.get());
    SendAvatarEvent(kEnterWorld);
    boundAvatar.setValue(outer.get());
    camera->Changed();
    sceneChanged = 1;
}

// Returns -1 with no scene, and no request is made. Otherwise it returns 1 at once, and the nodes
// arrive later through set_myAvatarNodes.
int YView::LoadMyAvatar(const char* url) {
    if (!scene) return -1;
    RequestMyAvatar(url);
    return 1;
}

// The avatar file for set_myAvatarNodes: url, then the default avatar URL
// when that setting holds one.
void YView::RequestMyAvatar(const char* url) {
    // The setting is read on every request.
    const std::string fallback = AppSettings().GetString("Avatar", "defaultUrl", "");
    const std::string own = url ? url : "";
    // With neither a URL nor a setting, any pending request and show-on-arrival flag are dropped
    // before the warning.
    if (own.empty() && fallback.empty()) {
        avatarRequest.clear();
        avatarShownOnArrival = 0;
        ReportWarning(GetReporter(), "Can't show the avatar: no avatar file is set");
        return;
    }
    // Named in the message when the answer brings no avatar.
    avatarRequest = own.empty() ? fallback : own;
    // Own URL first, then the fallback. With no fallback only the own URL is sent, and with no own
    // URL the list is the empty string followed by the fallback.
    const char* texts[2] = {own.c_str(), fallback.c_str()};
    YvMFString urls;
    urls.setValues(fallback.empty() ? 1 : 2, texts);
    // The loaded nodes come back to this browser's set_myAvatarNodes eventIn, which
    // OnSetMyAvatarNodes handles.
    CreateVrmlFromUrl(urls, this, "set_myAvatarNodes");
}

// ---------------------------------------------------------------------------
// The Browser's avatar eventIns.

int YView::OnSetMyAvatarNodes(YvField* value) {
    // Anything but an MFNode is rejected with 0.
    if (!value || value->getType() != kYvMFNode) return 0;
    const auto& nodes = *static_cast<YvMFNode*>(value);
    // The answer to the browser's own request for the avatar file, which
    // says so when it cannot show what came.
    const std::string requested = std::move(avatarRequest);
    avatarRequest.clear();
    // Read before avatarShownOnArrival is cleared. The avatar is bound if one already follows the
    // viewer, if third person is active, or if SetShowMyAvatar asked for it.
    const bool show = avatarFollowsViewer || thirdPersonActive || avatarShownOnArrival;
    avatarShownOnArrival = 0;
    // Only the first candidate becomes myAvatar, and later nodes are ignored.
    for (int32_t i = 0; i < nodes.getNum(); ++i) {
        YvNode* node = nodes.get1Value(i);
        if (!IsAvatarCandidate(node)) continue;
        myAvatar.setValue(node);
        if (show) BindAvatar(node);
        return 1;
    }
    if (!requested.empty())
        ReportWarning(GetReporter(), "Can't show the avatar: '%s' can't be read or holds no avatar",
                      requested.c_str());
    return 0;
}

int YView::OnSetMyAvatarURL(YvField* value) {
    if (!value || !value->IsA(&YvSFString::classType)) return 0;
    // The URL is stored and then loaded. What arrives replaces myAvatar.
    myAvatarURL.setValue(static_cast<YvSFString*>(value)->getValue());
    RequestMyAvatar(myAvatarURL.getValue());
    return 1;
}

int YView::OnSetMyAvatarName(YvField* value) {
    if (!value || !value->IsA(&YvSFString::classType)) return 0;
    // Only stored. The avatar receives it as set_nickname at its next BindAvatar.
    myAvatarName.setValue(static_cast<YvSFString*>(value)->getValue());
    return 1;
}

int YView::OnSetShowMyAvatar(YvField* value) {
    if (!value || value->getType() != kYvSFBool) return 0;
    const bool on = static_cast<YvSFBool*>(value)->getValue();
    // One flag drives both the avatar's visibility and the third-person view.
    SetShowMyAvatar(on);
    SetThirdPersonMode(on);
    return 1;
}

int YView::OnSetMyAvatarGesture(YvField* value) {
    if (!value || value->getType() != kYvSFInt32 || !avatarGestureNode) return 0;
    const int32_t g = static_cast<YvSFInt32*>(value)->getValue();
    // A value inside the table sends time to set_gesture(g+1): g = 2 reaches set_gesture3. Any
    // other value goes unchanged to set_gesture, when the avatar has it. Returns 1 even when
    // neither applies.
    if (g >= 0 && g < int32_t(gestureTable.size()) && gestureTable[size_t(g)] >= 0) {
        SendTimeToAvatar(avatarGestureNode.get(), gestureTable[size_t(g)]);
    } else if (setGestureIn >= 0) {
        YvNode::sendEventIn(value, avatarGestureNode.get(), setGestureIn);
    }
    return 1;
}

void YView::SetMyAvatar(YvNode* node) {
    YvNodeRef hold(node);
    myAvatar.setValue(node);
    // When it is neither shown nor in third person, the node is only stored until one of those
    // asks for it.
    if (avatarFollowsViewer || thirdPersonActive) BindAvatar(node);
}

bool YView::SetShowMyAvatar(bool on) {
    // Cleared on every call, so a show request still pending is dropped by a later hide.
    avatarShownOnArrival = 0;
    if (on) {
        // An avatar still to be loaded is shown when it arrives (at once for
        // a local file), as one already loaded is.
        if (myAvatar.getValue()) {
            BindAvatar(myAvatar.getValue());
        } else {
            avatarShownOnArrival = 1;
            // Loading fails only when there is no scene, and the pending flag is then dropped.
            if (LoadMyAvatar(myAvatarURL.getValue()) < 0) avatarShownOnArrival = 0;
        }
    } else if (avatarFollowsViewer) {
        avatarFollowsViewer = 0;
        BindAvatar(nullptr);
    }
    // While an avatar is still loading, this returns false until it arrives and is bound.
    return avatarFollowsViewer != 0;
}

// ---------------------------------------------------------------------------
// The avatar in the frame.

void YView::MoveAvatarWithViewer() {
    if (!avatarFollowsViewer || !avatarNode) return;
    const YCamera& c = *displayCamera;
    Point3 d = c.target - c.eye;
    if (d.Length() > 0) d.Normalize();
    // The viewer's orientation turned half round about y: the avatar faces
    // where the viewer looks.
    Point3 axis;
    float angle = 0;
    CameraFrameToOrientation(c.eye, c.eye - (c.target - c.eye), c.up, axis, angle);
    // In third person the avatar stands at the eye. Otherwise it is placed ahead of the eye along
    // the view direction, at a distance of |followDolly.z|.
    const Point3 p = thirdPersonActive ? c.eye : c.eye + d * std::fabs(followDolly.z);
    const YvSFRotation orientation{axis.x, axis.y, axis.z, angle};
    const YvSFVec3f position{p.x, p.y, p.z};
    // The reference keeps the avatar alive across both sends.
    YvNodeRef node = avatarNode;
    YvNode::sendEventIn(&orientation, node.get(), avatarOrientationIn);
    YvNode::sendEventIn(&position, node.get(), avatarPositionIn);
}

// ---------------------------------------------------------------------------
// Third-person view.

bool YView::SetThirdPersonMode(bool on) {
    // Set for either value. Turning it off leaves the cameras untouched.
    thirdPersonActive = on ? 1 : 0;
    if (!on) return false;
    CopyCameraToDisplay();
    *thirdPersonCamera = *displayCamera;
    followFrom.SetFromCamera(*displayCamera);
    // From and to are equal and the fraction is 1, so the first placement does not interpolate.
    // The call below then computes the first target.
    followTo = followFrom;
    followFraction = 1;
    UpdateFollowCamera(true);
    return true;
}

bool YView::UpdateFollowCamera(bool viewerMoved) {
    // Places thirdPersonCamera as a copy of the display camera, moved to the point that is
    // followFraction of the way from followFrom to followTo.
    auto place = [this] {
        followCurrent.Interpolate(followFrom, followTo, followFraction);
        *thirdPersonCamera = *displayCamera;
        followCurrent.ApplyToCamera(*thirdPersonCamera);
    };
    // The fraction advances by twice the frame time in seconds, so a leg takes half a second. A 50
    // ms frame adds 0.1, and ten such frames finish it.
    followFraction = std::min(1.0f, followFraction + 2.0f * float(frameTimeMs) / 1000.0f);
    place();

    const int mode = thirdPersonMode.getValue();
    YCamera w = *displayCamera;
    // Modes 2 and 3 start the working camera from savedCamera in the viewpoint's frame, offset by
    // dolly, orbit and pan. Other modes start from the display camera.
    if (mode == 2 || mode == 3) {
        w = savedCamera;
        if (!viewpointMatrixIsIdentity) w.Transform(viewpointMatrix);
        w.Move(followDolly.x, followDolly.y, followDolly.z, true);
        w.OrbitCenter(followOrbit.x, followOrbit.y, true);
        w.Turn(followPan.x, followPan.y, true);
        w.OrthogonalizeUp();
    }
    // Without a viewer move, only the interpolation step happens and w is discarded.
    if (!viewerMoved) return true;

    // A new leg starts at least a quarter of the way into the previous one. The camera's current
    // place then becomes the start of the new leg.
    if (followFraction < 0.25f) {
        followFraction = 0.25f;
        place();
    }
    followFrom = followCurrent;
    followFraction = 0;

    const Point3 viewer = displayCamera->eye;
    const Point3 upBefore = w.up;
    // Mode 2 shifts by the viewer's offset from the saved eye and keeps its direction. Mode 3
    // stays put and turns toward the viewer. Other modes dolly, orbit the viewer, re-aim at it at
    // the old target distance r, and pan. If the viewer then lies outside the view, they aim
    // straight at it.
    if (mode == 2) {
        w.Translate(viewer - savedCamera.eye);
    } else if (mode == 3) {
        const Point3 d = viewer - w.eye;
        if (d.Length() > 0) w.SetDirection(d);
    } else {
        w.Move(followDolly.x, followDolly.y, followDolly.z, true);
        const float r = w.TargetDistance();
        w.target = viewer;
        w.Changed();
        w.Orbit(followOrbit.x, followOrbit.y, true);
        Point3 toViewer = viewer - w.eye;
        if (toViewer.Length() > 0) toViewer.Normalize();
        w.target = w.eye + toViewer * r;
        w.Changed();
        w.Turn(followPan.x, followPan.y, true);
        if (w.IsPointOutsideView(viewer)) {
            const Point3 d = viewer - w.eye;
            if (d.Length() > 0) w.SetDirection(d);
        }
    }
    // Up is made orthogonal to the new viewing direction, unless that is
    // degenerate.
    Point3 z = w.eye - w.target;
    if (z.Length() > 0) z.Normalize();
    Point3 x = Cross(upBefore, z);
    if (x.Length() > 0) x.Normalize();
    Point3 candidate = Cross(z, x);
    if (candidate.Length() > 0.9f) {
        candidate.Normalize();
        w.up = candidate;
        w.Changed();
    }
    // Later calls interpolate toward this target.
    followTo.SetFromCamera(w);
    return true;
}

// ---------------------------------------------------------------------------
// Following a picked point.

bool YView::FollowPickedPoint(YvNode* node, const Point3& point) {
    // The path is cleared first. A null node, or one with no path, stops any following and returns
    // false.
    followPath.clear();
    if (!node || !FindNodePath(node, followPath)) {
        StopFollowingPoint();
        return false;
    }
    followPoint = point;
    Matrix4 m;
    // The last point is in world coordinates: point transformed by the path's matrix when that is
    // available, else as given.
    followLastPoint = followPath.getMatrix(m) ? TransformPoint(m, point) : point;
    BindViewpoint(nullptr);
    followActive = 1;
    return true;
}

void YView::StopFollowingPoint() {
    followActive = 0;
    followPath.clear();
}
