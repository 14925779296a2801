// YTrimmedNurbsShell: the mesh of a NURBS surface cut by trimming contours. It
// refers to the YNurbsShell of a NurbsSurface for the surface, keeps contours of
// trimming curves and polylines in the surface's parameter space, and computes
// its quads and triangles with the trimming kit (NurbsTrim.h).
#pragma once

#include <vector>

#include "base/Point3.h"
#include "geometry/YNurbsShell.h"
#include "geometry/YShell.h"
#include "vrml/YvNodeRef.h"

class YTrimmedNurbsShell : public YShell {
    RT_DECLARE_TYPE()
public:
    YTrimmedNurbsShell();
    ~YTrimmedNurbsShell() override;

    // Takes the surface (touches the shell); true when one is set.
    bool SetSurface(YNurbsShell* surface);
    YNurbsShell* surface() const { return surface_.get(); }
    // Stores a new scale and marks it changed; 1.
    int SetTessellationScale(float scale);
    void BeginContour();
    // A trimming curve of the current contour: control points as (x, y) pairs,
    // weighted, one weight per point. weightCount and tessellation are not used.
    bool AddCurve(int order, int pointCount, const float* points, int weightCount, const float* weights,
                  int knotCount, const float* knots, int tessellation);
    bool AddPolyline(int pointCount, const float* points);
    // Closes the current contour (it goes to the head of the list); true.
    bool EndContour();
    int contourCount() const { return int(contours_.size()); }

    // Computes the mesh: 1 when made, 0 when nothing was produced or the kit
    // failed (the mesh is kept), -1 when a mesh array could not be sized. Only a
    // mesh made clears the recompute flag, so a failure is tried again on the
    // next render.
    int ComputeShell();

    int Do(YglRenderTraversal& t) override;
    int Do(YPathTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    void Touch() override;
    void ComputeBoundingBox(Box3& box) const override;

    uint8_t recompute = 1;
    float tessellationScale = 1.0f;
    uint8_t scaleChanged = 0;
    float modelScale = 1.0f;
    float relativeTolerance = 0.0025f;
    float relativeTrimTolerance = 0.0001f;
    int subdivisionLimit = 7;

    struct Piece {
        bool curve = false;
        int degree = 0;
        std::vector<float> knots;
        std::vector<float> points;  // curve: (x, y, w) triples; polyline: (u, v) pairs
    };
    using Contour = std::vector<Piece>;
    // The most recently ended contour first.
    const std::vector<Contour>& contours() const { return contours_; }

private:
    YvRef<YNurbsShell> surface_;
    std::vector<Contour> contours_;
    Contour current_;
};
