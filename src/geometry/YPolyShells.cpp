// Polygon, polyline and point shells.
#include "geometry/YPolyShells.h"

#include <cstring>

RT_DEFINE_TYPE(YPolygon, YShell);
RT_DEFINE_TYPE(YPolyline, YShell);
RT_DEFINE_TYPE(YPolylineI, YShellI);
RT_DEFINE_TYPE(YPoints, YShell);

namespace {

// The list [0]: a single face with no corners, which draws and counts nothing.
void SetEmptyFace(YShell& s) {
    const int32_t empty[1] = {0};
    s.SetFaceList(1, empty);
}

void SetPolygonFaces(YShell& s, int n) {
    IntArray list;
    SetPolygon(list, n);
    s.SetFaceList(list);
}

}  // namespace

// Example: face [4, a, b, c, d] gives [2,a,b, 2,b,c, 2,c,d]; a face [1, a] stays [1, a]; a face
// [0] adds nothing. The list is cleared first, so an empty face list yields length 0.
int PolylineSegmentList(const IntArray& faces, IntArray& list) {
    list.SetLength(0);
    FaceWalker walk(faces);
    FaceEntry e;
    while (walk.Next(e)) {
        if (e.n == 1) {
            const int32_t point[2] = {1, e.indices[0]};
            list.AppendRange(2, point);
        }
        for (int k = 0; k + 1 < e.n; ++k) {
            const int32_t segment[3] = {2, e.indices[k], e.indices[k + 1]};
            list.AppendRange(3, segment);
        }
    }
    return list.count;
}

YPolygon::YPolygon() { SetEmptyFace(*this); }

YPolygon::YPolygon(int n, const Point3* points) {
    SetVertices(n, points);
    // Uses vertices.count rather than n, so a negative n, which the copy clamps to 0, gives an
    // empty polygon.
    SetPolygonFaces(*this, vertices.count);
}

YPolygon::~YPolygon() = default;

bool YPolygon::ReadsKeyword(const char* token) const {
    return std::strcmp(token, "polygon") == 0 || std::strcmp(token, "shell") == 0;
}

YPolyline::YPolyline() { SetEmptyFace(*this); }

YPolyline::YPolyline(int n, const Point3* points) {
    SetVertices(n, points);
    SetPolygonFaces(*this, vertices.count);
}

// The base constructor sets the vertices and the face list as given; no polygon face is built.
YPolyline::YPolyline(int n, const Point3* points, int length, const int32_t* list) : YShell(n, points, length, list) {}

YPolyline::~YPolyline() = default;

int YPolyline::GetFaceList(IntArray& list) const { return PolylineSegmentList(faces, list); }

YPolylineI::YPolylineI() = default;
YPolylineI::~YPolylineI() = default;

int YPolylineI::GetFaceList(IntArray& list) const { return PolylineSegmentList(faces, list); }

bool YPolylineI::ReadsKeyword(const char* token) const {
    return std::strcmp(token, "polylineindex") == 0 || std::strcmp(token, "polylineindexed") == 0;
}

YPoints::YPoints() = default;

YPoints::YPoints(int n, const Point3* points) { SetVertices(n, points); }

YPoints::~YPoints() = default;

int YPoints::GetFaceList(IntArray& list) const {
    MakePointFaces(list, 0, vertices.count);
    return list.count;
}
