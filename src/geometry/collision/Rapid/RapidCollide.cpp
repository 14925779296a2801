// Collision queries: descend both box trees together, prune with the separating-axis
// test and test the triangle pairs of leaf pairs that overlap.
#include "geometry/collision/Rapid/RapidModel.h"

#include "base/Matrix4.h"
#include "base/Point3.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {

using Mat3 = float[3][3];

// Like the other three products below, the result goes through a temporary, so out may be the same
// array as a or b.
void MulMM(Mat3 out, const Mat3 a, const Mat3 b) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = r[i][j];
}

// out = aᵀ b
void MulTM(Mat3 out, const Mat3 a, const Mat3 b) {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = a[0][i] * b[0][j] + a[1][i] * b[1][j] + a[2][i] * b[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = r[i][j];
}

void MulMV(float out[3], const Mat3 a, const float v[3]) {
    float r[3];
    for (int i = 0; i < 3; ++i) r[i] = a[i][0] * v[0] + a[i][1] * v[1] + a[i][2] * v[2];
    for (int i = 0; i < 3; ++i) out[i] = r[i];
}

// out = aᵀ v
void MulTV(float out[3], const Mat3 a, const float v[3]) {
    float r[3];
    for (int i = 0; i < 3; ++i) r[i] = a[0][i] * v[0] + a[1][i] * v[1] + a[2][i] * v[2];
    for (int i = 0; i < 3; ++i) out[i] = r[i];
}

float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross3(float out[3], const float a[3], const float b[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Sub3(float out[3], const float a[3], const float b[3]) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

// Whether the projections of the two vertex sets on the axis overlap or touch.
bool Overlap(const float axis[3], const float p[3][3], const float q[3][3]) {
    float a = Dot3(axis, p[0]), b = Dot3(axis, p[1]), c = Dot3(axis, p[2]);
    float d = Dot3(axis, q[0]), e = Dot3(axis, q[1]), f = Dot3(axis, q[2]);
    float pmin = std::fmin(a, std::fmin(b, c)), pmax = std::fmax(a, std::fmax(b, c));
    float qmin = std::fmin(d, std::fmin(e, f)), qmax = std::fmax(d, std::fmax(e, f));
    return !(pmin > qmax || qmin > pmax);
}

void LoadPoint(float out[3], const Point3& p) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// Descend walks both trees together: R and T give box 2's frame in box 1's frame, and s is box 2's
// scale relative to box 1. Results accumulate in context.
struct Query {
    RapidContext& context;

    // Triangle 1's corners are carried into model 2's space with the rotation, scale and
    // translation set by RapidCollide; triangle 2's corners are used as stored.
    int TriangleTest(const RapidBox* b1, const RapidBox* b2) {
        const RapidTriangle* t1 = b1->triangle;
        const RapidTriangle* t2 = b2->triangle;
        float p[3][3], q[3][3];
        const Point3* corners1[3] = {t1->p1, t1->p2, t1->p3};
        const Point3* corners2[3] = {t2->p1, t2->p2, t2->p3};
        for (int i = 0; i < 3; ++i) {
            float v[3];
            LoadPoint(v, *corners1[i]);
            MulMV(p[i], context.rotation, v);
            for (int k = 0; k < 3; ++k) p[i][k] = context.scale * p[i][k] + context.translation[k];
            LoadPoint(q[i], *corners2[i]);
        }
        ++context.triangleTests;
        // A failed AddContact returns its error code, which Descend passes straight up.
        if (!RapidTrianglesTouch(p[0], p[1], p[2], q[0], q[1], q[2])) return kRapidOk;
        return context.AddContact(t1->id, t2->id);
    }

    int Descend(const RapidBox* b1, const RapidBox* b2, const Mat3 R, const float T[3], float s) {
        // In first-contact mode the walk stops once one contact exists.
        if (context.firstContact && context.contactCount > 0) return kRapidOk;
        ++context.boxTests;
        // Only box 2's extents are scaled, because R and T already place it in box 1's unscaled
        // frame.
        float scaled[3] = {b2->halfExtents[0] * s, b2->halfExtents[1] * s, b2->halfExtents[2] * s};
        if (RapidBoxesDisjoint(R, T, b1->halfExtents, scaled)) return kRapidOk;
        if (b1->IsLeaf() && b2->IsLeaf()) return TriangleTest(b1, b2);

        if (b2->IsLeaf() || (!b1->IsLeaf() && b1->halfExtents[0] > b2->halfExtents[0])) {
            for (const RapidBox* child : {b1->second, b1->first}) {
                Mat3 Rc;
                float Tc[3], d[3];
                // A child of box 1 is stored relative to b1, so box 2 moves into the child's
                // frame: Rc = Cᵀ R and Tc = Cᵀ (T − c).
                MulTM(Rc, child->orientation, R);
                Sub3(d, T, child->centre);
                MulTV(Tc, child->orientation, d);
                int rc = Descend(child, b2, Rc, Tc, s);
                if (rc != kRapidOk) return rc;
            }
        } else {
            for (const RapidBox* child : {b2->second, b2->first}) {
                Mat3 Rc;
                float Tc[3];
                // A child of box 2 composes with box 2's frame: Rc = R C and Tc = s·R c + T, so
                // its centre is scaled like box 2.
                MulMM(Rc, R, child->orientation);
                MulMV(Tc, R, child->centre);
                for (int k = 0; k < 3; ++k) Tc[k] = s * Tc[k] + T[k];
                int rc = Descend(b1, child, Rc, Tc, s);
                if (rc != kRapidOk) return rc;
            }
        }
        return kRapidOk;
    }
};

// R = the transpose of the upper-left 3x3 of a row-vector matrix, T its translation row.
void Placement(const Matrix4& M, Mat3 R, float T[3]) {
    for (int i = 0; i < 3; ++i) {
        // The matrix is read in rows of four: the entry at row j, column i is m[j * 4 + i], and
        // the translation is the fourth row.
        for (int j = 0; j < 3; ++j) R[i][j] = M.m[j * 4 + i];
        T[i] = M.m[12 + i];
    }
}

}  // namespace

RapidContext::~RapidContext() { std::free(contacts); }

// triangleTests is not reset here; each RapidCollide resets it along with the other counters.
void RapidContext::InitContacts() {
    boxTests = 0;
    contactCount = 0;
    std::free(contacts);
    contacts = nullptr;
    contactCapacity = 0;
    initialised = 1;
}

int RapidContext::AddContact(int32_t id1, int32_t id2) {
    if (contactCount == contactCapacity) {
        // Capacity goes 10, 20, 40 and so on; when realloc fails the list keeps its contents and
        // kRapidContactOutOfMemory is returned.
        int32_t capacity = contactCapacity == 0 ? 10 : contactCapacity * 2;
        void* grown = std::realloc(contacts, sizeof(RapidContact) * size_t(capacity));
        if (!grown) return kRapidContactOutOfMemory;
        contacts = static_cast<RapidContact*>(grown);
        contactCapacity = capacity;
    }
    contacts[contactCount++] = RapidContact{id1, id2};
    return kRapidOk;
}

// Separating-axis test of two oriented boxes: B holds box 2's axes in box 1's frame, T its centre
// offset, and a and b the half extents. Returns 0 when none of the 15 axes separates; otherwise
// 1–3 for box 1's axes, 4–6 for box 2's, and 7 + 3i + j for the cross products.
int RapidBoxesDisjoint(const float B[3][3], const float T[3], const float a[3], const float b[3]) {
    const float eps = 1e-6f;
    float Bf[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) Bf[i][j] = std::fabs(B[i][j]) + eps;

    // The axes of the first box.
    for (int i = 0; i < 3; ++i) {
        float t = std::fabs(T[i]);
        // Along box 1's axis i, the centre distance is compared with a[i] plus box 2's radius
        // projected on that axis.
        if (t > a[i] + b[0] * Bf[i][0] + b[1] * Bf[i][1] + b[2] * Bf[i][2]) return 1 + i;
    }
    // The axes of the second box.
    for (int j = 0; j < 3; ++j) {
        float s = T[0] * B[0][j] + T[1] * B[1][j] + T[2] * B[2][j];
        if (std::fabs(s) > b[j] + a[0] * Bf[0][j] + a[1] * Bf[1][j] + a[2] * Bf[2][j]) return 4 + j;
    }
    // Cross products: axis i of the first box with axis j of the second.
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The axis is eᵢ × box 2's axis j; s is the projected centre offset and r the sum of
            // both radii.
            float s = T[i2] * B[i1][j] - T[i1] * B[i2][j];
            float r = a[i1] * Bf[i2][j] + a[i2] * Bf[i1][j] + b[j1] * Bf[i][j2] + b[j2] * Bf[i][j1];
            if (std::fabs(s) > r) return 7 + 3 * i + j;
        }
    }
    return 0;
}

// Separating-axis test over 17 candidate axes: the two normals, nine edge-by-edge cross products
// and six in-plane edge normals. Touching counts as contact, and a zero axis from parallel edges
// never separates.
bool RapidTrianglesTouch(const float P1[3], const float P2[3], const float P3[3],
                         const float Q1[3], const float Q2[3], const float Q3[3]) {
    // Everything relative to P1.
    float p[3][3], q[3][3];
    // Working relative to P1 keeps the coordinates small when both triangles lie far from the
    // origin.
    for (int k = 0; k < 3; ++k) {
        p[0][k] = 0;
        p[1][k] = P2[k] - P1[k];
        p[2][k] = P3[k] - P1[k];
        q[0][k] = Q1[k] - P1[k];
        q[1][k] = Q2[k] - P1[k];
        q[2][k] = Q3[k] - P1[k];
    }
    float e[3][3], f[3][3];
    for (int i = 0; i < 3; ++i) {
        Sub3(e[i], p[(i + 1) % 3], p[i]);
        Sub3(f[i], q[(i + 1) % 3], q[i]);
    }
    float n[3], m[3], axis[3];
    Cross3(n, e[0], e[1]);
    Cross3(m, f[0], f[1]);
    if (!Overlap(n, p, q) || !Overlap(m, p, q)) return false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Cross3(axis, e[i], f[j]);
            if (!Overlap(axis, p, q)) return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        Cross3(axis, e[i], n);
        if (!Overlap(axis, p, q)) return false;
        Cross3(axis, f[i], m);
        if (!Overlap(axis, p, q)) return false;
    }
    return true;
}

int RapidCollide(RapidContext& context, const float R1[3][3], const float T1[3], float s1,
                 const RapidModel& model1, const float R2[3][3], const float T2[3], float s2,
                 const RapidModel& model2, int mode) {
    if (!context.initialised) context.InitContacts();
    const RapidBox* root1 = model1.GetRoot();
    const RapidBox* root2 = model2.GetRoot();
    // A model without a tree returns kRapidNotBuilt before the counters are touched.
    if (!root1 || !root2) return kRapidNotBuilt;
    context.firstContact = mode == kRapidFirstContact ? 1 : 0;

    // Both roots in the world, then the second relative to the first.
    Mat3 W1, W2, R;
    float C1[3], C2[3], T[3], d[3];
    // W1 and W2 are the root frames in the world. R = W1ᵀ W2 and T = W1ᵀ (C2 − C1) / s1 place root
    // 2 in root 1's unscaled frame, and s = s2/s1: s1 = 2 and s2 = 4 give s = 2.
    MulMM(W1, R1, root1->orientation);
    MulMM(W2, R2, root2->orientation);
    MulMV(C1, R1, root1->centre);
    MulMV(C2, R2, root2->centre);
    for (int k = 0; k < 3; ++k) {
        C1[k] = s1 * C1[k] + T1[k];
        C2[k] = s2 * C2[k] + T2[k];
        d[k] = C2[k] - C1[k];
    }
    MulTM(R, W1, W2);
    MulTV(T, W1, d);
    for (int k = 0; k < 3; ++k) T[k] /= s1;
    float s = s2 / s1;

    // Model 1 into model 2 for the triangle tests.
    float dt[3];
    // A model 1 point x maps to R2ᵀ (s1 R1 x + T1 − T2) / s2, which matches rotation, translation
    // and scale = s1/s2 as TriangleTest applies them.
    MulTM(context.rotation, R2, R1);
    Sub3(dt, T1, T2);
    MulTV(context.translation, R2, dt);
    for (int k = 0; k < 3; ++k) context.translation[k] /= s2;
    context.scale = s1 / s2;

    context.boxTests = 0;
    context.triangleTests = 0;
    // The contact list keeps its storage, and only the count restarts.
    context.contactCount = 0;
    Query query{context};
    return query.Descend(root1, root2, R, T, s);
}

int RapidCollide(RapidContext& context, const float R1[3][3], const float T1[3],
                 const RapidModel& model1, const float R2[3][3], const float T2[3],
                 const RapidModel& model2, int mode) {
    // Both models are placed without scale.
    return RapidCollide(context, R1, T1, 1.0f, model1, R2, T2, 1.0f, model2, mode);
}

int RapidCollide(RapidContext& context, const Matrix4& M1, const RapidModel& model1,
                 const Matrix4& M2, const RapidModel& model2, int mode) {
    Mat3 R1, R2;
    float T1[3], T2[3];
    Placement(M1, R1, T1);
    Placement(M2, R2, T2);
    return RapidCollide(context, R1, T1, 1.0f, model1, R2, T2, 1.0f, model2, mode);
}

int RapidCollideScaled(RapidContext& context, const Matrix4& M1, const RapidModel& model1,
                       const Matrix4& M2, const RapidModel& model2, int mode) {
    Mat3 R[2];
    float T[2][3], s[2];
    const Matrix4* placements[2] = {&M1, &M2};
    for (int i = 0; i < 2; ++i) {
        float scale[3], shear[3], angles[3], translation[3];
        // The rotation is rebuilt from the decomposed angles so no scale remains in R. Only the x
        // scale factor is passed on, and the translation is read from the fourth row.
        placements[i]->Decompose(scale, shear, angles, translation);
        Matrix4 rotation = EulerRotationMatrix(Point3(angles[0], angles[1], angles[2]));
        float unused[3];
        Placement(rotation, R[i], unused);
        for (int k = 0; k < 3; ++k) T[i][k] = placements[i]->m[12 + k];
        s[i] = scale[0];
    }
    return RapidCollide(context, R[0], T[0], s[0], model1, R[1], T[1], s[1], model2, mode);
}
