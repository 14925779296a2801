// Triangulation of a shell's faces and the split into sub-shells under the
// process-wide vertex limit.
#include "geometry/YShell.h"

#include "geometry/Tessellate.h"
#include "geometry/VertexSlots.h"
#include "geometry/YPolyShells.h"
#include "platform/Settings.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// 16-bit vertex numbers in device buffers: no sub-shell may pass this many vertices.
constexpr int kMaxBufferVertices = 65535;
// The largest limit a setting may give, leaving room for the face that crosses it.
constexpr int kMaxVertexLimit = 65000;
constexpr int kDefaultVertexLimit = 1020;

int theVertexLimit = kDefaultVertexLimit;

YShell* NewSubShell(const YShell& parent) {
    if (parent.IsA(&YPolyline::classType) || parent.IsA(&YPolylineI::classType)) return new YPolyline();
    if (parent.IsA(&YPoints::classType)) return new YPoints();
    return new YShell();
}

// True when a face list starts with a face, runs no count past its end, names
// only vertices below `vertexCount` and names every one of them; `lastFace` is
// then the number of its faces (holes not counted) less one.
bool WholeSoundFaceList(const IntArray& faces, int vertexCount, int& lastFace) {
    std::vector<uint8_t> named(size_t(vertexCount), 0);
    int unnamed = vertexCount;
    FaceWalker walk(faces);
    FaceEntry e;
    int face = -1;
    while (walk.Next(e)) {
        if (e.IsHole()) {
            if (face < 0) return false;
        } else {
            ++face;
        }
        if (e.n != (e.count < 0 ? -int64_t(e.count) : int64_t(e.count))) return false;
        for (int k = 0; k < e.n; ++k) {
            const int32_t v = e.indices[k];
            if (!ValidIndex(v, vertexCount)) return false;
            if (!named[size_t(v)]) named[size_t(v)] = 1, --unnamed;
        }
    }
    lastFace = face;
    return unnamed == 0;
}

// Drawing makes one sub-shell at a time on its thread, each filled through this table.
thread_local VertexSlots theSlots;

bool CornersInside(const FaceEntry& e, int vertexCount) {
    for (int k = 0; k < e.n; ++k)
        if (!ValidIndex(e.indices[k], vertexCount)) return false;
    return true;
}

// The checks every split starts with: 0 without a face list, -1 without faces, else 1.
int PrepareSplit(YShell& shell, int& limit) {
    if (shell.faces.count == 0) return 0;
    if (shell.faceCount <= 0) shell.faceCount = shell.GetFaceCount();
    if (shell.faceCount <= 0) return -1;
    if (limit < 1) limit = 1;  // a split always advances
    return 1;
}

// The first sub-shell opens at the first entry whose corners are all vertices;
// faces that name anything else are skipped, though counted.
SubmeshStart FirstSubmeshStart(const IntArray& faces, int vertexCount) {
    FaceWalker walk(faces);
    FaceEntry e;
    int face = -1;
    while (walk.Next(e)) {
        if (!e.IsHole()) ++face;
        if (CornersInside(e, vertexCount)) return {e.offset, face};
    }
    return {faces.count, face};
}

// Takes the entries from `at` on into a sub-shell, numbering its vertices in
// the order they are first named (their parent vertices appended to
// vertexMap) and writing the renumbered entries to subFaces when given. A face
// starts a new sub-shell once this one passed the limit, or when it would
// carry it past 16-bit vertex numbers. Returns the number of the last face
// taken; `at` moves to where the next sub-shell opens (the list's length when
// none does).
int32_t WalkSubmesh(const YShell& shell, int limit, SubmeshStart& at, IntArray& vertexMap, IntArray* subFaces,
                    VertexSlots& slots) {
    const int parentCount = shell.GetVertexCount();
    FaceWalker walk(shell.faces, at.entry);
    FaceEntry e;
    int face = at.face;
    int32_t lastFace = -1;
    bool opening = true, closed = false;
    at.entry = shell.faces.count;
    while (walk.Next(e)) {
        if (!opening && !e.IsHole()) {
            if (!closed && (vertexMap.count > limit || vertexMap.count + e.n > kMaxBufferVertices)) {
                closed = true;
                lastFace = face;
            }
            ++face;
        }
        opening = false;
        if (!CornersInside(e, parentCount)) continue;
        if (closed) {
            at = {e.offset, face};
            break;
        }
        if (subFaces) subFaces->Append(e.count);
        for (int k = 0; k < e.n; ++k) {
            int32_t& slot = slots.At(e.indices[k]);
            if (slot < 0) {
                slot = vertexMap.count;
                vertexMap.Append(e.indices[k]);
            }
            if (subFaces) subFaces->Append(slot);
        }
    }
    slots.Clear();
    return closed ? lastFace : face;
}

// A new sub-shell in `node`, its class following the parent's, opening with face `face`.
void OpenSubmesh(const YShell& parent, int limit, int32_t face, Submesh& node) {
    node.shell = NewSubShell(parent);
    node.shell->ref();
    node.firstFace = face < 0 ? 0 : face;
    // Room for a full sub-shell at once rather than growing into it.
    node.vertexMap.Reserve(std::min(limit, parent.GetVertexCount()) + 8);
}

// Sizes the sub-shell's arrays for its vertices and gives it its face list.
void CloseSubmesh(YShell& parent, int32_t lastFace, IntArray&& subFaces, Submesh& node) {
    YShell* sub = node.shell;
    node.lastFace = lastFace;
    if (parent.props & YShell::kFaceted) sub->props |= YShell::kFaceted;
    parent.GetVertexNormals();
    const int n = node.vertexMap.count;
    sub->vertices.SetLength(n);
    if (parent.vertexNormals.count > 0) sub->vertexNormals.SetLength(n);
    if (parent.vertexColors.count > 0) sub->vertexColors.SetLength(n);
    if (parent.vertexParameters.count > 0) sub->vertexParameters.SetLength(n);
    sub->changed |= YShell::kChangedVertices | YShell::kChangedVertexCount;
    sub->SetFaceList(std::move(subFaces));
    if (parent.faceColors.count > 0) sub->faceColors.SetLength(node.lastFace - node.firstFace + 1);
}

// The sub-shell that opens at `at`, its vertices not yet filled; `at` moves on to the next.
void FillSubmesh(YShell& parent, int limit, SubmeshStart& at, Submesh& node, VertexSlots& slots) {
    OpenSubmesh(parent, limit, at.face, node);
    IntArray subFaces;
    if (node.shell->IsA(&YPolyline::classType)) subFaces.Append(0);  // the empty face it starts with
    const int32_t lastFace = WalkSubmesh(parent, limit, at, node.vertexMap, &subFaces, slots);
    CloseSubmesh(parent, lastFace, std::move(subFaces), node);
}

// Copies the parent's current vertex attributes and face colours into the sub-shell.
void UpdateSubmesh(const YShell& parent, Submesh& node) {
    YShell* sub = node.shell;
    VertexInfo info{};
    for (int i = 0; i < node.vertexMap.count; ++i) {
        parent.GetVertexInfo(node.vertexMap[i], info);
        sub->SetVertexInfo(i, info);
    }
    sub->changed |= YShell::kChangedVertices;
    const PointArray& faceColors = parent.faceColors;
    if (faceColors.count > 0 && node.firstFace >= 0 && node.lastFace >= node.firstFace) {
        const int n = node.lastFace - node.firstFace + 1;
        sub->faceColors.SetLength(n);
        for (int i = 0; i < n; ++i)
            sub->faceColors[i] =
                ValidIndex(node.firstFace + i, faceColors.count) ? faceColors[node.firstFace + i] : Point3(1, 1, 1);
        sub->changed |= YShell::kChangedFaceAttributes;
    }
    sub->UpdateAndStrip();
    sub->stale &= ~YShell::kStaleVertexNormals;
}

}  // namespace

int GetShellVertexLimit() { return theVertexLimit; }

void SetShellVertexLimit(int setting) {
    if (setting > 8) theVertexLimit = setting < kMaxVertexLimit ? setting : kMaxVertexLimit;
}

void LoadShellVertexLimit() { SetShellVertexLimit(AppSettings().GetInt("Direct3D", "maxverts", 0)); }

Submesh::Submesh() = default;

Submesh::~Submesh() {
    if (shell) shell->unref();
    // Unlink the rest iteratively so that a long list does not recurse deeply.
    std::unique_ptr<Submesh> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
}

int YShell::Triangulate(IntArray& triangles, IntArray& faceMap, bool force) {
    const int count = GetFaceCount();
    if (props & kAllTriangles) {
        triangles.Assign(faces.count, faces.data);
        faceMap.SetLength(count);
        for (int i = 0; i < faceMap.count; ++i) faceMap[i] = i;
        return 0;
    }
    if (force || (props & (kHasHoles | kConvexFaces))) {
        Tessellate(faces, vertices, nullptr, triangles, &faceMap, this);
        return triangles.count / 4;
    }
    triangles.SetLength(0);
    faceMap.SetLength(0);
    FaceWalker walk(faces);
    FaceEntry e;
    int face = -1;
    while (walk.Next(e)) {
        if (!e.IsHole()) ++face;
        for (int k = 1; k + 1 < e.n; ++k) {
            const int32_t t[4] = {3, e.indices[0], e.indices[k], e.indices[k + 1]};
            triangles.AppendRange(4, t);
            faceMap.Append(face < 0 ? 0 : face);
        }
    }
    return triangles.count / 4;
}

int YShell::TriangulateFaces() {
    const bool smooth = !(props & kFaceted);
    if (smooth) GetVertexNormals();
    IntArray list, map;
    Triangulate(list, map, true);
    SetFaceList(list);
    faceCount = 0;
    Update();
    if (smooth) stale &= ~kStaleVertexNormals;
    props |= kAllTriangles;
    const int count = GetFaceCount();
    auto remap = [&](PointArray& values, const Point3& fill) {
        PointArray old = values;
        values.MakeOwned();
        values.SetLength(count > map.count ? count : map.count);
        for (int i = 0; i < values.count; ++i)
            values[i] = i < map.count && ValidIndex(map[i], old.count) ? old[map[i]] : fill;
    };
    if (faceColors.count > 0) {
        remap(faceColors, Point3(1, 1, 1));
        changed |= kChangedFaceAttributes;
    }
    if (faceNormals.count > 0) {
        remap(faceNormals, Point3(0, 0, 1));
        Update();
        changed |= kChangedFaceAttributes;
        stale &= ~kStaleFaceNormals;
    }
    return 0;
}

void YShell::RefreshSubmeshes() {
    if (!submeshes) return;
    if (stale & kStaleDeviceRebuild) {
        stale &= ~(kStaleDeviceRebuild | kStaleDeviceRefill);
        CreateSubmeshes(GetShellVertexLimit());
    } else if (stale & kStaleDeviceRefill) {
        stale &= ~kStaleDeviceRefill;
        UpdateSubmeshes();
    }
}

int YShell::CreateSubmeshes(int limit) {
    submeshes.reset();
    soleSubmesh = {};
    const int ready = PrepareSplit(*this, limit);
    if (ready < 1) return ready;
    const int parentCount = GetVertexCount();

    int lastFace = -1;
    // Most shells fit one sub-shell whole: when their faces name every vertex, it
    // takes the vertices in order and the face list as it stands, so that nothing
    // needs renumbering.
    if (parentCount <= limit && !IsA(&YPolyline::classType) && !IsA(&YPolylineI::classType) &&
        !IsA(&YPoints::classType) && WholeSoundFaceList(faces, parentCount, lastFace)) {
        submeshes = std::make_unique<Submesh>();
        OpenSubmesh(*this, limit, 0, *submeshes);
        submeshes->vertexMap.SetLength(parentCount);
        for (int i = 0; i < parentCount; ++i) submeshes->vertexMap[i] = i;
        CloseSubmesh(*this, lastFace, IntArray(faces), *submeshes);
        soleSubmesh = {submeshes.get(), submeshes->shell};
        UpdateSubmeshes();
        return 1;
    }
    VertexSlots slots;
    // The list runs from the last sub-shell to the first.
    for (SubmeshStart at = FirstSubmeshStart(faces, parentCount); at.entry < faces.count;) {
        auto node = std::make_unique<Submesh>();
        FillSubmesh(*this, limit, at, *node, slots);
        node->next = std::move(submeshes);
        submeshes = std::move(node);
    }
    if (submeshes && !submeshes->next) soleSubmesh = {submeshes.get(), submeshes->shell};
    UpdateSubmeshes();
    return 1;
}

int YShell::SubmeshStarts(int limit, std::vector<SubmeshStart>& starts) {
    starts.clear();
    const int ready = PrepareSplit(*this, limit);
    if (ready < 1) return ready;
    const int parentCount = GetVertexCount();
    VertexSlots& slots = theSlots;
    IntArray vertexMap;
    for (SubmeshStart at = FirstSubmeshStart(faces, parentCount); at.entry < faces.count;) {
        starts.push_back(at);
        vertexMap.SetLength(0);
        WalkSubmesh(*this, limit, at, vertexMap, nullptr, slots);
    }
    return 1;
}

void YShell::MakeSubmesh(int limit, const SubmeshStart& start, Submesh& node) {
    if (limit < 1) limit = 1;
    SubmeshStart at = start;
    FillSubmesh(*this, limit, at, node, theSlots);
    UpdateSubmesh(*this, node);
}

void YShell::UpdateSubmeshes() {
    if (!(props & kFaceted)) GetVertexNormals();
    for (Submesh* node = submeshes.get(); node; node = node->next.get()) UpdateSubmesh(*this, *node);
}
