/*
 * Defines the Event node, whose fields hold the state of a user event, and two nodes that describe
 * a hit. RayHitInfo is filled by a ray pick, and CollisionInfo by testing a shape's shell against
 * the scene. Both hit classes share one field table template and the fill method of YvHitInfoNode,
 * which is instantiated here for each of them. A query sets up a YRaySelectTraversal with
 * setUpQuery, walks the given start node or the browser's world through runQuery, and copies the
 * nearest hit into the fields. For CollisionInfo, the shape's shell is built when needed and
 * copied, and the copies go to the traversal with a collision context.
 */
#include "nodes/interaction/YvEvent.h"

#include "nodes/YNodeBrowser.h"
#include "base/CollisionVolume.h"
#include "geometry/YShell.h"
#include "interaction/YRaySelectTraversal.h"
#include "nodes/geometry/YvNodeShell.h"

RT_DEFINE_TYPE(YvEvent, YvNode);
RT_DEFINE_TYPE(YvRayHitInfo, YvNode);
RT_DEFINE_TYPE(YvCollisionInfo, YvNode);

namespace {
const YvFieldDecl kEventFields[] = {
    {"type", kYvEventOut, yvFieldOf<&YvEvent::type>},
    {"cancelBubble", kYvExposedField, yvFieldOf<&YvEvent::cancelBubble>},
    {"altKey", kYvEventOut, yvFieldOf<&YvEvent::altKey>},
    {"ctrlKey", kYvEventOut, yvFieldOf<&YvEvent::ctrlKey>},
    {"shiftKey", kYvEventOut, yvFieldOf<&YvEvent::shiftKey>},
    {"button", kYvEventOut, yvFieldOf<&YvEvent::button>},
    {"keyCode", kYvEventOut, yvFieldOf<&YvEvent::keyCode>},
    {"client", kYvEventOut, yvFieldOf<&YvEvent::client>},
    {"screen", kYvEventOut, yvFieldOf<&YvEvent::screen>},
    {"position", kYvEventOut, yvFieldOf<&YvEvent::position>},
    {"target", kYvEventOut, yvFieldOf<&YvEvent::target>},
    {"returnValue", kYvExposedField, yvFieldOf<&YvEvent::returnValue>},
};

// One table template serves both hit classes because they share member names; each instantiation
// points at its own class's members.
template <class C>
const YvFieldDecl kHitInfoFields[] = {
    {"hitPath", kYvExposedField, yvFieldOf<&C::hitPath>},
    {"hitNormal", kYvExposedField, yvFieldOf<&C::hitNormal>},
    {"hitPoint", kYvExposedField, yvFieldOf<&C::hitPoint>},
    {"hitTexCoord", kYvExposedField, yvFieldOf<&C::hitTexCoord>},
    {"hitNormalLocal", kYvExposedField, yvFieldOf<&C::hitNormalLocal>},
    {"hitPointLocal", kYvExposedField, yvFieldOf<&C::hitPointLocal>},
    {"hitMatrix", kYvExposedField, yvFieldOf<&C::hitMatrix>},
    {"hitInfo", kYvExposedField, yvFieldOf<&C::hitInfo>},
};
}  // namespace

YvClassFields YvEvent::fields(kEventFields);
YvClassFields YvRayHitInfo::fields(kHitInfoFields<YvRayHitInfo>);
YvClassFields YvCollisionInfo::fields(kHitInfoFields<YvCollisionInfo>);

// ---------------------------------------------------------------- YvEvent

YvEvent::YvEvent() { fields.attach(this); }

YvFieldData* YvEvent::getFieldData() { return fields.data(); }

// Events draw nothing and ignore field changes; both methods return 0.
int YvEvent::Do(YTraversal&) { return 0; }

int YvEvent::OnFieldChanged(YvField*) { return 0; }

// Buttons are packed as bit 1 left, 2 right and 4 middle, so left and middle held give 5. Only
// button and client are set.
void YvEvent::setMouse(float x, float y, uint32_t keyFlags) {
    int32_t b = 0;
    if (keyFlags & kLeftButton) b |= 1;
    if (keyFlags & kRightButton) b |= 2;
    if (keyFlags & kMiddleButton) b |= 4;
    button.setValue(b);
    client.setValue(x, y);
}

// ---------------------------------------------------------------- hit information

YvRayHitInfo::YvRayHitInfo() { fields.attach(this); }

YvFieldData* YvRayHitInfo::getFieldData() { return fields.data(); }

template <class Self>
void YvHitInfoNode<Self>::fill(const YRayHit& hit) {
    // hitNormal is the hit's normal passed through hitMatrix and normalized when non-zero. The
    // local point and normal are stored as they come.
    Point3 normal = TransformVector(hit.hitMatrix, hit.normal);
    if (normal.Length() > 0) normal.Normalize();
    hitNormal.setValue(normal.x, normal.y, normal.z);
    hitTexCoord.setValue(hit.texCoord.x, hit.texCoord.y);
    hitPoint.setValue(hit.worldPoint.x, hit.worldPoint.y, hit.worldPoint.z);
    hitPointLocal.setValue(hit.localPoint.x, hit.localPoint.y, hit.localPoint.z);
    hitNormalLocal.setValue(hit.normal.x, hit.normal.y, hit.normal.z);
    hitMatrix.setValue(hit.hitMatrix);
    // The lists change without events.
    const bool infoNotify = hitInfo.enableNotify(false);
    hitInfo.setNum(4);
    for (int32_t i = 0; i < 4; ++i) hitInfo.set1Value(i, hit.hitInfo[i]);
    hitInfo.enableNotify(infoNotify);
    const bool pathNotify = hitPath.enableNotify(false);
    // hitPath is resized to the path's length and takes one node for each step of the hit path.
    hitPath.setNum(hit.path.length());
    for (int i = 0; i < hit.path.length(); ++i) hitPath.set1Value(i, hit.path.getNode(i));
    hitPath.enableNotify(pathNotify);
}

template class YvHitInfoNode<YvRayHitInfo>;
template class YvHitInfoNode<YvCollisionInfo>;

namespace {
// A traversal of the browser's with its cameras, in the given mode, asking
// for the normal and texture coordinate of each hit.
void setUpQuery(YRaySelectTraversal& t, YNodeBrowser* browser, int32_t mode) {
    // The callers use mode 1 for ray hits and mode 3 for collisions. Without a browser, both
    // cameras are left unset.
    t.browser = browser;
    t.mode = mode;
    t.exactTest = 2;
    t.recordPath = true;
    t.computeDetails = true;
    if (browser) {
        t.SetViewerCamera(browser->GetDisplayCamera());
        t.SetCamera(browser->GetDisplayCamera());
    }
}

// Walks start, else the browser's world; the nearest result.
YRayHit* runQuery(YRaySelectTraversal& t, YNodeBrowser* browser, YvNode* start) {
    // Elements and earlier hits are reset before each walk. A null start needs a browser, and both
    // callers check for one.
    t.InitElements();
    t.PushDefaultVrmlElements();
    t.ClearHits();
    if (start) start->Traverse(&t);
    else browser->TraverseWorld(&t);
    return t.GetNearestHit();
}
}  // namespace

bool YvRayHitInfo::computeRayHit(YNodeBrowser* browser, const Point3& from, const Point3& to, YvNode* start) {
    // A browser or a start node is needed to walk. The ray runs from from to to, with the eye at
    // from.
    if (!browser && !start) return false;
    YRaySelectTraversal t;
    setUpQuery(t, browser, 1);
    t.eye = from;
    t.ray.SetSegment(from, to);
    YRayHit* hit = runQuery(t, browser, start);
    if (!hit) return false;
    fill(*hit);
    return true;
}

YvCollisionInfo::YvCollisionInfo() { fields.attach(this); }

YvFieldData* YvCollisionInfo::getFieldData() { return fields.data(); }

bool YvCollisionInfo::computeCollision(YNodeBrowser* browser, YvNode* geometry, const Matrix4* placement,
                                       YvNode* start) {
    // Only a YvNodeShell geometry can be tested; any other geometry, or having nothing to walk,
    // returns false.
    if ((!browser && !start) || !geometry || !geometry->IsA(&YvNodeShell::classType)) return false;
    auto* node = static_cast<YvNodeShell*>(geometry);
    YRaySelectTraversal t;
    setUpQuery(t, browser, 3);
    // A missing shell is first built with a fresh element stack, and a shell with no vertices
    // returns false.
    if (!node->getShell()) {
        t.InitElements();
        t.PushDefaultVrmlElements();
        node->BuildShell(t);
    }
    YShell* shell = node->getShell();
    if (!shell || shell->vertices.count == 0) return false;
    // The search moves the volume's vertices: it works on copies.
    YvRef<YShell> volume(new YShell(shell->vertices.count, shell->vertices.data, shell->faces.count, shell->faces.data));
    YvRef<YShell> scratch(new YShell(shell->vertices.count, shell->vertices.data, shell->faces.count, shell->faces.data));
    volume->BuildCollisionModel();
    Matrix4 m;
    m.SetIdentity();
    // The placement positions the volume; without one, the volume stays at the identity.
    if (placement) m = *placement;
    Matrix4 identity;
    identity.SetIdentity();
    RapidContext context;
    // The collision search is set to stop at the first contact.
    context.contactMode = kRapidFirstContact;
    CollisionVolume box(m, identity, volume->vertices, PlaneArray());
    t.collisionContext = &context;
    t.volumeShell = volume.get();
    t.scratchShell = scratch.get();
    t.volumeMatrix = m;
    t.collisionVolume = &box;
    // Groups test their boxes against the volume and a ray from its centre.
    const Point3 centre = (box.box.min + box.box.max) * 0.5f;
    // The segment has zero length and sits at the centre of the volume's box. Example: a box from
    // 0 0 0 to 2 2 2 puts it at 1 1 1.
    t.ray.SetSegment(centre, centre);
    YRayHit* hit = runQuery(t, browser, start);
    if (!hit) return false;
    fill(*hit);
    return true;
}
