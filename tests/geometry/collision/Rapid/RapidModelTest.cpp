/*
 * Exercises RapidModel collision: models are built through BeginModel, AddTriangle and EndModel,
 * then two placed models are collided with the RapidCollide forms (rotation arrays with
 * translation, Matrix4, and explicit or matrix scale). Each query fills a RapidContext that holds
 * the contact pairs and a count of box tests. The tree's contacts are checked against a
 * brute-force loop over RapidTrianglesTouch. The build state machine and its error codes are
 * checked, along with the zero-area warning on stderr that each model prints once.
 */
#include "geometry/collision/Rapid/RapidModel.h"

#include "base/Matrix4.h"
#include "base/Point3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The unit cube [0,1]^3 as 12 triangles, ids 0..11.
struct Cube {
    // AddTriangle receives addresses into v, so v is filled completely before any are taken; a
    // later push_back could move its elements.
    std::vector<Point3> v;
    RapidModel model;

    Cube() {
        // Bit 0 of i gives x, bit 1 gives y and bit 2 gives z, so i = 6 is the corner (0,1,1).
        for (int i = 0; i < 8; ++i) v.emplace_back(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
        // Each quad splits into (q0,q1,q2) and (q0,q2,q3), so 6 quads give ids 0..11.
        const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        model.BeginModel();
        int id = 0;
        for (const auto& q : quads) {
            model.AddTriangle(&v[q[0]], &v[q[1]], &v[q[2]], id++);
            model.AddTriangle(&v[q[0]], &v[q[2]], &v[q[3]], id++);
        }
        EXPECT_EQ(model.EndModel(), kRapidOk);
    }
};

// Identity rotation and zero translation for the array form of RapidCollide.
const float kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const float kOrigin[3] = {0, 0, 0};

// Fills a row-major rotation about z, applied as R·p just as in the brute-force placement below.
void RotationZ(float angle, float R[3][3]) {
    float c = std::cos(angle), s = std::sin(angle);
    const float r[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) R[i][j] = r[i][j];
}

// Cube b is shifted along x by dx. At 1.0 the faces meet, and that counts as a hit. At 1.5 there
// is a 0.5 gap.
TEST(RapidModel, CubesApartTouchingAndOverlapping) {
    Cube a, b;
    struct Case { const char* name; float dx; int mode; bool hit; };
    const Case cases[] = {
        {"overlap by half", 0.5f, kRapidAllContacts, true},
        {"faces touching", 1.0f, kRapidAllContacts, true},
        {"apart", 1.5f, kRapidAllContacts, false},
        {"overlap, first contact", 0.5f, kRapidFirstContact, true},
    };
    RapidContext context;
    for (const Case& c : cases) {
        const float T2[3] = {c.dx, 0, 0};
        // A return of 0 means the query ran; contacts are read from the context afterwards.
        ASSERT_EQ(RapidCollide(context, kIdentity, kOrigin, a.model, kIdentity, T2, b.model, c.mode), 0)
            << c.name;
        EXPECT_EQ(context.contactCount > 0, c.hit) << c.name;
        // First-contact mode stops at exactly one pair, while all-contacts mode on an overlap
        // finds several.
        if (c.mode == kRapidFirstContact) {
            EXPECT_EQ(context.contactCount, 1) << c.name;
        } else if (c.hit) {
            EXPECT_GT(context.contactCount, 1) << c.name;
        }
        for (int i = 0; i < context.contactCount; ++i) {
            EXPECT_TRUE(context.contacts[i].id1 >= 0 && context.contacts[i].id1 < 12) << c.name;
            EXPECT_TRUE(context.contacts[i].id2 >= 0 && context.contacts[i].id2 < 12) << c.name;
        }
        // Box tests are counted even when the cubes are apart.
        EXPECT_GT(context.boxTests, 0) << c.name;
    }
}

TEST(RapidModel, MatrixPlacementsAndUniformScale) {
    Cube a, b;
    RapidContext context;
    Matrix4 m1, m2;
    m1.SetIdentity();
    m2.SetTranslationXYZ(1.5f, 0, 0);
    ASSERT_EQ(RapidCollide(context, m1, a.model, m2, b.model, kRapidAllContacts), 0);
    EXPECT_EQ(context.contactCount, 0);

    // Scaled by 2 the first cube reaches x = 2 and overlaps the second.
    m1.SetScale(2, 2, 2);
    ASSERT_EQ(RapidCollideScaled(context, m1, a.model, m2, b.model, kRapidAllContacts), 0);
    EXPECT_GT(context.contactCount, 0);
    const float T2[3] = {1.5f, 0, 0};
    // The explicit-scale form gives the same overlap: scale 2 for a, 1 for b.
    ASSERT_EQ(RapidCollide(context, kIdentity, kOrigin, 2.0f, a.model, kIdentity, T2, 1.0f, b.model,
                           kRapidAllContacts), 0);
    EXPECT_GT(context.contactCount, 0);
    // Scaled by 2 the second cube at x = 2.5 still misses the first.
    const float T3[3] = {2.5f, 0, 0};
    // Here a is the one moved and scaled, covering x 2.5..4.5, while b stays at 0..1, so they
    // miss.
    ASSERT_EQ(RapidCollide(context, kIdentity, T3, 2.0f, a.model, kIdentity, kOrigin, 1.0f, b.model,
                           kRapidAllContacts), 0);
    EXPECT_EQ(context.contactCount, 0);
}

// The tree must find exactly the pairs that testing every pair finds.
TEST(RapidModel, TreeAgreesWithTestingEveryPair) {
    // A fixed seed keeps every round repeatable.
    std::mt19937 rng(7);
    // Each triangle's corners sit within ±0.3 of a base point in [−1,1]^3.
    std::uniform_real_distribution<float> coord(-1.0f, 1.0f), small(-0.3f, 0.3f), angle(0.0f, 6.28f);
    size_t pairsSeen = 0;
    for (int round = 0; round < 20; ++round) {
        std::vector<Point3> va, vb;
        for (int i = 0; i < 60; ++i) {
            Point3 base(coord(rng), coord(rng), coord(rng));
            for (int k = 0; k < 3; ++k) va.push_back(base + Point3(small(rng), small(rng), small(rng)));
            base = Point3(coord(rng), coord(rng), coord(rng));
            for (int k = 0; k < 3; ++k) vb.push_back(base + Point3(small(rng), small(rng), small(rng)));
        }
        RapidModel ma, mb;
        for (int i = 0; i < 60; ++i) {
            // AddTriangle on a fresh model begins it without BeginModel. Offsetting mb's ids by
            // 100 keeps the pairs in the sets distinct.
            ma.AddTriangle(&va[3 * i], &va[3 * i + 1], &va[3 * i + 2], i);
            mb.AddTriangle(&vb[3 * i], &vb[3 * i + 1], &vb[3 * i + 2], 100 + i);
        }
        ASSERT_EQ(ma.EndModel(), 0);
        ASSERT_EQ(mb.EndModel(), 0);
        float R1[3][3], R2[3][3];
        RotationZ(angle(rng), R1);
        RotationZ(angle(rng), R2);
        const float T1[3] = {0.1f, 0.2f, 0.0f}, T2[3] = {-0.2f, 0.1f, 0.3f};

        std::set<std::pair<int, int>> expected;
        // Applies R·p + T, the same placement RapidCollide receives, so both checks see the same
        // world triangles.
        auto place = [](const float R[3][3], const float T[3], const Point3& p, float out[3]) {
            for (int i = 0; i < 3; ++i) out[i] = R[i][0] * p.x + R[i][1] * p.y + R[i][2] * p.z + T[i];
        };
        for (int i = 0; i < 60; ++i) {
            float p[3][3];
            for (int k = 0; k < 3; ++k) place(R1, T1, va[3 * i + k], p[k]);
            for (int j = 0; j < 60; ++j) {
                float q[3][3];
                for (int k = 0; k < 3; ++k) place(R2, T2, vb[3 * j + k], q[k]);
                // Brute force runs 60 × 60 triangle tests per round.
                if (RapidTrianglesTouch(p[0], p[1], p[2], q[0], q[1], q[2])) expected.insert({i, 100 + j});
            }
        }
        RapidContext context;
        ASSERT_EQ(RapidCollide(context, R1, T1, ma, R2, T2, mb, kRapidAllContacts), 0);
        std::set<std::pair<int, int>> found;
        for (int i = 0; i < context.contactCount; ++i)
            found.insert({context.contacts[i].id1, context.contacts[i].id2});
        EXPECT_EQ(found, expected) << "round " << round;
        // A count equal to the set size means no pair was reported twice.
        EXPECT_EQ(size_t(context.contactCount), found.size()) << "round " << round;
        pairsSeen += expected.size();
    }
    // Keeps the comparison from passing on rounds where nothing touches.
    EXPECT_GT(pairsSeen, 20u) << "the soups must actually touch";
}

TEST(RapidModel, TrianglePairs) {
    struct Case { const char* name; float q[3][3]; bool touch; };
    // The fixed triangle lies in z = 0. Sharing an edge or a single vertex counts as touching.
    const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Case cases[] = {
        {"coplanar overlapping", {{0.2f, 0.2f, 0}, {2, 0.2f, 0}, {0.2f, 2, 0}}, true},
        {"coplanar sharing an edge", {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, true},
        {"coplanar apart", {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}}, false},
        {"parallel planes", {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, false},
        {"piercing", {{0.2f, 0.2f, -1}, {0.2f, 0.2f, 1}, {3, 3, 0.5f}}, true},
        {"touching at a vertex from above", {{0, 0, 0}, {-1, 0, 1}, {0, -1, 1}}, true},
        {"passing beside", {{2, 2, -1}, {2, 2, 1}, {3, 3, 0}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RapidTrianglesTouch(p[0], p[1], p[2], c.q[0], c.q[1], c.q[2]), c.touch) << c.name;
}

TEST(RapidModel, BuildSequenceAndEmptyModel) {
    Point3 v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    RapidModel empty;
    // Beginning twice returns kRapidOutOfSequence. Ending with no triangles returns
    // kRapidNoTriangles and leaves the model unbuilt.
    EXPECT_EQ(empty.BeginModel(), 0);
    EXPECT_EQ(empty.BeginModel(), kRapidOutOfSequence) << "begun twice";
    EXPECT_EQ(empty.EndModel(), kRapidNoTriangles);
    EXPECT_NE(empty.GetState(), RapidModel::kBuilt);

    Cube cube;
    RapidContext context;
    context.boxTests = 77;
    // An unbuilt model on either side gives kRapidNotBuilt, and the context reports no contacts.
    EXPECT_EQ(RapidCollide(context, kIdentity, kOrigin, empty, kIdentity, kOrigin, cube.model, 1),
              kRapidNotBuilt);
    EXPECT_EQ(RapidCollide(context, kIdentity, kOrigin, cube.model, kIdentity, kOrigin, empty, 1),
              kRapidNotBuilt);
    EXPECT_EQ(context.contactCount, 0);

    // Adding to a built model starts it again with that triangle.
    EXPECT_EQ(cube.model.AddTriangle(&v[0], &v[1], &v[2], 5), kRapidOutOfSequence);
    EXPECT_EQ(cube.model.GetState(), RapidModel::kBegun);
    EXPECT_EQ(cube.model.GetTriangleCount(), 1);
    EXPECT_EQ(cube.model.EndModel(), 0);
    EXPECT_EQ(cube.model.GetBoxCount(), 2);
}

TEST(RapidModel, ZeroAreaTrianglesStillBuild) {
    Point3 v[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    RapidModel line;
    line.AddTriangle(&v[0], &v[1], &v[2], 0);
    line.AddTriangle(&v[1], &v[2], &v[3], 1);
    // The warning text must match byte for byte, including its separator lines.
    testing::internal::CaptureStderr();
    EXPECT_EQ(line.EndModel(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "----\nWarning!  Some triangles have zero area!\n----\n");
    Cube cube;
    RapidContext context;
    // The degenerate triangles lie on y = z = 0.5 from x −0.5 to 2.5, which crosses the cube's
    // interior, so they still collide.
    const float T[3] = {-0.5f, 0.5f, 0.5f};
    ASSERT_EQ(RapidCollide(context, kIdentity, T, line, kIdentity, kOrigin, cube.model, 1), 0);
    EXPECT_GT(context.contactCount, 0);
}

// A model rebuilt for every query (a moving collision volume) reports its zero-area
// triangles once; another model reports its own once.
TEST(RapidModel, ZeroAreaReportedOncePerModel) {
    Point3 v[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const std::string message = "----\nWarning!  Some triangles have zero area!\n----\n";
    auto rebuild = [&](RapidModel& model) {
        model.BeginModel();
        model.AddTriangle(&v[0], &v[1], &v[2], 0);
        EXPECT_EQ(model.EndModel(), kRapidOk);
    };
    RapidModel first;
    testing::internal::CaptureStderr();
    // Five rebuilds of one model print the warning once.
    for (int i = 0; i < 5; ++i) rebuild(first);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
    RapidModel second;
    testing::internal::CaptureStderr();
    // A different model prints its own warning once more, even when built twice.
    rebuild(second);
    rebuild(second);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
}

}  // namespace
