/*
 * Evaluates a rational B-spline surface into a triangle shell. SetSurface stores the control
 * points as x, y, z, w quadruples in u-major order with their knots (uniform clamped ones when
 * none are given), turns each direction's basis functions into power-form polynomials per knot
 * block, and sizes the sample tables through SetTessellation. Tessellate samples both directions
 * at evenly spaced parameters, builds one row of points and normals per u sample, repairs zero
 * normals and, after a change of steps, two triangles per cell. SetTessellationScale and
 * AdaptTessellation move the step counts only within the limits fixed when the tables were
 * allocated.
 */
#include "geometry/YNurbsShell.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/Matrix4.h"
#include "geometry/YShellPicker.h"
#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YNurbsShell, YShell);

namespace {
// Uniform clamped knots on [0, 1] for n + 1 control points of degree p.
void DefaultKnots(int n, int p, float* U) {
    // The first and last p + 1 knots are 0 and 1, the n - p inner ones evenly spaced: n = 4, p = 2
    // gives 0, 0, 0, 1/3, 2/3, 1, 1, 1.
    for (int i = 0; i <= p; ++i) U[i] = 0.0f;
    for (int i = n + 1; i <= n + p + 1; ++i) U[i] = 1.0f;
    for (int i = 1; i <= n - p; ++i) U[p + i] = float(i) / float(n - p + 1);
}

// The smallest m >= x with m + 1 divisible by 4.
int RoundSteps(int x) { return ((x + 4) & ~3) - 1; }

// Power-form coefficients of the order basis functions on every block:
// coef[(s x order + k) x order + l] is the coefficient of t^l of N(s + k, degree)
// on [U(s + degree), U(s + degree + 1)). Terms over equal knots are dropped.
void BlockCoefficients(int num, int order, const std::vector<float>& U, std::vector<float>& coef) {
    // Block s covers the span from knot sp = s + degree; P starts as N(sp, 0) = 1 and each degree
    // forms (t - a)/(b - a) N(i, d-1) + (e - t)/(e - c) N(i+1, d-1), shifting coefficients for the
    // t factor, in double. Knots 0, 0, 1, 1 with order 2 give 1 - t and t in block 0.
    const int degree = order - 1;
    const int blocks = num - order + 2;
    coef.assign(size_t(blocks) * order * order, 0.0f);
    std::vector<double> P(size_t(order) * order), Q(size_t(order) * order);
    for (int s = 0; s < blocks; ++s) {
        const int sp = s + degree;
        // Row r holds N(sp - degree + r, d); only rows of non-zero functions are used.
        auto at = [&](std::vector<double>& A, int i, int l) -> double& { return A[size_t(i - s) * order + l]; };
        std::fill(P.begin(), P.end(), 0.0);
        at(P, sp, 0) = 1.0;
        for (int d = 1; d <= degree; ++d) {
            std::fill(Q.begin(), Q.end(), 0.0);
            for (int i = sp - d; i <= sp; ++i) {
                // N(i, d-1) is non-zero on this span only for i from sp - (d-1) to sp; equal knots
                // drop the term, taking 0/0 as 0.
                if (i >= sp - (d - 1)) {
                    const double a = U[i], b = U[i + d];
                    if (b != a)
                        for (int l = 0; l <= d; ++l) {
                            const double lower = l > 0 ? at(P, i, l - 1) : 0.0;
                            const double same = l < d ? at(P, i, l) : 0.0;
                            at(Q, i, l) += (lower - a * same) / (b - a);
                        }
                }
                if (i + 1 <= sp) {
                    const double c = U[i + 1], e = U[i + d + 1];
                    if (e != c)
                        for (int l = 0; l <= d; ++l) {
                            const double lower = l > 0 ? at(P, i + 1, l - 1) : 0.0;
                            const double same = l < d ? at(P, i + 1, l) : 0.0;
                            at(Q, i, l) += (e * same - lower) / (e - c);
                        }
                }
            }
            std::swap(P, Q);
        }
        for (int k = 0; k < order; ++k)
            for (int l = 0; l < order; ++l) coef[(size_t(s) * order + k) * order + l] = float(at(P, s + k, l));
    }
}
}  // namespace

YNurbsShell::YNurbsShell() { controlBox.SetEmpty(); }
YNurbsShell::~YNurbsShell() = default;

bool YNurbsShell::SetSurface(int numU, int numV, int uOrder, int vOrder, const Point3* points, int weightCount,
                             const float* weights, const float* uKnots, const float* vKnots, int uTessellation,
                             int vTessellation) {
    // Orders must lie in 1 to 16 and not exceed the point counts; given knots must hold num +
    // order values.
    if (numU < 1 || numV < 1 || uOrder < 1 || vOrder < 1 || uOrder > numU || vOrder > numV ||
        uOrder > 16 || vOrder > 16 || !points)
        return false;
    numU_ = numU, numV_ = numV;
    uOrder_ = uOrder, vOrder_ = vOrder;
    points_.assign(size_t(numU) * numV * 4, 0.0f);
    transformed_.assign(points_.size(), 0.0f);
    rowA_.assign(size_t(vOrder) * 4, 0.0f);
    rowB_.assign(size_t(vOrder) * 4, 0.0f);
    uKnots_.resize(numU + uOrder);
    vKnots_.resize(numV + vOrder);
    if (uKnots) std::copy(uKnots, uKnots + numU + uOrder, uKnots_.begin());
    else DefaultKnots(numU - 1, uOrder - 1, uKnots_.data());
    if (vKnots) std::copy(vKnots, vKnots + numV + vOrder, vKnots_.begin());
    else DefaultKnots(numV - 1, vOrder - 1, vKnots_.data());
    for (float& w : points_) w = 0.0f;
    // Weights start at 1 until setWeights sets them.
    for (size_t k = 3; k < points_.size(); k += 4) points_[k] = 1.0f;
    setControlPoints(numU * numV, points);
    setWeights(weightCount, weights);
    ComputeCoefficients();
    valuesValid = 0;
    samplesAllocated = 0;  // the tables follow the orders
    SetTessellation(uTessellation, vTessellation);
    return true;
}

// Input points are v-major (j x numU + i) and stored u-major at (i x numV + j) x 4: with numU 3,
// input 4 is i 1, j 1. Fewer points than the grid are rejected, extra ones ignored.
bool YNurbsShell::setControlPoints(int count, const Point3* points) {
    if (points_.empty() || !points || numU_ == 0 || numV_ == 0 || count < numU_ * numV_) return false;
    for (int i = 0; i < numU_; ++i)
        for (int j = 0; j < numV_; ++j) {
            const Point3& p = points[j * numU_ + i];
            float* q = &points_[(size_t(i) * numV_ + j) * 4];
            q[0] = p.x, q[1] = p.y, q[2] = p.z;
        }
    valuesValid = 0;
    stale |= kStaleBox;
    return true;
}

// One weight applies to all points, a full array is read v-major like the points, no weights or a
// count of 0 or less give 1 everywhere, and a count from 2 to below the point count is rejected.
bool YNurbsShell::setWeights(int count, const float* weights) {
    if (points_.empty()) return false;
    const int all = numU_ * numV_;
    if (weights && count > 1 && count < all) return false;
    for (int i = 0; i < numU_; ++i)
        for (int j = 0; j < numV_; ++j) {
            float w = 1.0f;
            if (weights && count == 1) w = weights[0];
            else if (weights && count >= all) w = weights[j * numU_ + i];
            points_[(size_t(i) * numV_ + j) * 4 + 3] = w;
        }
    valuesValid = 0;
    stale |= kStaleBox;
    return true;
}

void YNurbsShell::ComputeCoefficients() {
    BlockCoefficients(numU_, uOrder_, uKnots_, uCoef_);
    BlockCoefficients(numV_, vOrder_, vKnots_, vCoef_);
}

// A request of 0 means 2 steps per control point, a negative one |request| per point: 5 points and
// -3 give 15. The table size is clamped to [kMinTableSteps, kTableSteps], the minimum to 40% of
// the request within [3, kMaxSteps].
void YNurbsShell::SetTessellation(int uRequest, int vRequest) {
    int64_t a = uRequest, b = vRequest;
    if (a == 0) a = 2 * int64_t(numU_);
    else if (a < 0) a = -a * numU_;
    if (b == 0) b = 2 * int64_t(numV_);
    else if (b < 0) b = -b * numV_;
    const int maxU = int(std::clamp<int64_t>(a, kMinTableSteps, kTableSteps));
    const int maxV = int(std::clamp<int64_t>(b, kMinTableSteps, kTableSteps));
    // The minimum is bounded so that the grid, its 32-bit face list and the
    // direct path's 16-bit row indices stay within range.
    const int minU = int(std::clamp<int64_t>(int64_t(0.4 * double(a)), 3, kMaxSteps));
    const int minV = int(std::clamp<int64_t>(int64_t(0.4 * double(b)), 3, kMaxSteps));
    AllocateSamples(minU, minV, maxU, maxV);
    SetSteps(int(std::min<int64_t>(a, kMaxSteps)), int(std::min<int64_t>(b, kMaxSteps)));
    initialUSteps = uSteps;
    initialVSteps = vSteps;
    initialTriangles = triangleBudget = 2.0f * float(uSteps) * float(vSteps);
}

// Each table holds max + 1 samples of order values, max rounded so that max + 1 is a multiple of 4
// (10 becomes 11); an allocated table with the same maxima is kept, minima included.
void YNurbsShell::AllocateSamples(int minU, int minV, int maxU, int maxV) {
    maxU = RoundSteps(std::max(maxU, minU));
    maxV = RoundSteps(std::max(maxV, minV));
    if (samplesAllocated && maxU == uMaxSteps && maxV == vMaxSteps) return;
    uMinSteps = minU, vMinSteps = minV;
    uMaxSteps = maxU, vMaxSteps = maxV;
    samplesAllocated = 0;
    uSamples_.block.assign(maxU + 1, 0);
    uSamples_.basis.assign(size_t(maxU + 1) * uOrder_, 0.0f);
    uSamples_.derivative.assign(size_t(maxU + 1) * uOrder_, 0.0f);
    vSamples_.block.assign(maxV + 1, 0);
    vSamples_.basis.assign(size_t(maxV + 1) * vOrder_, 0.0f);
    vSamples_.derivative.assign(size_t(maxV + 1) * vOrder_, 0.0f);
    preparedUSteps = preparedVSteps = 0;
    samplesAllocated = 1;
}

// Steps are clamped to the limits, rounded up to 4k - 1 and capped at the rounded maximum: with
// limits 3 and 11, 6 gives 7 and 100 gives 11.
void YNurbsShell::SetSteps(int u, int v) {
    u = RoundSteps(std::clamp(u, uMinSteps, std::max(uMinSteps, uMaxSteps)));
    v = RoundSteps(std::clamp(v, vMinSteps, std::max(vMinSteps, vMaxSteps)));
    u = std::min(u, uMaxSteps), v = std::min(v, vMaxSteps);
    if (u != uSteps || v != vSteps) stepsChanged = 1;
    uSteps = u, vSteps = v;
}

int YNurbsShell::SetTessellationScale(float scale) {
    // AdaptTessellation reads the budget in every mode but 1.
    triangleBudget = scale * initialTriangles;
    return 1;
}

// f scales the initial steps in both directions: mode 1 fits the initial triangles to
// screenFactor, mode 3 the budget, other modes take budget over initial triangles, so a doubled
// budget turns 8 initial u steps into 16, which SetSteps rounds to 19 within the limits.
int YNurbsShell::AdaptTessellation(int mode) {
    const float U0 = float(initialUSteps), V0 = float(initialVSteps);
    if (U0 <= 0 || V0 <= 0) return 0;
    float f;
    if (mode == 1) f = std::sqrt(screenFactor * initialTriangles / U0 / V0 / 2.0f);
    else if (mode == 3) f = std::sqrt(screenFactor * triangleBudget / U0 / V0 / 2.0f);
    else f = initialTriangles > 0 ? triangleBudget / initialTriangles : 1.0f;
    if (!std::isfinite(f) || f < 0) f = 0;
    const float fu = std::min(U0 * f, float(kMaxSteps)), fv = std::min(V0 * f, float(kMaxSteps));
    const int u = std::max(3, int(fu)), v = std::max(3, int(fv));
    // Only the u change is tested: less than 10% of the initial u steps, such as under 2 of 20,
    // changes nothing and returns 0.
    if (std::fabs(float(u) - float(uSteps)) / U0 < 0.1f) return 0;
    SetSteps(u, v);
    return 1;
}

// t steps evenly from U[degree] to U[num]; the block only moves forward and stops at num - order,
// so the sample at U[num] stays in the last span. Horner's rule gives each basis value b and its
// derivative d together.
void YNurbsShell::PrepareDirection(int num, int order, const std::vector<float>& U, const std::vector<float>& coef,
                                   int steps, Samples& out) {
    const int degree = order - 1;
    const float t0 = U[degree];
    const float dt = (U[num] - t0) / float(steps);
    float t = t0;
    int s = 0;
    for (int j = 0; j <= steps; ++j) {
        while (s < num - order && !(t < U[degree + s + 1])) ++s;
        out.block[j] = s;
        for (int k = 0; k < order; ++k) {
            const float* c = &coef[(size_t(s) * order + k) * order];
            float b = c[degree], d = float(degree) * c[degree];
            for (int l = degree - 1; l >= 0; --l) {
                b = t * b + c[l];
                if (l > 0) d = float(l) * c[l] + t * d;
            }
            out.basis[size_t(j) * order + k] = b;
            out.derivative[size_t(j) * order + k] = d;
        }
        t += dt;
    }
}

void YNurbsShell::PrepareSamples() {
    PrepareDirection(numU_, uOrder_, uKnots_, uCoef_, uSteps, uSamples_);
    PrepareDirection(numV_, vOrder_, vKnots_, vCoef_, vSteps, vSamples_);
    preparedUSteps = uSteps, preparedVSteps = vSteps;
}

// The u basis and its derivative are applied to each v block's control points once, into A
// (points) and B (u derivatives), reused while consecutive v samples share a block; the point is S
// / w, each derivative (S' - p w') / w, and the normal du x dv normalised, or zero when
// degenerate.
void YNurbsShell::EvaluateRow(int i, const float* P, Point3* positions, Point3* normals) {
    const int uo = uOrder_, vo = vOrder_;
    const int su = uSamples_.block[i];
    const float* Nu = &uSamples_.basis[size_t(i) * uo];
    const float* dNu = &uSamples_.derivative[size_t(i) * uo];
    float* A = rowA_.data();
    float* B = rowB_.data();
    int lastBlock = -1;
    int firstValid = -1;
    for (int j = 0; j <= vSteps; ++j) {
        const int sv = vSamples_.block[j];
        if (sv != lastBlock) {
            lastBlock = sv;
            for (int k = 0; k < vo; ++k) {
                float a[4] = {}, b[4] = {};
                for (int l = 0; l < uo; ++l) {
                    const float* q = &P[(size_t(su + l) * numV_ + sv + k) * 4];
                    for (int c = 0; c < 4; ++c) {
                        a[c] += Nu[l] * q[c];
                        b[c] += dNu[l] * q[c];
                    }
                }
                for (int c = 0; c < 4; ++c) A[k * 4 + c] = a[c], B[k * 4 + c] = b[c];
            }
        }
        const float* Nv = &vSamples_.basis[size_t(j) * vo];
        const float* dNv = &vSamples_.derivative[size_t(j) * vo];
        float S[4] = {}, Su[4] = {}, Sv[4] = {};
        for (int k = 0; k < vo; ++k)
            for (int c = 0; c < 4; ++c) {
                S[c] += Nv[k] * A[k * 4 + c];
                Su[c] += Nv[k] * B[k * 4 + c];
                Sv[c] += dNv[k] * A[k * 4 + c];
            }
        if (!(S[3] > 0.0f)) {
            // No point where the weights sum to zero or less: a neighbour's
            // position stands in, and the normal is repaired later.
            positions[j] = j > 0 ? positions[j - 1] : Point3{0, 0, 0};
            normals[j] = {0, 0, 0};
            continue;
        }
        if (firstValid < 0) {
            firstValid = j;
        }
        const float iw = 1.0f / S[3];
        const Point3 p{S[0] * iw, S[1] * iw, S[2] * iw};
        positions[j] = p;
        const Point3 du{(Su[0] - p.x * Su[3]) * iw, (Su[1] - p.y * Su[3]) * iw, (Su[2] - p.z * Su[3]) * iw};
        const Point3 dv{(Sv[0] - p.x * Sv[3]) * iw, (Sv[1] - p.y * Sv[3]) * iw, (Sv[2] - p.z * Sv[3]) * iw};
        Point3 n{du.y * dv.z - du.z * dv.y, du.z * dv.x - du.x * dv.z, du.x * dv.y - du.y * dv.x};
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (len > 0.0f && std::isfinite(len)) n = {n.x / len, n.y / len, n.z / len};
        else n = {0, 0, 0};
        normals[j] = n;
    }
    // Leading samples without a point take the first real one.
    for (int j = 0; firstValid > 0 && j < firstValid; ++j) positions[j] = positions[firstValid];
}

// Two in-place passes: a zero normal takes the first non-zero neighbour among next row, previous
// row, next column, previous column, so a copied normal can spread within a pass; any still zero
// after the second pass becomes (0, 0, 1).
void YNurbsShell::RepairNormals(Point3* normals) const {
    const int rows = uSteps + 1, cols = vSteps + 1;
    auto zero = [](const Point3& n) { return n.x == 0.0f && n.y == 0.0f && n.z == 0.0f; };
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                Point3& n = normals[i * cols + j];
                if (!zero(n)) continue;
                const int neighbours[4][2] = {{i + 1, j}, {i - 1, j}, {i, j + 1}, {i, j - 1}};
                for (const auto& nb : neighbours) {
                    if (nb[0] < 0 || nb[0] >= rows || nb[1] < 0 || nb[1] >= cols) continue;
                    const Point3& m = normals[nb[0] * cols + nb[1]];
                    if (!zero(m)) {
                        n = m;
                        break;
                    }
                }
                if (pass == 1 && zero(n)) n = {0, 0, 1};
            }
}

int YNurbsShell::Tessellate() {
    // Faces are rebuilt only after a step change clears facesValid; stepsChanged is cleared only
    // where they are rebuilt.
    if (stepsChanged) valuesValid = facesValid = 0;
    const int count = (uSteps + 1) * (vSteps + 1);
    if (!samplesAllocated || uSteps == 0 || vSteps == 0) return 0;
    if (count != vertices.count) changed |= kChangedVertexCount;
    for (PointArray* a : {&vertices, &vertexNormals, &vertexParameters}) {
        a->MakeOwned();
        a->SetLength(count);
        if (a->count != count) return -1;
    }
    if (uSteps != preparedUSteps || vSteps != preparedVSteps) PrepareSamples();

    const float* P = points_.data();
    const float du = 1.0f / float(uSteps), dv = 1.0f / float(vSteps);
    float s = 0.0f;
    for (int i = 0; i <= uSteps; ++i) {
        const int row = i * (vSteps + 1);
        EvaluateRow(i, P, vertices.data + row, vertexNormals.data + row);
        float t = 0.0f;
        for (int j = 0; j <= vSteps; ++j) {
            // Parameters run from 0 to 1, s along the u rows and t along v.
            vertexParameters.data[row + j] = {s, t, 0.0f};
            t += dv;
        }
        s += du;
    }
    RepairNormals(vertexNormals.data);
    valuesValid = 1;
    changed |= kChangedVertices | kChangedVertexAttributes;

    if (!facesValid) {
        const int length = 8 * uSteps * vSteps;
        faces.MakeOwned();
        faces.SetLength(length);
        if (faces.count != length) return -1;
        int32_t* f = faces.data;
        for (int i = 0; i < uSteps; ++i)
            for (int j = 0; j < vSteps; ++j) {
                // Each cell gives two triangles from a, its v neighbour a + 1 and the samples one
                // u row on (c, c + 1): with vSteps 3, cell 0 gives 0, 4, 1 and 1, 4, 5.
                const int a = i * (vSteps + 1) + j, c = a + vSteps + 1;
                *f++ = 3, *f++ = a, *f++ = c, *f++ = a + 1;
                *f++ = 3, *f++ = a + 1, *f++ = c, *f++ = c + 1;
            }
        changed |= kChangedFaces;
        facesValid = 1;
        stepsChanged = 0;
    }
    Update();
    props |= kAllTriangles;
    stale &= ~kStaleVertexNormals;
    return 1;
}

void YNurbsShell::TransformControlPoints(const Matrix4& matrix) {
    transformed_.resize(points_.size());
    // Only transformed_ changes; the stored control points stay as set.
    for (size_t k = 0; k + 3 < points_.size(); k += 4) TransformHomogeneous(matrix, &points_[k], &transformed_[k]);
}

// The box spans the control points divided by their weights; with none it gets min x FLT_MAX and
// max x FLT_MIN.
void YNurbsShell::ComputeBoundingBox(Box3& box) const {
    if (points_.empty()) {
        controlBox.min = {FLT_MAX, 0, 0};
        controlBox.max = {FLT_MIN, 0, 0};
        box = controlBox;
        return;
    }
    Box3 b;
    for (size_t k = 0; k < points_.size(); k += 4) {
        const float w = points_[k + 3];
        const Point3 p{points_[k] / w, points_[k + 1] / w, points_[k + 2] / w};
        if (k == 0) {
            b.min = b.max = p;
            continue;
        }
        const float* pv = &p.x;
        float* lo = &b.min.x;
        float* hi = &b.max.x;
        for (int a = 0; a < 3; ++a) {
            if (pv[a] < lo[a]) lo[a] = pv[a];
            else if (pv[a] > hi[a]) hi[a] = pv[a];
        }
    }
    controlBox = b;
    box = b;
}

int YNurbsShell::Do(YglRenderTraversal& t) {
    YShellDrawer* drawer = ShellDrawer();
    return drawer ? drawer->DrawNurbs(*this, t) : 0;
}

void YNurbsShell::TessellateForPick() {
    if (!valuesValid || !facesValid) {
        // Steps grown beyond twice the initial ones are set back before tessellating for a pick;
        // valid values and faces are used as they stand.
        if (uSteps > 2 * initialUSteps || vSteps > 2 * initialVSteps) SetSteps(initialUSteps, initialVSteps);
        Tessellate();
    }
}

int YNurbsShell::Do(YPathTraversal& t) {
    YShellPicker* picker = ShellPicker();
    return picker ? picker->PickNurbs(*this, t) : 0;
}

int YNurbsShell::Do(YBBoxTraversal& t) {
    Box3 box;
    ComputeBoundingBox(box);
    // An empty box adds nothing and returns 0.
    if (box.IsEmpty()) return 0;
    t.AddBox(box);
    return 1;
}
