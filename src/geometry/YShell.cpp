// YShell storage, setters, getters and the change protocol.
#include "geometry/YShell.h"

#include <cstring>
#include <utility>
#include <vector>

#include "base/CollisionVolume.h"
#include "geometry/YShellPicker.h"
#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YObject, YvNode);
RT_DEFINE_TYPE(YShell, YObject);

// Starts empty, so getBBox reports false until a box is computed.
YObject::YObject() { bbox.SetEmpty(); }
YObject::~YObject() = default;

namespace {

// Shared by every shell: InitState copies it into props, and only the build-strips bit is changed
// here.
uint32_t theDefaultProps = 0;

// Sets arr to n points copied from src. A borrowed buffer is copied into owned
// storage first, so the lender's buffer is never written; when src is the array's
// own buffer only the length changes.
template <class Array, class T>
void CopyElements(Array& arr, int n, const T* src) {
    if (n < 0) n = 0;
    // A source inside this array's own storage but not at its start is copied out first, so that
    // resizing cannot invalidate it; the copy is then used as an outside source.
    if (src && src != arr.data && arr.data && src >= arr.data && src < arr.data + arr.capacity) {
        std::vector<T> copy(src, src + n);  // a part of this array's own storage
        CopyElements(arr, n, copy.data());
        return;
    }
    // When the source is the array's own buffer the elements are already in place and only the
    // length changes.
    if (src && src == arr.data) {
        if (n > arr.capacity || arr.borrowed) arr.SetLength(n, true);
        else arr.count = n;
        return;
    }
    if (arr.borrowed || n > arr.capacity) arr.SetLength(n, true);
    else arr.count = n;
    // Elements are copied only when the length came out as n; a null source or n of 0 sets the
    // length alone.
    if (src && arr.count == n && n > 0) std::memmove(static_cast<void*>(arr.data), src, sizeof(T) * size_t(n));
}

void CopyPoints(PointArray& arr, int n, const Point3* src) { CopyElements(arr, n, src); }
void CopyInts(IntArray& arr, int n, const int32_t* src) { CopyElements(arr, n, src); }

// Lengthens arr to n (owned) with the new entries set to fill; never shortens it.
template <class A, class T>
void ExtendTo(A& arr, int n, const T& fill) {
    // The array is made owned even when it need not grow, so later writes never reach a lender's
    // buffer.
    arr.MakeOwned();
    int old = arr.count;
    if (n <= old) return;
    arr.SetLength(n);
    for (int i = old; i < arr.count; ++i) arr[i] = fill;
}

void NormalizeFrom(PointArray& arr, int first) {
    for (int i = first; i < arr.count; ++i) arr[i].Normalize();
}

}  // namespace

uint32_t YShell::GetDefaultProps() { return theDefaultProps; }

void YShell::SetDefaultBuildStrips(bool on) {
    theDefaultProps = on ? (theDefaultProps | kBuildStrips) : (theDefaultProps & ~kBuildStrips);
}

YShell::YShell() { InitState(); }

YShell::YShell(int n, const Point3* points, int length, const int32_t* list) {
    InitState();
    SetVertices(n, points);
    SetFaceList(length, list);
}

YShell::YShell(int a, int b, const Point3* points) {
    InitState();
    SetVertices(a > 0 && b > 0 ? a * b : 0, points);
    // a × b vertices, none when either is not positive; faceCount is zeroed so that GetFaceCount
    // counts the grid faces afresh.
    MakeGridFaces(faces, b, a, true, false, false);
    faceCount = 0;
    changed |= kChangedFaces;
}

YShell::~YShell() = default;

void YShell::InitState() {
    // kChangedCreated makes the first Update mark counts, box and collision stale and count the
    // faces; a countedLength_ of -1 forces that count.
    props = theDefaultProps;
    changed = kChangedCreated;
    stale = 0;
    present = 0;
    collisionModel.reset();
    facePlanes.clear();
    edges.clear();
    for (int32_t& c : attributeCounts) c = 0;
    faceCount = 0;
    countedLength_ = -1;
}

bool YShell::getBBox(Box3& box) {
    box = GetBoundingBox();
    // Reports false when max.x is below min.x, as for the box SetEmpty leaves.
    return box.max.x >= box.min.x;
}

YvNode* YShell::convertTo(const RtType* type, int /*flag*/) {
    // Matches only the exact type, not a base or derived one; the flag is ignored.
    return GetType().Get() == type ? this : nullptr;
}

const Box3& YShell::GetBoundingBox() {
    // kChangedVertices stays set until Update clears it, so every call before then recomputes the
    // box.
    if ((stale & kStaleBox) || (changed & kChangedVertices)) {
        bbox.SetEmpty();
        ComputeBoundingBox(bbox);
        stale &= ~kStaleBox;
    }
    return bbox;
}

int YShell::UpdateAndStrip() {
    int result = Update();
    if (stale & kStaleStrips) ComputeTriangleStrips(0);
    return result;
}

int YShell::Update() {
    const uint32_t c = changed;
    // Turns pending change bits into stale bits for the lazy getters and the device buffers, then
    // leaves only kChangedTouched. The present mask records which arrays have storage: 0x1
    // vertices, 0x2 normals, 0x4 colours, 0x8 parameters, 0x200 face normals, 0x400 face colours.
    if (c == 0) return 0;
    present = 0;
    if (vertices.data) present |= 0x1;
    if (vertexNormals.data) present |= 0x2;
    if (vertexColors.data) present |= 0x4;
    if (vertexParameters.data) present |= 0x8;
    if (faceNormals.data) present |= 0x200;
    if (faceColors.data) present |= 0x400;

    if (c & (kChangedVertices | kChangedCreated)) stale |= kStaleCounts | kStaleBox | kStaleCollision;
    if (c & (kChangedVertices | kChangedVertexAttributes))
        stale |= (c & kChangedVertexCount) ? kStaleDeviceRebuild : kStaleDeviceRefill;
    if (c & kChangedFaceAttributes) stale |= kStaleDeviceRebuild;
    if (c & (kChangedVertices | kChangedFaces)) stale |= kStaleCounts | kStaleFaceNormals | kStaleVertexNormals;
    if (c & (kChangedFaces | kChangedCreated)) {
        props &= ~(kAllTriangles | kHasHoles);
        stale |= kStaleCollision | kStaleDeviceRebuild;
        // Zeroing first makes GetFaceCount count anew instead of returning the old count.
        faceCount = 0;
        faceCount = GetFaceCount();
        if (props & kEdgesPresent) {
            edges.clear();
            edges.shrink_to_fit();
            props &= ~kEdgesPresent;
        }
        // Strips are either marked for UpdateAndStrip to rebuild or dropped, so stale strips never
        // survive a face change.
        if (props & kBuildStrips) {
            stale |= kStaleStrips;
        } else if (primitives.count > 0) {
            primitives = IntArray();
        }
        stale |= kStaleDeviceRebuild;
    }
    changed = kChangedTouched;
    return 1;
}

void YShell::SetVertices(int n, const Point3* points) {
    // kChangedVertexCount is set only when the count differs, which is what lets Update choose a
    // refill over a rebuild.
    if (n != vertices.count) changed |= kChangedVertexCount;
    CopyPoints(vertices, n, points);
    changed |= kChangedVertices;
    stale |= kStaleBox;
}

void YShell::SetVertices(PointArray&& points) {
    if (points.count != vertices.count) changed |= kChangedVertexCount;
    vertices = std::move(points);
    changed |= kChangedVertices;
    stale |= kStaleBox;
}

void YShell::SetVertexNormals(PointArray&& normals) {
    vertexNormals = std::move(normals);
    changed |= kChangedVertexAttributes;
    // Supplied normals count as current, so GetVertexNormals will not replace them.
    stale &= ~kStaleVertexNormals;
}

void YShell::SetVertexColors(PointArray&& colors) {
    vertexColors = std::move(colors);
    changed |= kChangedVertexAttributes;
}

void YShell::SetVertexParameters(PointArray&& parameters) {
    vertexParameters = std::move(parameters);
    changed |= kChangedVertexAttributes;
}

void YShell::SetVerticesNoCopy(int n, Point3* points) {
    if (n != vertices.count) changed |= kChangedVertexCount;
    // The vertices then point at the caller's buffer; the copying setters and ExtendTo switch to
    // owned storage before they write.
    vertices.Borrow(n < 0 ? 0 : n, points);
    changed |= kChangedVertices;
    stale |= kStaleBox;
}

void YShell::SetVertexNormals(int n, const Point3* normals, bool normalise) {
    CopyPoints(vertexNormals, n, normals);
    if (normalise) NormalizeFrom(vertexNormals, 0);
    changed |= kChangedVertexAttributes;
    stale &= ~kStaleVertexNormals;
}

void YShell::SetVertexNormalsCopy(int n, Point3* normals, bool copy) {
    if (copy) {
        SetVertexNormals(n, normals, true);
        return;
    }
    vertexNormals.Borrow(n < 0 ? 0 : n, normals);
    changed |= kChangedVertexAttributes;
    stale &= ~kStaleVertexNormals;
}

void YShell::SetVertexColors(int n, const Point3* colors) {
    CopyPoints(vertexColors, n, colors);
    changed |= kChangedVertexAttributes;
}

void YShell::SetVertexColorsNoCopy(int n, Point3* colors) {
    vertexColors.Borrow(n < 0 ? 0 : n, colors);
    changed |= kChangedVertexAttributes;
}

void YShell::SetVertexParameters(int n, const Point3* parameters) {
    CopyPoints(vertexParameters, n, parameters);
    changed |= kChangedVertexAttributes;
}

void YShell::SetVertexParametersNoCopy(int n, Point3* parameters) {
    vertexParameters.Borrow(n < 0 ? 0 : n, parameters);
    changed |= kChangedVertexAttributes;
}

void YShell::SetFaceNormals(int n, const Point3* normals, bool normalise) {
    CopyPoints(faceNormals, n, normals);
    if (normalise) NormalizeFrom(faceNormals, 0);
    ExtendTo(faceNormals, GetFaceCount(), Point3(0, 0, 1));
    // Update runs before the stale bit is cleared, so pending face changes cannot mark the
    // supplied normals stale again. The padding uses (0,0,1) up to the face count.
    Update();
    changed |= kChangedFaceAttributes;
    stale &= ~kStaleFaceNormals;
}

void YShell::SetFaceColors(int n, const Point3* colors) {
    CopyPoints(faceColors, n, colors);
    ExtendTo(faceColors, GetFaceCount(), Point3(1, 1, 1));
    changed |= kChangedFaceAttributes;
}

void YShell::SetFaceColorsIndexed(int count, const int32_t* indices, int colorCount, const Point3* colors) {
    // Example: 3 faces, indices [1, 5] and 2 colours give [colors[1], white, white]. The length is
    // the larger of the face and index counts, and any missing input clears the face colours.
    if (count > 0 && indices && colorCount > 0 && colors) {
        int faces = GetFaceCount();
        faceColors.MakeOwned();
        faceColors.SetLength(faces > count ? faces : count);
        for (int i = 0; i < faceColors.count; ++i) {
            int k = i < count ? indices[i] : -1;
            faceColors[i] = k >= 0 && k < colorCount ? colors[k] : Point3(1, 1, 1);
        }
    } else {
        faceColors = PointArray();
    }
    changed |= kChangedFaceAttributes;
}

void YShell::SetFaceColorIndices(int n, const int32_t* indices) {
    CopyInts(faceColorIndices, n, indices);
    ExtendTo(faceColorIndices, GetFaceCount(), int32_t(0));
    changed |= kChangedFaceAttributes;
}

void YShell::SetFaceList(int n, const int32_t* list) {
    // Clearing the count and the triangle and hole marks makes GetFaceCount recount the new list.
    CopyInts(faces, n, list);
    faceCount = 0;
    countedLength_ = -1;
    changed |= kChangedFaces;
    props &= ~(kAllTriangles | kHasHoles);
}

void YShell::SetFaceList(IntArray&& list) {
    faces = std::move(list);
    faceCount = 0;
    countedLength_ = -1;
    changed |= kChangedFaces;
    props &= ~(kAllTriangles | kHasHoles);
}

void YShell::SetGeometry(int n, const Point3* points, int length, const int32_t* list) {
    SetVertices(n, points);
    SetFaceList(length, list);
}

void YShell::SetPrimitives(int n, const int32_t* list) {
    CopyInts(primitives, n, list);
    changed |= kChangedPrimitives;
}

void YShell::SetEdges(int n, const EdgePair* pairs) {
    // Null pairs or n <= 0 leave the edges empty, yet kEdgesPresent is still set.
    edges.assign(pairs, pairs + (pairs && n > 0 ? n : 0));
    props |= kEdgesPresent;
}

void YShell::SetEdgesNoCopy(std::vector<EdgePair>&& pairs) {
    edges = std::move(pairs);
    props |= kEdgesPresent;
}

PointArray& YShell::GetVertexNormals() {
    // Computed lazily, when there are none or Update marked them stale.
    if (vertexNormals.count == 0 || (stale & kStaleVertexNormals)) ComputeVertexNormals();
    return vertexNormals;
}

PointArray& YShell::GetFaceNormals() {
    if (faceNormals.count == 0 || (stale & kStaleFaceNormals)) ComputeFaceNormals(false);
    return faceNormals;
}

int YShell::FindVertex(const Point3& point, float& squaredDistance) const {
    return vertices.FindNearest(point, squaredDistance);
}

int YShell::CopyVertices(int n, Point3* out) const {
    // Copies min(n, vertex count) points and returns that count; 0 for a null out or nothing to
    // copy.
    int k = n < vertices.count ? n : vertices.count;
    if (k <= 0 || !out) return 0;
    std::memcpy(static_cast<void*>(out), vertices.data, sizeof(Point3) * size_t(k));
    return k;
}

int YShell::GetVertexInfo(int i, VertexInfo& record) const {
    // Fields whose array is too short for i keep the caller's values; the result is 0 in every
    // case.
    if (i < 0) return 0;
    if (vertices.count > i) record.position = vertices[i];
    if (vertexNormals.count > i) record.normal = vertexNormals[i];
    if (vertexColors.count > i) record.color = vertexColors[i];
    if (vertexParameters.count > i) record.parameter = vertexParameters[i];
    return 0;
}

void YShell::SetVertexInfo(int i, const VertexInfo& record) {
    if (i < 0) return;
    if (vertices.count > i) vertices[i] = record.position;
    if (vertexNormals.count > i) vertexNormals[i] = record.normal;
    if (vertexColors.count > i) vertexColors[i] = record.color;
    if (vertexParameters.count > i) vertexParameters[i] = record.parameter;
}

int YShell::GetVertexIndices(int i, VertexIndices& record) const {
    if (i < 0) return 0;
    // In a plain shell every attribute is indexed by the vertex index itself.
    if (vertices.count > i) record.position = i;
    if (vertexNormals.count > i) record.normal = i;
    if (vertexColors.count > i) record.color = i;
    if (vertexParameters.count > i) record.parameter = i;
    return 0;
}

int YShell::GetAttributeCounts(int32_t counts[4]) const {
    counts[0] = vertices.count;
    counts[1] = vertexNormals.count;
    counts[2] = vertexColors.count;
    counts[3] = vertexParameters.count;
    return 0;
}

const int32_t* YShell::GetAttributeCountsCached() {
    // Refreshed only when Update has set kStaleCounts.
    if (stale & kStaleCounts) {
        GetAttributeCounts(attributeCounts);
        stale &= ~kStaleCounts;
    }
    return attributeCounts;
}

int YShell::CountFaces() const { return CountFacesFrom(faces, 0); }

int YShell::GetFaceList(IntArray& list) const {
    list.Assign(faces.count, faces.data);
    return faces.count;
}

void YShell::MarkFacesChanged() {
    faceCount = 0;
    countedLength_ = -1;
    changed |= kChangedFaces;
    // The marks derived from the old list go with it (GetFaceCount sets them
    // again): a shell counted while empty would else pass for all triangles.
    props &= ~(kAllTriangles | kHasHoles);
}

// ---- Slots ----

int YShell::Do(YBBoxTraversal& t) {
    // A shell with no vertices adds nothing and returns 0. The box is computed afresh rather than
    // taken from the cache.
    if (vertices.count == 0) return 0;
    Box3 box;
    box.SetEmpty();
    ComputeBoundingBox(box);
    if (!box.IsEmpty()) t.AddBox(box);
    return 1;
}

int YShell::Render(YglRenderTraversal& t) {
    YShellDrawer* drawer = ShellDrawer();
    return drawer ? drawer->DrawShell(*this, t) : 0;
}

int YShell::Do(YPathTraversal& t) {
    YShellPicker* picker = ShellPicker();
    return picker ? picker->PickShell(*this, t) : 0;
}

int YShell::ClassifyVolume(const IntArray& list, const CollisionVolume& volume, int& face) {
    const Box3& box = GetBoundingBox();
    Matrix4 identity;
    identity.SetIdentity();
    // Returns 2 when the boxes are disjoint or the box lies on the far side of a volume plane, -1
    // without face normals, and 1 or 2 as the point classification gives them.
    if (BoxesDisjoint(volume.box, identity, box)) return 2;
    for (int k = 0; k < volume.planes.count; ++k)
        if (ClassifyBoxPlane(box, volume.planes[k]) == 2) return 2;
    const PointArray& normals = GetFaceNormals();
    if (normals.count == 0) return -1;
    IntArray masks;
    const int where = volume.ClassifyPoints(vertices, masks);
    if (where == 1) return 1;
    if (where == 2) return 2;
    int index = -1;
    FaceWalker walk(list);
    FaceEntry e;
    while (walk.Next(e)) {
        // Holes are skipped, so index counts only real faces and stays aligned with the face
        // normals.
        if (e.IsHole()) continue;
        ++index;
        if (e.n < 3 || index >= normals.count) continue;
        // ANDs the point masks of the corners; a nonzero result means all corners share a bit, and
        // the face is skipped. Example: masks 0b01, 0b11 and 0b01 give 0b01.
        int shared = ~0;
        const Point3* v0 = nullptr;
        for (int k = 0; k < e.n; ++k) {
            const Point3* p = FaceCornerPosition(e.indices[k]);
            if (!p) continue;
            if (!v0) v0 = p;
            const int at = int(p - vertices.data);
            shared &= at >= 0 && at < masks.count ? masks[at] : 0;
        }
        if (!v0 || shared) continue;
        // The plane through the first corner with the face normal; volume points on both sides (d
        // > 0 and d < 0) make the face a crossing, reported as 3 with its index.
        const Plane3 plane(normals[index], -Dot(normals[index], *v0));
        bool above = false, below = false;
        for (int k = 0; k < volume.points.count; ++k) {
            const float d = plane.Evaluate(volume.points[k]);
            above = above || d > 0;
            below = below || d < 0;
        }
        if (above && below) {
            face = index;
            return 3;
        }
    }
    // 2 when no face straddles the volume.
    return 2;
}
