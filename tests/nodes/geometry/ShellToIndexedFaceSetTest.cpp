// A plain shell as one IndexedFaceSet: coordinates through the matrix, the
// face list as coordIndex (reversed on request), colours per vertex or per
// face, texture coordinates, and the crease angle of smooth shells.
#include <gtest/gtest.h>

#include <vector>

#include "base/Matrix4.h"
#include "geometry/YPolyShells.h"
#include "nodes/geometry/ShellToVrml.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvShape.h"

namespace {

// Copies the field's values into a vector for direct comparison; an empty field yields an empty
// vector.
std::vector<int32_t> Indices(const YvMFInt32& field) {
    return std::vector<int32_t>(field.getValues(), field.getValues() + field.getNum());
}

}  // namespace

TEST(ShellToIndexedFaceSet, FacesColoursAndParameters) {
    // A unit square in z = 0, one face of four corners, also reused as colours and texture
    // parameters.
    const Point3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    struct Case {
        const char* name;
        bool reverse, solid, vertexColours, faceColours, parameters, faceted;
        std::vector<int32_t> coordIndex;
    };
    // Reversing turns the face 0 1 2 3 into 3 2 1 0, solid is passed through unchanged, and the
    // crease angle is 0 for a faceted shell and 3.16 for a smooth one.
    const Case cases[] = {
        {"plain", false, true, false, false, false, false, {0, 1, 2, 3, -1}},
        {"reversed, not solid", true, false, false, false, false, false, {3, 2, 1, 0, -1}},
        {"vertex colours and parameters", false, true, true, false, true, false, {0, 1, 2, 3, -1}},
        {"face colours, faceted", false, true, false, true, false, true, {0, 1, 2, 3, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YvRef<YPolygon> shell(new YPolygon(4, corners));
        if (c.vertexColours) shell->SetVertexColors(4, corners);
        // One face colour, taken from corners + 1, that is (1, 0, 0).
        if (c.faceColours) shell->SetFaceColors(1, corners + 1);
        if (c.parameters) shell->SetVertexParameters(4, corners);
        if (c.faceted) shell->props |= YShell::kFaceted;
        else shell->props &= ~YShell::kFaceted;
        YvRef<Yv2IndexedFaceSet> set(ShellToIndexedFaceSet(*shell, c.reverse, nullptr, nullptr, c.solid));
        EXPECT_EQ(Indices(set->coordIndex), c.coordIndex);
        EXPECT_EQ(set->solid.getValue(), c.solid);
        auto* coord = static_cast<YvCoordinate*>(set->coord.getValue());
        ASSERT_TRUE(coord && coord->point.getNum() == 4);
        // A colour node appears for either kind of colour, and colorPerVertex then tells vertex
        // colours from face colours.
        EXPECT_EQ(set->color.getValue() != nullptr, c.vertexColours || c.faceColours);
        if (c.vertexColours || c.faceColours) { EXPECT_EQ(set->colorPerVertex.getValue(), c.vertexColours); }
        EXPECT_EQ(set->texCoord.getValue() != nullptr, c.parameters);
        EXPECT_FLOAT_EQ(set->creaseAngle.getValue(), c.faceted ? 0.0f : 3.16f);
        EXPECT_EQ(set->normal.getValue(), nullptr);
        EXPECT_EQ(set->colorIndex.getNum(), 0);
        EXPECT_EQ(set->texCoordIndex.getNum(), 0);
    }
}

TEST(ShellToIndexedFaceSet, MatricesMoveCoordinatesAndParameters) {
    const Point3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    YvRef<YPolygon> shell(new YPolygon(3, corners));
    shell->SetVertexParameters(3, corners);
    // The coordinate matrix adds 5 to z, so corner (1, 0, 0) becomes (1, 0, 5); the parameter
    // matrix adds 0.5 to x, so parameter 0 has x = 0.5.
    const Matrix4 move = TranslationMatrix(Point3(0, 0, 5));
    const Matrix4 shift = TranslationMatrix(Point3(0.5f, 0, 0));
    YvRef<Yv2IndexedFaceSet> set(ShellToIndexedFaceSet(*shell, false, &move, &shift, true));
    EXPECT_EQ(static_cast<YvCoordinate*>(set->coord.getValue())->point.get1Value(1), Point3(1, 0, 5));
    EXPECT_EQ(static_cast<YvTextureCoordinate*>(set->texCoord.getValue())->point.get1Value(0).x, 0.5f);
}
