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
class RenderState;
struct SoftwareLighting;

class YNurbsShell : public YShell {
    RT_DECLARE_TYPE()
public:
    // The largest step count in either direction.
    static constexpr int kMaxSteps = 1023;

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
    // control points, a negative value for -value times them; bounded to kMaxSteps.
    void SetTessellation(int uTessellation, int vTessellation);
    // Triangle budget = scale x initial triangles; 1.
    int SetTessellationScale(float scale);
    // New step counts for mode 1 (screen size), 3 (screen size and budget) or any
    // other (budget); 1 when they changed.
    int AdaptTessellation(int mode);
    // Evaluates the grid into the shell arrays: 1, 0 without sample tables or
    // with a zero step count, -1 when an array could not be sized.
    int Tessellate();
    // Control points times matrix (row vectors) into the transformed points.
    void TransformControlPoints(const Matrix4& matrix);
    // The box of the control points divided by their weights (also cached).
    void ComputeBoundingBox(Box3& box) const override;

    // Render: screen factor (mode bit 1), adaptation, tessellation when stale,
    // then the mesh; the direct path when the render state does its own vertex
    // processing and the surface lies wholly in front of the viewer.
    int Do(YglRenderTraversal& t) override;
    // Pick: the mesh, tessellated first when stale.
    int DoRaySelect(YPathTraversal& t) override;
    int Do(YBBoxTraversal& t) override;

    // Fixes the bounds and sizes the sample tables; nothing when the maxima stay.
    void AllocateSamples(int minU, int minV, int maxU, int maxV);
    // Step counts within the bounds, rounded up to one below a multiple of 4.
    void SetSteps(int u, int v);
    // Power-form coefficients of every span's basis functions.
    void ComputeCoefficients();
    // Basis values and derivatives at every sample of the current step counts.
    void PrepareSamples();

    // ---- Direct path (YNurbsDirect.cpp) ----
    // Evaluates rows in eye space, lights them in software and draws each pair
    // of rows as transformed, lit vertices; 0.
    int RenderDirect(YglRenderTraversal& t);
    // Evaluates and draws every row with the projection and viewport given; 0.
    int EmitRows(RenderState& rs, const Matrix4& projection, float halfWidth, float centreX, float halfHeight,
                 float centreY, uint32_t flags);
    // Fills the colours of count vertices from first on, stride apart, from the
    // eye-space points and unit normals: 1 when lit, 0 when the unlit colour was used.
    int LightVertices(RenderState& rs, const SoftwareLighting* lighting, int count, const Point3* points,
                      const Point3* normals, D3DTLVERTEX* first, int stride);
    // The direct path can draw the surface under the model-view matrix M: solid
    // fill, positive weights, and the control box wholly in front of the near plane.
    bool DirectPathFits(const RenderState& rs, const Matrix4& M);

    int uControlPoints() const { return numU_; }
    int vControlPoints() const { return numV_; }
    int uOrder() const { return uOrder_; }
    int vOrder() const { return vOrder_; }
    const std::vector<float>& uKnots() const { return uKnots_; }
    const std::vector<float>& vKnots() const { return vKnots_; }
    // 4 floats per point, u-major: point (i, j) at i x numV + j, weighted.
    const std::vector<float>& controlPoints() const { return points_; }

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
    // Evaluates row i of the grid from the given control points into positions
    // and unit normals (vSteps + 1 each); zero normals are marked by a zero vector.
    void EvaluateRow(int i, const float* points, Point3* positions, Point3* normals);
    // Replaces zero normals of the grid by a neighbour's.
    void RepairNormals(Point3* normals) const;

    int numU_ = 0, numV_ = 0;
    int uOrder_ = 1, vOrder_ = 1;
    std::vector<float> points_, transformed_;
    std::vector<float> uKnots_, vKnots_;
    std::vector<float> uCoef_, vCoef_;
    Samples uSamples_, vSamples_;
    std::vector<float> rowA_, rowB_;
    // Evaluates row i of the direct path into eyePoints_ and the normal row
    // `slot` of eyeNormals_, zero normals replaced by a neighbour's.
    void EvaluateEyeRow(int i, int slot, float sign);

    // Direct path buffers: one row of eye-space points, two rows of unit normals
    // (this row's and the last), a look-ahead row for repairs, the two
    // interleaved rows of screen vertices, their behind marks and the index lists.
    std::vector<Point3> eyePoints_, eyeNormals_, aheadPoints_, aheadNormals_;
    std::vector<D3DTLVERTEX> screenRows_;
    std::vector<uint8_t> behindRows_;
    std::vector<uint16_t> indicesA_, indicesB_, drawnIndices_;
    float handedness_ = 1.0f;  // -1 when the model-view matrix mirrors
};
