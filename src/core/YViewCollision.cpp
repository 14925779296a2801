// Collision and gravity: whether a move of the viewer runs into the world (a
// ray from the old to the new eye, or a box swept along the move), and where
// the ground lies under the eye. The avatar that follows the viewer is hidden
// from both, and a Collision group that was hit sends its collideTime.
#include <cmath>

#include "base/CollisionVolume.h"
#include "base/PointArray.h"
#include "core/Ymodel.h"
#include "geometry/collision/Rapid/RapidModel.h"
#include "geometry/YShell.h"
#include "interaction/YRaySelectTraversal.h"
#include "nodes/grouping/Yv2Billboard.h"

namespace {

// The swept box's faces as vertex indices, each preceded by its count.
constexpr int32_t kBoxFaces[] = {4, 0, 2, 3, 1, 4, 0, 1, 5, 4, 4, 5, 1, 3, 7,
                                 4, 3, 2, 6, 7, 4, 0, 4, 6, 2, 4, 4, 5, 7, 6};

// CollisionDetect and GroundDetect take the eye from viewer space into world space with
// viewpointMatrix. Each casts a ray through a YRaySelectTraversal prepared by SetupRaySelect, and
// brings its result back with viewpointMatrixInverse. With exactCollision, CollisionDetect also
// sweeps a box around the avatar, built from kBoxFaces, through a RAPID context. GroundDetect
// searches along the down direction and places the eye avatarHeight above the ground it finds.
Point3 Unit(Point3 p) {
    p.Normalize();
    return p;
}

// The hit normal in world space, facing from the surface towards `from`.
Point3 WorldNormal(const YRayHit& hit, const Point3& from) {
    Point3 n = TransformVector(hit.hitMatrix, hit.normal);
    n.Normalize();
    // When from lies behind the plane through the hit point, the normal is flipped to face it.
    if (Dot(n, from) - Dot(n, hit.worldPoint) < 0) n = n * -1.0f;
    return n;
}

}  // namespace

void YView::SetupRaySelect(YRaySelectTraversal& t) {
    t.browser = this;
    t.exactTest = 2;
    t.viewMatrices = &viewMatrices;
    t.SetViewerCamera(displayCamera.get());
    // Rays come from the third-person camera while it is active, but the viewer camera is always
    // the display camera.
    t.SetCamera(thirdPersonActive && thirdPersonCamera ? thirdPersonCamera.get() : displayCamera.get());
    if (displayCamera) t.eye = displayCamera->eye;
    t.InitElements();
    t.PushDefaultVrmlElements();
    RegisterClock(t);
    // Cleared last, so the traversal starts with no hits.
    t.ClearHits();
}

int YView::TraverseWithoutAvatar(YTraversal* traversal) {
    // The avatar is hidden only when it follows the viewer and its Switch has a whichChoice
    // eventIn.
    YvNode* hide = avatarFollowsViewer && avatarWhichChoiceIn >= 0 ? avatarSwitch.get() : nullptr;
    auto send = [&](int32_t choice) {
        if (!hide) return;
        YvSFInt32 value(choice);
        YvNode::sendEventIn(&value, hide, avatarWhichChoiceIn);
    };
    send(-1);
    const int result = Traverse(traversal);
    // Afterwards the Switch is set to choice 0, whatever its choice was before.
    send(0);
    return result;
}

// Returns 1 when the move from p0 to p1 hits something. q is then where the eye stops and n the
// normal, both in viewer space.
int YView::CollisionDetect(const Point3& p0, const Point3& p1, Point3& q, Point3& n) {
    const float r = collisionDistance;
    // A collision distance of zero turns collision off.
    if (r == 0) return 0;
    Point3 w0 = p0, w1 = p1;
    if (!viewpointMatrixIsIdentity) {
        w0 = TransformPoint(viewpointMatrix, p0);
        w1 = TransformPoint(viewpointMatrix, p1);
    }
    const Point3 d = w1 - w0;
    const float l = d.Length();
    // A move of zero length never collides.
    if (l == 0) return 0;
    YRaySelectTraversal t;
    SetupRaySelect(t);
    t.mode = 2;
    t.computeDetails = true;
    // The ray runs past p1 by r. Example: w0 (0,0,0), w1 (0,0,-2) and r 0.5 give l 2 and an end at
    // (0,0,-2.5).
    t.ray.SetSegment(w0, w0 + d * ((l + r) / l));
    if (exactCollision) {
        // The context is made once and kept for later calls.
        if (!collisionContext) {
            collisionContext = std::make_unique<RapidContext>();
            collisionContext->contactMode = kRapidFirstContact;
        }
        t.collisionContext = collisionContext.get();
        t.volumeMatrix = viewpointMatrix;
        if (viewpointMatrixIsIdentity) t.volumeMatrix.SetIdentity();
        t.mode = 3;
        const Point3 zero[8] = {};
        // Both shells are made once with zero vertices; each call sets their vertices again.
        if (!avatarBoxShell) avatarBoxShell = new YShell(8, zero, 30, kBoxFaces);
        if (!avatarBoxShellCopy) avatarBoxShellCopy = new YShell(8, zero, 30, kBoxFaces);
        const Point3 dir = Unit(p1 - p0);
        // The box reaches collisionDistanceDefault ahead of the eye and 0.6 times that to each
        // side. It runs from 0.1 above the eye down to stepOverSize minus avatarHeight below it,
        // so steps lower than stepOverSize pass beneath it.
        const Point3 f = dir * collisionDistanceDefault;
        const Point3 u = Unit(camera->up);
        Point3 s = dir;
        s.RotateAboutAxis(u, float(M_PI / 2));
        s = Unit(s) * (0.6f * collisionDistanceDefault);
        // Clamps the stored step size itself, so bottom is never above the eye. Example: height
        // 1.6 and step 0.75 put the bottom 0.85 below.
        if (stepOverSizeDefault > avatarHeightDefault) stepOverSizeDefault = avatarHeightDefault;
        const Point3 bottom = u * (stepOverSizeDefault - avatarHeightDefault);
        const Point3 top = u * 0.1f;
        // Corners 0 to 3 lie ahead of p1 and 4 to 7 ahead of p0. Within each set they go top then
        // bottom, each side +s then -s, matching the indices in kBoxFaces.
        const Point3 corners[8] = {p1 + f + s + top,    p1 + f - s + top,    p1 + f + s + bottom,
                                   p1 + f - s + bottom, p0 + f + s + top,    p0 + f - s + top,
                                   p0 + f + s + bottom, p0 + f - s + bottom};
        avatarBoxShell->SetVertices(8, corners);
        avatarBoxShell->Update();
        avatarBoxShellCopy->SetVertices(8, corners);
        PlaneArray planes;
        for (int face = 0; face < 6; ++face) {
            // The +1 skips each face's count, 4.
            const int32_t* v = &kBoxFaces[face * 5 + 1];
            Plane3 plane = PlaneFromPoints(corners[v[0]], corners[v[1]], corners[v[2]]);
            // Each plane is oriented so that ClassifyPointsPlane puts p1 on side 1.
            if (ClassifyPointsPlane(1, &p1, plane) != 1) plane = Plane3(plane.normal * -1.0f, -plane.d);
            planes.Append(plane);
        }
        Matrix4 planeMatrix = viewpointMatrixInverse;
        if (viewpointMatrixIsIdentity) planeMatrix.SetIdentity();
        // Made again on every call from this call's corners and planes.
        avatarVolume = std::make_unique<CollisionVolume>(t.volumeMatrix, planeMatrix, avatarBoxShell->vertices, planes);
        t.volumeShell = avatarBoxShell.get();
        t.scratchShell = avatarBoxShellCopy.get();
        t.collisionVolume = avatarVolume.get();
    }
    TraverseWithoutAvatar(&t);
    YRayHit* hit = t.GetNearestHit();
    if (!hit) return 0;
    // An exact hit gives the reverse of the move as the normal, not the surface's normal.
    if (exactCollision) {
        q = w0 + hit->localPoint;
        n = Unit(w0 - w1);
    } else {
        const Point3 q0 = hit->worldPoint;
        n = WorldNormal(*hit, w0);
        // Otherwise the eye stops r short of the hit along the ray. Example: a hit 3 from w0 with
        // r 0.5 stops the eye 2.5 along. A hit closer than r puts q behind w0.
        const float k = (q0 - w0).Length();
        // A hit on the start point itself leaves the eye where it is.
        q = k > 0 ? w0 + (q0 - w0) * ((k - r) / k) : w0;
    }
    if (!viewpointMatrixIsIdentity) {
        q = TransformPoint(viewpointMatrixInverse, q);
        n = Unit(TransformVector(viewpointMatrixInverse, n));
    }
    // Every Collision group among the hit's sensors gets the current time as its collideTime.
    for (YvNode* node : hit->sensors)
        if (node && node->IsA(&Yv2Collision::classType)) static_cast<Yv2Collision*>(node)->collideTime.setValue(Now());
    return 1;
}

// Returns 0 when no ground is found. It returns 1 when the ground is within avatarHeight, and q
// lifts the eye. It returns 2 when the ground is further away, and q drops the eye down to it.
int YView::GroundDetect(const Point3& e, Point3& q, Point3& g, Point3& n) {
    // An avatar height of zero turns gravity off.
    if (avatarHeight == 0) return 0;
    Point3 w = e;
    Point3 down = downDirectionDefault;
    if (!viewpointMatrixIsIdentity) {
        w = TransformPoint(viewpointMatrix, e);
        down = TransformVector(viewpointMatrix, downDirectionDefault);
    }
    // Normalized only when not zero.
    if (down.Length() > 0) down.Normalize();
    YRaySelectTraversal t;
    SetupRaySelect(t);
    t.mode = 2;
    t.computeDetails = true;
    t.ray.SetSegment(w, w + down);
    t.ray.tmax = 100000;
    TraverseWithoutAvatar(&t);
    YRayHit* hit = t.GetNearestHit();
    if (!hit) return 0;
    g = hit->worldPoint;
    n = WorldNormal(*hit, w);
    // Overwrites avatarHeight with the height scaled by the viewpoint matrix's x axis.
    avatarHeight = viewpointMatrixIsIdentity ? avatarHeightDefault
                                             : TransformVector(viewpointMatrix, Point3(avatarHeightDefault, 0, 0)).Length();
    const Point3 m = g - w;
    const float k = m.Length();
    int result = 1;
    Point3 move;
    // Example with height 1.6: ground 3 away gives result 2 and a move of 1.4 down. Ground 1 away
    // gives a move of 0.6 up. Ground at the eye lifts it by the full 1.6, against the down
    // direction.
    if (k > avatarHeight) {
        result = 2;
        move = Unit(m) * (k - avatarHeight);
    } else if (k > 0) {
        move = Unit(m) * -(avatarHeight - k);
    } else {
        move = down * -avatarHeight;
    }
    q = w + move;
    if (!viewpointMatrixIsIdentity) q = TransformPoint(viewpointMatrixInverse, q);
    return result;
}
