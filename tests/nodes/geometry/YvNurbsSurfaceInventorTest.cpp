// The VRML 1.0 NURBS nodes: NurbsSurface and NurbsCurve convert the coordinate,
// shape-hint and profile state of their first walk into VRML 2.0 NURBS nodes and
// draw those; profiles become trimming contours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WorldFrame.h"
#include "vrml/YvFieldFixture.h"
#include "nodes/geometry/YvNurbsGroup.h"
#include "nodes/geometry/YvNurbsSurface.h"
#include "nodes/geometry/YvNurbsSurfaceInventor.h"
#include "nodes/geometry/YvTrimmedSurface.h"

namespace {

// The background colour, read at pixels the geometry does not cover.
const std::vector<int> kBlack{0, 0, 0};

// A flat 4 x 4 net over [-2, 2]^2 at z = 0; with weights as a Coordinate4.
std::string Net(bool weighted) {
    // Rows j run outer and columns i inner, so u varies fastest. The weighted form multiplies x
    // and y by 2 and adds the weight 2, giving (-4, -4, 0, 2) for the first point, which is (-2,
    // -2, 0) once divided.
    std::string s = weighted ? "Coordinate4 { point [" : "Coordinate3 { point [";
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const float w = weighted ? 2.0f : 1.0f;
            s += std::to_string(w * (-2.0f + 4.0f * i / 3)) + " " + std::to_string(w * (-2.0f + 4.0f * j / 3)) + " 0";
            s += weighted ? " 2, " : ", ";
        }
    return s + "] } ";
}

// Eight knots over four points in each direction give order 8 - 4 = 4, which the converted node is
// expected to report.
const char* const kSurface =
    "DEF S NurbsSurface { numUControlPoints 4 numVControlPoints 4 uKnotVector [0, 0, 0, 0, 1, 1, 1, 1] "
    "vKnotVector [0, 0, 0, 0, 1, 1, 1, 1] }";
// Black diffuse with a yellow emissive colour makes the covered pixels read (255, 255, 0).
const char* const kEmissive = "Material { diffuseColor 0 0 0 emissiveColor 1 1 0 } ";

struct World {
    // Reads the text as a scene; the browser is set only when reading succeeds, and the reader's
    // messages are kept for failure output.
    explicit World(const std::string& text) {
        YvTextReader in(text.c_str(), false);
        frame.scene = YvRef<YvScene>(new YvScene());
        ok = frame.scene->read(in.reader);
        if (ok) frame.scene->setBrowser(frame.browser.get());
        messages = in.sink.messages;
    }
    template <class T>
    T* node(const char* name) {
        // Looks the node up by its DEF name and casts it unchecked, so T must be the node's real
        // type.
        return static_cast<T*>(frame.scene->findNode(YvAtom(name)));
    }
    WorldFrame frame;
    bool ok = false;
    std::vector<std::string> messages;
};

// Each case draws once and checks the VRML 2.0 NurbsSurface placed in child. Coordinate4 weights
// become 16 weight values with the points kept in weighted form, while Coordinate3 gives none.
// ShapeHints decide solid and ccw: no hints give a solid surface with counterclockwise order,
// CLOCKWISE with SOLID gives a solid clockwise one, and SOLID with no ordering gives a surface
// that is not solid.
TEST(YvNurbsSurfaceInventor, ConvertsTheCoordinatesAndDraws) {
    struct Case {
        const char* name;
        bool weighted;
        std::string hints;
        bool solid, ccw;
    } const cases[] = {
        {"Coordinate3", false, "", true, true},
        {"Coordinate4", true, "", true, true},
        {"clockwise solid", false, "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID } ", true, false},
        {"unknown ordering", false, "ShapeHints { shapeType SOLID } ", false, true},
    };
    for (const Case& c : cases) {
        World w(kEmissive + c.hints + Net(c.weighted) + kSurface);
        ASSERT_TRUE(w.frame.rig.opened);
        ASSERT_TRUE(w.ok) << c.name << (w.messages.empty() ? "" : w.messages[0]);
        w.frame.Draw();
        auto* s = w.node<YvNurbsSurfaceInventor>("S");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->failed, 0) << c.name;
        YvNode* child = s->child.getValue();
        ASSERT_TRUE(child && child->IsA(&YvNurbsSurface::classType)) << c.name;
        auto* n = static_cast<YvNurbsSurface*>(child);
        EXPECT_EQ(n->uOrder.getValue(), 4) << c.name;
        EXPECT_EQ(n->vOrder.getValue(), 4) << c.name;
        ASSERT_EQ(n->controlPoint.getNum(), 16) << c.name;
        EXPECT_EQ(n->weight.getNum(), c.weighted ? 16 : 0) << c.name;
        if (c.weighted) {
            EXPECT_FLOAT_EQ(n->weight.values[0], 2) << c.name;
            EXPECT_FLOAT_EQ(n->controlPoint.values[0].x, -4) << c.name << ": kept weighted";
        }
        EXPECT_EQ(n->solid.getValue(), c.solid) << c.name;
        EXPECT_NE(n->getShell(), nullptr) << c.name;
        EXPECT_EQ(n->ccw.getValue(), c.ccw) << c.name;
        // The VRML 1.0 material colours the surface, which covers [-2, 2]^2.
        if (c.solid && !c.ccw) continue;  // seen from its back: culled
        EXPECT_EQ(w.frame.Centre(), (std::vector<int>{255, 255, 0})) << c.name;
        EXPECT_EQ(w.frame.Pixel(2, 2), kBlack) << c.name;
    }
}

// A change after the first frame leaves the same child and the same picture. Each failing world
// draws once and must set failed to 1, leave child empty and draw nothing. One world has no
// coordinates; in the other, the LinearProfile points at index 5 with only 2 profile points.
TEST(YvNurbsSurfaceInventor, ConvertsOnceAndFailsSilently) {
    // Changing the node after the first frame changes nothing on screen.
    World w(kEmissive + Net(false) + kSurface);
    ASSERT_TRUE(w.ok);
    w.frame.Draw();
    auto* s = w.node<YvNurbsSurfaceInventor>("S");
    YvNode* first = s->child.getValue();
    s->numUControlPoints.setValue(2);
    w.frame.Draw();
    EXPECT_EQ(s->child.getValue(), first);
    EXPECT_EQ(w.frame.Centre(), (std::vector<int>{255, 255, 0}));

    // No coordinates, or a profile over points it does not have: nothing drawn.
    for (const std::string& text :
         {std::string(kEmissive) + kSurface,
          kEmissive + Net(false) + "ProfileCoordinate2 { point [0 0, 1 0] } "
                                   "LinearProfile { index [0, 1, 5] } " + kSurface}) {
        World bad(text);
        ASSERT_TRUE(bad.ok);
        bad.frame.Draw();
        auto* b = bad.node<YvNurbsSurfaceInventor>("S");
        EXPECT_EQ(b->failed, 1) << text;
        EXPECT_EQ(b->child.getValue(), nullptr) << text;
        EXPECT_EQ(bad.frame.Centre(), kBlack) << text;
    }
}

// Filler render states are added until at most room bytes stay free, then only S is traversed and
// the change in pending bytes is measured. With 200 bytes free, the node's states just add to the
// buffer. With 100 free, which is 128 or fewer, the buffer is run during the traversal and the
// pending count falls below where it started.
TEST(YvNurbsSurfaceInventor, MakesRoomInANearlyFullExecuteBuffer) {
    // On an execute-buffer device; three points for a 4 x 4 net give a surface
    // that draws nothing, so only the node's own step can run the buffer.
    WorldFrame frame(64, 3);
    ASSERT_TRUE(frame.rig.opened);
    ASSERT_NE(frame.ReadVrml1(std::string("Coordinate3 { point [0 0 0, 1 0 0, 0 1 0] } ") + kSurface), nullptr);
    auto* s = static_cast<YvNurbsSurfaceInventor*>(frame.scene->findNode(YvAtom("S")));
    frame.Draw();
    // The child exists even though three points cannot fill the net, so the traversal below
    // reaches the node's own step.
    ASSERT_NE(s->child.getValue(), nullptr);
    for (const int room : {200, 100}) {
        int pending = -1;
        frame.Draw([&](YYvglRenderTraversal& t) {
            RenderState& rs = frame.rig.rs;
            while (rs.BufferCapacity() - rs.PendingBytes() > room) rs.SetRenderState(D3DRENDERSTATE_ALPHAREF, 7);
            const int before = rs.PendingBytes();
            const int r = s->Traverse(&t);
            pending = rs.PendingBytes() - before;
            return r;
        });
        // The appearance's states go in first; then a buffer with 128 bytes or
        // fewer free is run.
        if (room > 128) EXPECT_GE(pending, 0) << room;
        else EXPECT_LT(pending, 0) << room;
    }
}

// Each case draws once and checks that child is a trimmed surface with the expected contours and
// the expected children per contour. A NurbsProfile with 6 points and 9 knots has order 3, and the
// triple knot at 1 splits it into two Bezier pieces; with 5 points and 8 knots, the double
// interior knot leaves one curve. ADD_TO_CURRENT appends a second child to the same contour, and
// START_NEW opens a second contour.
TEST(YvNurbsSurfaceInventor, ProfilesBecomeTrimmingContours) {
    // Six profile points; a clockwise square hole of [0.3, 0.7]^2 in the unit domain.
    const std::string coords =
        "ProfileCoordinate2 { point [0 0, 1 0, 1 1, 0 1, 0.5 0.5, 0.2 0.8, 0.3 0.3, 0.3 0.7, 0.7 0.7, 0.7 0.3] } ";
    struct Case {
        const char* name;
        std::string profiles;
        std::vector<int> curves;  // per contour: NurbsCurve2D and Polyline2D children
        bool hole;
    } const cases[] = {
        {"Bezier pieces", "NurbsProfile { index [0, 1, 2, 3, 4, 5] knotVector [0, 0, 0, 1, 1, 1, 2, 2, 2] } ", {2}, false},
        {"one curve", "NurbsProfile { index [0, 1, 2, 3, 4] knotVector [0, 0, 0, 1, 1, 2, 2, 2] } ", {1}, false},
        {"added to the current contour",
         "NurbsProfile { index [0, 1, 2, 3, 4] knotVector [0, 0, 0, 1, 1, 2, 2, 2] } "
         "LinearProfile { linkage ADD_TO_CURRENT index [4, 5] } ",
         {2},
         false},
        {"a new contour", "LinearProfile { index [0, 1, 2, 3, 0] } LinearProfile { linkage START_NEW index [6, 7, 8, 9, 6] } ",
         {1, 1},
         true},
    };
    for (const Case& c : cases) {
        World w(kEmissive + Net(false) + coords + c.profiles + kSurface);
        ASSERT_TRUE(w.ok) << c.name;
        w.frame.Draw();
        auto* s = w.node<YvNurbsSurfaceInventor>("S");
        YvNode* child = s->child.getValue();
        ASSERT_TRUE(child && child->IsA(&YvTrimmedSurface::classType)) << c.name;
        auto* trimmed = static_cast<YvTrimmedSurface*>(child);
        ASSERT_EQ(trimmed->trimmingContour.getNum(), int(c.curves.size())) << c.name;
        for (size_t k = 0; k < c.curves.size(); ++k) {
            auto* contour = static_cast<YvContour2D*>(trimmed->trimmingContour.get1Value(int(k)));
            EXPECT_EQ(contour->children.getNum(), c.curves[k]) << c.name << " contour " << k;
        }
        if (c.hole) {
            // The second contour's square around the centre cuts a hole that shows the background,
            // while the pixel at (68, 128), outside the square, is yellow.
            EXPECT_EQ(w.frame.Centre(), kBlack) << c.name << ": the hole";
            EXPECT_EQ(w.frame.Pixel(128 - 60, 128), (std::vector<int>{255, 255, 0})) << c.name;
        }
    }
    // The two Bezier pieces of the first case.
    World w(kEmissive + Net(false) + coords + cases[0].profiles + kSurface);
    w.frame.Draw();
    auto* trimmed = static_cast<YvTrimmedSurface*>(w.node<YvNurbsSurfaceInventor>("S")->child.getValue());
    auto* contour = static_cast<YvContour2D*>(trimmed->trimmingContour.get1Value(0));
    // Piece one takes points 0 to 2 and starts at (0, 0); piece two takes points 3 to 5 and starts
    // at point 3, (0, 1). Each piece has its own clamped knot vector over one span.
    const std::vector<std::vector<float>> knots{{0, 0, 0, 1, 1, 1}, {1, 1, 1, 2, 2, 2}};
    for (int k = 0; k < 2; ++k) {
        auto* curve = static_cast<YvNurbsCurve2D*>(contour->children.get1Value(k));
        EXPECT_EQ(curve->order.getValue(), 3);
        ASSERT_EQ(curve->controlPoint.getNum(), 3);
        EXPECT_FLOAT_EQ(curve->controlPoint.values[0].x, k == 0 ? 0.0f : 0.0f);
        EXPECT_FLOAT_EQ(curve->controlPoint.values[0].y, k == 0 ? 0.0f : 1.0f);
        EXPECT_EQ(std::vector<float>(curve->knot.values, curve->knot.values + curve->knot.getNum()), knots[k]);
    }
}

// The Coordinate4 holds four points, but numControlPoints 3 uses only the first three. Its 6 knots
// give order 3, the fourth components become weights, and point 1 keeps its weighted x of 2.
TEST(YvNurbsCurveInventor, ConvertsIntoANurbsCurve) {
    World w("Coordinate4 { point [0 0 0 1, 2 2 0 2, 4 0 0 1, 9 9 9 1] } "
            "DEF C NurbsCurve { numControlPoints 3 knotVector [0, 0, 0, 1, 1, 1] }");
    ASSERT_TRUE(w.ok);
    w.frame.Draw();
    auto* c = w.node<YvNurbsCurveInventor>("C");
    YvNode* child = c->child.getValue();
    ASSERT_TRUE(child && child->IsA(&YvNurbsCurve::classType));
    auto* curve = static_cast<YvNurbsCurve*>(child);
    EXPECT_EQ(curve->order.getValue(), 3);
    ASSERT_EQ(curve->controlPoint.getNum(), 3);
    ASSERT_EQ(curve->weight.getNum(), 3);
    EXPECT_FLOAT_EQ(curve->weight.values[1], 2);
    EXPECT_FLOAT_EQ(curve->controlPoint.values[1].x, 2);
}

}  // namespace
