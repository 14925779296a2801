// Indexed shells into plain shells, compaction, colour texts and the Wavefront OBJ
// reader.
#include "base/AStream.h"
#include "base/Reporter.h"
#include "geometry/ColorNames.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShellI.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// For every point, the index PointArray::FindNearest gives for it: the highest
// index of a point closer than its 9e-6 squared distance. Points sorted by x
// look only at those whose x lies within that distance; points that are not
// finite are searched the slow way.
std::vector<int32_t> NearestEqualPoints(const PointArray& points) {
    // kNear is compared with squared distances. kReach is 0.004, more than the square root of
    // kNear (0.003), so any point within kNear of another differs from it by less than kReach in x
    // and falls inside the scan window.
    constexpr float kNear = 9e-6f;
    constexpr float kReach = 0.004f;  // above the square root of kNear
    auto finite = [](const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    // Only finite points go into the sorted order, because a NaN x would break the ordering the
    // window scan relies on.
    std::vector<int32_t> order;
    order.reserve(size_t(points.count));
    for (int i = 0; i < points.count; ++i)
        if (finite(points[i])) order.push_back(i);
    // Ties in x are broken by index, which gives a strict ordering and makes the result
    // independent of the sort's stability.
    std::sort(order.begin(), order.end(), [&points](int32_t a, int32_t b) {
        return points[a].x < points[b].x || (points[a].x == points[b].x && a < b);
    });
    std::vector<int32_t> out(size_t(points.count));
    // Points that are not finite take FindNearest's answer directly; the window pass below never
    // writes their entries.
    for (int i = 0; i < points.count; ++i) {
        if (finite(points[i])) continue;
        float d = 0;
        out[size_t(i)] = points.FindNearest(points[i], d);
    }
    // Each point starts as its own best, so a point with no close neighbour maps to itself. Only a
    // higher index can replace best, so the highest close index wins. Example: points 2 and 5 at
    // the same place give out[2] = 5 and out[5] = 5.
    for (size_t k = 0; k < order.size(); ++k) {
        const int32_t i = order[k];
        const Point3& p = points[i];
        int32_t best = i;
        for (size_t j = k + 1; j < order.size() && points[order[j]].x - p.x < kReach; ++j)
            if (order[j] > best && (points[order[j]] - p).LengthSquared() < kNear) best = order[j];
        // The post-decrement `j-- > 0` starts at k - 1 and stops after index 0, scanning backward
        // while the x gap stays under kReach.
        for (size_t j = k; j-- > 0 && p.x - points[order[j]].x < kReach;)
            if (order[j] > best && (points[order[j]] - p).LengthSquared() < kNear) best = order[j];
        out[size_t(i)] = best;
    }
    return out;
}

}  // namespace

YShell* YShellI::ConvertToShell(YShell* target, bool withAttributes) {
    if (!target) target = IsA(&YPolylineI::classType) ? static_cast<YShell*>(new YPolylineI()) : new YShell();
    // An indexed target takes the records and the position, normal, colour and parameter lists as
    // they are, so the face list below still names the same records.
    if (auto* indexed = dynamic_cast<YShellI*>(target)) {
        indexed->SetVertices(vertices);
        indexed->SetVertexRecords(vertexRecords);
        if (withAttributes) {
            if (vertexNormals.count > 0) indexed->SetVertexNormals(vertexNormals, false);
            if (vertexColors.count > 0) indexed->SetVertexColors(vertexColors);
            if (vertexParameters.count > 0) indexed->SetVertexParameters(vertexParameters);
        }
    } else {
        // A plain target gets one vertex per record: record i becomes vertex i. The face indices,
        // which name records, therefore stay valid unchanged.
        const int n = vertexRecords.count;
        // The vertex-count change flag is raised only when the count actually differs.
        if (n != target->vertices.count) target->changed |= kChangedVertexCount;
        target->vertices.MakeOwned();
        target->vertices.SetLength(n);
        if (withAttributes) {
            // An attribute list is sized only when the source has one, so SetVertexInfo has a slot
            // to write into.
            if (vertexNormals.count > 0) (target->vertexNormals.MakeOwned(), target->vertexNormals.SetLength(n));
            if (vertexColors.count > 0) (target->vertexColors.MakeOwned(), target->vertexColors.SetLength(n));
            if (vertexParameters.count > 0)
                (target->vertexParameters.MakeOwned(), target->vertexParameters.SetLength(n));
        }
        VertexInfo info{};
        for (int i = 0; i < n; ++i) {
            // GetVertexInfo resolves record i into its position and attributes.
            GetVertexInfo(i, info);
            target->SetVertexInfo(i, info);
        }
        target->changed |= kChangedVertices | kChangedVertexAttributes;
        target->stale |= kStaleBox;
    }
    // Both branches share this face list, which is valid because indices into records equal
    // indices into expanded vertices.
    target->SetFaceList(faces);
    target->Update();
    if (withAttributes) {
        // Update runs first. Clearing the stale bit afterwards keeps the copied normals instead of
        // letting them be recomputed.
        if (target->vertexNormals.count > 0) target->stale &= ~kStaleVertexNormals;
        if (faceNormals.count > 0) target->SetFaceNormals(faceNormals, false);
        if (faceColors.count > 0) target->SetFaceColors(faceColors);
        // kFaceted and kAllTriangles are the only property bits carried over.
        target->props |= props & (kFaceted | kAllTriangles);
    }
    return target;
}

YShellI* YShellI::Compact(YShellI& source, YShellI* target, bool withFaceAttributes, bool mergePositions) {
    if (!target) target = source.IsA(&YPolylineI::classType) ? new YPolylineI() : new YShellI();
    YArray<VertexRecord>& records = source.vertexRecords;
    // Merging rewrites the source's own records in place, so the source's positions are merged as
    // well as the target's.
    if (mergePositions) {
        records.MakeOwned();
        const std::vector<int32_t> merged = NearestEqualPoints(source.vertices);
        for (VertexRecord& r : records) {
            if (!ValidIndex(r.position, source.vertices.count)) continue;
            const int k = merged[size_t(r.position)];
            // Each record's position is replaced by the highest index of a nearly equal point, so
            // duplicates collapse onto one entry. An invalid position, or a negative answer,
            // leaves the record unchanged.
            if (k >= 0) r.position = k;
        }
    }
    // A record counts as used only if some face names it with a valid index.
    std::vector<char> usedRecord(size_t(records.count), 0);
    FaceWalker walk(source.faces);
    FaceEntry e;
    while (walk.Next(e)) {
        // Entries whose count is 0 or INT32_MIN are skipped when marking.
        if (e.count == 0 || e.count == INT32_MIN) continue;
        for (int k = 0; k < e.n; ++k)
            if (ValidIndex(e.indices[k], records.count)) usedRecord[size_t(e.indices[k])] = 1;
    }
    const PointArray* arrays[4] = {&source.vertices, &source.vertexNormals, &source.vertexColors,
                                   &source.vertexParameters};
    // Each map runs over its attribute list and every index a used record names
    // (unused records name nothing that is kept): -1 for an entry no used record
    // names, else its index in the kept list.
    int32_t highest[4] = {-1, -1, -1, -1};
    // The highest index each used record names, per attribute, decides how far each map must
    // reach.
    for (int i = 0; i < records.count; ++i) {
        if (!usedRecord[size_t(i)]) continue;
        const VertexRecord& r = records[i];
        highest[0] = std::max(highest[0], r.position);
        highest[1] = std::max(highest[1], r.normal);
        highest[2] = std::max(highest[2], r.color);
        highest[3] = std::max(highest[3], r.parameter);
    }
    std::vector<int32_t> maps[4];
    for (int a = 0; a < 4; ++a) {
        // The INT32_MAX case avoids overflow in highest + 1. A highest of -1 gives 0, so the map
        // is as long as its list.
        const size_t named = highest[a] == INT32_MAX ? size_t(INT32_MAX) : size_t(highest[a] + 1);
        maps[a].assign(std::max(size_t(arrays[a]->count), named), -1);
    }
    auto mark = [](std::vector<int32_t>& map, int32_t v) {
        // Casting to uint32_t turns a negative index into a huge value, so negative indices are
        // never marked.
        if (size_t(uint32_t(v)) < map.size()) map[size_t(v)] = 0;
    };
    for (int i = 0; i < records.count; ++i) {
        if (!usedRecord[size_t(i)]) continue;
        const VertexRecord& r = records[i];
        mark(maps[0], r.position);
        mark(maps[1], r.normal);
        mark(maps[2], r.color);
        mark(maps[3], r.parameter);
    }
    // Every kept list is sized once: growing them entry by entry reallocated
    // each of them several times per shell.
    PointArray kept[4];
    // Marked slots are numbered in ascending order, so kept lists preserve the source order.
    // Example: map [-1,0,0,-1,0] becomes [-1,0,1,-1,2], with next = 3.
    for (int a = 0; a < 4; ++a) {
        int next = 0;
        for (int32_t& m : maps[a])
            if (m >= 0) m = next++;
        kept[a].Allocate(next);
        for (size_t j = 0; j < maps[a].size(); ++j) {
            const int32_t m = maps[a][j];
            // A slot past the end of the source list, named by a record, is filled with the
            // origin.
            if (m >= 0) kept[a][m] = ValidIndex(int(j), arrays[a]->count) ? (*arrays[a])[int(j)] : Point3(0, 0, 0);
        }
    }
    target->SetVertices(std::move(kept[0]));
    // A kept list is installed only when the source had that attribute at all.
    if (kept[1].count > 0 && source.vertexNormals.count > 0) target->SetVertexNormals(std::move(kept[1]));
    if (kept[3].count > 0 && source.vertexParameters.count > 0) target->SetVertexParameters(std::move(kept[3]));
    if (kept[2].count > 0 && source.vertexColors.count > 0) target->SetVertexColors(std::move(kept[2]));

    YArray<VertexRecord> out;
    out.Reserve(int(std::count(usedRecord.begin(), usedRecord.end(), char(1))));
    std::vector<int32_t> recordMap(size_t(records.count), -1);
    for (int i = 0; i < records.count; ++i) {
        if (!usedRecord[size_t(i)]) continue;
        const int32_t self = out.count;
        const VertexRecord& r = records[i];
        // An index the map cannot hold, such as a negative one, is replaced by the record's own
        // new index.
        auto remap = [self](const std::vector<int32_t>& map, int32_t v) {
            return size_t(uint32_t(v)) < map.size() ? map[size_t(v)] : self;
        };
        recordMap[size_t(i)] = self;
        out.Append(VertexRecord{remap(maps[0], r.position), remap(maps[1], r.normal), remap(maps[2], r.color),
                                remap(maps[3], r.parameter)});
    }
    target->SetVertexRecords(std::move(out));
    IntArray list;
    // The face list is copied whole so counts and layout stay. Only the index entries after each
    // count are overwritten.
    list.Assign(source.faces.count, source.faces.data);
    FaceWalker rewrite(source.faces);
    while (rewrite.Next(e))
        for (int k = 0; k < e.n; ++k) {
            int32_t r = e.indices[k];
            // An index naming no valid used record becomes 0.
            list[e.offset + 1 + k] = ValidIndex(r, records.count) && recordMap[size_t(r)] >= 0 ? recordMap[size_t(r)] : 0;
        }
    target->SetFaceList(std::move(list));
    target->Update();
    // Vertex normals carried over are kept unless the source is faceted.
    if (!(source.props & kFaceted) && target->vertexNormals.count > 0) target->stale &= ~kStaleVertexNormals;
    if (withFaceAttributes) {
        if (source.faceNormals.count > 0) target->SetFaceNormals(source.faceNormals, false);
        if (source.faceColors.count > 0) target->SetFaceColors(source.faceColors);
        target->props |= source.props & kFaceted;
    }
    return target;
}

int ParseColor(const char* text, float color[3]) {
    if (!text) return -1;
    // A word starting with a letter or digit is first looked up as a colour name. A letter-led
    // word that is not found is an error, while a digit-led word falls through to numeric
    // scanning.
    if (std::isalnum(static_cast<unsigned char>(text[0]))) {
        if (const ColorName* c = FindColorName(text)) {
            color[0] = c->r, color[1] = c->g, color[2] = c->b;
            return 0;
        }
        if (std::isalpha(static_cast<unsigned char>(text[0]))) return -1;
    }
    float v[3];
    // Exactly three numbers are required; on success 0 is returned, otherwise -1.
    if (ScanFloatsC(text, v, 3) != 3) return -1;
    for (int k = 0; k < 3; ++k) color[k] = v[k];
    return 0;
}

namespace {

// One corner word of an "f" line: "p", "p/t", "p/t/n" or "p//n", 1-based.
bool ParseCorner(const char* word, int32_t& position, int32_t& normal, bool& withNormal) {
    char* end = nullptr;
    long p = std::strtol(word, &end, 10);
    // The range check lets p - 1 fit in int32_t.
    if (end == word || p < INT32_MIN + 1 || p > INT32_MAX) return false;
    position = int32_t(p - 1);
    withNormal = false;
    // Only the "p//n" form yields a normal. With "p/t" or "p/t/n", parsing stops at the single
    // slash, and only the position is returned.
    if (std::strncmp(end, "//", 2) == 0) {
        const char* at = end + 2;
        long n = std::strtol(at, &end, 10);
        if (end == at || n < INT32_MIN + 1 || n > INT32_MAX) return false;
        normal = int32_t(n - 1);
        withNormal = true;
    }
    return true;
}

}  // namespace

// Returns 1 on success and -1 on failure. A shell created here is referenced during reading and
// released on failure.
int ReadWavefront(const char* path, YShellI*& shell) {
    std::FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) return -1;
    YShellI* created = nullptr;
    if (!shell) {
        created = new YShellI();
        created->ref();
        shell = created;
    }
    YShellI& s = *shell;
    // Positions are reset before reading.
    s.vertices.MakeOwned();
    s.vertices.SetLength(0);
    s.vertices.Reserve(2000);

    std::string group = "<Default>";
    // A negative color[0] means the current material has no colour.
    float color[3] = {-1, 0, 0};
    bool groupPending = true, materialPending = false;
    int currentGroup = 0;
    int normalsRead = 0;
    const char* fault = nullptr;
    int faultLine = 0, lineNumber = 0;
    // fgets reads at most 255 characters, so a longer line arrives in pieces and each piece is
    // parsed as its own line.
    char line[256];
    IntArray face;

    while (!fault && std::fgets(line, sizeof line, file)) {
        ++lineNumber;
        char* text = line;
        while (*text == ' ' || *text == '\t' || *text == '\r') ++text;
        text[std::strcspn(text, "\r\n")] = '\0';
        // Only "v", "vn", "g", "usemtl" and "f" lines are acted on; all others are skipped.
        if (std::strncmp(text, "v ", 2) == 0 || std::strncmp(text, "vn ", 3) == 0) {
            bool normal = text[1] == 'n';
            float v[4] = {0, 0, 0, 0};
            // Up to four numbers are scanned. Missing ones stay 0, and the fourth is discarded.
            ScanFloatsC(text + (normal ? 3 : 2), v, 4);
            if (normal) {
                if (s.vertexNormals.count == 0) s.vertexNormals.Reserve(s.vertices.count);
                s.vertexNormals.Append(Point3(v[0], v[1], v[2]));
                ++normalsRead;
            } else {
                s.vertices.Append(Point3(v[0], v[1], v[2]));
            }
        } else if (std::strncmp(text, "g ", 2) == 0) {
            group = text + 2;
            groupPending = true;
        } else if (std::strncmp(text, "usemtl ", 7) == 0) {
            char word[256] = {};
            std::sscanf(text + 7, "%255s", word);
            // A "fl" prefix is dropped before the colour lookup.
            const char* name = std::strncmp(word, "fl", 2) == 0 ? word + 2 : word;
            color[0] = -1;
            if (std::isalnum(static_cast<unsigned char>(name[0]))) {
                // An unknown name leaves color[0] at -1, so the following group gets no colour.
                if (const ColorName* c = FindColorName(name)) color[0] = c->r, color[1] = c->g, color[2] = c->b;
            } else {
                float v[3];
                if (ScanFloatsC(name, v, 3) == 3) color[0] = v[0], color[1] = v[1], color[2] = v[2];
            }
            materialPending = true;
        } else if (std::strncmp(text, "f ", 2) == 0) {
            if (s.vertexRecords.count == 0)
                s.vertexRecords.Reserve(std::max(s.vertexNormals.count, s.vertices.count));
            // A new face group is appended only when the group or material changed since the last
            // face. Later faces reuse currentGroup.
            if (groupPending || materialPending) {
                FaceGroup g;
                g.SetName(group.c_str());
                if (color[0] >= 0) {
                    g.flags |= 1;
                    for (int k = 0; k < 3; ++k) g.color[k] = color[k];
                }
                currentGroup = s.faceGroups.Append(g);
                groupPending = materialPending = false;
            }
            // Slot 0 is reserved for the corner count, which is filled in once all corners are
            // parsed.
            face.SetLength(1);
            for (char* word = std::strtok(text + 2, " \t\n"); word; word = std::strtok(nullptr, " \t\n")) {
                int32_t p = 0, n = 0;
                bool withNormal = false;
                if (!ParseCorner(word, p, n, withNormal)) {
                    fault = "a corner that is not a number";
                    break;
                }
                // Indices are checked against what has been read so far, so a face naming a vertex
                // defined later in the file is a fault.
                if (!(p >= 0 && p < s.vertices.count) || (withNormal && !(n >= 0 && n < s.vertexNormals.count))) {
                    fault = "a corner index outside the positions or normals read";
                    break;
                }
                // With no normal given, the position index also serves as the normal. The colour
                // and parameter always use the position index.
                face.Append(s.AddVert(VertexRecord{p, withNormal ? n : p, p, p}, true));
            }
            if (fault) {
                faultLine = lineNumber;
                break;
            }
            face[0] = face.count - 1;
            s.AppendFaces(face);
            s.faceToGroup.Append(currentGroup);
        }
    }
    std::fclose(file);
    if (!fault && s.ValidateFaces(path) < 0) fault = "an unusable face list";
    if (fault) {
        ReportError(theReporter, "%s:%d Error Wavefront file with %s\n", path, faultLine, fault);
        if (created) {
            created->unref();
            shell = nullptr;
        } else {
            // A shell passed in by the caller keeps its positions but loses its records and faces.
            s.SetVertexRecords(0, nullptr);
            s.SetFaceList(0, nullptr);
        }
        return -1;
    }
    s.changed |= YShell::kChangedVertices | YShell::kChangedVertexCount | YShellI::kChangedRecords;
    s.Update();
    s.ComputeFaceNormals(false);
    // Vertex normals are computed only when the file gave none; otherwise the read normals are
    // marked current.
    if (normalsRead == 0) s.ComputeVertexNormals();
    else s.stale &= ~YShell::kStaleVertexNormals;
    if (s.faceGroups.count >= 2 && s.faceColors.count == 0) s.ApplyFaceGroupColours();
    // unrefNoDelete drops the reference taken at creation and returns the shell to the caller
    // without deleting it.
    if (created) created->unrefNoDelete();
    return 1;
}
