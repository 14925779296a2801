// The direct drawing path of NURBS shells (the render state's own vertex
// processing): it covers and lights the pixels the device path does, leaves the
// mesh alone, hands surfaces reaching the viewer's plane to the clipping mesh
// path, never projects a point behind the eye, and draws grids of more than
// 65535 vertices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/YNurbsShell.h"
#include "nodes/geometry/NurbsWorld.h"
#include "nodes/geometry/YvNurbsSurface.h"
#include "render/ShellRenderer.h"

namespace {

// A 4 x 4 net over [-3, 3] x [-3, 3], bulging towards the viewer by `bulge`.
std::string Net(float bulge) {
    std::string s;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const bool inner = (i == 1 || i == 2) && (j == 1 || j == 2);
            s += std::to_string(-3.0 + 2.0 * i) + " " + std::to_string(-3.0 + 2.0 * j) + " " +
                 std::to_string(inner ? bulge : 0.0f) + ", ";
        }
    return s;
}

std::string World(const std::string& light, const std::string& appearance, float bulge,
                  const std::string& surfaceFields = "") {
    return light + " Shape { appearance Appearance { " + appearance +
           " } geometry DEF S NurbsSurface { uDimension 4 vDimension 4 uOrder 4 vOrder 4 solid FALSE "
           "controlPoint [" +
           Net(bulge) + "] " + surfaceFields + " } }";
}

struct Frame {
    std::vector<uint8_t> pixels;
    int meshVertices = -1;
    int triangles = 0;
};

// One frame of the world with the render state's own vertex processing on or off.
Frame Draw(const std::string& world, bool own) {
    NurbsWorld w(world);
    EXPECT_TRUE(w.frame.rig.opened);
    EXPECT_TRUE(w.ok);
    Frame out;
    if (!w.frame.rig.opened || !w.ok) return out;
    w.frame.rig.rs.ownVertexProcessing = own;
    w.frame.Draw([&](YYvglRenderTraversal& t) {
        const int r = w.frame.scene->Traverse(&t);
        out.triangles = t.nurbsTrianglesDrawn;
        return r;
    });
    out.pixels = w.frame.pixels;
    if (YShell* shell = w.node<YvNurbsSurface>("S")->getShell()) out.meshVertices = shell->vertices.count;
    return out;
}

bool Covered(const uint8_t* p) { return p[0] || p[1] || p[2]; }

// Pixels covered by one frame only, and the largest channel difference where
// both are covered.
void Compare(const Frame& a, const Frame& b, int& coverage, int& colour, int& covered) {
    coverage = colour = covered = 0;
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    for (size_t k = 0; k + 3 < a.pixels.size(); k += 4) {
        const uint8_t* p = &a.pixels[k];
        const uint8_t* q = &b.pixels[k];
        if (Covered(p) != Covered(q)) {
            ++coverage;
            continue;
        }
        if (!Covered(p)) continue;
        ++covered;
        for (int c = 0; c < 3; ++c) colour = std::max(colour, std::abs(int(p[c]) - int(q[c])));
    }
}

const char* const kLitMaterial = "material Material { diffuseColor 0.8 0.6 0.4 }";

TEST(YNurbsDirect, DrawsThePixelsOfTheDevicePath) {
    struct Case {
        const char* name;
        std::string world;
    } const cases[] = {
        {"unlit", World("", "", 1.5f)},
        {"lit from the front", World("DirectionalLight { direction 0 0 -1 }", kLitMaterial, 1.5f)},
        {"lit from behind: the ambient part only",
         World("DirectionalLight { direction 0.3 0.2 1 ambientIntensity 0.5 }", kLitMaterial, 1.5f)},
        {"point light", World("PointLight { location 1 1 4 }", kLitMaterial, -1.0f)},
        {"more than 65535 vertices", World("DirectionalLight { direction 0 0 -1 }", kLitMaterial, 1.5f,
                                          "uTessellation 300 vTessellation 300")},
    };
    for (const Case& c : cases) {
        const Frame direct = Draw(c.world, true);
        const Frame device = Draw(c.world, false);
        int coverage = 0, colour = 0, covered = 0;
        Compare(direct, device, coverage, colour, covered);
        EXPECT_GT(covered, 10000) << c.name;
        EXPECT_LE(coverage, 60) << c.name << ": pixels covered by one path only";
        // The direct path rounds its lit vertex colours to bytes before GL
        // shades between them; where a point light turns fast that gives up to 4.
        EXPECT_LE(colour, 4) << c.name << ": largest channel difference";
        EXPECT_EQ(direct.meshVertices, 0) << c.name << ": the direct path builds no mesh";
        EXPECT_GT(device.meshVertices, 0) << c.name;
        EXPECT_EQ(direct.triangles, device.triangles) << c.name;
    }
    const Frame large = Draw(cases[4].world, true);
    EXPECT_EQ(large.triangles, 2 * 303 * 303);
}

TEST(YNurbsDirect, ASurfaceThroughTheViewersPlaneTakesTheClippingMeshPath) {
    // Tilted through the eye's plane z = 10, 2 below the eye: the far end lies
    // behind the viewer.
    std::string points;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) points += std::to_string(-4.0 + 8.0 * i) + " " + std::to_string(-4 + 4 * j) +
                                              " " + std::to_string(-10.0 + 40.0 * j) + ", ";
    const std::string world =
        "Shape { geometry DEF S NurbsSurface { uDimension 2 vDimension 2 uOrder 2 vOrder 2 solid FALSE "
        "controlPoint [" + points + "] } }";
    const Frame direct = Draw(world, true);
    const Frame device = Draw(world, false);
    EXPECT_GT(direct.meshVertices, 0) << "the mesh path drew it";
    int coverage = 0, colour = 0, covered = 0;
    Compare(direct, device, coverage, colour, covered);
    EXPECT_GT(covered, 1000);
    EXPECT_LE(coverage, 60);
}

TEST(YNurbsDirect, PointsBehindTheEyeAreNeverProjected) {
    // Drawn through the direct path itself: a patch wholly behind the viewer
    // and one whose far half lies in front, each beside a plain front patch.
    struct Case {
        const char* name;
        float z0, z1;
        bool anyCovered;
    } const cases[] = {{"behind", 12, 20, false}, {"crossing", 5, 20, true}};
    for (const Case& c : cases) {
        std::string points;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                points += std::to_string(-1.0 + 2.0 * i) + " " + std::to_string(-1 + 2 * j) + " " +
                          std::to_string(j ? c.z1 : c.z0) + ", ";
        NurbsWorld w("Shape { geometry DEF S NurbsSurface { uDimension 2 vDimension 2 uOrder 2 vOrder 2 "
                     "solid FALSE controlPoint [" + points + "] } }");
        ASSERT_TRUE(w.frame.rig.opened);
        ASSERT_TRUE(w.ok);
        w.frame.rig.rs.ownVertexProcessing = true;
        w.frame.Draw();  // builds the shell
        YShell* s = w.node<YvNurbsSurface>("S")->getShell();
        ASSERT_TRUE(s && s->IsA(&YNurbsShell::classType));
        auto* shell = static_cast<YNurbsShell*>(s);
        w.frame.Draw([&](YYvglRenderTraversal& t) { return ShellRenderer::RenderDirect(*shell, t); });
        int covered = 0;
        for (size_t k = 0; k + 3 < w.frame.pixels.size(); k += 4) covered += Covered(&w.frame.pixels[k]);
        EXPECT_EQ(covered > 0, c.anyCovered) << c.name << ": " << covered << " pixels";
        // The part in front lies below the eye (y < 0): the upper half stays clear.
        int above = 0;
        for (int y = 0; y < w.frame.height / 2 - 2; ++y)
            for (int x = 0; x < w.frame.width; ++x) above += w.frame.Pixel(x, y) != std::vector<int>{0, 0, 0};
        EXPECT_EQ(above, 0) << c.name;
    }
}

}  // namespace
