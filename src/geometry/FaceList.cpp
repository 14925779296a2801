/*
 * Builds, checks, counts and edits count-prefixed face lists held in IntArray. Each read walks the
 * entries through FaceWalker, so a count that runs past the end gives a shortened entry rather
 * than a read beyond the data. FindFaceListFault rejects such a list outright, and
 * ValidateFaceList turns its text into a reported error. SetPolygon, MakePointFaces,
 * ConvertMinusOneList, MakeGridFaces and RemoveDegenerateFaces replace the list's whole content,
 * while AppendFaceSegments only appends. Face numbers count faces alone, so FindFaceOffset,
 * FaceSpanLength and RemoveFaces keep each hole contour with the face before it.
 */
#include "geometry/FaceList.h"

#include "base/AStream.h"
#include "base/Reporter.h"
#include "base/YArray.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Delegates to the pointer form over the array's data and count, so both forms walk the same way.
FaceWalker::FaceWalker(const IntArray& list, int start) : FaceWalker(list.data, list.count, start) {}

std::string FindFaceListFault(const int32_t* list, int length, int vertexCount) {
    char text[160];
    bool sawFace = false;
    int at = 0;
    while (at < length) {
        const int offset = at;
        const int32_t count = list[at++];
        // The magnitude is taken in 64 bits so that negating the most negative count cannot
        // overflow.
        const int64_t n = count < 0 ? -int64_t(count) : int64_t(count);
        // Compared with the entries left after the count; in a list of 5 entries, a leading count
        // of 4 fits exactly and 5 does not.
        if (n > length - at) {
            std::snprintf(text, sizeof text,
                          "the count %d at position %d runs past the end of the list (%d entries)",
                          int(count), offset, length);
            return text;
        }
        // A hole contour needs a preceding face to belong to; a count of 0 is a face with no
        // indices and is accepted.
        if (count < 0 && !sawFace) {
            std::snprintf(text, sizeof text, "the hole contour at position %d follows no face", offset);
            return text;
        }
        if (count >= 0) sawFace = true;
        // at advances with k, so the reported position is the index's own offset in the list.
        for (int k = 0; k < int(n); ++k, ++at) {
            if (list[at] < 0 || list[at] >= vertexCount) {
                std::snprintf(text, sizeof text, "the index %d at position %d is outside the %d vertices",
                              int(list[at]), at, vertexCount);
                return text;
            }
        }
    }
    return std::string();
}

int ValidateFaceList(const IntArray& list, int vertexCount, const char* source) {
    std::string fault = FindFaceListFault(list.data, list.count, vertexCount);
    if (fault.empty()) return 0;
    // A null source is reported as "shell".
    ReportError(theReporter, "Invalid face list in %s: %s", source ? source : "shell", fault.c_str());
    return -1;
}

int SetPolygon(IntArray& list, int n) {
    // A negative n gives the one-entry list [0].
    if (n < 0) n = 0;
    list.SetLength(n + 1);
    // A length other than n + 1 after SetLength means the array did not grow; 0 is returned and
    // the contents are left as they are.
    if (list.count != n + 1) return 0;
    list[0] = n;
    for (int i = 0; i < n; ++i) list[i + 1] = i;
    return n;
}

void MakePointFaces(IntArray& list, int first, int end) {
    // An empty or reversed range gives an empty list.
    int n = end > first ? end - first : 0;
    list.SetLength(2 * n);
    if (list.count != 2 * n) return;
    for (int i = 0; i < n; ++i) {
        list[2 * i] = 1;
        list[2 * i + 1] = first + i;
    }
}

int AppendFaceSegments(IntArray& out, const IntArray& faces, int start) {
    int seen = 0;
    FaceWalker walk(faces, start);
    FaceEntry e;
    while (walk.Next(e)) {
        if (!e.IsHole()) ++seen;
        // A one-vertex entry has no segment, so it becomes a point entry [1, i]; an empty entry
        // adds nothing.
        if (e.n == 1) {
            int32_t point[2] = {1, e.indices[0]};
            out.AppendRange(2, point);
        }
        // An entry of n vertices gives n - 1 open segments and no closing one, holes included; [3,
        // 0, 1, 2] appends [2, 0, 1, 2, 1, 2].
        for (int k = 0; k + 1 < e.n; ++k) {
            int32_t segment[3] = {2, e.indices[k], e.indices[k + 1]};
            out.AppendRange(3, segment);
        }
    }
    // One face seen gives 0, and none gives -1.
    return seen - 1;
}

void ConvertMinusOneList(IntArray& list, int length, const int32_t* input) {
    list.SetLength(0);
    if (length <= 0 || !input) return;
    int countAt = 0, n = 0;
    // Slot 0 holds the first face's count, filled in when its separator or the end is reached.
    list.Append(0);
    for (int i = 0; i < length; ++i) {
        if (input[i] < 0) {
            // A leading separator is skipped so that no empty first face appears; doubled
            // separators, and one at the very end, still leave entries of count 0.
            if (i == 0) continue;
            // Back-fills the count of the face just closed and opens a slot for the next; [0, 1,
            // 2, -1, 2, 3, 4] becomes [3, 0, 1, 2, 3, 2, 3, 4].
            list[countAt] = n;
            countAt = list.count;
            list.Append(0);
            n = 0;
        } else {
            list.Append(input[i]);
            ++n;
        }
    }
    list[countAt] = n;
}

int MakeGridFaces(IntArray& list, int rows, int columns, bool quads, bool wrapColumns, bool wrapRows) {
    const int R = rows, C = columns;
    if (R < 1 || C < 1) {
        list.SetLength(0);
        return 0;
    }
    auto at = [C](int r, int c) { return r * C + c; };
    std::vector<int32_t> out;
    if (quads) {
        // Reserves five entries per quad: C - 1 quads per row pair plus one wrapping quad, over R
        // - 1 row pairs plus one wrapping pair.
        out.reserve(size_t(5) * size_t(C - 1 + wrapColumns) * size_t(R - 1 + wrapRows));
        auto quad = [&](int a, int b, int c, int d) { out.insert(out.end(), {4, a, b, c, d}); };
        for (int r = 0; r + 1 < R; ++r) {
            // Each quad runs down a column, across, and back up; 2 rows of 3 columns give [4, 0,
            // 3, 4, 1] and [4, 1, 4, 5, 2].
            for (int c = 0; c + 1 < C; ++c) quad(at(r, c), at(r + 1, c), at(r + 1, c + 1), at(r, c + 1));
            // Joins the last column to column 0, giving [4, 2, 5, 3, 0] in that grid.
            if (wrapColumns) quad(at(r, C - 1), at(r + 1, C - 1), at(r + 1, 0), at(r, 0));
        }
        if (wrapRows) {
            for (int c = 0; c + 1 < C; ++c) quad(at(R - 1, c), at(0, c), at(0, c + 1), at(R - 1, c + 1));
            if (wrapColumns) quad(at(R - 1, C - 1), at(0, C - 1), at(0, 0), at(R - 1, 0));
        }
    } else {
        // Triangles are made only between neighbouring rows and columns, since the wrap flags are
        // read only with quads; each cell gives two triangles sharing the diagonal from (r, c + 1)
        // to (r + 1, c).
        for (int r = 0; r + 1 < R; ++r) {
            for (int c = 0; c + 1 < C; ++c) {
                out.insert(out.end(), {3, at(r, c), at(r + 1, c), at(r, c + 1)});
                out.insert(out.end(), {3, at(r, c + 1), at(r + 1, c), at(r + 1, c + 1)});
            }
        }
    }
    list.Assign(int(out.size()), out.data());
    // Counts list entries, not faces: 5 per quad and 8 per cell of triangles.
    return int(out.size());
}

int FindFaceOffset(const IntArray& list, int face) {
    if (face < 0) return -1;
    int number = 0;
    FaceWalker walk(list);
    FaceEntry e;
    while (walk.Next(e)) {
        // Holes are skipped so that only faces are numbered; the offset returned is that of the
        // face's own count.
        if (e.IsHole()) continue;
        if (number++ == face) return e.offset;
    }
    return -1;
}

int CountFacesFrom(const IntArray& list, int start) {
    int faces = 0;
    FaceWalker walk(list, start);
    FaceEntry e;
    while (walk.Next(e))
        if (!e.IsHole()) ++faces;
    return faces;
}

int CountFaceListTriangles(const IntArray& list, int start) {
    int triangles = 0;
    FaceWalker walk(list, start);
    FaceEntry e;
    while (walk.Next(e))
        if (e.n >= 2) triangles += e.n - 2;
    return triangles;
}

int CountFaceListEdges(const IntArray& list, int start, bool closed) {
    int edges = 0;
    FaceWalker walk(list, start);
    FaceEntry e;
    while (walk.Next(e))
        if (e.n >= 2) edges += closed ? e.n : e.n - 1;
    return edges;
}

int CountFaceListSegments(const IntArray& list, int start) { return CountFaceListEdges(list, start, false); }

int CountFaceKinds(const IntArray& list, int start, int& holes, int& triangles, bool* whole) {
    int faces = 0;
    holes = triangles = 0;
    if (whole) *whole = true;
    FaceWalker walk(list, start);
    FaceEntry e;
    while (walk.Next(e)) {
        if (e.IsHole()) {
            ++holes;
        } else {
            ++faces;
            if (e.n == 3) ++triangles;
        }
        // Overwritten on each entry, so only the last entry decides; n falls below |count| only
        // when the walker cut the entry at the list's end, and an empty walk leaves true.
        if (whole) *whole = int64_t(e.n) == (e.count < 0 ? -int64_t(e.count) : int64_t(e.count));
    }
    return faces;
}

int FaceSpanLength(const IntArray& list, int start, int k) {
    if (start < 0 || start >= list.count) return -1;
    FaceWalker walk(list, start);
    FaceEntry e;
    int faces = 0, end = start;
    while (walk.Next(e)) {
        // Stops at the (k + 1)-th face, so end lies just past the last hole of the k-th; holes at
        // start come before the first face, and k = 0 gives 0.
        if (!e.IsHole() && ++faces > k) break;
        end = e.offset + 1 + e.n;
    }
    return end - start;
}

int RemoveFaces(IntArray& list, int face, int k) {
    int offset = FindFaceOffset(list, face);
    if (offset < 0) return -1;
    int span = FaceSpanLength(list, offset, k);
    // A span of 0, as with k <= 0, removes nothing and still returns 0.
    if (span <= 0) return 0;
    int tail = list.count - (offset + span);
    list.MakeOwned();
    // Shifts the tail over the removed span; SetLength then drops the freed entries at the end.
    std::memmove(list.data + offset, list.data + offset + span, size_t(tail) * sizeof(int32_t));
    list.SetLength(offset + tail);
    return 0;
}

int RemoveDegenerateFaces(IntArray& list) {
    std::vector<int32_t> out;
    out.reserve(size_t(list.count));
    int faces = 0;
    // The last kept triangle, which the next triangle is rotated to continue; longer polygons do
    // not update it.
    int32_t w[3] = {-1, -1, -1};
    bool faceKept = false;
    FaceWalker walk(list);
    FaceEntry e;
    while (walk.Next(e)) {
        const bool hole = e.IsHole();
        if (!hole) ++faces;
        if (hole && !faceKept) continue;  // a hole goes with its face
        const int32_t* q = e.indices;
        // Cleared for each face until that face is kept, so the holes of a dropped face are
        // dropped too.
        if (!hole) faceKept = false;
        if (e.n < 3) continue;
        if (e.n == 3) {
            // A triangle with any repeated index is dropped.
            if (q[0] == q[1] || q[1] == q[2] || q[0] == q[2]) continue;
            int32_t t[3] = {q[0], q[1], q[2]};
            // True when edge (a, b) equals edge (w0, w2) or (w2, w1) of the previous triangle;
            // after (1, 2, 3), the triangle (3, 4, 1) is stored as (1, 3, 4), leading with the
            // shared edge 1-3.
            auto continues = [&](int32_t a, int32_t b) {
                return (a == w[0] && b == w[2]) || (a == w[2] && b == w[1]);
            };
            if (continues(q[2], q[0])) {
                t[0] = q[2];
                t[1] = q[0];
                t[2] = q[1];
            } else if (continues(q[1], q[2])) {
                t[0] = q[1];
                t[1] = q[2];
                t[2] = q[0];
            }
            out.insert(out.end(), {hole ? -3 : 3, t[0], t[1], t[2]});
            w[0] = t[0];
            w[1] = t[1];
            w[2] = t[2];
        } else {
            size_t countAt = out.size();
            out.push_back(0);
            const int32_t f = q[0];
            int32_t last = f;
            int kept = 1;
            out.push_back(f);
            for (int k = 1; k < e.n; ++k) {
                // Drops an index equal to the last kept one or to the first, so repeats and
                // closing repeats vanish; [5, 1, 1, 2, 1, 3] keeps 1, 2, 3.
                if (q[k] != last && q[k] != f) {
                    out.push_back(q[k]);
                    last = q[k];
                    ++kept;
                }
            }
            if (kept < 3) {
                // Truncating back to the count slot removes the whole entry.
                out.resize(countAt);
                continue;
            }
            out[countAt] = hole ? -kept : kept;
        }
        if (!hole) faceKept = true;
    }
    list.Assign(int(out.size()), out.data());
    // Counts the input's faces, dropped ones included.
    return faces;
}

void InterpolateVertexInfo(const VertexInfo& a, const VertexInfo& b, float wa, float wb, VertexInfo& out) {
    out.position = a.position * wa + b.position * wb;
    out.color = a.color * wa + b.color * wb;
    out.parameter = a.parameter * wa + b.parameter * wb;
    out.normal = a.normal * wa + b.normal * wb;
    // Only the normal is rescaled; position, colour and parameter stay the plain weighted sum, so
    // weights that do not add up to 1 scale them.
    out.normal.Normalize();
}

int IoPoints4(Point3 points[4], AStream& stream) {
    for (int i = 0; i < 4; ++i) points[i].Io(stream);
    if (stream.IsWriting()) stream.NewLine();
    // The status after all four points is the only sign of a failure partway through.
    return stream.status;
}

int IoInts4(int32_t ints[4], AStream& stream) {
    // The block delimiters are the stream's own blockOpen and blockClose characters.
    stream.IoChar(stream.blockOpen);
    for (int i = 0; i < 4; ++i) stream.IoInt(ints[i]);
    stream.IoChar(stream.blockClose);
    if (stream.IsWriting()) stream.NewLine();
    return stream.status;
}
