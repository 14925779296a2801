/*
 * Evaluates B-spline curves and fits a cubic curve through points. FindKnotSpan and BasisFunctions
 * find the non-zero basis values at a parameter. PointOf (behind CurvePoint and CurvePoint2D) and
 * CubicBasisRows both build on those two. InterpolateCubicCurve maps the keys onto 0..1, builds
 * averaged knots and the collocation matrix, and factors that matrix once with LuDecompose. It
 * then solves it for each coordinate with LuBackSubstitute and thins the knots with
 * RemoveKnotOnce.
 */
#include "geometry/BSpline.h"

#include <cmath>

int FindKnotSpan(int n, int p, float u, const float* U) {
    // Clamping keeps out-of-range parameters in the valid spans: with p = 3 and n = 5, u past U[6]
    // gives 5, and u below U[3] gives 3.
    if (u >= U[n + 1]) return n;
    if (u < U[p]) return p;
    int low = p, high = n + 1;
    int mid = (low + high) / 2;
    // A binary search halves the range each step; sorted knots end it long before
    // the bound, which only stops it on knots that decrease somewhere.
    for (int steps = 0; steps < 64 && (u < U[mid] || u >= U[mid + 1]); ++steps) {
        if (u < U[mid]) high = mid;
        else low = mid;
        mid = (low + high) / 2;
    }
    return mid;
}

void BasisFunctions(int span, int p, float u, const float* U, float* N) {
    float left[kMaxBSplineOrder], right[kMaxBSplineOrder];
    N[0] = 1.0f;
    // Raises the degree one step per pass with the triangular recurrence; left and right are
    // indexed from 1, and each N[r] of degree j mixes the degree j - 1 values N[r - 1] and N[r].
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        float saved = 0.0f;
        for (int r = 0; r < j; ++r) {
            const float temp = N[r] / (right[r + 1] + left[j - r]);
            N[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        N[j] = saved;
    }
}

namespace {
template <int D>
void PointOf(int n, int p, const float* U, const float* points, const float* weights, float u, float* out) {
    const int span = FindKnotSpan(n, p, u, U);
    float N[kMaxBSplineOrder];
    BasisFunctions(span, p, u, U, N);
    // sum accumulates the weighted control points in homogeneous form; dividing by the summed
    // weights gives the rational point, and without weights the divisor is 1.
    float sum[D] = {}, w = 0.0f;
    for (int i = 0; i <= p; ++i) {
        // Basis value i belongs to control point span - p + i, so the p + 1 points used end at
        // index span.
        const int k = span - p + i;
        for (int d = 0; d < D; ++d) sum[d] += N[i] * points[k * D + d];
        if (weights) w += N[i] * weights[k];
    }
    if (!weights) w = 1.0f;
    for (int d = 0; d < D; ++d) out[d] = sum[d] / w;
}
}  // namespace

void CurvePoint(int n, int p, const float* U, const float* points, const float* weights, float u, float out[3]) {
    PointOf<3>(n, p, U, points, weights, u, out);
}

void CurvePoint2D(int n, int p, const float* U, const float* points, const float* weights, float u,
                  float out[2]) {
    PointOf<2>(n, p, U, points, weights, u, out);
}

// Clamps both ends with p + 1 repeated knots and sets each interior knot to the mean of p
// consecutive parameters: with n = 4, p = 3 and t = 0, .25, .5, .75, 1, this gives U =
// 0,0,0,0,0.5,1,1,1,1.
void AveragedKnotVector(int n, int p, int m, const float* t, float* U) {
    for (int i = 0; i <= p; ++i) U[i] = 0.0f;
    for (int j = 1; j <= n - p; ++j) {
        float sum = 0.0f;
        for (int i = j; i < j + p; ++i) sum += t[i];
        U[p + j] = sum / float(p);
    }
    for (int i = m - p; i <= m; ++i) U[i] = 1.0f;
}

void CubicBasisRows(int n, int p, const float* t, const float* U, std::vector<std::vector<double>>& rows) {
    // Each row k has at most four non-zero entries, in columns span - 3 .. span; the rest stay
    // zero from this assign.
    rows.assign(n + 1, std::vector<double>(n + 1, 0.0));
    for (int k = 0; k <= n; ++k) {
        const int span = FindKnotSpan(n, p, t[k], U);
        float N[kMaxBSplineOrder];
        BasisFunctions(span, p, t[k], U, N);
        for (int i = 0; i <= 3; ++i)
            if (span - 3 + i >= 0 && span - 3 + i <= n) rows[k][span - 3 + i] = N[i];
    }
}

// Each row's scale is the reciprocal of its largest magnitude, so the pivot is the largest entry
// relative to its row. L is stored below the diagonal (unit diagonal implied) and U on and above
// it, with pivots recording the row swaps in order.
bool LuDecompose(std::vector<std::vector<double>>& a, int n, std::vector<int>& pivots) {
    const int size = n + 1;
    std::vector<double> scale(size);
    pivots.assign(size, 0);
    for (int i = 0; i < size; ++i) {
        double big = 0.0;
        for (int j = 0; j < size; ++j) big = std::fmax(big, std::fabs(a[i][j]));
        if (big == 0.0) return false;
        scale[i] = 1.0 / big;
    }
    for (int j = 0; j < size; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < size; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            const double dum = scale[i] * std::fabs(sum);
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (j != imax) {
            std::swap(a[imax], a[j]);
            // The row moved down to imax carries its own scale along; row j's scale is no longer
            // read.
            scale[imax] = scale[j];
        }
        pivots[j] = imax;
        if (std::fabs(a[j][j]) < 1e-12) return false;  // singular: no fit
        if (j != size - 1) {
            const double dum = 1.0 / a[j][j];
            for (int i = j + 1; i < size; ++i) a[i][j] *= dum;
        }
    }
    return true;
}

void LuBackSubstitute(const std::vector<std::vector<double>>& a, int n, const std::vector<int>& pivots,
                      std::vector<double>& b) {
    const int size = n + 1;
    // The -999 sentinel lets forward substitution skip leading zeros of the permuted b until the
    // first non-zero value is met.
    int first = -999;  // the first non-zero element of b, none yet
    for (int i = 0; i < size; ++i) {
        const int ip = pivots[i];
        double sum = b[ip];
        b[ip] = b[i];
        if (first != -999) {
            for (int j = first; j < i; ++j) sum -= a[i][j] * b[j];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
    }
    // Back substitution with U, dividing by the diagonal that LuDecompose kept at 1e-12 or more.
    for (int i = size - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < size; ++j) sum -= a[i][j] * b[j];
        b[i] = sum / a[i][i];
    }
}

namespace {
double Distance(const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Removes knot r once from the cubic curve (n, U, P) when the curve moves less
// than tolerance; true when removed (n decreases by one).
bool RemoveKnotOnce(int& n, std::vector<float>& U, std::vector<double>& P, int r, double tolerance) {
    const int p = 3, order = p + 1;
    const float u = U[r];
    // s counts how often the knot value u occurs in the whole vector.
    int s = 0;
    for (int k = 0; k < int(U.size()); ++k)
        if (U[k] == u) ++s;
    const int first = r - p, last = r - s;
    // The affected control points first .. last must lie strictly inside 1 .. n; otherwise nothing
    // is removed.
    if (first < 1 || last < first - 1 || last + 1 > n) return false;
    const int off = first - 1;
    std::vector<double> temp(3 * (last + 2 - off + 1));
    auto T = [&](int i) { return &temp[3 * i]; };
    auto Pt = [&](int i) { return &P[3 * i]; };
    for (int d = 0; d < 3; ++d) {
        T(0)[d] = Pt(off)[d];
        T(last + 1 - off)[d] = Pt(last + 1)[d];
    }
    int i = first, j = last, ii = 1, jj = last - off;
    // Rebuilds the new control points from both ends toward the middle, into temp indexed relative
    // to off; zero spans or ratios end the attempt.
    while (j - i > 0) {
        const double di = U[i + order] - U[i], dj = U[j + order] - U[j];
        if (di == 0.0 || dj == 0.0) return false;
        const double alfi = (u - U[i]) / di, alfj = (u - U[j]) / dj;
        if (alfi == 0.0 || alfj == 1.0) return false;
        for (int d = 0; d < 3; ++d) {
            T(ii)[d] = (Pt(i)[d] - (1.0 - alfi) * T(ii - 1)[d]) / alfi;
            T(jj)[d] = (Pt(j)[d] - alfj * T(jj + 1)[d]) / (1.0 - alfj);
        }
        ++i, ++ii, --j, --jj;
    }
    bool removable;
    // When the two sweeps cross, the point is removable if their meeting estimates agree within
    // tolerance. Otherwise the middle control point is compared with the blend of its neighbours.
    if (j - i < 0) {
        removable = Distance(T(ii - 1), T(jj + 1)) <= tolerance;
    } else {
        const double di = U[i + order] - U[i];
        if (di == 0.0) return false;
        const double alfi = (u - U[i]) / di;
        double mix[3];
        for (int d = 0; d < 3; ++d) mix[d] = alfi * T(ii + 1)[d] + (1.0 - alfi) * T(ii - 1)[d];
        removable = Distance(Pt(i), mix) <= tolerance;
    }
    if (!removable) return false;
    i = first, j = last;
    while (j - i > 0) {
        for (int d = 0; d < 3; ++d) {
            Pt(i)[d] = T(i - off)[d];
            Pt(j)[d] = T(j - off)[d];
        }
        ++i, --j;
    }
    U.erase(U.begin() + r);
    // Index of the control point dropped: with r = 5, s = 1 and p = 3, fout = (10 - 1 - 3) / 2 =
    // 3.
    const int fout = (2 * r - s - p) / 2;
    P.erase(P.begin() + 3 * fout, P.begin() + 3 * fout + 3);
    --n;
    return true;
}
}  // namespace

bool InterpolateCubicCurve(int count, const float* keys, const float* points, float tolerance, int& outCount,
                           int& outOrder, std::vector<float>& outKnots, std::vector<float>& outPoints) {
    if (count < 4) return false;
    int n = count - 1;
    const float span = keys[n] - keys[0];
    // Also rejects a NaN span, since every comparison with NaN fails.
    if (!(span > 0.0f)) return false;
    std::vector<float> t(count);
    t[0] = 0.0f;
    for (int k = 1; k < n; ++k) t[k] = (keys[k] - keys[0]) / span;
    t[n] = 1.0f;
    // n + 5 knots is n + p + 2 with p = 3.
    std::vector<float> U(n + 5);
    AveragedKnotVector(n, 3, n + 4, t.data(), U.data());
    std::vector<std::vector<double>> a;
    CubicBasisRows(n, 3, t.data(), U.data(), a);
    std::vector<int> pivots;
    if (!LuDecompose(a, n, pivots)) return false;
    std::vector<double> P(3 * count);
    std::vector<double> b(count);
    // One factorization serves all three coordinates; b is refilled before each solve because it
    // is overwritten.
    for (int d = 0; d < 3; ++d) {
        for (int k = 0; k <= n; ++k) b[k] = points[3 * k + d];
        LuBackSubstitute(a, n, pivots, b);
        for (int k = 0; k <= n; ++k) P[3 * k + d] = b[k];
    }
    for (double v : P)
        if (!std::isfinite(v)) return false;
    if (tolerance > 0.0f) {
        int r = 5;
        while (r < n) {
            // After a removal r stays put, since the erase shifts the next knot into index r and n
            // shrinks, which ends the loop.
            if (!RemoveKnotOnce(n, U, P, r, tolerance)) ++r;
        }
    }
    outOrder = 4;
    outCount = n + 1;
    // Outputs are written only here, so every false return leaves them as they were.
    outKnots = U;
    outPoints.assign(P.begin(), P.end());
    return true;
}
