// Triangulation of a shell's faces and the split into sub-shells under the
// process-wide vertex limit.
#include "geometry/YShell.h"

#include "geometry/Tessellate.h"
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
    if (faces.count == 0) return 0;
    if (faceCount <= 0) faceCount = GetFaceCount();
    if (faceCount <= 0) return -1;
    if (limit < 1) limit = 1;  // a split always advances
    const int parentCount = GetVertexCount();
    std::vector<int32_t> map;

    Submesh* current = nullptr;
    IntArray subFaces;
    int face = -1;
    auto close = [&]() {
        if (!current) return;
        YShell* sub = current->shell;
        current->lastFace = face;
        if (props & kFaceted) sub->props |= kFaceted;
        GetVertexNormals();
        const int n = current->vertexMap.count;
        sub->vertices.SetLength(n);
        if (vertexNormals.count > 0) sub->vertexNormals.SetLength(n);
        if (vertexColors.count > 0) sub->vertexColors.SetLength(n);
        if (vertexParameters.count > 0) sub->vertexParameters.SetLength(n);
        sub->changed |= kChangedVertices | kChangedVertexCount;
        sub->SetFaceList(subFaces);
        if (faceColors.count > 0) sub->faceColors.SetLength(current->lastFace - current->firstFace + 1);
        if (!map.empty())
            for (int32_t v : current->vertexMap) map[size_t(v)] = -1;
        current = nullptr;
    };
    auto open = [&]() {
        auto node = std::make_unique<Submesh>();
        node->shell = NewSubShell(*this);
        node->shell->ref();
        node->firstFace = face < 0 ? 0 : face;  // the face about to be copied
        // Room for a full sub-shell at once rather than growing into it.
        node->vertexMap.Reserve(std::min(limit, parentCount) + 8);
        subFaces.SetLength(0);
        if (node->shell->IsA(&YPolyline::classType)) subFaces.Append(0);  // the empty face it starts with
        node->next = std::move(submeshes);
        submeshes = std::move(node);
        current = submeshes.get();
    };

    int lastFace = -1;
    // Most shells fit one sub-shell whole: when their faces name every vertex, it
    // takes the vertices in order and the face list as it stands, so that nothing
    // needs renumbering.
    if (parentCount <= limit && !IsA(&YPolyline::classType) && !IsA(&YPolylineI::classType) &&
        !IsA(&YPoints::classType) && WholeSoundFaceList(faces, parentCount, lastFace)) {
        open();
        current->vertexMap.SetLength(parentCount);
        for (int i = 0; i < parentCount; ++i) current->vertexMap[i] = i;
        subFaces.Assign(faces.count, faces.data);
        face = lastFace;
        close();
        soleSubmesh = {submeshes.get(), submeshes->shell};
        UpdateSubmeshes();
        return 1;
    }
    map.assign(size_t(parentCount), -1);

    FaceWalker walk(faces);
    FaceEntry e;
    while (walk.Next(e)) {
        bool usable = true;
        for (int k = 0; usable && k < e.n; ++k) usable = ValidIndex(e.indices[k], parentCount);
        if (!e.IsHole()) {
            // A face starts a new sub-shell once the current one passed the limit, or
            // when it would carry the sub-shell past 16-bit vertex numbers.
            if (current && (current->vertexMap.count > limit ||
                            current->vertexMap.count + e.n > kMaxBufferVertices)) {
                close();
            }
            ++face;
        }
        if (!usable) continue;
        if (!current) open();
        subFaces.Append(e.count);
        for (int k = 0; k < e.n; ++k) {
            int32_t& slot = map[size_t(e.indices[k])];
            if (slot < 0) {
                slot = current->vertexMap.count;
                current->vertexMap.Append(e.indices[k]);
            }
            subFaces.Append(slot);
        }
    }
    close();
    if (submeshes && !submeshes->next) soleSubmesh = {submeshes.get(), submeshes->shell};
    UpdateSubmeshes();
    return 1;
}

void YShell::UpdateSubmeshes() {
    if (!(props & kFaceted)) GetVertexNormals();
    for (Submesh* node = submeshes.get(); node; node = node->next.get()) {
        YShell* sub = node->shell;
        VertexInfo info{};
        for (int i = 0; i < node->vertexMap.count; ++i) {
            GetVertexInfo(node->vertexMap[i], info);
            sub->SetVertexInfo(i, info);
        }
        sub->changed |= kChangedVertices;
        if (faceColors.count > 0 && node->firstFace >= 0 && node->lastFace >= node->firstFace) {
            const int n = node->lastFace - node->firstFace + 1;
            sub->faceColors.SetLength(n);
            for (int i = 0; i < n; ++i)
                sub->faceColors[i] = ValidIndex(node->firstFace + i, faceColors.count) ? faceColors[node->firstFace + i]
                                                                                   : Point3(1, 1, 1);
            sub->changed |= kChangedFaceAttributes;
        }
        sub->UpdateAndStrip();
        sub->stale &= ~kStaleVertexNormals;
    }
}
