// Grid shell: implicit cells, grid normals and the "mesh" object-file block.
#include "geometry/YMesh.h"

#include "base/AStream.h"
#include "base/TextForms.h"
#include "base/Reporter.h"

#include <cctype>
#include <cmath>

// Grid meshes are declared as a kind of YShell, so shell code handles them where it does not use
// one of the overrides below.
RT_DEFINE_TYPE(YMesh, YShell);

// An empty grid; the changed and stale flags make the first update treat the vertices and bounding
// box as new.
YMesh::YMesh() {
    vertices.SetLength(0);
    changed |= kChangedVertices;
    stale |= kStaleBox;
}

YMesh::~YMesh() = default;

// Only conversion to a plain YShell is built: the grid's quads become its explicit face list and
// the vertices are set on it, with attributes only when flag is non-zero; any other type gives
// null.
YvNode* YMesh::convertTo(const RtType* type, int flag) {
    if (GetType().Get() == type) return this;
    if (type != &YShell::classType) return nullptr;
    auto* s = new YShell();
    IntArray quads;
    GetFaceList(quads);
    s->SetFaceList(quads);
    s->SetVertices(vertices);
    s->stale |= kStaleBox;
    if (flag) CopyAttributesTo(*s);
    return s;
}

// A target that is not a YMesh gives null, and no target gives a new mesh; only the grid sizes and
// vertices are set, so the result's cells stay implicit.
YShell* YMesh::CopyGeometry(YShell* target) {
    YMesh* mesh = target ? dynamic_cast<YMesh*>(target) : new YMesh();
    if (!mesh) return nullptr;
    mesh->cols = cols;
    mesh->rows = rows;
    mesh->SetVertices(vertices);
    mesh->stale |= kStaleBox;
    return mesh;
}

// Stored faces go the shell's way; otherwise the grid gives 4 ints per triangle and two triangles
// per cell, so triangle i maps to cell i / 2: a 3 x 3 grid has 4 cells and 8 triangles, and
// triangle 5 maps to cell 2.
int YMesh::Triangulate(IntArray& triangles, IntArray& faceMap, bool force) {
    if (faces.count > 0) return YShell::Triangulate(triangles, faceMap, force);
    triangles.SetLength(0);
    faceMap.SetLength(0);
    if (CellCount() == 0) return 0;
    MakeGridFaces(triangles, rows, cols, false, false, false);
    int t = triangles.count / 4;
    faceMap.SetLength(t);
    for (int i = 0; i < faceMap.count; ++i) faceMap[i] = i / 2;
    return t;
}

// Vertex i sits in column i % cols and row i / cols, so with 3 columns and 2 rows vertex 4 gets
// (0.5, 1, 0); a single column or row gives 0 on that axis.
int YMesh::CopyVertices(int n, Point3* out) const {
    int k = n < vertices.count ? n : vertices.count;
    if (k <= 0 || !out || cols <= 0) return 0;
    float du = cols > 1 ? 1.0f / float(cols - 1) : 0.0f;
    float dv = rows > 1 ? 1.0f / float(rows - 1) : 0.0f;
    for (int i = 0; i < k; ++i) out[i] = Point3(float(i % cols) * du, float(i / cols) * dv, 0);
    return k;
}

int YMesh::CountFaces() const { return faces.count == 0 ? CellCount() : YShell::CountFaces(); }

int YMesh::GetFaceCount() {
    if (faces.count > 0) return YShell::GetFaceCount();
    faceCount = CountFaces();
    return faceCount;
}

// Returns the number of ints in the list, not faces.
int YMesh::GetFaceList(IntArray& list) const {
    list.SetLength(0);
    if (CellCount() == 0) return 0;
    MakeGridFaces(list, rows, cols, true, false, false);
    return list.count;
}

// Each cell's normal is Newell's sum over corners (r,c), (r,c+1), (r+1,c+1), (r+1,c); the plane
// keeps -n·mean of the corners and packs the two axes other than the largest normal component as
// first | second << 2, so a mostly x normal gives 1 | 2 << 2 = 9.
int YMesh::ComputeFaceNormals(bool withPlanes) {
    if (faces.count > 0) return YShell::ComputeFaceNormals(withPlanes);
    stale &= ~kStaleFaceNormals;
    if (faceCount <= 0) faceCount = CountFaces();
    const int count = CellCount();
    if (count == 0 || int64_t(rows) * cols > vertices.count) return 0;
    faceNormals.MakeOwned();
    // The array only grows here, so a longer one keeps its extra entries.
    if (faceNormals.count < count) faceNormals.SetLength(count);
    // Planes are made only when asked for and none exist; an existing array is filled only up to
    // its own size.
    if (withPlanes && facePlanes.empty()) facePlanes.assign(size_t(count), FacePlane{0, 0});
    int cell = 0;
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < cols; ++c, ++cell) {
            const Point3* q[4] = {&vertices[r * cols + c], &vertices[r * cols + c + 1],
                                  &vertices[(r + 1) * cols + c + 1], &vertices[(r + 1) * cols + c]};
            Point3 N(0, 0, 0), mean(0, 0, 0);
            for (int k = 0; k < 4; ++k) {
                const Point3& a = *q[k];
                const Point3& b = *q[(k + 1) % 4];
                N.x += (a.y - b.y) * (a.z + b.z);
                N.y += (a.z - b.z) * (a.x + b.x);
                N.z += (a.x - b.x) * (a.y + b.y);
                mean.Add(a);
            }
            mean.DivideBy(4);
            Point3 n = N;
            n.Normalize();
            faceNormals[cell] = n;
            if (!facePlanes.empty() && size_t(cell) < facePlanes.size()) {
                float ax = std::fabs(N.x), ay = std::fabs(N.y), az = std::fabs(N.z);
                uint32_t first = 0, second = 1;
                if (ax > ay && ax > az) first = 1, second = 2;
                else if (ay > ax && ay > az) first = 0, second = 2;
                facePlanes[size_t(cell)] = FacePlane{-Dot(n, mean), first | (second << 2)};
            }
        }
    props |= kFaceNormalsComputed;
    // The planes keep the unflipped normal.
    if (props & kFlipNormals)
        for (Point3& n : faceNormals) n = n * -1.0f;
    return 1;
}

// Each vertex sums four cell normals with indices clamped to the cells: in a 3 x 3 grid vertex
// (0,0) takes cell (0,0) four times, vertex (1,1) the four cells around it.
int YMesh::ComputeVertexNormals() {
    if (faces.count > 0) return YShell::ComputeVertexNormals();
    if (faceCount <= 0) faceCount = CountFaces();
    stale &= ~kStaleVertexNormals;
    if (CellCount() == 0 || int64_t(rows) * cols > vertices.count) return -1;
    // Face normals are rebuilt when too few or stale; if that still leaves too few, the result is
    // -1.
    if (faceNormals.count < CellCount() || (stale & kStaleFaceNormals)) ComputeFaceNormals(false);
    if (faceNormals.count < CellCount()) return -1;
    vertexNormals.MakeOwned();
    vertexNormals.SetLength(vertices.count);
    if (vertexNormals.count != vertices.count) return -1;
    auto F = [&](int r, int c) { return faceNormals[r * (cols - 1) + c]; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            int r0 = r - 1 > 0 ? r - 1 : 0, r1 = r < rows - 2 ? r : rows - 2;
            int c0 = c - 1 > 0 ? c - 1 : 0, c1 = c < cols - 2 ? c : cols - 2;
            Point3 n = F(r0, c0) + F(r0, c1) + F(r1, c0) + F(r1, c1);
            n.Normalize();
            vertexNormals[r * cols + c] = n;
        }
    props |= kVertexNormalsComputed;
    return 0;
}

void YMesh::BuildCollisionModel() {
    // The collision model needs explicit faces, so an empty face list is first filled with the
    // grid's quads.
    if (faces.count == 0 && CellCount() > 0) MakeFaces(true);
    YShell::BuildCollisionModel();
}

void YMesh::MakeFaces(bool quads) {
    IntArray list;
    if (CellCount() > 0) MakeGridFaces(list, rows, cols, quads, false, false);
    SetFaceList(list);
    int n = GetFaceCount();
    if (faceNormals.count != n) faceNormals = PointArray();
}

// s runs from s0 across the columns and t from t1 down to t0 over the rows: 3 columns from 0 to 1
// give s = 0, 0.5, 1, and row 0 gets t1.
void YMesh::SetParameterRange(float s0, float s1, float t0, float t1) {
    vertexParameters.MakeOwned();
    vertexParameters.SetLength(vertices.count);
    if (cols <= 0) return;
    float ds = cols > 1 ? (s1 - s0) / float(cols - 1) : 0;
    float dt = rows > 1 ? (t1 - t0) / float(rows - 1) : 0;
    float t = t1;
    for (int r = 0; r < rows; ++r, t -= dt) {
        float s = s0;
        for (int c = 0; c < cols; ++c, s += ds)
            if (r * cols + c < vertexParameters.count) vertexParameters[r * cols + c] = Point3(s, t, 0);
    }
    changed |= kChangedVertexAttributes;
}

int YMesh::ValidateGrid(const char* source) const {
    // Counted in 64 bits: the grid must lie within the vertices read, and vertices
    // need a grid that holds them (a row longer than all vertices leaves 0 rows).
    if (cols < 0 || rows < 0 || (vertices.count > 0 && (cols == 0 || rows == 0)) ||
        int64_t(rows) * cols > vertices.count) {
        ReportError(theReporter, "Invalid grid in %s: %d rows of %d columns with %d vertices", source ? source : "mesh",
                    rows, cols, vertices.count);
        return -1;
    }
    return 0;
}

int YMesh::IO(AStream& s) {
    if (int opened = IoBlockOpening(s); opened <= 0) return opened;
    if (s.IsWriting()) {
        s.BeginKeywords();
        s.NewLine();
        s.KeywordInt("rows", rows);
        s.KeywordInt("cols", cols);
        // The stored faces are cleared on the object itself, so after a write the cells are
        // implicit again.
        faces = IntArray();  // the cells are implicit in the file
        faceCount = 0;
        WriteBody(s);
        s.NextKeyword();
        s.NewLine();
    } else {
        int c = s.SkipSpace();
        // Keywords are read only when the block starts with a letter or digit; items other than
        // rows and cols go to ReadItem.
        if (c >= 0 && std::isalnum(c) && s.BeginKeywords()) {
            do {
                if (!s.KeywordInt("rows", rows) && !s.KeywordInt("cols", cols)) ReadItem(s);
            } while (s.NextKeyword());
        }
        changed &= ~(kChangedVertices | kChangedFaces);
        // A mismatch derives rows from cols: 10 vertices with cols 3 give 3 rows, leaving one
        // vertex off the grid.
        if (int64_t(cols) * rows != vertices.count) rows = cols > 0 ? vertices.count / cols : 0;
    }
    if (IoFailed(s, s.IoChar(s.blockClose))) return -1;
    return s.status;
}
