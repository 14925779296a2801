// Shells that give their faces another meaning: one polygon, open polylines (plain
// and indexed) and point sets.
#pragma once

#include "geometry/YShellI.h"

// One polygon: the face list [n, 0, 1, ..., n - 1].
class YPolygon : public YShell {
    RT_DECLARE_TYPE()
public:
    YPolygon();  // the face list [0]
    YPolygon(int n, const Point3* points);
    ~YPolygon() override;
    // Written as a plain shell; read from "polygon" blocks as well.
    bool ReadsKeyword(const char* token) const override;
};

// Every face of k corners is the open polyline c0 - ... - c(k-1).
class YPolyline : public YShell {
    RT_DECLARE_TYPE()
public:
    YPolyline();  // the face list [0]
    YPolyline(int n, const Point3* points);
    YPolyline(int n, const Point3* points, int length, const int32_t* list);
    ~YPolyline() override;
    // Picked by the bounding box; never in ground following or collision (ShellPick.cpp).
    using YShell::Do;
    int DoRaySelect(YPathTraversal& t) override;
    // The segments [2, ci, ci+1]; one-corner faces stay, empty faces are dropped.
    int GetFaceList(IntArray& list) const override;
    const char* ObjectKeyword() const override { return "polyline"; }
    // Drawn as line segments (YPolyDraw.cpp).
    int BuildExecuteBuffers(RenderState& rs, std::vector<RenderBuffer*>& list) override;
    int D3dRenderTL(YglRenderTraversal& t) override;
};

class YPolylineI : public YShellI {
    RT_DECLARE_TYPE()
public:
    YPolylineI();
    ~YPolylineI() override;
    // Picked by the bounding box; never in ground following or collision (ShellPick.cpp).
    using YShell::Do;
    int DoRaySelect(YPathTraversal& t) override;
    int GetFaceList(IntArray& list) const override;
    const char* ObjectKeyword() const override { return "polylineindex"; }
    bool ReadsKeyword(const char* token) const override;
    // Execute buffers of line segments between vertex records; the software path
    // draws sub-polylines as any indexed shell draws its submeshes. Vertex buffers
    // are filled from the records as for any indexed shell.
    int BuildExecuteBuffers(RenderState& rs, std::vector<RenderBuffer*>& list) override;
};

// A point set: no faces, the vertices are the points.
class YPoints : public YShell {
    RT_DECLARE_TYPE()
public:
    YPoints();
    YPoints(int n, const Point3* points);
    ~YPoints() override;
    // Picked by the bounding box; never in ground following or collision (ShellPick.cpp).
    using YShell::Do;
    int DoRaySelect(YPathTraversal& t) override;
    // [1, i] for every vertex i.
    int GetFaceList(IntArray& list) const override;
    // Drawn as points (YPolyDraw.cpp).
    int BuildExecuteBuffers(RenderState& rs, std::vector<RenderBuffer*>& list) override;
    int D3dRenderTL(YglRenderTraversal& t) override;
};

// The segment list of open polylines (see YPolyline::GetFaceList); its length.
int PolylineSegmentList(const IntArray& faces, IntArray& list);
