// The NURBS surface shell: Horner-evaluated grid against direct evaluation,
// weights, step bounds, in-place updates and degenerate input.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/BSpline.h"
#include "geometry/YNurbsShell.h"
#include "vrml/YvNodeRef.h"

namespace {

// A bumpy net, v-major as the nodes give it.
std::vector<Point3> Net(int nu, int nv) {
    // Point (i, j) lands at index j * nu + i, so u varies fastest; the height is ((7i + 3j) mod 5)
    // * 0.3, e.g. i = 1, j = 0 gives 7 mod 5 = 2, so z = 0.6.
    std::vector<Point3> p;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) p.push_back({float(i), float(j), float((i * 7 + j * 3) % 5) * 0.3f});
    return p;
}

// The surface point at (u, v) by the span search and basis functions.
Point3 Direct(const YNurbsShell& s, float u, float v) {
    // Each degree is the order minus one, and FindKnotSpan takes the last control index, nu - 1,
    // not the count.
    const int nu = s.uControlPoints(), nv = s.vControlPoints(), pu = s.uOrder() - 1, pv = s.vOrder() - 1;
    const float* U = s.uKnots().data();
    const float* V = s.vKnots().data();
    const int su = FindKnotSpan(nu - 1, pu, u, U), sv = FindKnotSpan(nv - 1, pv, v, V);
    // Each array holds degree + 1 basis values, so 16 entries cover any order up to 16.
    float Nu[16], Nv[16];
    BasisFunctions(su, pu, u, U, Nu);
    BasisFunctions(sv, pv, v, V, Nv);
    float S[4] = {};
    for (int a = 0; a <= pu; ++a)
        for (int b = 0; b <= pv; ++b) {
            // controlPoints() is read as four floats per point, indexed u-major with nv points per
            // u row, which is the transpose of how Net lays out its input. The span su selects u
            // rows su - pu through su.
            const float* q = &s.controlPoints()[(size_t(su - pu + a) * nv + sv - pv + b) * 4];
            for (int c = 0; c < 4; ++c) S[c] += Nu[a] * Nv[b] * q[c];
        }
    // All four homogeneous components are summed with the same basis products, so dividing by the
    // summed weight S[3] gives the rational point.
    return {S[0] / S[3], S[1] / S[3], S[2] / S[3]};
}

// Knot counts are control points plus order: 5 + 4 = 9 in u and 5 + 3 = 8 in v. The last two
// SetSurface arguments of 0 leave the step counts to the shell.
TEST(YNurbsShell, GridMatchesDirectEvaluation) {
    const std::vector<Point3> net = Net(5, 5);
    const float uk[] = {0, 0, 0, 0, 0.4f, 1, 1, 1, 1};
    const float vk[] = {0, 0, 0, 0.5f, 0.5f, 1, 1, 1};  // an interior knot of multiplicity p
    std::vector<float> w(25);
    // Weights cycle through 1.0, 1.1 and 1.2 by index.
    for (int k = 0; k < 25; ++k) w[k] = 1.0f + 0.1f * float(k % 3);
    YvRef<YNurbsShell> s(new YNurbsShell());
    ASSERT_TRUE(s->SetSurface(5, 5, 4, 3, net.data(), 25, w.data(), uk, vk, 0, 0));
    ASSERT_EQ(s->Tessellate(), 1);
    // Vertices form (uSteps + 1) rows of (vSteps + 1) columns, so index i * cols + j is the sample
    // at u = i / uSteps, v = j / vSteps.
    const int cols = s->vSteps + 1;
    // Every third row and second column is checked against Direct.
    for (int i = 0; i <= s->uSteps; i += 3)
        for (int j = 0; j <= s->vSteps; j += 2) {
            const Point3 want = Direct(*s, float(i) / float(s->uSteps), float(j) / float(s->vSteps));
            const Point3& got = s->vertices[i * cols + j];
            EXPECT_NEAR(got.x, want.x, 1e-4f) << i << "," << j;
            EXPECT_NEAR(got.y, want.y, 1e-4f) << i << "," << j;
            EXPECT_NEAR(got.z, want.z, 1e-4f) << i << "," << j;
            const Point3& n = s->vertexNormals[i * cols + j];
            EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-4f);
        }
    // Each grid cell is split into two triangles.
    EXPECT_EQ(s->faceCount, 2 * s->uSteps * s->vSteps);
    EXPECT_TRUE(s->props & YShell::kAllTriangles);

    // Weights of 2 over doubled points give the same surface as no weights.
    std::vector<Point3> doubled = net;
    for (Point3& p : doubled) p = {2 * p.x, 2 * p.y, 2 * p.z};
    const float two = 2.0f;
    YvRef<YNurbsShell> a(new YNurbsShell()), b(new YNurbsShell());
    a->SetSurface(5, 5, 4, 3, net.data(), 0, nullptr, uk, vk, 0, 0);
    // A single weight with a count of 1 stands for all 25 points here.
    b->SetSurface(5, 5, 4, 3, doubled.data(), 1, &two, uk, vk, 0, 0);
    a->Tessellate(), b->Tessellate();
    // Every seventh vertex is compared in x and z.
    for (int k = 0; k < a->vertices.count; k += 7) {
        EXPECT_NEAR(a->vertices[k].x, b->vertices[k].x, 1e-4f);
        EXPECT_NEAR(a->vertices[k].z, b->vertices[k].z, 1e-4f);
    }
}

// With input ordered u first, the corners are (u, v) = (0,0), (1,0), (0,1), (1,1). The expected z
// is their bilinear blend: 1 * u(1 - v) + (-1) * uv. For example, u = 1, v = 0.5 gives 0.5 - 0.5 =
// 0.
TEST(YNurbsShell, BilinearPatchIsExact) {
    const Point3 corners[] = {{0, 0, 0}, {2, 0, 1}, {0, 3, 0}, {2, 3, -1}};
    YvRef<YNurbsShell> s(new YNurbsShell());
    // Null knot vectors must make the parameter run linearly from 0 to 1 across the two corners
    // for the exact match below to hold.
    ASSERT_TRUE(s->SetSurface(2, 2, 2, 2, corners, 0, nullptr, nullptr, nullptr, 0, 0));
    ASSERT_EQ(s->Tessellate(), 1);
    const int cols = s->vSteps + 1;
    for (int i = 0; i <= s->uSteps; ++i)
        for (int j = 0; j <= s->vSteps; ++j) {
            const float u = float(i) / float(s->uSteps), v = float(j) / float(s->vSteps);
            const Point3& p = s->vertices[i * cols + j];
            EXPECT_NEAR(p.x, 2 * u, 1e-5f);
            EXPECT_NEAR(p.y, 3 * v, 1e-5f);
            EXPECT_NEAR(p.z, u * (1 - v) - u * v, 1e-5f);
        }
}

TEST(YNurbsShell, StepBounds) {
    struct Case {
        const char* name;
        int numU, request;
        int maxSteps, minSteps, steps;
    } const cases[] = {
        {"0 asks for twice the points", 4, 0, 159, 3, 11},
        {"200", 4, 200, 203, 80, 203},
        {"-3 with 5 points", 5, -3, 159, 6, 15},
        // 0.4 x 5000 is above 1023: the maximum rises to the minimum.
        {"5000", 4, 5000, 2003, 2000, 2003},
        {"10^7 is bounded", 4, 10000000, 2047, 2047, 2047},
        {"-10^7 is bounded", 4, -10000000, 2047, 2047, 2047},
    };
    // Only the u direction is checked; the v request is 0 in every case.
    for (const Case& c : cases) {
        std::vector<Point3> net = Net(c.numU, 3);
        YvRef<YNurbsShell> s(new YNurbsShell());
        ASSERT_TRUE(s->SetSurface(c.numU, 3, 3, 3, net.data(), 0, nullptr, nullptr, nullptr, c.request, 0));
        EXPECT_EQ(s->uMaxSteps, c.maxSteps) << c.name;
        EXPECT_EQ(s->uMinSteps, c.minSteps) << c.name;
        EXPECT_EQ(s->uSteps, c.steps) << c.name;
        // initialUSteps must equal the steps chosen by SetSurface.
        EXPECT_EQ(s->initialUSteps, c.steps) << c.name;
    }
}

TEST(YNurbsShell, ControlPointChangeKeepsFacesAndSmallAdaptationsAreIgnored) {
    std::vector<Point3> net = Net(4, 4);
    YvRef<YNurbsShell> s(new YNurbsShell());
    ASSERT_TRUE(s->SetSurface(4, 4, 4, 4, net.data(), 0, nullptr, nullptr, nullptr, 40, 40));
    ASSERT_EQ(s->Tessellate(), 1);
    // The face buffer's address is kept to show that a control-point change reuses it rather than
    // reallocating it.
    const int32_t* faces = s->faces.data;
    const std::vector<int32_t> before(faces, faces + s->faces.count);
    // Vertex 0 is the (u = 0, v = 0) sample, which follows net[0] exactly here, so raising
    // net[0].z by 5 raises the corner by 5.
    const Point3 corner = s->vertices[0];
    net[0].z += 5;
    ASSERT_TRUE(s->setControlPoints(16, net.data()));
    EXPECT_FALSE(s->valuesValid);
    EXPECT_TRUE(s->facesValid);
    ASSERT_EQ(s->Tessellate(), 1);
    EXPECT_EQ(s->faces.data, faces);
    EXPECT_EQ(std::vector<int32_t>(s->faces.data, s->faces.data + s->faces.count), before);
    EXPECT_FLOAT_EQ(s->vertices[0].z, corner.z + 5);
    // Too few points change nothing.
    EXPECT_FALSE(s->setControlPoints(15, net.data()));
    EXPECT_TRUE(s->valuesValid);

    // A budget within 10% of U0 keeps the steps; a doubled one changes them.
    const int u0 = s->uSteps;
    s->SetTessellationScale(1.05f);
    // AdaptTessellation returns 0 when it keeps the step counts and 1 when it changes them, and it
    // also sets stepsChanged.
    EXPECT_EQ(s->AdaptTessellation(2), 0);
    EXPECT_EQ(s->uSteps, u0);
    s->SetTessellationScale(4.0f);
    EXPECT_EQ(s->AdaptTessellation(2), 1);
    EXPECT_GT(s->uSteps, u0);
    EXPECT_TRUE(s->stepsChanged);
}

TEST(YNurbsShell, DegenerateInputGivesFiniteMesh) {
    // Row 0 collapses to one point (dP/dv = 0 there); one weight is negative
    // enough that the weight sum passes through zero.
    std::vector<Point3> net = Net(4, 4);
    // The four points with i = 0 are all moved to the origin.
    for (int j = 0; j < 4; ++j) net[j * 4] = {0, 0, 0};
    std::vector<float> w(16, 1.0f);
    // Weight index 5 is point (1, 1).
    w[5] = -3.0f;
    YvRef<YNurbsShell> s(new YNurbsShell());
    ASSERT_TRUE(s->SetSurface(4, 4, 3, 3, net.data(), 16, w.data(), nullptr, nullptr, 0, 0));
    ASSERT_EQ(s->Tessellate(), 1);
    for (int k = 0; k < s->vertices.count; ++k) {
        const Point3& p = s->vertices[k];
        const Point3& n = s->vertexNormals[k];
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << k;
        ASSERT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-4f) << k;
    }
    // A shell without a surface tessellates nothing.
    YvRef<YNurbsShell> empty(new YNurbsShell());
    // With no surface set, Tessellate returns 0 and the bounding box stays empty.
    EXPECT_EQ(empty->Tessellate(), 0);
    Box3 box;
    empty->ComputeBoundingBox(box);
    EXPECT_TRUE(box.IsEmpty());
}

}  // namespace
