// Polygon: faces and their reports, the cached plane, and no shell for a
// polygon outside the view.
#include <gtest/gtest.h>

#include <string>

#include "geometry/YShell.h"
#include "support/CapturingReporter.h"
#include "support/FakeHost.h"
#include "support/WorldFrame.h"
#include "nodes/geometry/YvPolygon.h"

namespace {

// Each Poly reads its own world, so cases share no scene. The reporter is hooked to the host, and
// the host to the browser, before Read, so messages raised while reading or drawing land in
// reporter.errors.
struct Poly {
    explicit Poly(const std::string& fields) {
        reporter.verbose = 1;
        host.reporter = &reporter;
        frame.browser->host = &host;
        frame.Read(("Shape { geometry DEF P Polygon { " + fields + " } }").c_str());
        // The cast is unchecked: node is only usable when the text parsed and P names the Polygon.
        node = static_cast<YvPolygon*>(frame.scene->findNode(YvAtom("P")));
    }
    testsupport::CapturingReporter reporter;
    FakeHost host;
    WorldFrame frame{32};
    YvPolygon* node = nullptr;
};

TEST(YvPolygon, FacesReportsAndPlane) {
    // Five points lie on z = 2. Face 0 1 2 is kept. Face 3 4 has two vertices and is reported at
    // position 6, the -1 that closes it, so the shell has one face.
    Poly p("coord Coordinate { point [0 0 2, 1 0 2, 1 1 2, 0 1 2, 2 2 2] } coordIndex [0 1 2 -1 3 4 -1]");
    p.frame.Draw();
    ASSERT_NE(p.node->getShell(), nullptr);
    EXPECT_EQ(p.node->getShell()->GetFaceCount(), 1);
    EXPECT_EQ(p.reporter.errors,
              std::vector<std::string>{"IndexedFaceSet: face has only 2 vertices at list positon 6 number of coordinates 5"});
    // The plane z = 2 is stored as (0, 0, 1, -2), so 0·x + 0·y + 1·z - 2 = 0 holds for each of the
    // five points.
    p.node->updateBoxAndPlane(true, true);
    EXPECT_FLOAT_EQ(p.node->plane[2], 1);
    EXPECT_FLOAT_EQ(p.node->plane[3], -2);

    // The trailing index 0 repeats the first vertex; the assertion's message expects it to be
    // skipped, which leaves faces.count at 4.
    Poly closing("coord Coordinate { point [0 0 0, 1 0 0, 1 1 0] } coordIndex [0 1 2 0]");
    closing.frame.Draw();
    ASSERT_NE(closing.node->getShell(), nullptr);
    EXPECT_EQ(closing.node->getShell()->faces.count, 4) << "the closing 0 is skipped";
}

TEST(YvPolygon, OutsideTheViewNoShellIsBuilt) {
    Poly p("coord Coordinate { point [100 0 0, 101 0 0, 101 1 0] } coordIndex [0 1 2]");
    // -4 is the result Draw is expected to give when the only shape lies off screen. Draw is the
    // only call, so getShell staying null shows no shell was built.
    EXPECT_EQ(p.frame.Draw(), -4);
    EXPECT_EQ(p.node->getShell(), nullptr);
}

// The cached box for culling holds the points in whatever order they come and
// on either side of zero: a triangle is drawn under a camera looking at it.
TEST(YvPolygon, DrawnWhateverTheOrderOfItsPoints) {
    // centre is the middle of the points' box. For 3 0 0, 2 1 0, 1 0 0, x spans 1 to 3 and y spans
    // 0 to 1, giving (2, 0.5, 0).
    struct Case {
        const char* points;
        Point3 centre;  // of the triangle's box, where the camera looks
    } const cases[] = {
        {"3 0 0, 2 1 0, 1 0 0", {2, 0.5f, 0}},
        {"1 0 0, 2 1 0, 3 0 0", {2, 0.5f, 0}},
        {"-1 0 0, -2 -1 0, -3 0 0", {-2, -0.5f, 0}},
        {"2 3 -1, 1 2 -2, 3 1 -3", {2, 2, -2}},
    };
    for (const Case& c : cases) {
        // solid FALSE draws both sides, so each case is visible whatever winding its point order
        // gives.
        Poly p(std::string("coord Coordinate { point [ ") + c.points + " ] } coordIndex [ 0 1 2 ] solid FALSE");
        p.frame.camera.target = c.centre;
        p.frame.camera.eye = c.centre + Point3(0.5f, 0.2f, 4);
        EXPECT_EQ(p.frame.Draw(), 0) << c.points;
        EXPECT_NE(p.frame.Centre(), (std::vector<int>{0, 0, 0})) << c.points;
        EXPECT_LE(p.node->box.min.x, p.node->box.max.x) << c.points;
        EXPECT_LE(p.node->box.min.y, p.node->box.max.y) << c.points;
        EXPECT_LE(p.node->box.min.z, p.node->box.max.z) << c.points;
    }
}

TEST(YvPolygon, AShorterPointListRebuilds) {
    Poly p("coord DEF C Coordinate { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] } coordIndex [0 1 2 3]");
    p.frame.Draw();
    YShell* shell = p.node->getShell();
    ASSERT_NE(shell, nullptr);
    auto* c = static_cast<YvCoordinate*>(p.frame.scene->findNode(YvAtom("C")));
    const Point3 moved[] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // Four new values keep the same shell object. Cutting the list to two points leaves indices 2
    // and 3 naming no coordinate, and the shell is dropped without a Draw.
    c->point.setValues(4, moved);
    EXPECT_EQ(p.node->getShell(), shell);
    c->point.setValues(2, moved);
    EXPECT_EQ(p.node->getShell(), nullptr);
}

}  // namespace
