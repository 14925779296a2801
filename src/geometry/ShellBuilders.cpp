// Primitive shells. Angle i of a ring is i * step - pi/2, so vertex 0 lies at the
// back (centre - r on z) and the ring runs towards +x.
#include "geometry/ShellBuilders.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Uses the given shell or allocates a new one. Either way, every builder overwrites its vertices
// and faces.
YShellI* Target(YShellI* shell) { return shell ? shell : new YShellI(); }

// Stores positions, parameters, records and faces; the normal array gets one slot
// per normal index.
void Fill(YShellI& s, const std::vector<Point3>& positions, const std::vector<Point3>& parameters,
          const std::vector<VertexRecord>& records, const IntArray& faces, int normalSlots) {
    s.SetVertices(int(positions.size()), positions.data());
    s.SetVertexParameters(int(parameters.size()), parameters.data());
    s.SetVertexRecords(int(records.size()), records.data());
    s.SetFaceList(faces);
    s.vertexNormals.MakeOwned();
    // Normals are left as zeros and marked stale, so they are computed later. normalSlots must
    // cover every normal index the records use.
    s.vertexNormals.SetLength(normalSlots);
    for (Point3& n : s.vertexNormals) n.Set(0, 0, 0);
    s.stale |= YShell::kStaleVertexNormals;
}

// Appends one face as its corner count followed by the corners, which is the face-list layout that
// SetFaceList takes.
void AddFace(IntArray& faces, std::initializer_list<int32_t> corners) {
    faces.Append(int32_t(corners.size()));
    for (int32_t c : corners) faces.Append(c);
}

// Ring i = 0..n at height y with v[n] a copy of v[0].
void Ring(std::vector<Point3>& v, int n, float cx, float y, float cz, float r) {
    // Writes n + 1 points. At i == n, v.size() - n is the index of this ring's first point, so the
    // closing copy is right even when v already holds earlier points.
    const float step = float(2 * kPi / n);
    for (int i = 0; i <= n; ++i) {
        float a = float(double(float(i) * step) - kPi / 2);
        v.push_back(i == n ? v[v.size() - size_t(n)] : Point3(cx + r * std::cos(a), y, cz + r * std::sin(a)));
    }
}

}  // namespace

// Vertex index is i + 2j + 4k for the corner offsets i, j, k, each 0 or 1. For example, vertex 5
// is (x0 + sx, y0, z0 + sz).
YShellI* BuildBoxShell(YShellI* shell, float x0, float y0, float z0, float sx, float sy, float sz) {
    YShellI& s = *Target(shell);
    std::vector<Point3> v;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) v.emplace_back(x0 + float(i) * sx, y0 + float(j) * sy, z0 + float(k) * sz);
    // Each row lists one face's corners, for example face 0 {0, 2, 3, 1}, which lies on z0.
    static const int32_t kFaces[6][4] = {{0, 2, 3, 1}, {1, 3, 7, 5}, {5, 7, 6, 4},
                                         {4, 6, 2, 0}, {7, 3, 2, 6}, {1, 5, 4, 0}};
    const std::vector<Point3> params = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    std::vector<VertexRecord> records;
    IntArray faces;
    for (int f = 0; f < 6; ++f) {
        faces.Append(4);
        for (int c = 0; c < 4; ++c) {
            // Record r = 4f + c is unique to each face corner, so faces share no record. Its
            // parameter index is c, which gives every face the four parameters in corner order.
            int32_t r = 4 * f + c;
            records.push_back(VertexRecord{kFaces[f][c], r, kFaces[f][c], c});
            faces.Append(r);
        }
    }
    Fill(s, v, params, records, faces, 24);
    s.faceNormals.MakeOwned();
    s.faceNormals.SetLength(6);
    s.props |= YShell::kConvex | YShell::kClosed;
    return &s;
}

YShellI* BuildCylinderShell(int n, int parts, float cx, float cy, float cz, float r, float h, YShellI* shell) {
    if (n < 1) n = 12;
    YShellI& s = *Target(shell);
    // N = n + 1 points per ring, the last being the seam copy. For n = 4 there are 10 positions
    // and 20 records, in four groups of N.
    const int N = n + 1;
    std::vector<Point3> v;
    Ring(v, n, cx, cy - h / 2, cz, r);
    for (int i = 0; i < N; ++i) v.emplace_back(v[size_t(i)].x, cy + h / 2, v[size_t(i)].z);
    std::vector<Point3> p(size_t(4 * N));
    for (int i = 0; i < N; ++i) {
        float t = float(i) / float(n);
        // u and w place the ring point in the cap's square, from 0 to 1 across the diameter. The
        // top cap (3N + i) mirrors both of them against the bottom cap (2N + i).
        float u = (v[size_t(i)].x - cx + r) / (2 * r), w = (v[size_t(i)].z - cz + r) / (2 * r);
        p[size_t(i)] = Point3(1 - t, 0, 0);
        p[size_t(N + i)] = Point3(1 - t, 1, 0);
        p[size_t(2 * N + i)] = Point3(1 - u, w, 0);
        p[size_t(3 * N + i)] = Point3(u, 1 - w, 0);
    }
    std::vector<VertexRecord> rec(size_t(4 * N));
    for (int i = 0; i < N; ++i) {
        const int32_t pos[4] = {i, i, N + i, N + i};
        // The groups are, in order: bottom position with bottom-cap parameter, bottom with side
        // parameter, top with side parameter, and top with top-cap parameter.
        const int32_t par[4] = {2 * N + i, i, N + i, 3 * N + i};
        for (int g = 0; g < 4; ++g) {
            int32_t k = g * N + i;
            rec[size_t(k)] = VertexRecord{pos[g], k, k, par[g]};
        }
    }
    // The seam record keeps its own parameter (t = 1 against 0), so the side texture wraps while
    // the surface stays joined.
    for (int g = 0; g < 4; ++g) {  // the seam shares position and normal
        VertexRecord& last = rec[size_t(g * N + n)];
        last.position = rec[size_t(g * N)].position;
        last.normal = rec[size_t(g * N)].normal;
    }
    IntArray faces;
    // parts bit 1 gives the side quads from groups 1 and 2. Bit 2 gives the top cap from group 3
    // in reverse order, and bit 4 the bottom cap from group 0.
    if (parts & 1)
        for (int j = 1; j <= n; ++j) AddFace(faces, {N + j, N + j - 1, 2 * N + j - 1, 2 * N + j});
    if (parts & 2) {
        faces.Append(N);
        for (int i = n; i >= 0; --i) faces.Append(3 * N + i);
    }
    if (parts & 4) {
        faces.Append(N);
        for (int i = 0; i <= n; ++i) faces.Append(i);
    }
    Fill(s, v, p, rec, faces, 4 * N);
    s.props |= YShell::kConvex;
    s.Update();
    return &s;
}

YShellI* BuildConeShell(int n, int parts, float cx, float cy, float cz, float r, float h, YShellI* shell) {
    if (n < 1) n = 12;
    YShellI& s = *Target(shell);
    const int N = n + 1;
    std::vector<Point3> v;
    Ring(v, n, cx, cy - h / 2, cz, r);
    // The apex is position N, after the n + 1 ring points.
    v.emplace_back(cx, cy + h / 2, cz);
    std::vector<Point3> p(size_t(3 * N));
    for (int i = 0; i < N; ++i) {
        float t = float(i) / float(n);
        p[size_t(i)] = Point3(1 - t, 0, 0);
        p[size_t(N + i)] = Point3(1 - t, 1, 0);
        p[size_t(2 * N + i)] = Point3(((v[size_t(i)].x - cx) / r + 1) / 2, ((v[size_t(i)].z - cz) / r + 1) / 2, 0);
    }
    std::vector<VertexRecord> rec(size_t(3 * N));
    for (int i = 0; i < N; ++i) {
        // Base-cap records come first, then the side's ring records, and then N apex records. The
        // apex records share one position, but each keeps its own normal slot and its own top
        // parameter, so every side quad ends in two apex corners.
        rec[size_t(i)] = VertexRecord{i, i, i, 2 * N + i};
        rec[size_t(N + i)] = VertexRecord{i, N + i, N + i, i};
        rec[size_t(2 * N + i)] = VertexRecord{N, 2 * N + i, 2 * N + i, N + i};
    }
    IntArray faces;
    if (parts & 1)
        for (int j = 1; j <= n; ++j) AddFace(faces, {N + j, N + j - 1, 2 * N + j - 1, 2 * N + j});
    if (parts & 2) {
        faces.Append(N);
        for (int i = 0; i <= n; ++i) faces.Append(i);
    }
    Fill(s, v, p, rec, faces, 3 * N);
    s.props |= YShell::kConvex;
    s.Update();
    return &s;
}

YShellI* BuildSphereShell(int n, int m, float cx, float cy, float cz, float r, YShellI* shell) {
    if (n < 1) n = 12;
    // m defaults to half of n and is at least 1.
    if (m < 1) m = n / 2;
    if (m < 1) m = 1;
    YShellI& s = *Target(shell);
    const int N = n + 1, M = m + 1;
    auto k = [M](int i, int j) { return i * M + j; };
    const float step = float(2 * kPi / n);
    const float halfPi = float(kPi / 2);
    std::vector<Point3> v(size_t(N * M)), normals(size_t(N * M)), p(size_t(N * M));
    std::vector<VertexRecord> rec(size_t(N * M));
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= m; ++j) {
            float theta = float(i) * step - halfPi;
            // phi runs from pi at j = 0 down to 0 at j = m. Row 0 is therefore the bottom pole (cy
            // - r), and row m is the top pole.
            float phi = float(kPi - double(j) * (kPi / m));
            Point3 nrm(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            nrm.Normalize();
            size_t at = size_t(k(i, j));
            normals[at] = nrm;
            v[at] = Point3(cx + r * std::sin(phi) * std::cos(theta), cy + r * std::cos(phi),
                           cz + r * std::sin(phi) * std::sin(theta));
            p[at] = Point3(1 - float(i) / float(n), float(j) / float(m), 0);
            rec[at] = VertexRecord{k(i, j), k(i, j), k(i, j), k(i, j)};
        }
    for (int i = 1; i <= n; ++i) {
        // Every pole record in a column uses the position and normal of column 0 (k(0, 0) = 0,
        // k(0, m) = m), while keeping its own parameter.
        rec[size_t(k(i, 0))].position = rec[size_t(k(i, 0))].normal = 0;
        rec[size_t(k(i, m))].position = rec[size_t(k(i, m))].normal = m;
    }
    for (int j = 0; j <= m; ++j) {
        // Column n is the seam. It takes column 0's positions and normals but keeps the parameter
        // u = 0 against column 0's 1.
        rec[size_t(k(n, j))].position = rec[size_t(k(0, j))].position;
        rec[size_t(k(n, j))].normal = rec[size_t(k(0, j))].normal;
    }
    IntArray faces;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) AddFace(faces, {k(i, j + 1), k(i + 1, j + 1), k(i + 1, j), k(i, j)});
    Fill(s, v, p, rec, faces, N * M);
    // The analytic normals replace the zero slots from Fill, so the stale bit is cleared after
    // Update.
    s.SetVertexNormals(int(normals.size()), normals.data(), false);
    s.props |= YShell::kConvex;
    s.Update();
    s.stale &= ~YShell::kStaleVertexNormals;
    return &s;
}

YShellI* BuildPrismShell(int n, YShellI* shell, float cx, float cy, float cz, float r, float h) {
    if (n < 1) n = 12;
    YShellI& s = *Target(shell);
    const float step = float(2 * kPi / n);
    std::vector<Point3> v;
    for (int i = 0; i < n; ++i) {
        float a = float(i) * step;
        v.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a), cz);
    }
    for (int i = 0; i < n; ++i) v.emplace_back(v[size_t(i)].x, v[size_t(i)].y, cz + h);
    std::vector<Point3> p(size_t(4 * n));
    // With n = 1 the divisor is 1, so the single side parameter stays at 0 instead of dividing by
    // zero.
    const float div = n > 1 ? float(n - 1) : 1.0f;
    for (int i = 0; i < n; ++i) {
        const Point3& q = v[size_t(i)];
        p[size_t(i)] = Point3(float(i) / div, 0, 0);
        p[size_t(n + i)] = Point3(float(i) / div, 1, 0);
        p[size_t(2 * n + i)] = Point3(-q.x / r, q.y / r, 0);
        p[size_t(3 * n + i)] = Point3(q.x / r, q.y / r, 0);
    }
    std::vector<VertexRecord> rec(size_t(4 * n));
    for (int i = 0; i < n; ++i) {
        const int32_t pos[4] = {i, i, n + i, n + i};
        const int32_t par[4] = {2 * n + i, i, n + i, 3 * n + i};
        for (int g = 0; g < 4; ++g) {
            int32_t idx = g * n + i;
            rec[size_t(idx)] = VertexRecord{pos[g], idx, idx, par[g]};
        }
    }
    IntArray faces;
    faces.Append(n);
    for (int i = n - 1; i >= 0; --i) faces.Append(i);
    // j % n closes the side onto vertex 0 without a seam record. For n = 3, the last quad uses
    // records 5, 3, 6 and 8.
    for (int j = 1; j <= n; ++j) AddFace(faces, {n + j - 1, n + (j % n), 2 * n + (j % n), 2 * n + j - 1});
    faces.Append(n);
    for (int i = 0; i < n; ++i) faces.Append(3 * n + i);
    Fill(s, v, p, rec, faces, 4 * n);
    s.props |= YShell::kConvex;
    s.Update();
    return &s;
}

YShell* BuildFacetedBoxShell(YShell* shell, float x0, float y0, float z0, float sx, float sy, float sz) {
    YShell& s = shell ? *shell : *new YShell();
    Point3 v[8];
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) v[k * 4 + j * 2 + i] = Point3(x0 + float(i) * sx, y0 + float(j) * sy, z0 + float(k) * sz);
    static const int32_t kFaces[30] = {4, 0, 2, 3, 1, 4, 1, 3, 7, 5, 4, 5, 7, 6, 4,
                                       4, 6, 2, 0, 4, 4, 2, 6, 7, 3, 4, 0, 1, 5, 4};
    s.SetVertices(8, v);
    s.SetFaceList(30, kFaces);
    // Only the hole and all-triangles bits are cleared from the shell's earlier props before the
    // box flags are set.
    s.props = (s.props & ~(YShell::kHasHoles | YShell::kAllTriangles)) | YShell::kConvex | YShell::kClosed |
              YShell::kFaceted;
    s.faceCount = 0;
    return &s;
}

YShell* BuildIcosahedronShell(YShell* shell, bool withNormals) {
    YShell& s = shell ? *shell : *new YShell();
    const float a = 0.5257311f, b = 0.8506508f;
    const Point3 v[12] = {{-a, 0, b}, {a, 0, b}, {-a, 0, -b}, {a, 0, -b}, {0, b, a},  {0, b, -a},
                          {0, -b, a}, {0, -b, -a}, {b, a, 0}, {-b, a, 0}, {b, -a, 0}, {-b, -a, 0}};
    static const int32_t kTri[20][3] = {{0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},
                                        {8, 10, 1}, {8, 3, 10}, {5, 3, 8},  {5, 2, 3},  {2, 7, 3},
                                        {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6}, {0, 1, 6},
                                        {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};
    // The table's triangles run clockwise seen from outside; they are taken
    // the other way round, counter-clockwise as every other shell's faces, so
    // that their face normals point outward with the vertex normals and the
    // drawing lights the side it shows.
    IntArray faces;
    // Each triangle is taken as t0, t2, t1.
    for (const auto& t : kTri) AddFace(faces, {t[0], t[2], t[1]});
    s.SetVertices(12, v);
    s.SetFaceList(faces);
    s.faceCount = 0;
    s.props = YShell::kConvex | YShell::kClosed | YShell::kAllTriangles;
    if (withNormals) {
        s.GetFaceCount();
        s.ComputeFaceNormals(true);
        // The vertices lie on the unit sphere around the origin, so their positions serve directly
        // as vertex normals.
        s.SetVertexNormals(12, v, false);
    }
    s.changed = 0;
    return &s;
}

namespace {

// L is the axis of largest extent, with the first axis winning ties, and S is the larger of the
// other two. size falls back to 1 for a flat box so that nothing is divided by zero.
void LongestAxes(const Box3& box, int& L, int& S, float& size) {
    const Point3 d = box.max - box.min;
    L = 0;
    for (int k = 1; k < 3; ++k)
        if (d[k] > d[L]) L = k;
    S = -1;
    for (int k = 0; k < 3; ++k)
        if (k != L && (S < 0 || d[k] > d[S])) S = k;
    size = d[L] == 0 ? 1.0f : d[L];
}

}  // namespace

void ComputeDefaultTexCoords(const Box3& box, const PointArray& points, PointArray& parameters) {
    int L, S;
    float size;
    LongestAxes(box, L, S, size);
    if (parameters.count < points.count) {
        parameters.MakeOwned();
        parameters.SetLength(points.count);
    }
    for (int i = 0; i < points.count; ++i)
        parameters[i] = Point3((points[i][L] - box.min[L]) / size, (points[i][S] - box.min[S]) / size, 0);
}

void ComputeDefaultTexCoordsIndexed(const Box3& box, const YArray<VertexRecord>& records,
                                    const PointArray& positions, PointArray& parameters) {
    // Without records or parameter slots nothing is written; this variant never creates
    // parameters.
    if (records.count == 0 || parameters.count == 0) return;
    int L, S;
    float size;
    LongestAxes(box, L, S, size);
    for (const VertexRecord& r : records) {
        // Records whose parameter or position index lies outside its array are skipped. Records
        // that share a parameter slot overwrite it with the same position's value.
        if (r.parameter < 0 || r.parameter >= parameters.count || r.position < 0 || r.position >= positions.count)
            continue;
        const Point3& p = positions[r.position];
        parameters[r.parameter] = Point3((p[L] - box.min[L]) / size, (p[S] - box.min[S]) / size, 0);
    }
}
