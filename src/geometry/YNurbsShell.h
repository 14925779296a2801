// YNurbsShell: the mesh of a NURBS surface. Its vertex, normal, texture-parameter
// and face arrays come from sampling the surface on a regular (u steps + 1) x
// (v steps + 1) parameter grid. The basis functions of every knot span are turned
// once into power-form coefficients; per grid column and row the basis values and
// first derivatives are then evaluated by Horner's rule, so re-tessellating at a
// new density or after a control-point change costs one pass over the grid. Step
// counts adapt per frame to a triangle budget and to the projected screen size.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Box3.h"
#include "geometry/YShell.h"

class Matrix4;

class YNurbsShell : public YShell {
    RT_DECLARE_TYPE()
public:
    // The bounds of the sample tables (a request above the larger bound asks for
    // no more steps): a table holds at least 160 samples and at most 1024,
    // unless 0.4 x the request is more, which in turn stays below 2048 so that a
    // hostile request cannot ask for a grid of more than about 4M vertices.
    static constexpr int kMinTableSteps = 159;
    static constexpr int kTableSteps = 1023;
    static constexpr int kMaxSteps = 2047;

    YNurbsShell();
    ~YNurbsShell() override;

    // Defines the surface. points: numU x numV points, v-major (point (i, j) at
    // j x numU + i). Weights: none or a count other than 1 and numU x numV give
    // every point weight 1, one weight is shared by all. Null knots give uniform
    // clamped knots on [0, 1]. The caller has checked 1 <= order <= dimension
    // and the knot counts. True.
    bool SetSurface(int numU, int numV, int uOrder, int vOrder, const Point3* points, int weightCount,
                    const float* weights, const float* uKnots, const float* vKnots, int uTessellation,
                    int vTessellation);
    // New x, y, z for every control point, keeping the weights. False (nothing
    // changes) without a surface or for fewer than numU x numV points.
    bool setControlPoints(int count, const Point3* points);
    // Count 1: one weight for all; 0 or null: all 1; else numU x numV weights.
    // False (nothing changes) for a count between 1 and numU x numV.
    bool setWeights(int count, const float* weights);
    // Step bounds and initial steps from the two requests: 0 asks for twice the
    // control points, a negative value for -value times them. The maximum is the
    // request within [kMinTableSteps, kTableSteps], the minimum 0.4 x the request
    // (at least 3, at most kMaxSteps), and the maximum rises to the minimum.
    void SetTessellation(int uTessellation, int vTessellation);
    // Triangle budget = scale x initial triangles; 1.
    int SetTessellationScale(float scale);
    // New step counts for mode 1 (screen size), 3 (screen size and budget) or any
    // other (budget); 1 when they changed.
    int AdaptTessellation(int mode);
    // Evaluates the grid into the shell arrays: 1, 0 without sample tables or
    // with a zero step count, -1 when an array could not be sized.
    int Tessellate();
    // Tessellate when the step counts changed or the mesh is not current: the
    // result of Tessellate, or 1 when the mesh was current.
    int TessellateIfStale() { return stepsChanged || !valuesValid || !facesValid ? Tessellate() : 1; }
    // Control points times matrix (row vectors) into the transformed points.
    void TransformControlPoints(const Matrix4& matrix);
    // The box of the control points divided by their weights (also cached).
    void ComputeBoundingBox(Box3& box) const override;

    // Render, through the drawer (YShellDrawer.h): screen factor (mode bit 1),
    // adaptation, tessellation when stale, then the mesh; the direct path when
    // the render state does its own vertex processing and the surface lies
    // wholly in front of the viewer.
    int Do(YglRenderTraversal& t) override;
    // Pick, through the picker (YShellPicker.h): the mesh, tessellated first
    // when stale.
    int Do(YPathTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    // Tessellates a stale mesh for a pick, at no more than twice the initial
    // step counts.
    void TessellateForPick();

    // Fixes the bounds and sizes the sample tables; nothing when the maxima stay.
    void AllocateSamples(int minU, int minV, int maxU, int maxV);
    // Step counts within the bounds, rounded up to one below a multiple of 4.
    void SetSteps(int u, int v);
    // Power-form coefficients of every span's basis functions.
    void ComputeCoefficients();
    // Basis values and derivatives at every sample of the current step counts.
    void PrepareSamples();

    // Evaluates row i of the grid from the given control points into positions
    // and unit normals (vSteps + 1 each); zero normals are marked by a zero vector.
    void EvaluateRow(int i, const float* points, Point3* positions, Point3* normals);

    int uControlPoints() const { return numU_; }
    int vControlPoints() const { return numV_; }
    int uOrder() const { return uOrder_; }
    int vOrder() const { return vOrder_; }
    const std::vector<float>& uKnots() const { return uKnots_; }
    const std::vector<float>& vKnots() const { return vKnots_; }
    // 4 floats per point, u-major: point (i, j) at i x numV + j, weighted.
    const std::vector<float>& controlPoints() const { return points_; }
    // The control points as TransformControlPoints left them.
    const std::vector<float>& transformedControlPoints() const { return transformed_; }

    uint8_t valuesValid = 0;
    uint8_t facesValid = 0;
    uint8_t stepsChanged = 0;
    int32_t samplesAllocated = 0;
    int32_t uSteps = 0, vSteps = 0;
    int32_t uMinSteps = 0, uMaxSteps = 0, vMinSteps = 0, vMaxSteps = 0;
    int32_t preparedUSteps = 0, preparedVSteps = 0;
    int32_t initialUSteps = 0, initialVSteps = 0;
    mutable Box3 controlBox;
    float screenFactor = 0.0f;
    float initialTriangles = 0.0f;
    float triangleBudget = 0.0f;

private:
    // One direction's sampled basis: per sample its block and order values and
    // derivatives.
    struct Samples {
        std::vector<int32_t> block;
        std::vector<float> basis, derivative;
    };
    void PrepareDirection(int num, int order, const std::vector<float>& knots, const std::vector<float>& coef,
                          int steps, Samples& out);
    // Replaces zero normals of the grid by a neighbour's.
    void RepairNormals(Point3* normals) const;

    int numU_ = 0, numV_ = 0;
    int uOrder_ = 1, vOrder_ = 1;
    std::vector<float> points_, transformed_;
    std::vector<float> uKnots_, vKnots_;
    std::vector<float> uCoef_, vCoef_;
    Samples uSamples_, vSamples_;
    std::vector<float> rowA_, rowB_;
};
