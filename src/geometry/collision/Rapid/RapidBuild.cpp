// Building a model's box tree: moments of the triangles, principal axes from their
// covariance, and the recursive split along the longest axis.
#include "geometry/collision/Rapid/RapidModel.h"

#include "base/Point3.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <vector>

namespace {

using Mat3 = float[3][3];

// Area, centroid and second-order sums of a triangle or a group of triangles.
struct Moment {
    // centroid is the mean of the three corners; sums holds the area-scaled second-order sums
    // about the origin, not yet centred.
    float area = 0;
    float centroid[3] = {0, 0, 0};
    float sums[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

// The sums of a group: Σ A, Σ A·m, Σ S.
struct Accumulator {
    // Every total here needs a non-zero area, since Mean and Covariance divide by it; EndModel
    // replaces zero areas before any Accumulator is used.
    float area = 0;
    float weighted[3] = {0, 0, 0};
    float sums[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

    void Add(const Moment& m) {
        area += m.area;
        for (int i = 0; i < 3; ++i) {
            weighted[i] += m.area * m.centroid[i];
            for (int j = 0; j < 3; ++j) sums[i][j] += m.sums[i][j];
        }
    }
    void Mean(float out[3]) const {
        for (int i = 0; i < 3; ++i) out[i] = weighted[i] / area;
    }
    // Subtracting weighted·weightedᵀ / area moves the second-order sums from the origin to the
    // group mean, giving the area-weighted covariance.
    void Covariance(Mat3 out) const {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out[i][j] = sums[i][j] - weighted[i] * weighted[j] / area;
    }
};

void Load(float out[3], const Point3& p) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// The results go through temporaries, so out may be the same array as a or b.
void Cross3(float out[3], const float a[3], const float b[3]) {
    float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector is left unchanged.
void Normalize3(float v[3]) {
    float len = std::sqrt(Dot3(v, v));
    if (len != 0) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

// Dot product of v with column c of m.
float DotColumn(const Mat3 m, int c, const float v[3]) {
    return m[0][c] * v[0] + m[1][c] * v[1] + m[2][c] * v[2];
}

// One plane-rotation update of the entry pair (i, j) and (k, l); tau = s / (1 + c) lets both be
// updated from the sine alone.
void Rotate(Mat3 a, float s, float tau, int i, int j, int k, int l) {
    float g = a[i][j], h = a[k][l];
    a[i][j] = g - s * (h + g * tau);
    a[k][l] = h + s * (g - h * tau);
}

// Cyclic Jacobi eigen decomposition of a symmetric 3x3 matrix (destroyed). The
// eigenvectors are the columns of v, their eigenvalues in d. Returns the number of
// sweeps used.
int Jacobi(Mat3 a, Mat3 v, float d[3]) {
    // b holds the diagonal at the start of a sweep and z the changes made during it; each sweep
    // ends by resetting d to b + z, which limits rounding drift.
    float b[3], z[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) v[i][j] = i == j ? 1.0f : 0.0f;
        b[i] = d[i] = a[i][i];
        z[i] = 0;
    }
    int sweep = 0;
    for (; sweep < 50; ++sweep) {
        // The sum of the off-diagonal magnitudes measures how far a is from diagonal; exact zero
        // ends the loop and returns the sweeps completed.
        float sum = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        if (sum == 0.0f) return sweep;
        // In the first three sweeps only entries above 0.2·sum/9 are rotated (sum 0.9 gives 0.02);
        // after that every non-zero entry is.
        float threshold = sweep < 3 ? 0.2f * sum / 9.0f : 0.0f;
        for (int ip = 0; ip < 2; ++ip) {
            for (int iq = ip + 1; iq < 3; ++iq) {
                float g = 100.0f * std::fabs(a[ip][iq]);
                // From the fifth sweep on, an entry so small that 100 times it vanishes when added
                // to both diagonal values is set to zero without a rotation.
                if (sweep > 3 && std::fabs(d[ip]) + g == std::fabs(d[ip]) &&
                    std::fabs(d[iq]) + g == std::fabs(d[iq])) {
                    a[ip][iq] = 0;
                } else if (std::fabs(a[ip][iq]) > threshold) {
                    float h = d[iq] - d[ip], t;
                    // When h dwarfs the entry, t = a/h avoids squaring a huge theta.
                    if (std::fabs(h) + g == std::fabs(h)) {
                        t = a[ip][iq] / h;
                    } else {
                        float theta = 0.5f * h / a[ip][iq];
                        // t is the smaller-magnitude root of t² + 2θt − 1 = 0, the tangent of a
                        // rotation angle of at most 45 degrees.
                        t = 1.0f / (std::fabs(theta) + std::sqrt(1.0f + theta * theta));
                        if (theta < 0) t = -t;
                    }
                    float c = 1.0f / std::sqrt(1 + t * t), s = t * c, tau = s / (1.0f + c);
                    h = t * a[ip][iq];
                    z[ip] -= h;
                    z[iq] += h;
                    d[ip] -= h;
                    d[iq] += h;
                    a[ip][iq] = 0;
                    // The three loops pick index orders that touch only the upper triangle of a;
                    // the last loop accumulates the rotation into columns ip and iq of v.
                    for (int j = 0; j < ip; ++j) Rotate(a, s, tau, j, ip, j, iq);
                    for (int j = ip + 1; j < iq; ++j) Rotate(a, s, tau, ip, j, j, iq);
                    for (int j = iq + 1; j < 3; ++j) Rotate(a, s, tau, ip, j, iq, j);
                    for (int j = 0; j < 3; ++j) Rotate(v, s, tau, j, ip, j, iq);
                }
            }
        }
        for (int i = 0; i < 3; ++i) {
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0;
        }
    }
    // Reached after 50 sweeps without convergence; the warning is printed and 50 returns.
    std::fprintf(stderr, "eigen: too many iterations in Jacobi transform (%d).\n", sweep);
    return sweep;
}

void SwapColumns(Mat3 m, int a, int b) {
    for (int r = 0; r < 3; ++r) {
        float t = m[r][a];
        m[r][a] = m[r][b];
        m[r][b] = t;
    }
}

// Principal axes of a covariance, the largest first. Returns the sweeps used.
int AxesFromCovariance(Mat3 out, const Mat3 covariance) {
    Mat3 a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = covariance[i][j];
    float e[3];
    int sweeps = Jacobi(a, out, e);
    // Only the largest eigenvalue's column is moved to column 0; columns 1 and 2 keep Jacobi's
    // order. Ties follow these comparisons: e = {1, 3, 3} swaps columns 0 and 1, because e[2] >
    // e[1] fails.
    if (e[0] > e[1] && e[0] >= e[2]) return sweeps;
    if (e[2] > e[0] && e[2] > e[1]) SwapColumns(out, 0, 2);
    else SwapColumns(out, 0, 1);
    return sweeps;
}

void SetIdentity(Mat3 m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = i == j ? 1.0f : 0.0f;
}

// Fills a preallocated box array depth first: each Split of n ≥ 2 triangles takes the next two
// boxes for its children, so n triangles use 2n − 1 boxes, with box 0 as the root and nextBox_
// starting at 1.
class TreeBuilder {
public:
    TreeBuilder(RapidBox* boxes, RapidTriangle* triangles, const Moment* moments)
        : boxes_(boxes), triangles_(triangles), moments_(moments) {}

    // b's orientation and centre are set in model space; fills the box and its subtree.
    void Split(RapidBox* b, int* list, int n);

private:
    void MakeLeaf(RapidBox* b, RapidTriangle* t);
    void ChildFrom(RapidBox* child, int* list, int n, const Accumulator& acc);

    RapidBox* boxes_;
    int nextBox_ = 1;
    RapidTriangle* triangles_;
    const Moment* moments_;
};

// A leaf box is fitted to its one triangle: axis 0 along the longest edge (later edges win ties),
// axis 2 along the normal, and axis 1 = axis2 × axis0 completing a right-handed frame, so the
// extent along axis 2 is zero up to rounding.
void TreeBuilder::MakeLeaf(RapidBox* b, RapidTriangle* t) {
    float p1[3], p2[3], p3[3];
    Load(p1, *t->p1);
    Load(p2, *t->p2);
    Load(p3, *t->p3);
    float edges[3][3];
    for (int i = 0; i < 3; ++i) {
        edges[0][i] = p1[i] - p2[i];
        edges[1][i] = p2[i] - p3[i];
        edges[2][i] = p3[i] - p1[i];
    }
    int longest = 0;
    float best = Dot3(edges[0], edges[0]);
    for (int e = 1; e < 3; ++e) {
        float len = Dot3(edges[e], edges[e]);
        if (len >= best) {
            best = len;
            longest = e;
        }
    }
    float axis0[3] = {edges[longest][0], edges[longest][1], edges[longest][2]};
    Normalize3(axis0);
    float axis2[3];
    Cross3(axis2, edges[0], edges[1]);
    Normalize3(axis2);
    float axis1[3];
    Cross3(axis1, axis2, axis0);
    for (int r = 0; r < 3; ++r) {
        b->orientation[r][0] = axis0[r];
        b->orientation[r][1] = axis1[r];
        b->orientation[r][2] = axis2[r];
    }
    float lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
        float a = DotColumn(b->orientation, c, p1), d = DotColumn(b->orientation, c, p2),
              e = DotColumn(b->orientation, c, p3);
        lo[c] = std::fmin(a, std::fmin(d, e));
        hi[c] = std::fmax(a, std::fmax(d, e));
    }
    float mid[3];
    for (int c = 0; c < 3; ++c) {
        mid[c] = (lo[c] + hi[c]) * 0.5f;
        b->halfExtents[c] = (hi[c] - lo[c]) * 0.5f;
    }
    // The centre returns to model space by applying the orientation to the midpoint of the
    // projected ranges.
    for (int r = 0; r < 3; ++r)
        b->centre[r] = b->orientation[r][0] * mid[0] + b->orientation[r][1] * mid[1] +
                       b->orientation[r][2] * mid[2];
    b->first = b->second = nullptr;
    b->triangle = t;
}

// Inner children take the area-weighted mean as their provisional centre and axes from the
// covariance, falling back to the model axes when Jacobi needed more than 30 sweeps; a single
// triangle becomes a leaf directly.
void TreeBuilder::ChildFrom(RapidBox* child, int* list, int n, const Accumulator& acc) {
    if (n == 1) {
        MakeLeaf(child, &triangles_[list[0]]);
        return;
    }
    acc.Mean(child->centre);
    Mat3 covariance;
    acc.Covariance(covariance);
    if (AxesFromCovariance(child->orientation, covariance) > 30) SetIdentity(child->orientation);
    Split(child, list, n);
}

void TreeBuilder::Split(RapidBox* b, int* list, int n) {
    if (n == 1) {
        MakeLeaf(b, &triangles_[list[0]]);
        return;
    }
    const float(*R)[3] = b->orientation;
    // The split value is the provisional centre on axis 0, which is the area-weighted mean, not
    // yet the fitted box's middle.
    float split = DotColumn(R, 0, b->centre);
    // The box is fitted by projecting every corner of every triangle on the three axes.
    float lo[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF}, hi[3] = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    int inFirst = 0;
    for (int i = 0; i < n; ++i) {
        const RapidTriangle& t = triangles_[list[i]];
        const Point3* corners[3] = {t.p1, t.p2, t.p3};
        for (const Point3* p : corners) {
            float v[3];
            Load(v, *p);
            for (int c = 0; c < 3; ++c) {
                float x = DotColumn(R, c, v);
                if (x < lo[c]) lo[c] = x;
                if (x > hi[c]) hi[c] = x;
            }
        }
        // Triangles whose centroid projects below the split move to the front of list; with
        // exactly two triangles the first always goes alone, so each side gets one.
        bool first = n == 2 ? i == 0 : DotColumn(R, 0, moments_[list[i]].centroid) < split;
        if (first) {
            int tmp = list[i];
            list[i] = list[inFirst];
            list[inFirst] = tmp;
            ++inFirst;
        }
    }
    // If every centroid falls on one side, the list is cut in half by position instead, so each
    // child gets at least one triangle and the recursion ends; n = 5 gives 2 and 3.
    if (inFirst == 0 || inFirst == n) inFirst = n / 2;

    float mid[3];
    for (int c = 0; c < 3; ++c) {
        mid[c] = (lo[c] + hi[c]) * 0.5f;
        b->halfExtents[c] = (hi[c] - lo[c]) * 0.5f;
    }
    // The fitted box's centre replaces the mean, in model space.
    for (int r = 0; r < 3; ++r) b->centre[r] = R[r][0] * mid[0] + R[r][1] * mid[1] + R[r][2] * mid[2];

    Accumulator acc1, acc2;
    for (int i = 0; i < inFirst; ++i) acc1.Add(moments_[list[i]]);
    for (int i = inFirst; i < n; ++i) acc2.Add(moments_[list[i]]);

    b->first = &boxes_[nextBox_];
    b->second = &boxes_[nextBox_ + 1];
    nextBox_ += 2;
    b->triangle = nullptr;
    // The second child's triangles follow the first's in list. Both children are built in model
    // space before being re-expressed below.
    ChildFrom(b->first, list, inFirst, acc1);
    ChildFrom(b->second, list + inFirst, n - inFirst, acc2);

    // Re-express the children in this box's frame: R <- Rpᵀ R, c <- Rpᵀ (c - cp).
    for (RapidBox* child : {b->first, b->second}) {
        // R is still b's model-space frame here, because b itself is re-expressed only later, by
        // its parent. So each stored box ends relative to its parent, and only the root stays in
        // model space.
        Mat3 rot;
        float c[3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                rot[i][j] = R[0][i] * child->orientation[0][j] + R[1][i] * child->orientation[1][j] +
                            R[2][i] * child->orientation[2][j];
        }
        float d[3] = {child->centre[0] - b->centre[0], child->centre[1] - b->centre[1],
                      child->centre[2] - b->centre[2]};
        for (int i = 0; i < 3; ++i) c[i] = DotColumn(R, i, d);
        for (int i = 0; i < 3; ++i) {
            child->centre[i] = c[i];
            for (int j = 0; j < 3; ++j) child->orientation[i][j] = rot[i][j];
        }
    }
}

}  // namespace

RapidModel::~RapidModel() { FreeAll(); }

// boxes_ came from new[] and triangles_ from realloc, hence the two ways of releasing them.
void RapidModel::FreeAll() {
    delete[] boxes_;
    boxes_ = nullptr;
    boxCount_ = 0;
    std::free(triangles_);
    triangles_ = nullptr;
    triangleCount_ = triangleCapacity_ = 0;
}

// Earlier triangles and the tree are always discarded; beginning twice in a row still starts
// afresh but reports kRapidOutOfSequence.
int RapidModel::BeginModel() {
    State previous = state_;
    FreeAll();
    state_ = kBegun;
    return previous == kBegun ? kRapidOutOfSequence : kRapidOk;
}

int RapidModel::AddTriangle(const Point3* p1, const Point3* p2, const Point3* p3, int32_t id) {
    int result = kRapidOk;
    // Adding to a built model first starts a new, empty one, dropping the old triangles; the
    // triangle is still stored, and kRapidOutOfSequence is returned.
    if (state_ == kBuilt) {
        BeginModel();
        result = kRapidOutOfSequence;
    }
    if (triangleCount_ == triangleCapacity_) {
        // Capacity doubles, 1, 2, 4, 8 and so on; when realloc fails the old array stays and
        // nothing is added.
        int32_t capacity = triangleCapacity_ == 0 ? 1 : triangleCapacity_ * 2;
        void* grown = std::realloc(triangles_, sizeof(RapidTriangle) * size_t(capacity));
        if (!grown) return kRapidBuildOutOfMemory;
        triangles_ = static_cast<RapidTriangle*>(grown);
        triangleCapacity_ = capacity;
    }
    // Only the point pointers are stored, so the points must outlive the tree.
    triangles_[triangleCount_++] = RapidTriangle{id, p1, p2, p3};
    return result;
}

int RapidModel::EndModel() {
    const int n = triangleCount_;
    // With no triangles any previous tree stays in place.
    if (n == 0) return kRapidNoTriangles;

    // The old tree is freed first, so a failed allocation below leaves the model with no tree and
    // its state unchanged.
    delete[] boxes_;
    boxes_ = nullptr;
    boxCount_ = 0;
    // 2n boxes cover the 2n − 1 nodes of a binary tree with n leaves.
    RapidBox* boxes = new (std::nothrow) RapidBox[size_t(2) * size_t(n)];
    std::vector<Moment> moments;
    std::vector<int> list;
    try {
        moments.resize(size_t(n));
        list.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        delete[] boxes;
        return kRapidBuildOutOfMemory;
    }
    if (!boxes) return kRapidBuildOutOfMemory;
    for (int i = 0; i < 2 * n; ++i) {
        boxes[i] = RapidBox{};
        boxes[i].model = this;
    }

    bool zeroArea = false;
    float smallest = 0;
    for (int t = 0; t < n; ++t) {
        float p[3], q[3], r[3];
        Load(p, *triangles_[t].p1);
        Load(q, *triangles_[t].p2);
        Load(r, *triangles_[t].p3);
        float u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
        float v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
        float w[3];
        Cross3(w, u, v);
        Moment& m = moments[size_t(t)];
        // The area is half the cross product's length.
        m.area = 0.5f * std::sqrt(Dot3(w, w));
        for (int i = 0; i < 3; ++i) m.centroid[i] = (p[i] + q[i] + r[i]) / 3.0f;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                float plain = p[i] * p[j] + q[i] * q[j] + r[i] * r[j];
                // plain is the sum of p pᵀ over the three corners; area·(9·c cᵀ + plain)/12 is the
                // triangle's second moment about the origin. A zero-area triangle keeps plain
                // unscaled.
                m.sums[i][j] = m.area != 0 ? m.area * (9 * m.centroid[i] * m.centroid[j] + plain) / 12
                                           : plain;
            }
        }
        // smallest tracks the smallest non-zero area.
        if (m.area == 0) zeroArea = true;
        else if (smallest == 0 || m.area < smallest) smallest = m.area;
    }
    // The warning prints once per model object. Zero areas then take the smallest real area, or 1
    // when every area is zero, so every Accumulator total is positive.
    if (zeroArea) {
        if (!zeroAreaReported_) {
            std::fputs("----\n", stderr);
            std::fputs("Warning!  Some triangles have zero area!\n", stderr);
            std::fputs("----\n", stderr);
            zeroAreaReported_ = true;
        }
        float substitute = smallest != 0 ? smallest : 1.0f;
        for (Moment& m : moments)
            if (m.area == 0) m.area = substitute;
    }

    Accumulator all;
    for (const Moment& m : moments) all.Add(m);
    RapidBox* root = &boxes[0];
    all.Mean(root->centre);
    Mat3 covariance;
    all.Covariance(covariance);
    // The root's axes are used whatever sweep count Jacobi needed, unlike the fallback in
    // ChildFrom.
    AxesFromCovariance(root->orientation, covariance);

    for (int i = 0; i < n; ++i) list[size_t(i)] = i;
    TreeBuilder builder(boxes, triangles_, moments.data());
    builder.Split(root, list.data(), n);

    // The tree is published only once fully built.
    boxes_ = boxes;
    boxCount_ = 2 * n;
    state_ = kBuilt;
    return kRapidOk;
}
