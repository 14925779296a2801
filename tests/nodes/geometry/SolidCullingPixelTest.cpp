// Solid shapes show their front and hide their back on every drawing path: the
// render state's own vertex processing (software lighting) with culling done
// in software or by the device, and the device's transform with execute
// buffers or vertex buffers. A triangle in the middle of the frame faces the
// camera or turns its back on it, by its winding and the shape's ccw flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WorldFrame.h"

namespace {

struct DrawPath {
    const char* name;
    bool own, deviceCulling, vertexBuffers;
};
const DrawPath kDrawPaths[] = {
    {"software lighting, culled in software", true, false, false},
    {"software lighting, culled by the device", true, true, false},
    {"device lighting, execute buffers", false, false, false},
    {"device lighting, execute buffers culled by the device", false, true, false},
    {"device lighting, vertex buffers", false, true, true},
};

std::string Triangle2(const char* index, bool ccw) {
    return std::string("Shape { geometry IndexedFaceSet { solid TRUE ccw ") + (ccw ? "TRUE" : "FALSE") +
           " coord Coordinate { point [ -2 -2 0, 2 -2 0, 0 2 0 ] } coordIndex [ " + index + " ] } }";
}
std::string Triangle1(const char* ordering, const char* index) {
    return std::string("#VRML V1.0 ascii\nSeparator { ShapeHints { vertexOrdering ") + ordering +
           " shapeType SOLID } Material { diffuseColor 0 0 0 emissiveColor 1 1 1 }"
           " Coordinate3 { point [ -2 -2 0, 2 -2 0, 0 2 0 ] } IndexedFaceSet { coordIndex [ " + index + " ] } }";
}
// A flat patch in z = 0 whose u runs along x and v along y (facing +z), or
// the other way round.
std::string Patch(bool alongX, bool ccw) {
    std::string points;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int a = 4 * i - 2, b = 4 * j - 2;
            points += alongX ? std::to_string(a) + " " + std::to_string(b) + " 0, "
                             : std::to_string(b) + " " + std::to_string(a) + " 0, ";
        }
    return std::string("Shape { geometry NurbsSurface { uDimension 2 vDimension 2 uOrder 2 vOrder 2 solid TRUE ccw ") +
           (ccw ? "TRUE" : "FALSE") + " controlPoint [ " + points + "] } }";
}

}  // namespace

TEST(SolidCullingPixels, EveryPathShowsTheFrontAndHidesTheBack) {
    struct Case {
        const char* name;
        std::string world;
        bool shown;
    } const cases[] = {
        {"ccw TRUE, counter-clockwise towards the camera", Triangle2("0 1 2", true), true},
        {"ccw TRUE, clockwise towards the camera", Triangle2("0 2 1", true), false},
        {"ccw FALSE, clockwise towards the camera", Triangle2("0 2 1", false), true},
        {"ccw FALSE, counter-clockwise towards the camera", Triangle2("0 1 2", false), false},
        {"VRML 1.0 COUNTERCLOCKWISE, counter-clockwise", Triangle1("COUNTERCLOCKWISE", "0, 1, 2, -1"), true},
        {"VRML 1.0 COUNTERCLOCKWISE, clockwise", Triangle1("COUNTERCLOCKWISE", "0, 2, 1, -1"), false},
        {"VRML 1.0 CLOCKWISE, clockwise", Triangle1("CLOCKWISE", "0, 2, 1, -1"), true},
        {"VRML 1.0 CLOCKWISE, counter-clockwise", Triangle1("CLOCKWISE", "0, 1, 2, -1"), false},
        {"NurbsSurface facing the camera", Patch(true, true), true},
        {"NurbsSurface turned away", Patch(false, true), false},
        {"NurbsSurface ccw FALSE turned away", Patch(true, false), false},
        {"NurbsSurface ccw FALSE facing the camera", Patch(false, false), true},
    };
    const std::vector<int> black{0, 0, 0};
    for (const DrawPath& path : kDrawPaths) {
        for (const Case& c : cases) {
            WorldFrame frame(64);
            ASSERT_TRUE(frame.rig.opened);
            frame.rig.rs.ownVertexProcessing = path.own;
            frame.rig.rs.deviceCulling = path.deviceCulling;
            frame.rig.rs.vertexBuffersOn = path.vertexBuffers;
            const bool vrml1 = c.world.rfind("#VRML V1.0", 0) == 0;
            ASSERT_NE(vrml1 ? frame.ReadVrml1(c.world) : frame.Read(c.world.c_str()), nullptr) << c.name;
            // Twice: the second frame draws from the buffers the first one made.
            for (int n = 1; n <= 2; ++n) {
                frame.Draw();
                EXPECT_EQ(frame.Pixel(32, 34) != black, c.shown) << path.name << ": " << c.name << ", frame " << n;
            }
        }
    }
}
