/*
 * Implements the two portal groups: their field tables, their render decisions and how picks reach
 * their children. Each render first finds the viewer in local coordinates. The proxy tree is
 * walked again by proxyTest only when that position differs from lastViewer; otherwise the last
 * isActive or isInside value stands. Inclusion also walks each portal tree with isPortalVisible on
 * every render, testing shell boxes against the traversal's view corners. State changes go out
 * through send, and entering registers the node with the browser as an active portal.
 */
#include "nodes/grouping/YvOcclusion.h"

#include "base/Box3.h"
#include "base/Matrix4.h"
#include "base/Plane3.h"
#include "nodes/YNodeBrowser.h"
#include "geometry/YShell.h"
#include "interaction/YRaySelectTraversal.h"
#include "vrml/YCamera.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/grouping/Yv2Transform.h"

RT_DEFINE_TYPE(YvOcclusion, Yv2Group);
RT_DEFINE_TYPE(YvInclusion, Yv2Group);

namespace {
using namespace yv2GroupDecl;
const YvFieldDecl kOcclusionFields[] = {
    kBboxSize,
    kBboxCenter,
    {"enabled", kYvExposedField, yvFieldOf<&YvOcclusion::enabled>},
    {"proxy", kYvExposedField, yvFieldOf<&YvOcclusion::proxy>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
    {"isActive", kYvEventOut, yvFieldOf<&YvOcclusion::isActive>},
    {"enterTime", kYvEventOut, yvFieldOf<&YvOcclusion::enterTime>},
    {"exitTime", kYvEventOut, yvFieldOf<&YvOcclusion::exitTime>},
};
const YvFieldDecl kInclusionFields[] = {
    kBboxSize,
    kBboxCenter,
    {"enabled", kYvExposedField, yvFieldOf<&YvInclusion::enabled>},
    {"proxy", kYvExposedField, yvFieldOf<&YvInclusion::proxy>},
    {"portals", kYvExposedField, yvFieldOf<&YvInclusion::portals>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
    {"isActive", kYvEventOut, yvFieldOf<&YvInclusion::isActive>},
    {"isInside", kYvEventOut, yvFieldOf<&YvInclusion::isInside>},
    {"enterTime", kYvEventOut, yvFieldOf<&YvInclusion::enterTime>},
    {"exitTime", kYvEventOut, yvFieldOf<&YvInclusion::exitTime>},
};
}  // namespace

YvClassFields YvOcclusion::fields(kOcclusionFields);
YvClassFields YvInclusion::fields(kInclusionFields);

// Only the three output fields are marked as events out; enabled and proxy stay exposed fields.
YvOcclusion::YvOcclusion() {
    fields.attach(this);
    for (YvField* f : {static_cast<YvField*>(&isActive), static_cast<YvField*>(&enterTime),
                       static_cast<YvField*>(&exitTime)})
        f->markEventOut();
}
YvFieldData* YvOcclusion::getFieldData() { return fields.data(); }

YvInclusion::YvInclusion() {
    // portals starts empty, so a new Inclusion has no portal to test and is drawn only from inside
    // its proxy until portals are set.
    portals.allocValues(0);
    fields.attach(this);
    for (YvField* f : {static_cast<YvField*>(&isActive), static_cast<YvField*>(&isInside),
                       static_cast<YvField*>(&enterTime), static_cast<YvField*>(&exitTime)})
        f->markEventOut();
}
YvFieldData* YvInclusion::getFieldData() { return fields.data(); }

namespace {

// The camera position in the current local coordinates.
Point3 localViewer(YglRenderTraversal& t) {
    // With a model matrix element, UpdateLocalView brings the eye into that matrix's space.
    // Without one, the traversal's eye is taken as already local.
    if (YMatrixStack* m = t.GetModelMatrixElement()) {
        t.UpdateLocalView(*m);
        return m->localEye;
    }
    return t.eye;
}

// Exact comparison: any change, however small, counts as a move. The far initial value of
// lastViewer makes the first render count as one.
bool viewerMoved(float last[3], const Point3& p) { return last[0] != p.x || last[1] != p.y || last[2] != p.z; }

void storeViewer(float last[3], const Point3& p) { last[0] = p.x, last[1] = p.y, last[2] = p.z; }

// Without a browser the enter and exit events carry time 0.
double worldTime(YTraversal& t) { return t.browser ? *t.browser->WorldTime() : 0.0; }

template <class F, class V>
void send(F& field, V value) {
    // The field is marked as no longer at its default before its change is sent on to routes.
    field.setValue(value);
    field.setDefault(false);
    field.sendChanged();
}

// Each child is held while it is drawn: the events sent above run routes that
// may remove it, or the portal node itself, from the scene.
int drawChildren(Yv2Group& group, YglRenderTraversal& t) { return group.traverseChildren(t); }

// What a proxy tree says about a point: the boxes of its shells, through
// transforms and groups; `inside` selects the inclusion test (any shell box
// holds the point) over the occlusion test (no shell box holds it).
bool proxyTest(YvNode* node, Point3 point, bool inside) {
    // Walks one chain. A shell answers at once, and a group combines its children's answers. Any
    // other node is replaced by its effectiveNode until that returns the node itself. A null node
    // answers `inside`, so a missing proxy means inside for Inclusion and not outside for
    // Occlusion.
    while (node) {
        if (node->IsA(&YvNodeShell::classType)) {
            auto* shell = static_cast<YvNodeShell*>(node);
            // Only an indexed face set is built here when it has no shell, using a fresh
            // traversal; other shell nodes are tested with whatever box they report.
            if (!shell->getShell() && node->IsA(&Yv2IndexedFaceSet::classType)) {
                YTraversal build;
                shell->BuildShell(build);
            }
            const bool outside = shell->isOutsideBBox(point);
            return inside ? !outside : outside;
        }
        if (node->IsA(&Yv2Group::classType)) {
            auto* group = static_cast<Yv2Group*>(node);
            Point3 local = point;
            Matrix4 m;
            // The transform's matrix is inverted so the point, not the boxes, moves into the
            // children's space. When getMatrix fails, the point is passed down unchanged.
            if (node->IsA(&Yv2Transform::classType) && static_cast<Yv2Transform*>(node)->getMatrix(m))
                local = TransformPoint(Inverse(m), point);
            // Inside: any child holds the point; outside: every child leaves it out.
            for (int32_t i = 0; i < group->children.getNum(); ++i) {
                YvNodeRef child(group->children.get1Value(i));
                if (!child) continue;
                const bool r = proxyTest(child.get(), local, inside);
                if (inside && r) return true;
                if (!inside && !r) return false;
            }
            // Reached when no child decided. For the inclusion test nothing held the point
            // (false); for the occlusion test every child left it out (true). An empty group
            // answers the same way.
            return !inside;
        }
        YvNode* effective = node->effectiveNode();
        // A node that resolves to itself is neither shell nor group. It gives false in both tests:
        // not inside, and not outside either.
        if (effective == node) return false;
        node = effective;
    }
    return inside;
}

// Whether the box lies wholly outside the view as a doorway is seen: beyond one
// of the four side planes through the eye or in front of the near plane, which
// lies at nearFraction of the way from the eye to the far corners. Portals and
// proxies are no part of the world's box that sets the far distance, so a
// portal beyond it is still in view.
bool IsBoxOutsidePortalView(const Box3& box, const Point3& eye, const Point3 corners[4], float nearFraction) {
    // A box is rejected only when it lies wholly on the outer side of a single plane. A box
    // straddling two side planes beyond an edge of the pyramid is kept, so the test errs only
    // towards visible.
    for (int i = 0; i < 4; ++i)
        if (IsBoxOnPositiveSide(box, PlaneFromPoints(eye, corners[(i + 1) % 4], corners[i]))) return true;
    // A zero or NaN fraction, from no camera or no far distance, skips the near test.
    if (!(nearFraction > 0)) return false;
    Point3 nearCorners[3];
    // Three points fix the near plane. Example: eye at the origin, a corner at (0,0,-100) and
    // fraction 0.01 give the near point (0,0,-1).
    for (int i = 0; i < 3; ++i) nearCorners[i] = eye + (corners[i] - eye) * nearFraction;
    // The far plane's points in reverse order: the outside is the eye's side.
    return IsBoxOnPositiveSide(box, PlaneFromPoints(nearCorners[2], nearCorners[1], nearCorners[0]));
}

}  // namespace

bool YvOcclusion::isOutsideProxy(YvNode* node, const Point3& point) { return proxyTest(node, point, false); }

bool YvInclusion::isInsideProxy(YvNode* node, const Point3& point) { return proxyTest(node, point, true); }

bool YvInclusion::isPortalVisible(YvNode* node, YglRenderTraversal& t) {
    while (node) {
        if (node->IsA(&YvNodeShell::classType)) {
            auto* geometry = static_cast<YvNodeShell*>(node);
            if (!geometry->getShell()) geometry->BuildShell(t);
            YShell* shell = geometry->getShell();
            if (!shell) return false;
            // With no model matrix or fewer than four view corners there is nothing to cull
            // against, so the portal counts as visible.
            YMatrixStack* m = t.GetModelMatrixElement();
            if (!m || t.corners.count < 4) return true;
            if (m->matrix.Classified().flags & Matrix4::kNegativeScale) return true;
            t.UpdateLocalView(*m);
            // The near plane's place as a fraction of the eye-to-far-corner distance. Example:
            // znear 0.1 and zfar 100 give 0.001.
            const float nearFraction = t.camera && t.camera->zfar > 0 ? t.camera->znear / t.camera->zfar : 0;
            return !IsBoxOutsidePortalView(shell->GetBoundingBox(), m->localEye, m->localCorners.data, nearFraction);
        }
        if (node->IsA(&Yv2Group::classType)) {
            auto* group = static_cast<Yv2Group*>(node);
            const bool transform = node->IsA(&Yv2Transform::classType);
            // The transform's matrix is pushed so the child shells are tested in their own space.
            // The matching Pop runs after the loop, even when a child was found visible early.
            if (transform) {
                Matrix4 matrix;
                static_cast<Yv2Transform*>(node)->getMatrix(matrix);
                t.Push(node);
                t.PushTransform(matrix);
            }
            bool visible = false;
            // Stops at the first visible child; a null child counts as not visible.
            for (int32_t i = 0; i < group->children.getNum() && !visible; ++i) {
                YvNodeRef child(group->children.get1Value(i));
                visible = child && isPortalVisible(child.get(), t);
            }
            if (transform) t.Pop(node);
            return visible;
        }
        YvNode* effective = node->effectiveNode();
        if (effective == node) return false;
        node = effective;
    }
    return false;
}

int YvOcclusion::Do(YglRenderTraversal& t) {
    // Disabled: drawn as a plain group, with no proxy test and no events, and lastViewer is left
    // as it was.
    if (!enabled.getValue()) {
        drawn = true;
        return Yv2Group::Do(t);
    }
    // Starts from the last reported state, so a still viewer keeps the previous draw decision
    // without a new proxy walk.
    bool inside = isActive.getValue();
    const Point3 p = localViewer(t);
    // Without a proxy there is no room to be inside of: never drawn.
    if (viewerMoved(lastViewer, p)) inside = proxy.getValue() && !isOutsideProxy(proxy.getValue(), p);
    int result = 0;
    if (inside) {
        if (!isActive.getValue()) {
            send(isActive, true);
            send(enterTime, worldTime(t));
            // Only the entering edge registers the portal with the browser; leaving sends its
            // events without any call to the browser here.
            if (t.browser) NodeBrowserOf(t.browser)->AddActivePortal(this);
        }
        result = drawChildren(*this, t);
        drawn = true;
    } else if (isActive.getValue()) {
        send(isActive, false);
        send(exitTime, worldTime(t));
    }
    // Stored on every enabled render, drawn or not, so the next render retests only after a move.
    storeViewer(lastViewer, p);
    return result;
}

int YvInclusion::Do(YglRenderTraversal& t) {
    if (!enabled.getValue()) {
        drawn = true;
        return Yv2Group::Do(t);
    }
    const Point3 p = localViewer(t);
    bool portalVisible = false;
    // Portal visibility is found on every render, unlike the proxy test, since it depends on the
    // view direction as well as the position.
    for (int32_t i = 0; i < portals.getNum() && !portalVisible; ++i) {
        YvNodeRef portal(portals.get1Value(i));
        portalVisible = portal && isPortalVisible(portal.get(), t);
    }
    bool inside = isInside.getValue();
    if (viewerMoved(lastViewer, p)) {
        inside = isInsideProxy(proxy.getValue(), p);
        // isInside is sent only when the proxy answer changes.
        if (inside != isInside.getValue()) send(isInside, inside);
    }
    int result = 0;
    if (inside || portalVisible) {
        if (!isActive.getValue()) {
            send(isActive, true);
            // Activated by a portal alone, isActive turns true without enterTime or registration.
            // A viewer who then steps inside sends no enterTime, because isActive is already true.
            if (inside) {
                send(enterTime, worldTime(t));
                if (t.browser) NodeBrowserOf(t.browser)->AddActivePortal(this);
            }
        }
        result = drawChildren(*this, t);
        drawn = true;
        // Inside with no portal in view, the children are still drawn, but a non-negative result
        // becomes -10. A negative result from the children passes through unchanged.
        if (!portalVisible && result >= 0) result = -10;
    } else if (isActive.getValue()) {
        send(isActive, false);
        send(exitTime, worldTime(t));
    }
    storeViewer(lastViewer, p);
    return result;
}

// Gated on isActive alone. A disabled group draws without updating isActive, so it picks its
// children only if it was active at its last enabled render.
int YvOcclusion::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    return isActive.getValue() ? Yv2Group::DoRaySelect(t) : 0;
}

int YvInclusion::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    return isActive.getValue() ? Yv2Group::DoRaySelect(t) : 0;
}
