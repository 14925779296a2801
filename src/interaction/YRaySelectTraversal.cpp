/*
 * Casts the traversal's ray through a scene and records what it meets. Dispatch hands each node to
 * its own DoRaySelect, and shapes call back into the box tests here. Before each test the world
 * ray is moved into the current object space through the inverse model matrix. Accepted hits pass
 * through AddHit, which fills in the anchor sensors, the inline node and the path. In nearest-only
 * mode a single entry, hits[0], is kept, and ray.tmax shrinks to its distance, so later, farther
 * candidates fail their range checks early.
 */
#include "interaction/YRaySelectTraversal.h"

#include <cmath>

#include "base/CollisionVolume.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YvElement.h"
#include "vrml/YvProto.h"
#include "vrml/YvSFields.h"
#include "vrml/YvMFNode.h"

RT_DEFINE_TYPE(YRaySelectTraversal, YPathTraversal);

int YRaySelectTraversal::Dispatch(YNode* node) { return node->DoRaySelect(*this); }

namespace {

// Index of the largest absolute component; ties go to the earlier axis, and a zero vector gives 0.
int DominantAxis(const Point3& d) {
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax >= ay && ax >= az) return 0;
    return ay >= az ? 1 : 2;
}

// Storage for one more entry: doubled (at least 1) below 1024, else 1024 more.
template <class T>
void ReserveForAppend(std::vector<T>& v) {
    const size_t c = v.capacity();
    if (v.size() < c) return;
    // With capacity 0 the vector reserves 1, with 512 it reserves 1024, and with 1024 or 3000 it
    // reserves 2048 or 4024. Nothing happens while spare room remains.
    v.reserve(c < 1024 ? (c ? 2 * c : 1) : c + 1024);
}

}  // namespace

// ---------------------------------------------------------------- YRay

void YRay::Normalize() {
    const float length = direction.Length();
    if (length > 0) {
        direction = direction * (1.0f / length);
        // tmin and tmax are rescaled with the direction so they keep marking the same points. For
        // example, direction (0,3,4) with tmax 1 becomes (0,0.6,0.8) with tmax 5. A zero direction
        // is left as it is.
        tmin *= length;
        tmax *= length;
    }
    axis = DominantAxis(direction);
}

void YRay::SetSegment(const Point3& start, const Point3& end) {
    origin = start;
    direction = end - start;
    tmin = 0;
    // The parameter becomes the distance from start, so tmax is the segment's length. A
    // zero-length segment keeps a zero direction and tmax 0.
    tmax = direction.Length();
    if (tmax > 0) direction = direction * (1.0f / tmax);
    axis = DominantAxis(direction);
}

// ---------------------------------------------------------------- YRayHit

YRayHit::YRayHit() {
    box.SetEmpty();
    // Until a caller sets it, the matrix does not count as identity, so SetWorldPoint transforms
    // through it.
    hitMatrix.flags = Matrix4::kUnknown;
}

void YRayHit::AddSensor(YvNode* sensor) {
    ReserveForAppend(sensors);
    sensors.push_back(sensor);
}

namespace {

bool HoldsSensor(YvNode* node, YvNode* sensor) {
    // Looks for sensor as a direct child, through the children field or, for a proto instance
    // without one, through its body.
    if (const YvMFNode* children = node->getChildrenField()) {
        for (int i = 0; i < children->getNum(); ++i)
            if (children->get1Value(i) == sensor) return true;
    } else if (node->IsA(&YvProtoInstance::classType)) {
        const YvMFNode& body = static_cast<YvProtoInstance*>(node)->body;
        for (int i = 0; i < body.getNum(); ++i)
            if (body.get1Value(i) == sensor) return true;
    }
    return false;
}

int FindSensorEntry(const YvNodePath& path, YvNode* sensor) {
    // Searches from the tail toward the root, so the innermost group holding the sensor wins. The
    // result is -1 when no group holds it.
    for (int i = path.length() - 1; i >= 0; --i)
        if (YvNode* node = path.getNode(i); node && HoldsSensor(node, sensor)) return i;
    return -1;
}

void SetPair(const YvNodePath& path, int i, MatrixPair& pair) {
    path.getMatrixTo(pair.matrix, i);
    pair.inverse.SetInverse(pair.matrix);
    pair.identity = false;
}

}  // namespace

bool YRayHit::FindSensorGroup(YvNode* sensor, MatrixPair& pair) const {
    const int i = FindSensorEntry(path, sensor);
    if (i < 0) return false;
    SetPair(path, i, pair);
    return true;
}

bool YRayHit::GetSensorMatrix(YvNode* sensor, MatrixPair& pair, YvNodeRef& target) const {
    const int i = FindSensorEntry(path, sensor);
    if (i < 0) return false;
    SetPair(path, i, pair);
    // The target is the first subscene root at or below the sensor's group, or the path's tail
    // when there is none.
    YvNode* found = path.getTail();
    for (int k = i; k < path.length(); ++k) {
        YvNode* node = path.getNode(k);
        if (node && node->isSubsceneRoot()) {
            found = node;
            break;
        }
    }
    target = found;
    return true;
}

void YRayHitArray::Append(const YRayHit& hit) {
    ReserveForAppend(hits_);
    hits_.push_back(hit);
}

// ---------------------------------------------------------------- box tests

bool RayBoxIntersect(const Point3& origin, const Point3& direction, const Box3& box, float tmin, float tmax,
                     float& entry, float& exit) {
    constexpr float kParallel = 1e-10f;
    // Slab method: each axis narrows the interval [tn, tf]. For origin 0, direction (1,0,0) and a
    // box with x in [2,4], the result is entry 2 and exit 4. A component within 1e-10 of zero only
    // requires the origin to lie inside that slab, with the same tolerance.
    float tn = tmin, tf = tmax;
    for (int a = 0; a < 3; ++a) {
        const float o = origin[a], d = direction[a];
        float exitSide, entrySide;
        if (d < -kParallel) {
            exitSide = box.min[a];
            entrySide = box.max[a];
        } else if (d > kParallel) {
            exitSide = box.max[a];
            entrySide = box.min[a];
        } else {
            if (o < box.min[a] - kParallel || o > box.max[a] + kParallel) return false;
            continue;
        }
        const float t1 = (exitSide - o) / d;
        // The far plane lies before the interval, or the near plane after it, so the box is
        // missed.
        if (t1 < tn) return false;
        if (t1 <= tf) tf = t1;
        const float t2 = (entrySide - o) / d;
        if (t2 > tf) return false;
        if (t2 >= tn) tn = t2;
    }
    entry = tn;
    exit = tf;
    return true;
}

// ---------------------------------------------------------------- the traversal

YRaySelectTraversal::~YRaySelectTraversal() { ClearHits(); }

const Matrix4& YRaySelectTraversal::ModelMatrix() {
    // Built once. This is the reference returned when no model-matrix element is on the stack.
    static const Matrix4 identity = [] {
        Matrix4 m;
        m.SetIdentity();
        return m;
    }();
    YMatrixStack* m = GetModelMatrixElement();
    return m ? m->matrix : identity;
}

YRay YRaySelectTraversal::LocalRay() {
    YRay local = ray;
    YMatrixStack* m = GetModelMatrixElement();
    // The inverse is skipped for an identity matrix; Normalize then rescales the range for the
    // transformed direction.
    if (m && m->matrix.flags != Matrix4::kIdentity) {
        const Matrix4& inverse = m->GetInverse();
        local.origin = TransformPoint(inverse, ray.origin);
        local.direction = TransformVector(inverse, ray.direction);
    }
    local.Normalize();
    return local;
}

void YRaySelectTraversal::SetWorldPoint(YRayHit& hit) const {
    hit.worldPoint = hit.hitMatrix.flags == Matrix4::kIdentity ? hit.localPoint
                                                                : TransformPoint(hit.hitMatrix, hit.localPoint);
    const float d = ray.direction[ray.axis];
    // The distance is the world ray's parameter, computed along its dominant axis to avoid a small
    // divisor. For direction (0,0.6,0.8), origin z 0 and hit z 4, it is 5.
    hit.distance = d != 0 ? (hit.worldPoint[ray.axis] - ray.origin[ray.axis]) / d : 0.0f;
}

bool YRaySelectTraversal::HitsLocalBox(const Box3& box) {
    // In the collision modes, a box the collision volume cannot reach is rejected without a ray
    // test.
    if (mode >= 3 && collisionVolume && BoxesDisjoint(collisionVolume->box, ModelMatrix(), box)) return false;
    const YRay local = LocalRay();
    float entry, exit;
    return RayBoxIntersect(local.origin, local.direction, box, local.tmin, local.tmax, entry, exit) &&
           entry >= local.tmin && entry <= local.tmax;
}

bool YRaySelectTraversal::HitsBBoxFields(const YvSFVec3f& center, const YvSFVec3f& size) {
    // A size with non-positive x counts as unset and answers a hit.
    if (size.x <= 0) return true;
    const Point3 c(center.x, center.y, center.z), half(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f);
    return HitsLocalBox(Box3(c - half, c + half));
}

// An empty box is not tested and counts as a hit.
bool YRaySelectTraversal::HitsBox(const Box3& local) { return local.IsEmpty() || HitsLocalBox(local); }

int YRaySelectTraversal::SpeedBoxTest(YNode* object, const Box3& box, YRayHit& hit, YRay& local) {
    local = LocalRay();
    float entry, exit;
    if (!RayBoxIntersect(local.origin, local.direction, box, local.tmin, local.tmax, entry, exit)) return 0;
    if (entry < local.tmin || entry > local.tmax) return 0;
    // Only fills hit and local for a following face test; nothing is recorded.
    hit.object = object;
    hit.box = box;
    hit.hitMatrix = ModelMatrix();
    hit.localPoint = local.origin + entry * local.direction;
    SetWorldPoint(hit);
    return 1;
}

int YRaySelectTraversal::PickBox(YNode* object, const Box3& box) {
    const YRay local = LocalRay();
    float entry, exit;
    if (!RayBoxIntersect(local.origin, local.direction, box, local.tmin, local.tmax, entry, exit)) return 0;
    if (entry < local.tmin || entry > local.tmax) return 0;
    YRayHit hit;
    hit.object = object;
    hit.localPoint = local.origin + entry * local.direction;
    // The point goes through the current matrix; the record's own matrix stays unset.
    hit.worldPoint = TransformPoint(ModelMatrix(), hit.localPoint);
    // The distance is measured the same way as in SetWorldPoint.
    const float d = ray.direction[ray.axis];
    hit.distance = d != 0 ? (hit.worldPoint[ray.axis] - ray.origin[ray.axis]) / d : 0.0f;
    return AddHit(hit, true);
}

// ---------------------------------------------------------------- hits

YRayHit* YRaySelectTraversal::GetNearestHit() {
    YRayHit* best = nullptr;
    // Strictly less, so among equal distances the earliest hit is kept.
    for (int i = 0; i < hits.Count(); ++i)
        if (!best || hits[i].distance < best->distance) best = &hits[i];
    return best;
}

int YRaySelectTraversal::AddHit(YRayHit& hit, bool collect) {
    if (!hits.Empty() && nearestOnly) {
        // In nearest-only mode a hit no nearer than the stored one is dropped with 0, and equal
        // distances are dropped too. Context is collected only for accepted hits.
        if (!(hit.distance < hits[0].distance)) return 0;
        if (collect) CollectHitContext(hit);
        ray.tmax = hit.distance;
        hits[0] = hit;
        return 1;
    }
    if (collect) CollectHitContext(hit);
    // The first hit also narrows the ray, so later shapes are clipped to it.
    if (nearestOnly) ray.tmax = hit.distance;
    hits.Append(hit);
    return 1;
}

void YRaySelectTraversal::CollectHitContext(YRayHit& hit) {
    if (YStackableAttribute* e = GetElement(YvWWWAnchorElement::Kind())) {
        // The old sensors are cleared; then every anchor element pushed at the top element's level
        // is added, following the previous links.
        hit.sensors.clear();
        const int32_t pushedAt = e->level;
        for (; e && e->level == pushedAt; e = e->previous)
            if (YvNode* node = static_cast<YvElement*>(e)->node) hit.AddSensor(node);
    }
    if (computeDetails) {
        // The inline node is taken only when details are requested.
        if (auto* e = static_cast<YvElement*>(GetElement(YvWWWInlineElement::Kind()))) hit.inlineNode = e->node;
    }
    // The path is copied only when recordPath is set, since it is the costly part.
    if (recordPath) hit.path.setFromTraversalPath(pathFrame);
}
