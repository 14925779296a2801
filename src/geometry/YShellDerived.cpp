// Data derived from a shell's vertices and faces (face count, box, centre, plane,
// face and vertex normals, colours, edges, strips, collision model), copying, and
// growing a shell by vertices, faces and whole shells. Every face walk stays inside
// the list and skips indices outside the vertex arrays.
#include "geometry/YShell.h"

#include "base/Matrix4.h"
#include "geometry/TriangleStrips.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Removes count entries from first (a negative count removes to the end).
template <class A>
void RemoveRange(A& arr, int first, int count) {
    // Returns when there is nothing to remove, or when first lies outside the array. An overlong
    // or negative count is cut to the entries that remain. For example, 10 entries with first 7
    // and count 5 remove only 3.
    if (arr.count == 0 || first < 0 || first >= arr.count) return;
    if (count < 0 || count > arr.count - first) count = arr.count - first;
    // The array is made owned before the shift, so the entries are moved within storage the array
    // holds itself.
    arr.MakeOwned();
    // Entries after the removed run slide down over it. With 10 entries, first 2 and count 3, the
    // tail is 5: entries 5..9 move to 2..6, and the length becomes 7.
    int tail = arr.count - first - count;
    std::memmove(static_cast<void*>(arr.data + first), arr.data + first + count, sizeof(arr.data[0]) * size_t(tail));
    arr.SetLength(arr.count - count);
}

}  // namespace

// A positive faceCount is the cached answer, so a count of 0 is recounted on every call.
// countedLength_ records the list length only when the last entry ends at the list's end, which
// lets AppendFaces count appended faces on their own. Props bits are only set here: an empty list
// (count 0, triangles 0) sets kAllTriangles too.
int YShell::GetFaceCount() {
    if (faceCount > 0) return faceCount;
    int holes = 0, triangles = 0;
    bool whole = true;
    int count = CountFaceKinds(faces, 0, holes, triangles, &whole);
    faceCount = count;
    countedLength_ = whole ? faces.count : -1;
    if (triangles == count) props |= kAllTriangles;
    if (holes > 0) props |= kHasHoles;
    return count;
}

void YShell::ComputeBoundingBox(Box3& box) const {
    // An empty shell leaves box as the caller passed it. Otherwise the first vertex seeds both
    // corners and every later vertex extends them.
    if (vertices.count == 0) return;
    box.min = box.max = vertices[0];
    for (int i = 1; i < vertices.count; ++i) vertices[i].ExtendBox(box.min, box.max);
}

void YShell::ComputeCenter(Point3& point) const {
    if (vertices.count == 0) return;
    // The sums are kept in double and scaled once by the reciprocal of the count. With no
    // vertices, point is left as the caller passed it.
    double sum[3] = {0, 0, 0};
    for (const Point3& p : vertices) {
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
    }
    double r = 1.0 / double(vertices.count);
    point.Set(float(sum[0] * r), float(sum[1] * r), float(sum[2] * r));
}

int YShell::IsOutsideBBox(const Point3& p) {
    // GetBoundingBox may recompute a stale box first. The result is 0 inside the box and 1 outside
    // it.
    const Box3& box = GetBoundingBox();
    return box.Contains(p) ? 0 : 1;
}

int YShell::GetPlane(Plane3& plane) {
    // A list of three or fewer entries cannot hold even one triangle, since [3, a, b, c] takes
    // four entries.
    if (faces.count <= 3) return 0;
    PointArray& normals = GetFaceNormals();
    if (normals.count == 0) return 0;
    // The plane takes the first face's normal, normalised, and passes through the first corner of
    // the first non-hole face that has corners. If that corner has no position, the origin is used
    // and d becomes 0.
    Point3 n = normals[0];
    n.Normalize();
    FaceWalker walk(faces);
    FaceEntry e;
    Point3 first(0, 0, 0);
    while (walk.Next(e)) {
        if (e.IsHole() || e.n == 0) continue;
        if (const Point3* p = FaceCornerPosition(e.indices[0])) first = *p;
        break;
    }
    plane.normal = n;
    // With d = -n·p, every point x on the plane gives n·x + d = 0.
    plane.d = -Dot(n, first);
    // faceCount is read as the face-normal computation left it. A single face or a kPlanar shell
    // answers 1; otherwise the plane only describes the first face and the face count is returned.
    if (faceCount == 1 || (props & kPlanar)) return 1;
    return faceCount;
}

int YShell::ComputeFaceNormals(bool withPlanes) {
    // The stale mark is cleared before any early return, so an empty or failed computation still
    // counts as done until the next Update marks it again.
    stale &= ~kStaleFaceNormals;
    if (faces.count == 0) return 0;
    if (faceCount <= 0) faceCount = CountFaces();
    const int count = faceCount;
    if (count <= 0) return 0;
    faceNormals.MakeOwned();
    faceNormals.SetLength(count);
    // When SetLength cannot reach count, the result is 0 and the props bit is not set.
    if (faceNormals.count != count) return 0;
    if (withPlanes) facePlanes.assign(size_t(count), FacePlane{0, 0});

    FaceWalker walk(faces);
    FaceEntry e;
    int face = -1;
    while (walk.Next(e)) {
        // Holes are skipped and `face` counts only outer faces. So hole loops never bend a face's
        // normal, and faces beyond count end the walk.
        if (e.IsHole()) continue;
        if (++face >= count) break;
        // A face with fewer than 3 corners, or with any corner out of range, keeps the normal (0,
        // 0, 1) and distance 0. Its N stays zero, so its plane keeps axes 0 and 1.
        Point3 normal(0, 0, 1), N(0, 0, 0);
        float distance = 0;
        bool usable = e.n >= 3;
        for (int k = 0; usable && k < e.n; ++k) usable = ValidIndex(e.indices[k], vertices.count);
        if (usable) {
            Point3 mean(0, 0, 0);
            for (int k = 0; k < e.n; ++k) {
                const Point3& a = vertices[e.indices[k]];
                const Point3& b = vertices[e.indices[(k + 1) % e.n]];
                // This is Newell's sum over the polygon's edges; for a planar face its length is
                // twice the area. Take the triangle (0,0,0), (1,0,0), (0,1,0): only the edge from
                // (1,0,0) to (0,1,0) adds to z, giving (1-0)*(0+1) = 1, so N = (0, 0, 1).
                N.x += (a.y - b.y) * (a.z + b.z);
                N.y += (a.z - b.z) * (a.x + b.x);
                N.z += (a.x - b.x) * (a.y + b.y);
                mean.Add(a);
            }
            mean.DivideBy(float(e.n));
            normal = N;
            normal.Normalize();
            // The plane passes through the mean of the corners, which also steadies the result on
            // faces that are not quite planar.
            distance = -Dot(normal, mean);
        }
        faceNormals[face] = normal;
        // The projection drops the largest component of N. For N = (3, 1, 1) it keeps y and z, so
        // axes = 1 | (2 << 2) = 9. For N = (0, 0, 1), and for ties, it keeps x and y. Planes are
        // filled whenever the vector holds entries, not only when withPlanes asks.
        if (!facePlanes.empty()) {
            float ax = std::fabs(N.x), ay = std::fabs(N.y), az = std::fabs(N.z);
            uint32_t first = 0, second = 1;
            if (ax > ay && ax > az) first = 1, second = 2;
            else if (ay > ax && ay > az) first = 0, second = 2;
            facePlanes[size_t(face)] = FacePlane{distance, first | (second << 2)};
        }
    }
    props |= kFaceNormalsComputed;
    // Stored face normals follow kFlipNormals. Vertex normals built from them therefore point the
    // same way.
    if (props & kFlipNormals)
        for (Point3& n : faceNormals) n = n * -1.0f;
    return 1;
}

int YShell::ComputeVertexNormals() {
    // As with face normals, the stale mark clears even when the result is -1.
    stale &= ~kStaleVertexNormals;
    if (faces.count == 0) return 0;
    int count = faceCount > 0 ? faceCount : GetFaceCount();
    if (count <= 0) return -1;
    PointArray& normals = GetFaceNormals();
    if (normals.count == 0) return -1;
    vertexNormals.MakeOwned();
    // The array only grows to the vertex count. Any longer array is zeroed and normalised in full.
    if (vertexNormals.count < vertices.count) vertexNormals.SetLength(vertices.count);
    if (vertexNormals.count == 0) return -1;
    for (Point3& n : vertexNormals) n.Set(0, 0, 0);

    FaceWalker walk(faces);
    FaceEntry e;
    int face = -1;
    while (walk.Next(e)) {
        // A hole entry does not advance `face`. Its corners therefore take the normal of the face
        // it belongs to, and a hole at the very start of the list (face still -1) is skipped.
        if (!e.IsHole()) ++face;
        if (face < 0 || face >= normals.count) continue;
        for (int k = 0; k < e.n; ++k)
            if (ValidIndex(e.indices[k], vertexNormals.count)) vertexNormals[e.indices[k]].Add(normals[face]);
    }
    // Each vertex normal is the unweighted sum of the normals of the faces that use it,
    // normalised.
    for (Point3& n : vertexNormals) n.Normalize();
    props |= kVertexNormalsComputed;
    return 1;
}

int YShell::FlipNormals() {
    // Toggling the flag and negating every present normal keeps the arrays in step with the flag.
    // The result is the new flag state.
    props ^= kFlipNormals;
    faceNormals.MakeOwned();
    for (Point3& n : faceNormals) n = n * -1.0f;
    vertexNormals.MakeOwned();
    for (Point3& n : vertexNormals) n = n * -1.0f;
    changed |= kChangedVertexAttributes;
    return (props & kFlipNormals) ? 1 : 0;
}

int YShell::ComputeVertexColors() {
    if (faces.count == 0) return 0;
    if (GetFaceCount() <= 0) return -1;
    // Without face colours, the vertex colours are removed and the result is -1.
    if (faceColors.count == 0) {
        SetVertexColors(0, nullptr);
        return -1;
    }
    vertexColors.MakeOwned();
    if (vertexColors.count < vertices.count) vertexColors.SetLength(vertices.count);
    for (Point3& c : vertexColors) c.Set(0, 0, 0);
    // uses[v] counts the face colours added into vertex v. Vertices in no face stay black.
    std::vector<int> uses(size_t(vertexColors.count), 0);

    FaceWalker walk(faces);
    FaceEntry e;
    int face = -1;
    while (walk.Next(e)) {
        if (!e.IsHole()) ++face;
        if (face < 0) continue;
        int slot = face;
        // With colour indices present, a face past their end gets slot -1 and adds nothing.
        // Without them, face i uses colour i.
        if (faceColorIndices.count > 0) slot = face < faceColorIndices.count ? faceColorIndices[face] : -1;
        if (!ValidIndex(slot, faceColors.count)) continue;
        for (int k = 0; k < e.n; ++k) {
            int v = e.indices[k];
            if (!ValidIndex(v, vertexColors.count)) continue;
            vertexColors[v].Add(faceColors[slot]);
            ++uses[size_t(v)];
        }
    }
    // Each vertex gets the mean of its faces' colours. A vertex in faces coloured (1,0,0) and
    // (0,0,1) becomes (0.5, 0, 0.5).
    for (int v = 0; v < vertexColors.count; ++v)
        if (uses[size_t(v)] > 0) vertexColors[v].DivideBy(float(uses[size_t(v)]));
    changed |= kChangedVertexAttributes;
    return 1;
}

int YShell::ComputeFaceColors() {
    if (faces.count == 0) return 0;
    const int count = GetFaceCount();
    if (count <= 0 || vertexColors.count == 0) return -1;
    faceColors.MakeOwned();
    // The array only grows to the face count, and faceColorIndices is not read here.
    if (faceColors.count < count) faceColors.SetLength(count);

    FaceWalker walk(faces);
    FaceEntry e;
    int face = -1, used = 0;
    Point3 sum(0, 0, 0);
    while (walk.Next(e)) {
        // Only an outer face resets the running sum. A hole's corners therefore add to its face's
        // mean, and the write after each entry leaves the value that includes them.
        if (!e.IsHole()) {
            ++face;
            sum.Set(0, 0, 0);
            used = 0;
        }
        if (face < 0 || face >= faceColors.count) continue;
        for (int k = 0; k < e.n; ++k) {
            if (!ValidIndex(e.indices[k], vertexColors.count)) continue;
            sum.Add(vertexColors[e.indices[k]]);
            ++used;
        }
        // A face with no valid corner gets white. The corners (1,0,0), (0,1,0) and (0,0,1) give
        // (1/3, 1/3, 1/3).
        faceColors[face] = used > 0 ? sum * (1.0f / float(used)) : Point3(1, 1, 1);
    }
    changed |= kChangedFaceAttributes;
    return 1;
}

int YShell::ComputeEdges() {
    if (faces.count == 0) return 0;
    const int V = vertices.count;
    // One chain per vertex, keyed by the lower index of an edge, in insertion order.
    std::vector<int> head(size_t(V), -1), tail(size_t(V), -1);
    std::vector<int> next;
    std::vector<EdgePair> found;
    FaceWalker walk(faces);
    FaceEntry e;
    while (walk.Next(e)) {
        for (int k = 0; k < e.n; ++k) {
            // Each corner pairs with the one before it, the first with the last, so every loop
            // closes. A two-corner entry [2, a, b] yields (a, b) twice and keeps it once.
            int32_t u = e.indices[k == 0 ? e.n - 1 : k - 1], v = e.indices[k];
            if (!ValidIndex(u, V) || !ValidIndex(v, V)) continue;
            EdgePair edge{u < v ? u : v, u < v ? v : u};
            bool known = false;
            // The chain of the lower index holds every edge found from it, so a repeat is caught
            // by comparing only the upper index.
            for (int at = head[size_t(edge.a)]; at >= 0 && !known; at = next[size_t(at)])
                known = found[size_t(at)].b == edge.b;
            if (known) continue;
            int id = int(found.size());
            found.push_back(edge);
            next.push_back(-1);
            if (tail[size_t(edge.a)] >= 0) next[size_t(tail[size_t(edge.a)])] = id;
            else head[size_t(edge.a)] = id;
            tail[size_t(edge.a)] = id;
        }
    }
    std::vector<EdgePair> list;
    list.reserve(found.size());
    // The output is grouped by lower index, rising, and each group keeps the order of discovery.
    // For [3, 2, 0, 1] the edges are found as (1,2), (0,2), (0,1) and returned as (0,2), (0,1),
    // (1,2).
    for (int v = 0; v < V; ++v)
        for (int at = head[size_t(v)]; at >= 0; at = next[size_t(at)]) list.push_back(found[size_t(at)]);
    edges = std::move(list);
    props |= kEdgesPresent;
    return 1;
}

int YShell::ComputeTriangleStrips(int /*flags*/) {
    std::vector<int32_t> strips;
    // The primitives are replaced only when the builder returns 0; on any other result the old
    // strips stay. The stale mark is cleared either way, and the result is always 0.
    if (BuildTriangleStrips(faces.count, faces.data, strips, kStripBegin, kStripEnd) == 0) {
        primitives.Assign(int(strips.size()), strips.data());
        changed |= kChangedPrimitives;
    }
    stale &= ~kStaleStrips;
    return 0;
}

void YShell::BuildCollisionModel() {
    // An existing model is reused: BeginModel and EndModel bracket the new triangles.
    if (!collisionModel) collisionModel = std::make_unique<RapidModel>();
    RapidModel& model = *collisionModel;
    model.BeginModel();
    FaceWalker walk(faces);
    FaceEntry e;
    int face = 0;
    std::vector<const Point3*> corners;
    while (walk.Next(e)) {
        // Holes are left out, and each outer face is split into a fan from its first corner. The
        // face number still advances for faces skipped for a missing corner, so triangle ids match
        // the non-hole face numbers the picker uses.
        if (e.IsHole()) continue;
        corners.assign(size_t(e.n), nullptr);
        bool usable = true;
        for (int k = 0; usable && k < e.n; ++k) {
            corners[size_t(k)] = FaceCornerPosition(e.indices[k]);
            usable = corners[size_t(k)] != nullptr;
        }
        if (usable) {
            for (int k = 1; k + 1 < e.n; ++k)
                model.AddTriangle(corners[0], corners[size_t(k)], corners[size_t(k) + 1], face);
        }
        ++face;
    }
    model.EndModel();
    stale &= ~kStaleCollision;
}

const Point3* YShell::FaceCornerPosition(int32_t index) const {
    // Indices outside the vertex array answer null; indexed shells map through their vertex
    // records instead.
    return ValidIndex(index, vertices.count) ? &vertices[index] : nullptr;
}

YShell* YShell::CopyGeometry(YShell* target) {
    // Without a target, a new shell is made from the vertices and face list. With one, only the
    // vertices and face list are set into it, and attributes are left to Copy.
    if (!target) return new YShell(vertices.count, vertices.data, faces.count, faces.data);
    target->SetVertices(vertices.count, vertices.data);
    target->SetFaceList(faces.count, faces.data);
    return target;
}

void YShell::CopyAttributesTo(YShell& target) const {
    // The normals go over as they are, since normalise is false.
    if (vertexNormals.count > 0) target.SetVertexNormals(vertexNormals, false);
    if (vertexColors.count > 0) target.SetVertexColors(vertexColors);
    if (vertexParameters.count > 0) target.SetVertexParameters(vertexParameters);
    if (faceNormals.count > 0) target.SetFaceNormals(faceNormals, false);
    if (faceColors.count > 0) target.SetFaceColors(faceColors);
}

YShell* YShell::Copy(YShell* target) {
    YShell* result = CopyGeometry(target);
    if (!result) return nullptr;
    // Face normals and colours are set before the vertex attributes. When copying into itself, the
    // shell skips resetting its face colours.
    if (faceNormals.count > 0) result->SetFaceNormals(faceNormals.count, faceNormals.data, false);
    if (faceColors.count > 0 && result != this) result->SetFaceColors(faceColors.count, faceColors.data);
    if (vertexNormals.count > 0) result->SetVertexNormals(vertexNormals.count, vertexNormals.data, false);
    if (vertexColors.count > 0) result->SetVertexColors(vertexColors.count, vertexColors.data);
    if (vertexParameters.count > 0) result->SetVertexParameters(vertexParameters.count, vertexParameters.data);
    return result;
}

namespace {
// Read by shell builders on worker threads too.
std::atomic<float> theMergeTolerance{1e-6f};
}  // namespace

// Relaxed order suffices: the tolerance is one independent value, and no other data is published
// with it.
float GetShellMergeTolerance() { return theMergeTolerance.load(std::memory_order_relaxed); }
void SetShellMergeTolerance(float squaredDistance) {
    theMergeTolerance.store(squaredDistance, std::memory_order_relaxed);
}

int YShell::AddVertex(const Point3& point, bool share) {
    // With sharing, the nearest vertex is reused when its squared distance is within the
    // tolerance. At the default of 1e-6, a point at (0.0005, 0, 0) next to the origin vertex (d =
    // 2.5e-7) returns that vertex and leaves `changed` as it was.
    if (share) {
        float d = 0;
        int i = FindVertex(point, d);
        if (i >= 0 && d <= GetShellMergeTolerance()) return i;
    }
    changed |= kChangedVertices;
    return vertices.Append(point);
}

int YShell::AddVertexRecord(const VertexInfo& record) {
    int i = vertices.Append(record.position);
    if (i < 0) return -1;
    // Only attribute arrays already in use take the record's values. A shorter array is padded
    // with zeros up to the new vertex, and an empty one stays empty.
    auto store = [i](PointArray& arr, const Point3& value) {
        if (arr.count == 0) return;
        if (arr.count < i + 1) {
            arr.MakeOwned();
            int old = arr.count;
            arr.SetLength(i + 1);
            for (int k = old; k < arr.count; ++k) arr[k].Set(0, 0, 0);
        }
        if (arr.count > i) arr[i] = value;
    };
    store(vertexNormals, record.normal);
    store(vertexColors, record.color);
    store(vertexParameters, record.parameter);
    changed |= kChangedVertices | kChangedVertexAttributes | kChangedVertexCount;
    return i;
}

int YShell::AddVertices(const PointArray& points, bool share, IntArray* indexMap, const Matrix4* matrix) {
    // With a matrix, a transformed copy of the points is added instead, so the caller's array is
    // left unchanged.
    if (matrix) {
        PointArray moved = points;
        moved.Transform(*matrix);
        return AddVertices(moved, share, indexMap, nullptr);
    }
    // indexMap receives, for each input point, the vertex it became. That is old + i when
    // appending, or the reused vertex when sharing. The result is always 0.
    if (indexMap) indexMap->SetLength(points.count);
    const int old = vertices.count;
    if (!share) {
        vertices.AppendRange(points.count, points.data);
        if (indexMap)
            for (int i = 0; i < indexMap->count; ++i) (*indexMap)[i] = old + i;
    } else {
        for (int i = 0; i < points.count; ++i) {
            int at = AddVertex(points[i], true);
            if (indexMap && i < indexMap->count) (*indexMap)[i] = at;
        }
    }
    changed |= kChangedVertices;
    return 0;
}

int YShell::AppendFaces(int m, const int32_t* list) {
    // A list counted whole before (or empty) keeps its count and kinds up to
    // date from the appended faces alone, so that appending shell after shell
    // to one shell counts each face once.
    const int start = faces.count;
    // Counting on is possible only when the old list was empty, or was counted whole up to exactly
    // its present length. Otherwise faceCount is left for GetFaceCount to redo.
    const bool counted = start == 0 || (faceCount > 0 && countedLength_ == start);
    const int before = start == 0 ? 0 : faceCount;
    // The kinds are read before MarkFacesChanged runs. An empty list starts as if all-triangle
    // with no holes. kAllTriangles is set only when the list had it and every appended face is a
    // triangle.
    const uint32_t kinds = start == 0 ? kAllTriangles : props & (kAllTriangles | kHasHoles);
    if (m > 0 && list) faces.AppendRange(m, list);
    MarkFacesChanged();
    if (counted && faces.count > start) {
        int holes = 0, triangles = 0;
        bool whole = true;
        const int added = CountFaceKinds(faces, start, holes, triangles, &whole);
        faceCount = before + added;
        countedLength_ = whole ? faces.count : -1;
        if ((kinds & kAllTriangles) && triangles == added) props |= kAllTriangles;
        if ((kinds & kHasHoles) || holes > 0) props |= kHasHoles;
    }
    return 0;
}

int YShell::AddLine(const Point3& p0, const Point3& p1, bool share) {
    // A line is stored as a two-corner face entry [2, a, b]. The result is AppendFaces' 0.
    int32_t face[3] = {2, AddVertex(p0, share), AddVertex(p1, share)};
    return AppendFaces(3, face);
}

int YShell::AddTriangle(const Point3& p0, const Point3& p1, const Point3& p2, bool share) {
    int32_t face[4] = {3, AddVertex(p0, share), AddVertex(p1, share), AddVertex(p2, share)};
    return AppendFaces(4, face);
}

int YShell::AddPolygon(const PointArray& points, bool share) {
    IntArray map;
    // The polygon's corners follow the point order. With sharing, close points can become the same
    // vertex, which repeats it in the entry.
    AddVertices(points, share, &map, nullptr);
    std::vector<int32_t> face;
    face.push_back(map.count);
    face.insert(face.end(), map.begin(), map.end());
    return AppendFaces(int(face.size()), face.data());
}

int YShell::AddShell(YShell& other, bool share, const Matrix4* matrix) {
    // V and F are the vertex and face counts before the merge. The attribute merge below uses them
    // to see whether this shell's arrays covered every old vertex or face.
    const int V = vertices.count, F = GetFaceCount();
    IntArray map;
    PointArray otherVertices = other.vertices;  // other may be this shell
    AddVertices(otherVertices, share, &map, matrix);

    IntArray list;
    other.GetFaceList(list);
    FaceWalker walk(list);
    FaceEntry e;
    int32_t* data = list.data;
    while (walk.Next(e)) {
        for (int k = 0; k < e.n; ++k) {
            int32_t& index = data[e.offset + 1 + k];
            // Other's corner indices are rewritten through the vertex map, and an index the map
            // cannot translate becomes -1.
            index = ValidIndex(index, map.count) ? map[index] : -1;
        }
    }
    AppendFaces(list);

    // Attributes are merged only without sharing; with sharing, every attribute array is left as
    // it was.
    if (!share) {
        const int newV = vertices.count, newF = GetFaceCount();
        auto merge = [](PointArray& mine, const PointArray& theirs, int before, bool allowed, bool emptyIfNone,
                        int extendTo) {
            // Other's array is appended only when this shell's array matched its old count
            // exactly. Normals are not carried when a matrix moved the vertices.
            if (allowed && mine.count == before && theirs.count > 0) {
                // The append copies a run that lies in mine itself first.
                mine.AppendRange(theirs.count, theirs.data);
            } else if (emptyIfNone || mine.count == 0) {
                mine = PointArray();
            } else {
                mine.MakeOwned();
                int old = mine.count;
                if (old < extendTo) {
                    mine.GrowLength(extendTo);
                    for (int i = old; i < mine.count; ++i) mine[i].Set(0, 0, 0);
                }
            }
        };
        merge(vertexNormals, other.vertexNormals, V, matrix == nullptr, true, newV);
        merge(vertexColors, other.vertexColors, V, true, false, newV);
        merge(vertexParameters, other.vertexParameters, V, true, true, newV);
        merge(faceNormals, other.faceNormals, F, matrix == nullptr, true, newF);
        merge(faceColors, other.faceColors, F, true, false, newF);
    }
    return 0;
}

void YShell::RemoveVertices(int first, int count) {
    // A negative first counts back from the end: first -2 with 10 vertices removes from vertex 8.
    // Only the vertex arrays shrink; the face list is not touched here.
    if (first < 0) first += vertices.count;
    // Still before the first vertex: nothing is removed, the vertices are still
    // marked changed.
    if (first < 0) first = -1;
    RemoveRange(vertices, first, count);
    RemoveRange(vertexNormals, first, count);
    RemoveRange(vertexColors, first, count);
    RemoveRange(vertexParameters, first, count);
    changed |= kChangedVertices | kChangedVertexCount;
}

// Works in faces throughout: `count` faces (with their holes) from face `first`, and
// the same faces' normals and colours.
void YShell::RemoveFaceEntries(int first, int count) {
    const int faces0 = GetFaceCount();
    // As with vertices, a negative first counts back from the end. first is taken as a face number
    // counted by GetFaceCount, and the count is cut to the faces that remain.
    if (first < 0) first += faces0;
    if (first < 0 || first >= faces0) return;
    if (count < 0 || count > faces0 - first) count = faces0 - first;
    faces.MakeOwned();
    // RemoveFaces removes face entries, holes included. The normals and colours at the same face
    // numbers go with them.
    RemoveFaces(faces, first, count);
    RemoveRange(faceNormals, first, count);
    RemoveRange(faceColors, first, count);
    MarkFacesChanged();
}
