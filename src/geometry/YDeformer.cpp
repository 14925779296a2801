// Sphere and lattice deformers.
#include "geometry/YDeformer.h"

#include <cmath>

// bounded stays 0, so OverlapsBox accepts every box until a region is set.
YDeformer::YDeformer() {
    region.SetEmpty();
    transform.SetIdentity();
    inverseTransform.SetIdentity();
}

int YDeformer::Deform(int count, const Point3* in, Point3* out) { return DeformPoints(count, in, out); }

int YDeformer::DeformPoints(int count, const Point3* in, Point3* out) {
    int moved = 0;
    for (int i = 0; i < count; ++i) {
        // out is seeded with the local point because DeformPoint adds to out or leaves it as
        // found.
        Point3 local = hasTransform ? TransformPoint(inverseTransform, in[i]) : in[i];
        out[i] = local;
        if (DeformPoint(local, out[i]) == 1) ++moved;
        if (hasTransform) out[i] = TransformPoint(transform, out[i]);
    }
    return moved;
}

int YDeformer::DeformPoint(const Point3& in, Point3& out) { return IdentityDeform(in, out); }

// Moves only center; region and the frame matrices stay as they were.
void YDeformer::Translate(const Point3& offset) { center.Add(offset); }

// Closed intervals per axis, so a box that only touches the region counts as overlapping.
int YDeformer::OverlapsBox(const Box3& box) const {
    if (!bounded) return 1;
    for (int a = 0; a < 3; ++a)
        if (!(box.max[a] >= region.min[a] && box.min[a] <= region.max[a])) return 0;
    return 1;
}

YSphereDeformer::YSphereDeformer(float cx, float cy, float cz, float r, float s) : radius(r), strength(s) {
    center.Set(cx, cy, cz);
}

int YSphereDeformer::DeformPoint(const Point3& in, Point3& out) {
    Point3 d = in - center;
    float length = d.Length();
    if (length > radius) return 0;
    out.Add(d * ((radius - length) / radius * strength));
    return 1;
}

int IdentityDeform(const Point3& in, Point3& out) {
    out = in;
    return 0;
}

// The negated range test also turns away a NaN z. With a = 1, b = 0 and z = 0.5, x and y are
// halved.
int TaperDeform(const Point3& in, Point3& out, float a, float b) {
    out = in;
    if (!(in.z >= 0 && in.z <= 1)) return 0;
    float f = (1 - in.z) * a + in.z * b;
    out.x *= f;
    out.y *= f;
    return 1;
}

// --- lattice ---

YLatticeDeformer::YLatticeDeformer(int32_t l, int32_t m, int32_t n, bool tri)
    : dims{l, m, n}, trilinear(tri ? 1 : 0) {
    // A trilinear lattice always has 8 corners whatever the dims; a dimension of zero or less
    // gives no control points.
    size_t count = trilinear ? 8 : (l > 0 && m > 0 && n > 0 ? size_t(l) * size_t(m) * size_t(n) : 0);
    controlPoints.assign(count, Point3(0, 0, 0));
}

void YLatticeDeformer::LatticeCoordinates(int count, const Point3* in, Point3* out, const Box3& box) {
    float e[3];
    for (int a = 0; a < 3; ++a) {
        float extent = box.max[a] - box.min[a];
        // With box.min 0 and max 2 on an axis the factor is 0.5, so x = 1 maps to 0.5.
        e[a] = std::fabs(extent) >= 9e-6f ? 1.0f / extent : extent;
    }
    for (int i = 0; i < count; ++i)
        for (int a = 0; a < 3; ++a) out[i][a] = (in[i][a] - box.min[a]) * e[a];
}

double BernsteinWeight(int i, int d, double t) {
    // C(d, i) built up multiplicatively: exact for every degree a lattice can have
    // and free of the overflow of a factorial quotient.
    double binomial = 1;
    // For i = 1, d = 2: binomial = 2, so the weight is 2t(1 - t), 0.5 at t = 0.5.
    for (int k = 1; k <= i; ++k) binomial = binomial * double(d - i + k) / double(k);
    return binomial * std::pow(t, i) * std::pow(1 - t, d - i);
}

Point3 YLatticeDeformer::Evaluate(const Point3& c) const {
    const float u = c.x, v = c.y, w = c.z;
    const Point3* p = controlPoints.data();
    // Corners p[0..3] lie at w = 0 and p[4..7] at w = 1, each face in the order (u, v) = (0, 0),
    // (0, 1), (1, 1), (1, 0); (0, 0, 0) gives p[0].
    if (trilinear) {
        auto blend = [&](const Point3* q) {
            return q[0] * ((1 - v) * (1 - u)) + q[1] * (v * (1 - u)) + q[2] * (v * u) + q[3] * ((1 - v) * u);
        };
        return blend(p) * (1 - w) + blend(p + 4) * w;
    }
    const int l = dims[0], m = dims[1], n = dims[2];
    Point3 sum(0, 0, 0);
    // Tensor-product Bezier of degrees l-1, m-1, n-1; a dimension of 1 has degree 0 and weight 1.
    // The index follows the constructor's x-fastest layout.
    for (int i = 0; i < n; ++i) {
        double bw = BernsteinWeight(i, n - 1, w);
        for (int j = 0; j < m; ++j) {
            double bv = BernsteinWeight(j, m - 1, v);
            for (int k = 0; k < l; ++k) {
                float weight = float(bw * bv * BernsteinWeight(k, l - 1, u));
                sum.Add(p[k + l * (j + m * i)] * weight);
            }
        }
    }
    return sum;
}

int YLatticeDeformer::DeformPoints(int count, const Point3* coords, const Point3* positions, Point3* out) const {
    // size_t(-1) for a non-positive dimension makes usable false, so no point is mapped.
    size_t needed = trilinear ? 8
                              : (dims[0] > 0 && dims[1] > 0 && dims[2] > 0
                                     ? size_t(dims[0]) * size_t(dims[1]) * size_t(dims[2])
                                     : size_t(-1));
    bool usable = controlPoints.size() >= needed;
    int moved = 0;
    for (int i = 0; i < count; ++i) {
        const Point3& c = coords[i];
        bool inside = usable;
        // The small tolerance keeps points lying on the box faces.
        for (int a = 0; a < 3 && inside; ++a) inside = c[a] >= -0.00001f && c[a] <= 1.00001f;
        if (inside) {
            out[i] = Evaluate(c);
            ++moved;
        } else {
            out[i] = positions[i];
        }
    }
    return moved;
}
