// Placing the world camera: on viewpoint nodes, on a view of the whole world,
// along the viewpoint list and its tour, at once or by timed transitions; the
// near and far planes fitted to the world; viewpoints written back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/YViewHost.h"
#include "core/Ymodel.h"
#include "geometry/YShell.h"
#include "interaction/YFindNodeTraversal.h"
#include "render/RenderState.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/YvViewpoint.h"

namespace {

// The lengths, in the seconds Now() counts, of a transition to a viewpoint and of the shorter one
// ResetView starts.
constexpr double kTransitionSeconds = 1.2;
constexpr double kResetSeconds = 0.2;

// Only x is compared: a box counts as empty when its min.x is above its max.x.
bool BoxEmpty(const Box3& b) { return b.min.x > b.max.x; }

// The longest of the box's three sides.
float LargestExtent(const Box3& b) {
    const Point3 d = b.max - b.min;
    return std::max({d.x, d.y, d.z});
}

Point3 Centre(const Box3& b) { return (b.min + b.max) * 0.5f; }

// The nearest depth, along the camera's view, that a point of the box can have
// inside the view: the distance from the eye to the box, shortened by the
// slant of the view's corner rays. 0 when the eye is in the box.
float NearestDepthInView(const YCamera& c, const Box3& b) {
    // Clamping the eye into the box gives the box point nearest to the eye.
    const Point3 nearest(std::clamp(c.eye.x, b.min.x, b.max.x), std::clamp(c.eye.y, b.min.y, b.max.y),
                         std::clamp(c.eye.z, b.min.z, b.max.z));
    const float gap = (nearest - c.eye).Length();
    const float d = (c.eye - c.target).Length();
    // An eye inside the box gives a gap of 0, and an eye on its target gives a distance of 0; both
    // return 0, as does a NaN, which fails the > tests.
    if (!(gap > 0) || !(d > 0)) return 0;
    // The window the camera draws, as the render state fits it to the aspect.
    float w, h;
    c.FittedWindow(w, h);
    // tx and ty are the tangents of the half width and half height angles. E.g. w = h = 2d gives
    // tx = ty = 1, so a gap of 3 becomes a depth of 3/√3 ≈ 1.73.
    const float tx = w / (2 * d), ty = h / (2 * d);
    return gap / std::sqrt(1 + tx * tx + ty * ty);
}

// How far along +z from the box's centre ResetView places the eye.
float OpeningDistance(const Box3& b) { return 1.5f * LargestExtent(b); }

// Returns a normalized copy; the argument is taken by value.
Point3 Unit(Point3 p) {
    p.Normalize();
    return p;
}

// The fields both VRML 1.0 cameras take from the world camera.
template <class C>
void WriteVrml1Camera(C& node, YCamera& camera, const Point3& axis, float angle) {
    node.position.setValue(camera.eye.x, camera.eye.y, camera.eye.z);
    node.orientation.setValue(axis.x, axis.y, axis.z, angle);
    // The focal distance written is the eye-to-target distance.
    node.focalDistance.setValue(camera.TargetDistance());
    node.nearDistance.setValue(camera.znear);
    node.farDistance.setValue(camera.zfar);
}

// The three node kinds that SetViewpoint and UpdateViewpointFromCamera handle; null is not one of
// them.
bool IsViewpointNode(YvNode* node) {
    return node && (node->IsA(&YvViewpoint::classType) || node->IsA(&YvPerspectiveCamera::classType) ||
                    node->IsA(&YvOrthographicCamera::classType));
}

}  // namespace

// Walks the whole scene with a find-node traversal, set up with the cameras, default VRML elements
// and clock a frame uses, and copies out the path to node. Returns false for null or when the walk
// never reaches the node.
bool YView::FindNodePath(YvNode* node, YvNodePath& path) {
    if (!node) return false;
    YFindNodeTraversal t;
    t.target = node;
    t.browser = this;
    t.SetViewerCamera(displayCamera.get());
    // The traversal's camera is the third-person one while that view is active; the viewer camera
    // is always the display camera.
    t.SetCamera(thirdPersonActive ? thirdPersonCamera.get() : displayCamera.get());
    t.InitElements();
    t.PushDefaultVrmlElements();
    RegisterClock(t);
    Traverse(&t);
    if (!t.found) return false;
    path = t.foundPath;
    return true;
}

namespace {

// The transition's common start: from the display camera, times from now.
YViewpointAnimation& BeginTransition(YView& view, double seconds) {
    // The animation object is made once and reused; each start overwrites its from-state, its
    // times and its fraction.
    if (!view.viewpointAnimation) view.viewpointAnimation = std::make_unique<YViewpointAnimation>();
    YViewpointAnimation& a = *view.viewpointAnimation;
    a.from.SetFromCamera(*view.displayCamera);
    const double now = view.Now();
    // The start is set back by the last frame's time, at most one second, so the fraction is
    // already above 0 on the next frame. E.g. frameTimeMs 40 puts the start 0.04 s before now.
    a.startTime = now - std::min(double(view.frameTimeMs) / 1000.0, 1.0);
    a.endTime = now + seconds;
    a.fraction = 0;
    a.current = a.from;
    return a;
}

}  // namespace

int YView::StartViewpointAnimation(YvNode* node, const Matrix4* matrix) {
    BindViewpoint(nullptr);
    YViewpointAnimation& a = BeginTransition(*this, kTransitionSeconds);
    a.to = a.from;
    a.to.SetFromNode(node, matrix);
    return 1;
}

int YView::StartViewpointAnimationOnPath(YvNode* node, const YvNodePath& path) {
    BindViewpoint(nullptr);
    YViewpointAnimation& a = BeginTransition(*this, kTransitionSeconds);
    // Node and path are kept so that AnimateViewpoint recomputes the end state every frame from
    // the path's current matrix.
    viewpointAnimationNode.setValue(node);
    viewpointAnimationPath = path;
    Matrix4 m;
    // A path whose matrix cannot be read falls back to identity.
    if (!path.getMatrix(m)) m.SetIdentity();
    a.to = a.from;
    a.to.SetFromNode(node, &m);
    return 1;
}

int YView::StartCameraTransition(const Point3& eye, const Point3& target, float size, float znear,
                                  double seconds) {
    // Returns 0 without a world or display camera, and 1 once the flight is set.
    if (!camera || !displayCamera) return 0;
    BindViewpoint(nullptr);
    YViewpointAnimation& a = BeginTransition(*this, seconds);
    viewpointAnimationNode.setValue(nullptr);
    viewpointAnimationPath.clear();
    // The end state is built on the world camera itself, which changes at once; each
    // AnimateViewpoint frame then overwrites it with the interpolated state.
    YCamera& end = *camera;
    end.eye = eye;
    end.target = target;
    // A size of 0 keeps the current width and height.
    if (size != 0) end.width = end.height = size;
    end.znear = znear;
    end.Changed();
    a.to.SetFromCamera(end);
    // The flight ends where it leads, not on a viewpoint of the list.
    tourActive = 0;
    viewpointIndex = -1;
    return 1;
}

// Returns 0 without a transition, 1 while one runs, and 2 when it ends. When a tour lands and
// moves on, it returns the result of starting the next leg.
int YView::AnimateViewpoint() {
    if (!viewpointAnimation) return 0;
    YViewpointAnimation& a = *viewpointAnimation;
    // A transition started with a node path follows that node, re-reading its transform every
    // frame.
    if (YvNode* node = viewpointAnimationNode.getValue()) {
        Matrix4 m;
        if (!viewpointAnimationPath.getMatrix(m)) m.SetIdentity();
        a.to.SetFromNode(node, &m);
    }
    const double span = a.endTime - a.startTime;
    // t is the share of the span that has passed; a span of 0 or less ends at once. E.g. start
    // 10.0, end 11.2 and now 10.6 give t = 0.5.
    const double t = span > 0 ? (Now() - a.startTime) / span : 1.0;
    // Anything short of 1 by more than about 1e-8 is still in flight: the interpolated state goes
    // to the world camera and then to the display camera.
    if (t < 0.99999999) {
        a.fraction = float(t);
        a.current.Interpolate(a.from, a.to, a.fraction);
        a.current.ApplyToCamera(*camera);
        *displayCamera = *camera;
        return 1;
    }
    // On landing, the exact end state is applied rather than the last interpolated one.
    a.to.ApplyToCamera(*camera);
    *displayCamera = *camera;
    YvSceneInfo* info = sceneInfo.get();
    const int32_t count = info ? info->viewpoints.getNum() : 0;
    // During a tour, each landing steps to the next index and starts the next leg, until the index
    // reaches tourLast.
    if (tourActive && viewpointIndex < tourLast) {
        ++viewpointIndex;
        if (viewpointIndex >= 0 && viewpointIndex < count) {
            Matrix4 m = info->viewpointMatrices[size_t(viewpointIndex)];
            return SetViewpoint(info->viewpoints.get1Value(viewpointIndex), &m, true);
        }
        // An index past the list is restarted at 0.
        viewpointIndex = 0;
        return 2;
    }
    // Transition over. When the index names a list entry, that viewpoint is placed again at once,
    // so it is bound and its camera fields are set exactly.
    viewpointAnimation.reset();
    tourActive = 0;
    viewpointAnimationNode.setValue(nullptr);
    viewpointAnimationPath.clear();
    if (viewpointIndex >= 0 && viewpointIndex < count) {
        Matrix4 m = info->viewpointMatrices[size_t(viewpointIndex)];
        SetViewpoint(info->viewpoints.get1Value(viewpointIndex), &m, false);
    } else {
        viewpointIndex = 0;
    }
    return 2;
}

void YView::StopViewpointTour() {
    viewpointAnimation.reset();
    tourActive = 0;
    viewpointAnimationNode.setValue(nullptr);
    viewpointAnimationPath.clear();
}

void YView::UpdateZRange() {
    // Runs only with no visibility limit; the far plane is refitted on each call from the eye's
    // distance to the world's centre.
    if (!noVisibilityLimit) return;
    YCamera* c = thirdPersonActive && thirdPersonCamera ? thirdPersonCamera.get() : displayCamera.get();
    if (!c) return;
    if (sceneBoxPending) UpdateSceneBox();
    // Nothing changes for an empty box, or for one whose longest side is at most 9e-6.
    if (BoxEmpty(sceneBox) || LargestExtent(sceneBox) <= 9e-6f) return;
    const float d = (c->eye - Centre(sceneBox)).Length();
    const float diagonal = (sceneBox.max - sceneBox.min).Length();
    // From inside the box, half the diagonal is added, from outside 0.7 of it. E.g. an eye 10 from
    // the centre of a box with diagonal 4 gives zfar = 10 + 2.8 = 12.8.
    c->zfar = d + (sceneBox.Contains(c->eye) ? 0.5f : 0.7f) * diagonal;
    c->znear = 0.001f;
    // A z-buffer that keeps depth in integers cannot tell surfaces far away
    // apart under so near a plane: the plane then moves out to just before the
    // nearest point of the world that the view can hold (not with an overlay or
    // the followed avatar, drawn under the same planes close to the eye).
    if (renderState && renderState->device && !renderState->reversedDepth && c->perspective &&
        foreground.getNum() == 0 && !thirdPersonActive)
        c->znear = std::max(c->znear, 0.99f * NearestDepthInView(*c, sceneBox));
    c->Changed();
    // When the third-person camera was fitted, the display camera takes the same planes.
    if (c != displayCamera.get()) {
        displayCamera->zfar = c->zfar;
        displayCamera->znear = c->znear;
        displayCamera->Changed();
    }
}

bool YView::ShowsOpeningView(const Box3& box) const {
    // True when the view is, or is flying to, the one ResetView opens with: no bound viewpoint, an
    // empty viewpoint list, the eye on +z in front of the box centre, looking down -z. An empty
    // box always counts.
    if (boundViewpoint.getValue() || !camera) return false;
    if (sceneInfo && sceneInfo->viewpoints.getNum() > 0) return false;
    if (BoxEmpty(box)) return true;
    const Point3 eye = Centre(box) + Point3(0, 0, OpeningDistance(box));
    // A thousandth of the longest side, and at least 1e-4. E.g. a side of 20 lets the eye be 0.02
    // off.
    const float tolerance = std::max(1e-4f, 1e-3f * LargestExtent(box));
    // While a transition runs, its end point is compared instead, and only for a transition that
    // does not follow a node.
    if (viewpointAnimation)
        return !viewpointAnimationNode.getValue() && (viewpointAnimation->to.position - eye).Length() <= tolerance;
    Point3 look = camera->target - camera->eye;
    if (look.Length() <= 0) return false;
    look.Normalize();
    // look.z below -0.9999 keeps the view within about 0.8 degrees of -z.
    return (camera->eye - eye).Length() <= tolerance && look.z < -0.9999f;
}

void YView::ReplaceCameraOnArrivedContent(const Box3& before) {
    // A camera node set while the box was empty is placed again once content gives the box an
    // extent. The reference holds the node while the field is cleared, so this happens at most
    // once.
    YvNodeRef node(cameraOnEmptyBox.getValue());
    if (!node || !BoxEmpty(before) || BoxEmpty(sceneBox) || !camera) return;
    cameraOnEmptyBox.setValue(nullptr);
    if (viewpointAnimation) return;
    const YCamera& c = *camera;
    const bool moved = (c.eye - savedCamera.eye).Length() > 0 || (c.target - savedCamera.target).Length() > 0 ||
                       c.height != savedCamera.height || c.width != savedCamera.width;
    // A camera moved away from savedCamera since the node was set is left where the user put it.
    if (moved) return;
    Matrix4 m = cameraOnEmptyBoxMatrix;
    SetViewpoint(node.get(), &m, false);
}

void YView::ResetView() {
    // A single loaded object is framed at once; otherwise the world's box is reached by a short
    // transition from the current view.
    BindViewpoint(nullptr);
    camera->SetWindow(-1, 1, -1, 1);
    ClearViewpointMatrix();
    if (object) {
        sceneBox.SetEmpty();
        if (auto* shell = dynamic_cast<YShell*>(object.get())) shell->ComputeBoundingBox(sceneBox);
        else sceneBox = object->GetBoundingBox();
        if (!BoxEmpty(sceneBox)) {
            camera->ViewBox(sceneBox.min, sceneBox.max);
            // The whole object in view with room around it: the sphere round
            // its box just fits a field of view as wide as its distance (about
            // 53 degrees, the field the whole world is shown with), so that no
            // corner or tip is cut however the window is shaped.
            const float radius = (sceneBox.max - sceneBox.min).Length() / 2;
            // With the window as wide as the distance, the half angle's tangent is 0.5 and its
            // sine is 1/√5. E.g. radius 1 gives distance √5 ≈ 2.236, where the sphere just touches
            // the view's edges.
            const float distance = std::max(radius * std::sqrt(5.0f), 1e-6f);
            camera->width = camera->height = distance;
            camera->eye = camera->target + Point3(0, 0, distance);
            // The far plane reaches at least past the far side of the sphere, with the same margin
            // again.
            camera->zfar = std::max(camera->zfar, 2 * (distance + radius));
            camera->znear = camera->zfar * YCamera::NearRatio();
            camera->Changed();
            camera->SetSceneBox(sceneBox);
        }
        // Set even when the object's box is empty.
        camera->boxFitted = 1;
        CopyCameraToDisplay();
        return;
    }
    if (!scene) return;
    UpdateSceneBox();
    if (BoxEmpty(sceneBox)) return;
    BindViewpoint(nullptr);
    YViewpointAnimation& a = BeginTransition(*this, kResetSeconds);
    // The eye goes 1.5 longest sides out along +z, with the window as wide as that distance. E.g.
    // a box whose longest side is 4 puts the eye 6 away and the window from -3 to 3.
    const float c = OpeningDistance(sceneBox);
    const Point3 m = Centre(sceneBox);
    // The camera being viewed through is set to the end state so it can be read into a.to; the
    // transition's frames then overwrite the world camera and the display camera.
    YCamera& target = thirdPersonActive && thirdPersonCamera ? *thirdPersonCamera : *displayCamera;
    target.SetWindow(-c / 2, c / 2, -c / 2, c / 2);
    target.target = m;
    target.eye = m + Point3(0, 0, c);
    target.up = Point3(0, 1, 0);
    target.Changed();
    a.to.SetFromCamera(target);
    // Resetting leaves the tour; an index of -1 makes NextViewpoint start at entry 0.
    tourActive = 0;
    viewpointIndex = -1;
}

int YView::SetViewpoint(YvNode* node, Matrix4* matrix, bool animated) {
    // Returns 0 for null, -1 for a node of another kind, the transition's 1 when animated, and
    // otherwise 0 after placing the camera at once.
    if (!node) return 0;
    if (!IsViewpointNode(node)) return -1;
    if (animated) {
        YvNodePath path;
        // A path found in the scene lets the flight follow the node's transform; without one, the
        // given matrix is used once.
        if (FindNodePath(node, path)) return StartViewpointAnimationOnPath(node, path);
        return StartViewpointAnimation(node, matrix);
    }
    // Placed at once: a transition still running (the view of the whole world
    // a new world starts with) would carry the camera away again.
    viewpointAnimation.reset();
    viewpointAnimationNode.setValue(nullptr);
    viewpointAnimationPath.clear();
    YvNodeRef hold(node);
    const Matrix4* m = matrix;
    const YvSFRotation* orientation = nullptr;
    Point3 eye;
    if (node->IsA(&YvViewpoint::classType)) {
        auto* vp = static_cast<YvViewpoint*>(node);
        // A Viewpoint is bound if it is not already, and m is cleared. The caller's matrix
        // receives viewpointMatrix, or identity when that matrix is flagged as identity.
        if (boundViewpoint.getValue() != node) BindViewpoint(node);
        if (matrix) {
            if (!viewpointMatrixIsIdentity) *matrix = viewpointMatrix;
            else matrix->SetIdentity();
        }
        m = nullptr;
        orientation = &vp->orientation;
        eye = Point3(vp->position.x, vp->position.y, vp->position.z);
    } else if (node->IsA(&YvPerspectiveCamera::classType)) {
        auto* c = static_cast<YvPerspectiveCamera*>(node);
        orientation = &c->orientation;
        eye = Point3(c->position.x, c->position.y, c->position.z);
    } else {
        auto* c = static_cast<YvOrthographicCamera*>(node);
        orientation = &c->orientation;
        eye = Point3(c->position.x, c->position.y, c->position.z);
    }
    // The orientation turns the default view (-z) and the default up (+y); m, when set, then
    // carries eye, direction and up into world space.
    const Matrix4 r = RotationMatrix(Point3(orientation->x, orientation->y, orientation->z), orientation->angle);
    Point3 dir = TransformVector(r, Point3(0, 0, -1));
    Point3 up = Unit(TransformVector(r, Point3(0, 1, 0)));
    if (m) {
        eye = TransformPoint(*m, eye);
        dir = TransformVector(*m, dir);
        up = TransformVector(*m, up);
    }
    dir.Normalize();
    up.Normalize();
    YCamera& c = *camera;
    const bool empty = BoxEmpty(sceneBox);
    // An orthographic camera looks in parallel: its height is the view's
    // height at every distance.
    c.perspective = node->IsA(&YvOrthographicCamera::classType) ? 0 : 1;
    if (c.perspective) {
        // L is the box's longest side, or 2 for an empty or degenerate box. The target lies L
        // ahead of the eye, or 0.2 L when the eye is inside the box.
        float L = empty ? 0 : LargestExtent(sceneBox);
        if (empty || L <= 1e-20f) L = 2;
        const bool inside = !empty && sceneBox.Contains(eye);
        float dist = inside ? 0.2f * L : L;
        const float d = empty ? 0 : (eye - Centre(sceneBox)).Length();
        float fov = 0, aspect = 1;
        c.farFromWorld = 1;
        if (node->IsA(&YvViewpoint::classType)) {
            auto* vp = static_cast<YvViewpoint*>(node);
            fov = vp->fieldOfView.getValue();
            // A positive visibility limit fixes the far plane and marks it as not fitted to the
            // world. Otherwise, e.g. L 10 and an eye outside the box, 25 from its centre, give
            // zfar = max(30, 35) = 35.
            if (visibilityLimit > 0) {
                c.zfar = visibilityLimit * visibilityScale;
                c.farFromWorld = 0;
            } else {
                c.zfar = std::max(inside ? 1.5f * L : 3 * L, d + L);
            }
            c.znear = nearDistance > 0 ? nearDistance : YCamera::NearRatio() * c.zfar;
        } else {
            auto* pc = static_cast<YvPerspectiveCamera*>(node);
            fov = pc->heightAngle.getValue();
            aspect = pc->aspectRatio.getValue();
            // A focal distance that is set becomes the target distance only if it is at least 1%
            // of the default.
            if (!pc->focalDistance.isDefault() && pc->focalDistance.getValue() >= 0.01f * dist)
                dist = pc->focalDistance.getValue();
            c.zfar = std::max(inside ? 1.5f * L : 3 * L, d + L / 2);
            c.znear = YCamera::NearRatio() * c.zfar;
            if (!pc->nearDistance.isDefault()) c.znear = std::max(pc->nearDistance.getValue(), 1e-6f);
            if (!pc->farDistance.isDefault()) {
                // An explicit far plane is at least twice the target distance.
                c.zfar = std::max(2 * dist, pc->farDistance.getValue());
                c.farFromWorld = 0;
            }
        }
        c.eye = eye;
        c.target = eye + dir * dist;
        c.up = up;
        // The window at the target's distance spans the field of view. E.g. dist 10 and fov π/2
        // give height 20. Aspect stays 1 for a Viewpoint.
        c.height = 2 * dist * std::tan(fov / 2);
        c.width = c.height * aspect;
    } else {
        auto* oc = static_cast<YvOrthographicCamera*>(node);
        const float L = empty ? 1 : LargestExtent(sceneBox);
        // The orthographic target lies twice the longest side ahead (2 for an empty box), unless a
        // set focal distance other than 5 replaces it; the far plane is then 4 times that.
        float dist = 2 * L;
        if (!oc->focalDistance.isDefault() && oc->focalDistance.getValue() != 5) dist = oc->focalDistance.getValue();
        c.zfar = 4 * dist;
        c.znear = YCamera::NearRatio() * c.zfar;
        c.eye = eye;
        c.target = eye + dir * dist;
        c.up = up;
        if (!oc->nearDistance.isDefault()) c.znear = std::max(oc->nearDistance.getValue(), 1e-7f);
        if (!oc->farDistance.isDefault()) c.zfar = std::max(dist, oc->farDistance.getValue());
        c.height = oc->height.getValue();
        c.width = c.height * oc->aspectRatio.getValue();
    }
    // Only a VRML 1.0 camera placed while the box is empty is remembered, with its matrix, for
    // ReplaceCameraOnArrivedContent.
    cameraOnEmptyBox.setValue(empty && !node->IsA(&YvViewpoint::classType) ? node : nullptr);
    if (m) cameraOnEmptyBoxMatrix = *m;
    else cameraOnEmptyBoxMatrix.SetIdentity();
    // farFromWorld is saved around SetSceneBox, SnapWorldUp and Changed, and then put back, so the
    // value chosen above is the one kept.
    const uint8_t far = c.farFromWorld;
    if (!empty) c.SetSceneBox(sceneBox);
    c.SnapWorldUp();
    c.Changed();
    c.farFromWorld = far;
    *displayCamera = c;
    // The display camera also carries the bound viewpoint's matrix; savedCamera keeps the
    // untransformed state that ReplaceCameraOnArrivedContent compares with.
    if (!viewpointMatrixIsIdentity) displayCamera->Transform(viewpointMatrix);
    savedCamera = c;
    return 0;
}

int YView::GoToViewpoint(const char* name, bool animated) {
    YvSceneInfo* info = GetSceneInfo();
    if (!info) return 0;
    const int32_t count = info->viewpoints.getNum();
    int32_t index = -1;
    // A null name takes the first non-null entry. Otherwise the first entry whose node name, or
    // whose Viewpoint description, equals the name is taken.
    for (int32_t i = 0; i < count && index < 0; ++i) {
        YvNode* node = info->viewpoints.get1Value(i);
        if (!node) continue;
        if (!name) index = i;
        else if (std::strcmp(node->getName().getString(), name) == 0) index = i;
        else if (node->IsA(&YvViewpoint::classType) &&
                 std::strcmp(static_cast<YvViewpoint*>(node)->description.getValue(), name) == 0)
            index = i;
    }
    if (index < 0) return 0;
    viewpointIndex = index;
    Matrix4 m = info->viewpointMatrices[size_t(index)];
    SetViewpoint(info->viewpoints.get1Value(index), &m, animated);
    // Returns 1 once a match is placed, whatever SetViewpoint returned.
    return 1;
}

int YView::SetViewpointIndex(int index) {
    viewpointIndex = index;
    // Without scene info, or with an index out of range, the index becomes 0 and 0 is returned.
    if (sceneInfo && index >= 0 && index < sceneInfo->viewpoints.getNum()) return 1;
    viewpointIndex = 0;
    return 0;
}

int YView::SelectViewpoint(int index, bool animated) {
    if (!SetViewpointIndex(index)) return 0;
    Matrix4 m = sceneInfo->viewpointMatrices[size_t(index)];
    return SetViewpoint(sceneInfo->viewpoints.get1Value(index), &m, animated);
}

bool YView::IsTourStop(YvNode* node) const {
    // A node with at most one reference is never a stop. A VRML 1.0 camera always is one; a
    // Viewpoint is one only with a non-empty description.
    if (!node || node->getRefCount() <= 1) return false;
    if (!node->IsA(&YvViewpoint::classType)) return true;
    return *static_cast<YvViewpoint*>(node)->description.getValue() != 0;
}

int YView::NextViewpoint(bool animated) {
    if (!sceneInfo) return 0;
    const int32_t count = sceneInfo->viewpoints.getNum();
    // A negative index selects entry 0 without the stop test. Otherwise the search moves past
    // non-stops, and wrapping takes entry 0 whether or not it is a stop.
    if (viewpointIndex < 0) {
        viewpointIndex = 0;
    } else {
        ++viewpointIndex;
        while (viewpointIndex < count && !IsTourStop(sceneInfo->viewpoints.get1Value(viewpointIndex)))
            ++viewpointIndex;
        if (viewpointIndex >= count) viewpointIndex = 0;
    }
    return SelectViewpoint(viewpointIndex, animated);
}

int YView::PrevViewpoint(bool animated) {
    if (!sceneInfo) return 0;
    const int32_t count = sceneInfo->viewpoints.getNum();
    // Steps backwards, wrapping from 0 to the last entry. If no stop lies below, the last entry is
    // taken; an empty list ends at -1, for which SelectViewpoint returns 0.
    viewpointIndex = viewpointIndex <= 0 ? count - 1 : viewpointIndex - 1;
    while (viewpointIndex >= 0 && !IsTourStop(sceneInfo->viewpoints.get1Value(viewpointIndex))) --viewpointIndex;
    if (viewpointIndex < 0) viewpointIndex = count - 1;
    return SelectViewpoint(viewpointIndex, animated);
}

void YView::StartViewpointTour() {
    viewpointIndex = 0;
    tourActive = 1;
    tourFirst = 0;
    // tourLast is the list's last index, or 0 without scene info; AnimateViewpoint advances after
    // each landing until it reaches tourLast.
    tourLast = sceneInfo ? sceneInfo->viewpoints.getNum() - 1 : 0;
    NextViewpoint(true);
}

int YView::AddViewpoint(const char* name) {
    // Scene info is built on demand; without it, nothing is added.
    if (!sceneInfo) UpdateSceneInfo(false);
    if (!sceneInfo) return 0;
    YvSceneInfo& info = *sceneInfo;
    char generated[32];
    if (!name) {
        // Unnamed viewpoints are numbered from the list's size: a list of 3 gives Viewpoint4.
        std::snprintf(generated, sizeof generated, "Viewpoint%d", int(info.viewpoints.getNum() + 1));
        name = generated;
    }
    YvNodeRef node;
    // VRML 2 worlds get a Viewpoint whose description and name are both the name; other worlds get
    // a PerspectiveCamera.
    if (IsVrml2Scene()) {
        YvRef<YvViewpoint> vp(new YvViewpoint());
        vp->description.setValue(name);
        vp->setName(YvAtom(name), true);
        node = vp.get();
    } else {
        node = new YvPerspectiveCamera();
        node->setName(YvAtom(name), false);
    }
    // Its fields come from the current camera. It is then listed in the scene info with an
    // identity matrix, kept in viewpoints, and added under the scene root.
    UpdateViewpointFromCamera(node.get());
    node->setBrowser(this);
    info.viewpoints.append(node.get());
    Matrix4 identity;
    identity.SetIdentity();
    info.viewpointMatrices.push_back(identity);
    viewpoints.append(node.get());
    if (scene) scene->addChild(node.get());
    viewpointIndex = 0;
    return 1;
}

int YView::UpdateViewpointFromCamera(YvNode* node) {
    if (!IsViewpointNode(node)) return 0;
    Point3 axis;
    float angle = 0;
    // The camera's eye, target and up become an axis-angle orientation.
    CameraFrameToOrientation(camera->eye, camera->target, camera->up, axis, angle);
    const Point3& e = camera->eye;
    if (node->IsA(&YvViewpoint::classType)) {
        auto* vp = static_cast<YvViewpoint*>(node);
        vp->position.setValue(e.x, e.y, e.z);
        vp->orientation.setValue(axis.x, axis.y, axis.z, angle);
        vp->fieldOfView.setValue(camera->GetFieldOfView());
    } else if (node->IsA(&YvPerspectiveCamera::classType)) {
        auto* pc = static_cast<YvPerspectiveCamera*>(node);
        WriteVrml1Camera(*pc, *camera, axis, angle);
        pc->heightAngle.setValue(camera->GetFieldOfView());
    } else {
        WriteVrml1Camera(*static_cast<YvOrthographicCamera*>(node), *camera, axis, angle);
    }
    return 1;
}

void YView::ClearViewpoints() {
    viewpoints.removeAll();
    BindViewpoint(nullptr);
}

const char* YView::GetViewpointDescription() {
    // Null without scene info, or when the current entry is not a Viewpoint.
    if (!sceneInfo) return nullptr;
    YvNode* node = sceneInfo->viewpoints.get1Value(viewpointIndex);
    if (!node || !node->IsA(&YvViewpoint::classType)) return nullptr;
    return static_cast<YvViewpoint*>(node)->description.getValue();
}

