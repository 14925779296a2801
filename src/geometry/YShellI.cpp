// Indexed shell: vertex records, face groups and the record-aware derived data.
#include "geometry/YShellI.h"

#include "base/AStream.h"
#include "base/Reporter.h"
#include "base/TextForms.h"
#include "geometry/ColorNames.h"
#include "geometry/Tessellate.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

RT_DEFINE_TYPE(YShellI, YShell);

namespace {

// Appends with the growth of YArray::Append; -1 when storage could not grow.
int AppendRecord(YArray<VertexRecord>& records, const VertexRecord& r) { return records.Append(r); }

// Gives every face-list entry a record of its own.
void MakeCornerRecords(YShellI& s) {
    // A first pass counts the corners so the records can be reserved once. Each count is clamped
    // to the entries left in the list, so a count that runs past the end adds only what is there.
    // For example, {3, 5, 6, 7, -2, 8} gives 3 + 1 = 4 corners.
    s.vertexRecords.SetLength(0);
    int64_t corners = 0;
    for (int at = 0; at < s.faces.count;) {
        // Hole entries carry negative counts and are negated in 64 bits, so INT32_MIN does not
        // overflow.
        const int64_t n = s.faces[at] < 0 ? -int64_t(s.faces[at]) : s.faces[at];
        corners += std::min<int64_t>(n, s.faces.count - at - 1);
        at += 1 + int(std::min<int64_t>(n, s.faces.count - at - 1));
    }
    s.vertexRecords.Reserve(int(corners) + 1);
    // The list is rewritten in place below, so it is made owned first.
    s.faces.MakeOwned();
    int face = -1;
    int at = 0;
    while (at < s.faces.count) {
        int32_t count = s.faces[at++];
        // A hole (negative count) does not advance the face, so its corners take the face before
        // it. Corners before any positive face get face 0.
        if (count >= 0) ++face;
        int64_t n = count < 0 ? -int64_t(count) : count;
        for (int64_t k = 0; k < n && at < s.faces.count; ++k, ++at) {
            int32_t v = s.faces[at];
            // Each corner entry is replaced by the index of its new record. The record keeps the
            // old position index as position, colour and parameter, and takes the face index as
            // normal. For example, {3, 5, 6, 7} becomes records {5,0,5,5}, {6,0,6,6}, {7,0,7,7}
            // and the list {3, 0, 1, 2}.
            s.faces[at] = AppendRecord(s.vertexRecords, VertexRecord{v, face < 0 ? 0 : face, v, v});
        }
    }
}

void MakeIdentityRecords(YShellI& s, int n) {
    // Record i names index i for all four attributes. A negative n gives no records.
    s.vertexRecords.SetLength(n < 0 ? 0 : n);
    for (int i = 0; i < s.vertexRecords.count; ++i) s.vertexRecords[i] = VertexRecord{i, i, i, i};
}

}  // namespace

void FaceGroup::SetName(const char* text) {
    // The text is cut to fit name and always ends with a terminator; null gives an empty name.
    std::snprintf(name, sizeof name, "%s", text ? text : "");
}

YShellI::YShellI() = default;

YShellI::YShellI(int n, const Point3* points, int length, const int32_t* list, bool perCorner)
    : YShell(n, points, length, list) {
    // Per-corner records give every face-list entry its own record; otherwise there is one record
    // per position.
    if (perCorner) MakeCornerRecords(*this);
    else MakeIdentityRecords(*this, n);
    changed |= kChangedRecords | kChangedVertices;
}

YShellI::YShellI(PointArray&& points, IntArray&& list, bool perCorner) {
    // The count is taken before points is moved from.
    const int n = points.count;
    SetVertices(std::move(points));
    SetFaceList(std::move(list));
    if (perCorner) MakeCornerRecords(*this);
    else MakeIdentityRecords(*this, n);
    changed |= kChangedRecords | kChangedVertices;
}

YShellI::YShellI(int a, int b, const Point3* points, bool perCorner) : YShell(a, b, points) {
    if (perCorner) MakeCornerRecords(*this);
    else MakeIdentityRecords(*this, vertices.count);
    changed |= kChangedRecords | kChangedVertices;
}

YShellI::~YShellI() = default;

YvNode* YShellI::convertTo(const RtType* type, int flag) {
    // Converting to the shell's own type returns this, to YShell builds a plain copy, and to
    // anything else returns null.
    if (GetType().Get() == type) return this;
    if (type == &YShell::classType) return ConvertToShell(new YShell(), flag != 0);
    return nullptr;
}

int YShellI::UpdateAndStrip() {
    // A change of records marks the counts stale before the base update runs, so they are
    // recounted.
    if (changed & kChangedRecords) stale |= kStaleCounts;
    return YShell::UpdateAndStrip();
}

int YShellI::ValidateFaces(const char* source) const {
    // The face list names records, not positions, so it is checked against the record count. Each
    // record's position must then be in range. The other three indices are only required to be
    // non-negative, since their arrays may be shorter or empty.
    if (ValidateFaceList(faces, vertexRecords.count, source) < 0) return -1;
    for (int i = 0; i < vertexRecords.count; ++i) {
        const VertexRecord& r = vertexRecords[i];
        if (!ValidIndex(r.position, vertices.count) || r.normal < 0 || r.color < 0 || r.parameter < 0) {
            ReportError(theReporter, "Invalid vertex record %d in %s: {%d %d %d %d} with %d positions", i,
                        source ? source : "shell", r.position, r.normal, r.color, r.parameter, vertices.count);
            return -1;
        }
    }
    return 0;
}

YShell* YShellI::CopyGeometry(YShell* target) {
    // A null target gets a new YShellI; a target of another shell type gives null and nothing is
    // copied.
    YShellI* copy = target ? dynamic_cast<YShellI*>(target) : new YShellI();
    if (!copy) return nullptr;
    copy->SetVertices(vertices);
    copy->SetFaceList(faces.count, faces.data);
    copy->SetVertexRecords(vertexRecords);
    copy->faceToGroup = faceToGroup;
    copy->faceGroups = faceGroups;
    return copy;
}

void YShellI::SetVertexRecords(int n, const VertexRecord* records) {
    // A negative count is treated as zero; a change in count also raises kChangedVertexCount.
    if (n < 0) n = 0;
    if (n != vertexRecords.count) changed |= kChangedVertexCount;
    vertexRecords.Assign(n, records);
    changed |= kChangedRecords | kChangedVertices;
}

void YShellI::SetVertexRecords(YArray<VertexRecord>&& records) {
    if (records.count != vertexRecords.count) changed |= kChangedVertexCount;
    vertexRecords = std::move(records);
    changed |= kChangedRecords | kChangedVertices;
}

int YShellI::AddVert(const VertexRecord& record, bool share) {
    if (share) {
        // Sharing searches linearly and matches on position and normal only, ignoring colour and
        // parameter. A match returns the first equal record and raises no changed bits.
        for (int i = 0; i < vertexRecords.count; ++i)
            if (vertexRecords[i].position == record.position && vertexRecords[i].normal == record.normal) return i;
    }
    int i = AppendRecord(vertexRecords, record);
    changed |= kChangedVertexCount | kChangedVertices;
    return i;
}

void YShellI::PositionIndicesOf(int n, const int32_t* recordIndices, int32_t* out) const {
    for (int i = 0; i < n; ++i) {
        int32_t r = recordIndices[i];
        // Record indices out of range give -1 in out.
        out[i] = ValidIndex(r, vertexRecords.count) ? vertexRecords[r].position : -1;
    }
}

int YShellI::AddVertexRecord(const VertexInfo& info) {
    // Each attribute array gets a value only when it is already in use. Otherwise that index stays
    // equal to the position index p. The result is the record index, not the position index.
    int p = vertices.Append(info.position);
    VertexRecord r{p, p, p, p};
    if (vertexNormals.count > 0) r.normal = vertexNormals.Append(info.normal);
    if (vertexColors.count > 0) r.color = vertexColors.Append(info.color);
    if (vertexParameters.count > 0) r.parameter = vertexParameters.Append(info.parameter);
    changed |= kChangedVertexCount | kChangedVertices;
    return AppendRecord(vertexRecords, r);
}

int YShellI::AddVertex(const Point3& point, bool share) {
    int k = YShell::AddVertex(point, share);
    if (k < 0) return k;
    // Attribute arrays in use but shorter than k+1 are padded so that index k, given to all four
    // fields of the record below, is in range.
    for (PointArray* a : {&vertexNormals, &vertexParameters, &vertexColors})
        if (a->count > 0 && a->count < k + 1) {
            a->MakeOwned();
            a->SetLength(k + 1);
        }
    return AddVert(VertexRecord{k, k, k, k}, share);
}

int YShellI::SetVertexIndices(int i, const VertexRecord& record) {
    // Returns -1 for an out-of-range record and leaves the records untouched.
    if (!ValidIndex(i, vertexRecords.count)) return -1;
    vertexRecords.MakeOwned();
    vertexRecords[i] = record;
    changed |= kChangedRecords | kChangedVertices;
    return 0;
}

int YShellI::Triangulate(IntArray& triangles, IntArray& faceMap, bool force) {
    // Shells of triangles only, and other shells unless forced or flagged with holes or convex
    // faces, take the base path.
    if (props & kAllTriangles) return YShell::Triangulate(triangles, faceMap, false);
    if (force || (props & (kHasHoles | kConvexFaces))) {
        IntArray map;
        map.SetLength(vertexRecords.count);
        // Tessellate gets a map from each record to its position, so the list of record indices
        // can be read as points.
        for (int i = 0; i < vertexRecords.count; ++i) map[i] = vertexRecords[i].position;
        Tessellate(faces, vertices, &map, triangles, &faceMap, this);
        // The count assumes four list entries per triangle.
        return triangles.count / 4;
    }
    return YShell::Triangulate(triangles, faceMap, false);
}

int YShellI::GetVertexInfo(int i, VertexInfo& info) const {
    if (!ValidIndex(i, vertexRecords.count)) return -1;
    const VertexRecord& r = vertexRecords[i];
    // Fields whose index is out of range are left as they were in info, so the caller sets
    // defaults beforehand.
    if (ValidIndex(r.position, vertices.count)) info.position = vertices[r.position];
    if (ValidIndex(r.normal, vertexNormals.count)) info.normal = vertexNormals[r.normal];
    if (ValidIndex(r.color, vertexColors.count)) info.color = vertexColors[r.color];
    if (ValidIndex(r.parameter, vertexParameters.count)) info.parameter = vertexParameters[r.parameter];
    return 0;
}

int YShellI::GetVertexIndices(int i, VertexIndices& out) const {
    if (!ValidIndex(i, vertexRecords.count)) return -1;
    const VertexRecord& r = vertexRecords[i];
    out = VertexIndices{r.position, r.normal, r.color, r.parameter};
    return 0;
}

int YShellI::GetAttributeCounts(int32_t counts[4]) const {
    for (int k = 0; k < 4; ++k) counts[k] = 0;
    for (const VertexRecord& r : vertexRecords) {
        const int32_t v[4] = {r.position, r.normal, r.color, r.parameter};
        for (int k = 0; k < 4; ++k)
            if (v[k] >= counts[k]) counts[k] = v[k] == INT32_MAX ? v[k] : v[k] + 1;
    }
    return 0;
}

int YShellI::ComputeFaceNormals(bool withPlanes) {
    // The plain computation over a list whose corners name positions directly.
    IntArray mapped;
    // The base computation expects corners that name positions. A copy of the list has each record
    // index replaced by its position: a bad record index falls back to record 0, and no records at
    // all gives -1. The copy is swapped in for the call and swapped back afterwards.
    mapped.Assign(faces.count, faces.data);
    FaceWalker walk(faces);
    FaceEntry e;
    while (walk.Next(e))
        for (int k = 0; k < e.n; ++k) {
            int32_t r = ValidIndex(e.indices[k], vertexRecords.count) ? e.indices[k] : 0;
            mapped[e.offset + 1 + k] = vertexRecords.count > 0 ? vertexRecords[r].position : -1;
        }
    std::swap(faces, mapped);
    int result = YShell::ComputeFaceNormals(withPlanes);
    std::swap(faces, mapped);
    return result;
}

int YShellI::ComputeVertexNormals() {
    // The stale bit is cleared first, so even a failed computation is not retried until it is
    // marked stale again.
    stale &= ~kStaleVertexNormals;
    if (faces.count == 0) return 0;
    if (GetFaceCount() <= 0) return -1;
    PointArray& normals = GetFaceNormals();
    if (normals.count == 0) return -1;
    int32_t counts[4];
    GetAttributeCounts(counts);
    if (counts[1] == 0) return -1;
    vertexNormals.MakeOwned();
    // The normal array is sized to the highest normal index plus one. Growth is checked after,
    // since SetLength may fail to grow.
    if (vertexNormals.count < counts[1]) vertexNormals.SetLength(counts[1]);
    if (vertexNormals.count < counts[1]) return -1;
    for (Point3& n : vertexNormals) n.Set(0, 0, 0);
    FaceWalker walk(faces);
    FaceEntry e;
    int face = -1;
    while (walk.Next(e)) {
        if (!e.IsHole()) ++face;
        // Each face normal is added to the normal of every corner's record, and holes add to the
        // face before them. Records sharing a normal index average their faces' normals. Corner
        // records from MakeCornerRecords use the face index as normal, so each normal sums only
        // its own face and the shading stays flat.
        if (e.count == 0 || e.count == INT32_MIN || face < 0 || face >= normals.count) continue;
        for (int k = 0; k < e.n; ++k) {
            if (!ValidIndex(e.indices[k], vertexRecords.count)) continue;
            int32_t n = vertexRecords[e.indices[k]].normal;
            if (ValidIndex(n, vertexNormals.count)) vertexNormals[n].Add(normals[face]);
        }
    }
    for (Point3& n : vertexNormals) n.Normalize();
    props |= kVertexNormalsComputed;
    return 1;
}

int YShellI::ComputeVertexColors() {
    if (faces.count == 0) return 0;
    if (GetFaceCount() <= 0 || faceColors.count == 0) return -1;
    const int n = vertexRecords.count;
    vertexColors.MakeOwned();
    if (vertexColors.count < n) vertexColors.SetLength(n);
    vertexRecords.MakeOwned();
    // Colour indices are reset so that each record owns colour i, which overwrites any shared
    // colour indices.
    for (int i = 0; i < n; ++i) vertexRecords[i].color = i;
    std::vector<Point3> sum(size_t(n), Point3(0, 0, 0));
    std::vector<int> uses(size_t(n), 0);
    FaceWalker walk(faces);
    FaceEntry e;
    int face = -1;
    while (walk.Next(e)) {
        if (!e.IsHole()) ++face;
        if (!ValidIndex(face, faceColors.count)) continue;
        for (int k = 0; k < e.n; ++k)
            if (ValidIndex(e.indices[k], n)) {
                sum[size_t(e.indices[k])].Add(faceColors[face]);
                ++uses[size_t(e.indices[k])];
            }
    }
    // Each record's colour is the mean of the colours of the faces using it, and unused records
    // get black. For example, a record in a red face (1,0,0) and a blue face (0,0,1) gets
    // (0.5,0,0.5).
    for (int i = 0; i < n; ++i) {
        vertexColors[i] = sum[size_t(i)];
        if (uses[size_t(i)] > 0) vertexColors[i].DivideBy(float(uses[size_t(i)]));
    }
    changed |= kChangedVertexAttributes;
    return 1;
}

int YShellI::ComputeFaceColors() {
    if (faces.count == 0) return 0;
    const int count = GetFaceCount();
    if (count <= 0 || vertexColors.count == 0) return -1;
    faceColors.MakeOwned();
    if (faceColors.count < count) faceColors.SetLength(count);
    if (faceColors.count < count) return -1;
    std::vector<Point3> sum(size_t(count), Point3(0, 0, 0));
    std::vector<int> uses(size_t(count), 0);
    FaceWalker walk(faces);
    FaceEntry e;
    int face = -1;
    while (walk.Next(e)) {
        if (!e.IsHole()) ++face;
        if (!ValidIndex(face, count)) continue;
        for (int k = 0; k < e.n; ++k) {
            if (!ValidIndex(e.indices[k], vertexRecords.count)) continue;
            int32_t c = vertexRecords[e.indices[k]].color;
            if (!ValidIndex(c, vertexColors.count)) continue;
            sum[size_t(face)].Add(vertexColors[c]);
            ++uses[size_t(face)];
        }
    }
    // A face's colour is the mean of its corners' colours, including the corners of holes that
    // follow it. Faces with no usable corner get white.
    for (int f = 0; f < count; ++f) {
        faceColors[f] = uses[size_t(f)] ? sum[size_t(f)] : Point3(1, 1, 1);
        if (uses[size_t(f)]) faceColors[f].DivideBy(float(uses[size_t(f)]));
    }
    changed |= kChangedFaceAttributes;
    return 1;
}

int YShellI::ComputeEdges() {
    if (faces.count == 0) return 0;
    const int n = vertexRecords.count;
    // Edges join records, not positions, so two records at one position give separate edges.
    std::vector<std::vector<int32_t>> buckets(size_t(n > 0 ? n : 0));
    auto add = [&](int32_t a, int32_t b) {
        if (!ValidIndex(a, n) || !ValidIndex(b, n)) return;
        // Each undirected pair is kept once, with the smaller index first, in that index's bucket.
        if (a > b) std::swap(a, b);
        auto& bucket = buckets[size_t(a)];
        for (int32_t x : bucket)
            if (x == b) return;
        bucket.push_back(b);
    };
    FaceWalker walk(faces);
    FaceEntry e;
    while (walk.Next(e)) {
        if (e.n == 0) continue;
        // The closing edge from the last corner to the first is added before the others.
        add(e.indices[e.n - 1], e.indices[0]);
        for (int k = 0; k + 1 < e.n; ++k) add(e.indices[k], e.indices[k + 1]);
    }
    std::vector<EdgePair> pairs;
    // Pairs come out ordered by first index, and within a bucket in order of discovery. For
    // example, the triangle {0,1,2} yields (0,2), (0,1), (1,2).
    for (int a = 0; a < n; ++a)
        for (int32_t b : buckets[size_t(a)]) pairs.push_back(EdgePair{a, b});
    SetEdgesNoCopy(std::move(pairs));
    return 1;
}

const Point3* YShellI::FaceCornerPosition(int32_t index) const {
    // Gives null when either the record or its position is out of range.
    if (!ValidIndex(index, vertexRecords.count)) return nullptr;
    const int32_t position = vertexRecords[index].position;
    return ValidIndex(position, vertices.count) ? &vertices[position] : nullptr;
}

int YShellI::ApplyFaceGroupColours() {
    faceColors.MakeOwned();
    faceColors.SetLength(faceToGroup.count);
    bool any = false;
    for (int f = 0; f < faceToGroup.count; ++f) {
        // Faces whose group is missing or has no colour get mid grey.
        faceColors[f] = Point3(0.5f, 0.5f, 0.5f);
        int32_t g = faceToGroup[f];
        if (ValidIndex(g, faceGroups.count) && faceGroups[g].HasColor()) {
            const float* c = faceGroups[g].color;
            faceColors[f] = Point3(c[0], c[1], c[2]);
            any = true;
        }
    }
    if (any) {
        props |= kFaceColorsComputed;
        changed |= kChangedFaceAttributes;
        return 1;
    }
    // When no group has a colour, the face colours are emptied, which also drops any face colours
    // present before, and the result is 0.
    faceColors = PointArray();
    return 0;
}

// ---- object-file block ----------------------------------------------------------

namespace {

int IoRecord(AStream& s, VertexRecord& r) {
    // Values are read into a copy and stored in r only after all six items succeed, so a failed
    // read leaves r unchanged.
    int32_t v[4] = {r.position, r.normal, r.color, r.parameter};
    if (IoFailed(s, s.IoChar(s.blockOpen))) return -1;
    for (int i = 0; i < 4; ++i)
        if (IoFailed(s, s.IoInt(v[i]))) return -1;
    if (IoFailed(s, s.IoChar(s.blockClose))) return -1;
    if (s.IsWriting()) s.NewLine();
    r = VertexRecord{v[0], v[1], v[2], v[3]};
    return 1;
}

// A group colour given as a quoted text: a colour name, or up to three numbers.
void ParseGroupColor(const char* text, float color[3]) {
    // A first value of -1 marks "no colour".
    color[0] = -1;
    // Text starting with a letter is only looked up as a colour name, and an unknown name leaves
    // no colour.
    if (std::isalpha(static_cast<unsigned char>(text[0]))) {
        if (const ColorName* c = FindColorName(text)) color[0] = c->r, color[1] = c->g, color[2] = c->b;
        return;
    }
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        // Text starting with a digit is tried as a name first, then read as numbers.
        if (const ColorName* c = FindColorName(text)) {
            color[0] = c->r, color[1] = c->g, color[2] = c->b;
            return;
        }
    }
    float v[3] = {0, 0, 0};
    // If at least one number is read, all three channels are set and the missing ones are 0. For
    // example, "0.2 0.4" gives (0.2, 0.4, 0).
    if (ScanFloatsC(text, v, 3) >= 1)
        for (int k = 0; k < 3; ++k) color[k] = v[k];
}

int IoGroup(AStream& s, FaceGroup& g) {
    if (s.IsWriting()) {
        s.WriteQuoted(g.name);
        s.IoInt(g.flags);
        Point3 c(g.color[0], g.color[1], g.color[2]);
        c.Io(s);
        return s.NewLine();
    }
    char name[AStream::kTokenSize] = {};
    int result = s.IoString(name);
    if (result < 0) return result;
    g.SetName(name);  // cut to the record's 59 characters
    // When the flags cannot be read, the group keeps only its name and 0 is returned.
    if (s.IoInt(g.flags) <= 0) return 0;
    g.color[0] = -1;
    // A colour is either quoted text or three plain numbers.
    if (s.SkipSpace() == static_cast<unsigned char>(s.quoteChar)) {
        char text[AStream::kTokenSize] = {};
        s.IoString(text);
        ParseGroupColor(text, g.color);
    } else {
        Point3 c(-1, 0, 0);
        if (IoFailed(s, c.Io(s))) return 0;
        g.color[0] = c.x, g.color[1] = c.y, g.color[2] = c.z;
    }
    // The lowest flag bit is set whenever a colour was found.
    if (g.color[0] >= 0) g.flags |= 1;
    return 1;
}

// A record array in the array characters; reading grows a full array by half.
template <class T, class ItemIo>
int IoRecords(AStream& s, YArray<T>& a, ItemIo io) {
    if (IoFailed(s, s.IoChar(s.arrayOpen))) return -1;
    if (s.IsWriting()) {
        for (int i = 0; i < a.count; ++i) {
            if (i > 0) {
                s.IoChar(s.separator);
                // Items are separated, and a line break comes every 16 items.
                if (i % 16 == 0) s.NewLine();
            }
            if (io(s, a[i]) < 0) return -1;
        }
    } else {
        // Reading replaces the array and stops at the closing character, at end of input, or at
        // the first item that fails. The closing character is still required after the last item.
        a.SetLength(0);
        int next = s.SkipSpace();
        while (next >= 0 && next != static_cast<unsigned char>(s.arrayClose)) {
            T item{};
            if (IoFailed(s, io(s, item))) break;
            // A full array grows by half plus 8. For example, the capacity goes 0 → 8 → 20 → 38.
            if (a.count == a.capacity) a.Reserve(a.count + a.count / 2 + 8);
            a.Append(item);
            next = s.SkipSpace();
            // A space separator is already consumed by SkipSpace, so only other separators are
            // read here.
            if (next == static_cast<unsigned char>(s.separator) && s.separator != ' ') {
                s.IoChar(s.separator);
                next = s.SkipSpace();
            }
        }
    }
    if (IoFailed(s, s.IoChar(s.arrayClose))) return -1;
    return s.status;
}

}  // namespace

const char* YShellI::ObjectKeyword() const { return "shellindexed"; }

int YShellI::IO(AStream& s) {
    // Zero or less means there is no block to read, or the opening failed.
    if (int opened = IoBlockOpening(s); opened <= 0) return opened;
    if (s.IsWriting()) {
        char text[200];
        std::snprintf(text, sizeof text, "#v = %d, #vn = %d #verts = %d  #Faces = %d (len = %d)", vertices.count,
                      vertexNormals.count, vertexRecords.count, faceCount, faces.count);
        s.WriteComment(text);
        std::snprintf(text, sizeof text, "#groups = %d", faceGroups.count);
        s.WriteComment(text);
        s.BeginKeywords();
        s.WriteTabs(s.indent);
        WriteBody(s);
        s.NewLine();
        s.Keyword("verts");
        IoRecords(s, vertexRecords, IoRecord);
        // Group blocks are written only when present.
        if (faceGroups.count > 0) {
            s.NewLine();
            s.Keyword("face_groups");
            IoRecords(s, faceGroups, IoGroup);
        }
        if (faceToGroup.count > 0) {
            s.NewLine();
            s.Keyword("face_to_group");
            faceToGroup.Io(s);
        }
        s.NextKeyword();
        s.NewLine();
    } else {
        int c = s.SkipSpace();
        // The keyword section is entered only when the next character is alphanumeric.
        if (c >= 0 && std::isalnum(c) && s.BeginKeywords()) {
            do {
                if (s.Keyword("verts")) {
                    IoRecords(s, vertexRecords, IoRecord);
                    changed |= kChangedRecords | kChangedVertices | kChangedVertexCount;
                } else if (s.Keyword("face_groups")) {
                    IoRecords(s, faceGroups, IoGroup);
                } else if (s.Keyword("face_to_group")) {
                    faceToGroup.Io(s);
                } else {
                    // Keywords not known here go to the shell's own item reader.
                    ReadItem(s);
                }
            } while (s.NextKeyword());
        }
        // The read counts as a change of records rather than of vertices or faces. UpdateAndStrip
        // therefore recounts.
        changed &= ~(kChangedVertices | kChangedFaces);
        changed |= kChangedRecords | kChangedTouched;
        // Group colours replace the face colours read earlier. When no group has a colour, the
        // face colours end up empty.
        ApplyFaceGroupColours();
    }
    if (IoFailed(s, s.IoChar(s.blockClose))) return -1;
    return s.status;
}
