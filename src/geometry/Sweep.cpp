// Profile sweeps, contour reordering and circle polygons.
#include "geometry/Sweep.h"

#include <cmath>
#include <vector>

#include "geometry/FaceList.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShell.h"

namespace {

// Sweeps a profile shell along a path of offsets into side-wall quads with optional caps, reorders
// face lists so faces come before holes, and builds circle polygons. SweepShell walks the
// profile's face list and gathers each face, together with the hole contours after it, into a
// ProfileGroup. The group copies corner positions out in face-list order, and SweepGroup then
// turns one group into rings, quads and caps. Every piece enters the result through AppendPiece as
// a separate shell, so groups, walls and caps share no vertices. Rings are stored ring by ring:
// point j of ring i sits at i * n + j.
constexpr double kPi = 3.14159265358979323846;

// One contour of a face group: its renumbered first point and point count.
struct Contour {
    // Index of the contour's first point among the group's own points, not among the profile's
    // vertices.
    int first;
    int count;
};

// A face group copied out of the profile: its points in face-list order (ring
// 0), the profile index of each point, its renumbered face list and its contours.
struct ProfileGroup {
    PointArray points;
    std::vector<int32_t> sourceIndex;
    IntArray faces;
    std::vector<Contour> contours;

    void Clear() {
        points.SetLength(0);
        sourceIndex.clear();
        faces.SetLength(0);
        contours.clear();
    }
    // The entry's count is kept as written, so a hole stays negative in the group's face list,
    // while its corners are renumbered to the group's points; a corner without a position becomes
    // the origin.
    void AddContour(const YShell& profile, const FaceEntry& e) {
        contours.push_back({points.count, e.n});
        faces.Append(e.count);
        for (int k = 0; k < e.n; ++k) {
            const Point3* p = profile.FaceCornerPosition(e.indices[k]);
            faces.Append(points.count);
            points.Append(p ? *p : Point3(0, 0, 0));
            sourceIndex.push_back(e.indices[k]);
        }
    }
};

// A shell of the given points and faces (parameters when given) appended to the
// result without sharing vertices.
void AppendPiece(YShell& result, const PointArray& points, const IntArray& faces, const PointArray* parameters) {
    YShell piece;
    piece.SetVertices(points);
    piece.SetFaceList(faces);
    if (parameters) piece.SetVertexParameters(*parameters);
    result.AddShell(piece, false, nullptr);
}

void SweepGroup(uint32_t flags, const ProfileGroup& group, const PointArray& path, const std::vector<float>& distances,
                YShell& result) {
    const int n = group.points.count;
    const int P = path.count;
    const bool withParameters = flags & kSweepParameters;
    if (n == 0) return;

    // Ring 0 parameters: the distance along the contour from its first point.
    PointArray ring0Parameters;
    if (withParameters) {
        ring0Parameters.SetLength(n);
        for (const Contour& c : group.contours) {
            float along = 0;
            for (int t = 0; t < c.count; ++t) {
                const int j = c.first + t;
                if (t > 0) along += (group.points[j] - group.points[j - 1]).Length();
                ring0Parameters[j] = Point3(along, distances[0], 0);
            }
        }
    }

    PointArray rings;
    PointArray ringParameters;
    rings.SetLength(n * P);
    if (withParameters) ringParameters.SetLength(n * P);
    for (int i = 0; i < P; ++i) {
        // Ring 0 ignores path point 0, so a path whose first point is not the origin still starts
        // at the profile itself.
        const Point3 offset = i == 0 ? Point3(0, 0, 0) : path[i];
        for (int j = 0; j < n; ++j) {
            rings[i * n + j] = group.points[j] + offset;
            // Parameter z is i / (P - 1); ring 0 takes the first branch, so a one-point path never
            // divides by zero.
            if (withParameters)
                ringParameters[i * n + j] =
                    i == 0 ? ring0Parameters[j]
                           : Point3(ring0Parameters[j].x, distances[i], float(i) / float(P - 1));
        }
    }

    // Side walls between consecutive rings. Equal profile indices (a repeated
    // point, or a contour that repeats its first point at the end) add no quad.
    IntArray sides;
    sides.Reserve(5 * (n + int(group.contours.size())) * (P - 1 > 0 ? P - 1 : 0));
    // Joins points j and k of ring i to k and j of ring i + 1; for n = 4, j = 0, k = 1 and i = 1
    // the record is {4, 4, 5, 9, 8}.
    auto quad = [&sides, n](int j, int k, int i) {
        const int32_t q[5] = {4, j + i * n, k + i * n, k + (i + 1) * n, j + (i + 1) * n};
        sides.AppendRange(5, q);
    };
    for (const Contour& c : group.contours) {
        for (int i = 0; i + 1 < P; ++i) {
            for (int t = 0; t + 1 < c.count; ++t) {
                const int j = c.first + t, k = j + 1;
                if (group.sourceIndex[j] != group.sourceIndex[k]) quad(j, k, i);
            }
            const int first = c.first, last = c.first + c.count - 1;
            if ((flags & kSweepCloseContours) && c.count > 2 && group.sourceIndex[last] != group.sourceIndex[first])
                quad(last, first, i);
        }
    }
    AppendPiece(result, rings, sides, withParameters ? &ringParameters : nullptr);

    if (flags & kSweepCapLast) {
        PointArray cap;
        // The last ring's positions serve both as the cap's vertices and as its parameters.
        cap.Assign(n, rings.data + (P - 1) * n);
        AppendPiece(result, cap, group.faces, withParameters ? &cap : nullptr);
    }
    if (flags & kSweepCapFirst) {
        PointArray parameters;
        if (withParameters) {
            // The first cap's parameters are the profile points mirrored in x.
            parameters = group.points;
            parameters.Scale(-1, 1, 1);
        }
        AppendPiece(result, group.points, group.faces, withParameters ? &parameters : nullptr);
    }
}

}  // namespace

YShell* SweepShell(uint32_t flags, YShell& profile, const PointArray& path) {
    YShell* result = (flags & kSweepPolyline) ? new YPolyline() : new YShell();
    if (path.count <= 0) return result;
    if (profile.ValidateFaces("sweep profile") < 0) return result;

    std::vector<float> distances;
    if (flags & kSweepParameters)
        for (const Point3& p : path) distances.push_back(p.Length());

    ProfileGroup group;
    bool open = false;
    FaceWalker walk(profile.faces);
    FaceEntry e;
    while (walk.Next(e)) {
        if (!e.IsHole()) {
            // A new face closes and sweeps the group gathered so far before a fresh group starts.
            if (open) SweepGroup(flags, group, path, distances, *result);
            group.Clear();
            open = true;
        } else if (!open) {
            continue;  // a hole contour before any face belongs to nothing
        }
        group.AddContour(profile, e);
    }
    if (open) SweepGroup(flags, group, path, distances, *result);
    return result;
}

void ReorderContours(const IntArray& source, IntArray& destination) {
    if (&source == &destination) {
        // Walking a list while appending to it would meet its own output, so a copy is walked when
        // source and destination are the same array.
        const IntArray copy = source;
        ReorderContours(copy, destination);
        return;
    }
    // Example: entries 3 a b c and -4 d e f g give -3 a b c then 4 d e f g, appended after
    // whatever destination already held.
    for (int pass = 0; pass < 2; ++pass) {
        FaceWalker walk(source);
        FaceEntry e;
        while (walk.Next(e)) {
            if (e.IsHole() != (pass == 1)) continue;
            destination.Append(e.IsHole() ? e.n : -e.n);
            destination.AppendRange(e.n, e.indices);
        }
    }
}

YPolygon* MakeCirclePolygon(int count, float radius, float cx, float cy) {
    PointArray points;
    // A count of zero or less leaves the array empty and gives a polygon of no points; angles are
    // computed in double before narrowing to float.
    if (count > 0) points.SetLength(count);
    for (int j = 0; j < points.count; ++j) {
        const double a = 2.0 * kPi * j / count;
        points[j] = Point3(cx + radius * float(std::cos(a)), cy + radius * float(std::sin(a)), 0);
    }
    return new YPolygon(points.count, points.data);
}
