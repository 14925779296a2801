/*
 * Checks the code that turns dialog values into shells. BuildObjectOfType picks a shape by its
 * exact type name and writes through an out kind whether it built one, asked for a height field or
 * knew no such name. Sphere, plane and surface types are checked for size and geometry, and
 * BuildHeightFieldScene for the node order it writes. The font logo is checked for closed or
 * cut-out triangle solids and for outlines that become extrusion tubes. The helpers measure shells
 * through their face lists, where each face is a count, possibly negative, followed by that many
 * vertex indices.
 */
#include "app/ObjectCreation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

#include "geometry/YMesh.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShell.h"
#include "geometry/YSphereSubdiv.h"
#include "nodes/media/YvPixelTexture.h"
#include "nodes/media/YvTexture.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvElevationGrid.h"
#include "nodes/geometry/YvExtrusion.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvTransform.h"
#include "vrml/YvSFields.h"

namespace {

YShell* Build(CreateObjectValues& v, ObjectKind& kind) { return BuildObjectOfType(v, kind); }

TEST(CreateObject, TypeTableBuildsEachShape) {
    struct Case {
        const char* type;
        int stepsX;
        ObjectKind kind;
        int vertices;  // -1: a shell is built, its size not checked; 0: none is built
    };
    const Case cases[] = {
        {"cube", 32, ObjectKind::Built, 8},
        {"cylinder", 6, ObjectKind::Built, 12},  // a ring at the base and a raised copy
        {"wheel", 2, ObjectKind::Built, 15},     // at least three teeth of five points
        {"icosahedron", 32, ObjectKind::Built, 12},
        {"tilbo", 32, ObjectKind::Built, 623},
        {"cube with parameters", 32, ObjectKind::Built, -1},
        {"spherey", 8, ObjectKind::Built, -1},
        {"cylindery", 8, ObjectKind::Built, -1},
        {"coney", 8, ObjectKind::Built, -1},
        {"torus surface", 32, ObjectKind::Built, 0},
        {"heightfield from image", 32, ObjectKind::HeightField, 0},
        {"x", 32, ObjectKind::Unknown, 0},
        {"Cube", 32, ObjectKind::Unknown, 0},  // names match exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CreateObjectValues v;
        v.type = c.type;
        v.stepsX = c.stepsX;
        // kind starts as Built, so a case expecting Unknown or HeightField shows the call wrote
        // it.
        ObjectKind kind = ObjectKind::Built;
        YvRef<YShell> shell(Build(v, kind));
        EXPECT_EQ(kind, c.kind);
        // A zero count means no shell: "torus surface" still reports Built with a null result, and
        // the height field and the unknown names return null too.
        if (c.vertices == 0) {
            EXPECT_FALSE(shell);
        } else {
            ASSERT_TRUE(shell);
            if (c.vertices > 0) {
                EXPECT_EQ(shell->vertices.count, c.vertices);
            }
        }
    }
}

TEST(CreateObject, SubdividedSphereLimitsItsLevel) {
    for (const char* type : {"sphere", "spheresubdiv"}) {
        CreateObjectValues v;
        v.type = type;
        v.stepsX = 32;
        v.radius = 2;
        ObjectKind kind;
        YvRef<YShell> shell(Build(v, kind));
        // Both names build a YSphereSubdiv; the 32 steps asked for are cut to level 5, and
        // v.stepsX is overwritten with 5.
        auto* sphere = dynamic_cast<YSphereSubdiv*>(shell.get());
        ASSERT_NE(sphere, nullptr) << type;
        EXPECT_EQ(sphere->level, 5);
        EXPECT_EQ(v.stepsX, 5);  // the dialog keeps the limited value
    }
}

TEST(CreateObject, PlaneIsSampledIntoAGrid) {
    CreateObjectValues v;
    v.type = "plane";
    v.stepsX = 2;
    v.stepsY = 1;
    ObjectKind kind;
    YvRef<YShell> shell(Build(v, kind));
    auto* mesh = dynamic_cast<YMesh*>(shell.get());
    ASSERT_NE(mesh, nullptr);
    // stepsX 2 and stepsY 1 give 3 columns by 2 rows, six vertices; vertex 1 is the middle of the
    // first row at x 0.5, and vertex 5 is the far corner at (1, 1), so the plane spans the unit
    // square.
    EXPECT_EQ(mesh->cols, 3);
    EXPECT_EQ(mesh->rows, 2);
    ASSERT_EQ(mesh->GetVertexCount(), 6);
    // Rows run along v, columns along u.
    EXPECT_FLOAT_EQ(mesh->vertices[1].x, 0.5f);
    EXPECT_FLOAT_EQ(mesh->vertices[1].y, 0.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[5].x, 1.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[5].y, 1.0f);
    EXPECT_EQ(mesh->vertexParameters.count, 6);
}

TEST(CreateObject, SurfacesTakeRadiusAndHeight) {
    CreateObjectValues v;
    v.type = "sphere surface";
    v.radius = 2.5f;
    v.stepsX = 8;
    v.stepsY = 4;
    ObjectKind kind;
    YvRef<YShell> sphere(Build(v, kind));
    ASSERT_TRUE(sphere);
    // 8 by 4 steps give 9 by 5 vertices, one more than the steps each way, and every vertex lies
    // at the radius from the origin.
    EXPECT_EQ(sphere->GetVertexCount(), 9 * 5);
    for (int i = 0; i < sphere->GetVertexCount(); ++i)
        EXPECT_NEAR(sphere->vertices[i].Length(), 2.5f, 1e-4f) << i;
    EXPECT_EQ(sphere->vertexNormals.count, 9 * 5);  // the sphere gives normals

    v.type = "cylinder surface";
    v.radius = 0.5f;
    v.height = 4;
    YvRef<YShell> cylinder(Build(v, kind));
    ASSERT_TRUE(cylinder);
    Box3 box;
    cylinder->ComputeBoundingBox(box);
    // The height sets the z extent and the radius sets the largest x, so the cylinder stands along
    // z.
    EXPECT_NEAR(box.max.z - box.min.z, 4.0f, 1e-4f);
    EXPECT_NEAR(box.max.x, 0.5f, 1e-4f);
}

TEST(CreateObject, HeightFieldSceneShowsTheImage) {
    YvRef<YvScene> scene(BuildHeightFieldScene("/tmp/hills.png"));
    ASSERT_TRUE(scene);
    EXPECT_FALSE(scene->vrml2.getValue());
    // The four children come in this order: the texture named Texture, a turn of -pi/2 about x, a
    // scale of 0.2 in y, and the elevation grid, whose height image reads the same file. The
    // scene's vrml2 flag stays false.
    ASSERT_EQ(scene->children.getNum(), 4);
    auto* texture = dynamic_cast<YvTexture2*>(scene->children.get1Value(0));
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->filename.getValue(), "/tmp/hills.png");
    EXPECT_EQ(scene->findNode(YvAtom("Texture")), texture);
    auto* rotation = dynamic_cast<YvRotation*>(scene->children.get1Value(1));
    ASSERT_NE(rotation, nullptr);
    EXPECT_FLOAT_EQ(rotation->rotation.x, 1);
    EXPECT_FLOAT_EQ(rotation->rotation.angle, -1.5707964f);
    auto* scale = dynamic_cast<YvScale*>(scene->children.get1Value(2));
    ASSERT_NE(scale, nullptr);
    EXPECT_FLOAT_EQ(scale->scaleFactor.y, 0.2f);
    auto* grid = dynamic_cast<YvImageElevationGrid*>(scene->children.get1Value(3));
    ASSERT_NE(grid, nullptr);
    auto* image = dynamic_cast<YvImage*>(grid->heightImage.getValue());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->url.getNum(), 1);
    EXPECT_STREQ(image->url.getString(0), "/tmp/hills.png");
}

// The edges of the triangles, by position, that only one triangle uses: none
// for a closed surface (either way round: the two caps of a sweep face alike).
int OpenEdges(const YShell& s) {
    using Key = std::tuple<long, long, long>;
    // Positions are rounded at 1e-4, so separate vertices at one place key alike: x 0.12345 and
    // 0.12349 both become 1235.
    auto key = [&](int index) {
        const Point3& p = s.vertices[index];
        return Key(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
    };
    std::map<std::pair<Key, Key>, int> uses;
    for (int i = 0; i < s.faces.count;) {
        const int n = std::abs(s.faces[i]);
        // Only triangles are walked; any other face is stepped over by its count plus one.
        for (int k = 0; n == 3 && k < 3; ++k) {
            Key a = key(s.faces[i + 1 + k]), b = key(s.faces[i + 1 + (k + 1) % 3]);
            // Ordering the two ends gives an edge one key whichever way a triangle runs it; edges
            // whose ends round to one point are skipped.
            if (b < a) std::swap(a, b);
            if (a != b) ++uses[{a, b}];
        }
        i += n + 1;
    }
    int open = 0;
    // Only an odd use count leaves an edge open, so two triangles sharing it, in either direction,
    // close it.
    for (const auto& [edge, count] : uses) open += count % 2;
    return open;
}

// Area of the triangles projected onto the xy plane.
double Area(const YShell& s) {
    double area = 0;
    for (int i = 0; i < s.faces.count;) {
        const int n = std::abs(s.faces[i]);
        if (n == 3) {
            const Point3 &a = s.vertices[s.faces[i + 1]], &b = s.vertices[s.faces[i + 2]],
                         &c = s.vertices[s.faces[i + 3]];
            // Half the absolute cross product of two sides in x and y; for (0,0), (1,0), (0,1)
            // this is |1*1 - 0*0| / 2 = 0.5, whatever the winding.
            area += std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y)) / 2;
        }
        i += n + 1;
    }
    return area;
}

// True only when the list is not empty and every face count is exactly 3; a count of -3 fails.
bool AllTriangles(const YShell& s) {
    for (int i = 0; i < s.faces.count; i += std::abs(s.faces[i]) + 1)
        if (s.faces[i] != 3) return false;
    return s.faces.count > 0;
}

class FontLogo : public ::testing::Test {
protected:
    void SetUp() override {
        font = platform::FontContext::Create(values.font);
        // Without a scalable font the test is skipped rather than failed.
        if (!font) GTEST_SKIP() << "no scalable font installed";
    }
    YvRef<YShell> Build() { return YvRef<YShell>(BuildFontLogoShell(*font, values)); }

    FontLogoValues values;
    std::unique_ptr<platform::FontContext> font;
};

TEST_F(FontLogo, ExtrudedTextIsAClosedTriangulatedSolid) {
    values.extrusion = 2;
    YvRef<YShell> logo = Build();
    ASSERT_TRUE(logo);
    EXPECT_TRUE(AllTriangles(*logo));
    Box3 box;
    logo->ComputeBoundingBox(box);
    // An extrusion of 2 puts the base at z 0 and the top at z 2.
    EXPECT_FLOAT_EQ(box.min.z, 0);
    EXPECT_FLOAT_EQ(box.max.z, 2);
    EXPECT_EQ(OpenEdges(*logo), 0);

    // Without its top cap the solid is open.
    values.top = 0;
    YvRef<YShell> open = Build();
    ASSERT_TRUE(open);
    // Without the top, the rims of the letters stay open: well over 20 edges.
    EXPECT_GT(OpenEdges(*open), 20);
}

TEST_F(FontLogo, InvertCutsTheLettersOutOfAPlate) {
    values.extrude = 0;
    YvRef<YShell> letters = Build();
    values.invert = 1;
    YvRef<YShell> plate = Build();
    ASSERT_TRUE(letters && plate);
    ASSERT_TRUE(AllTriangles(*plate));
    Box3 text;
    letters->ComputeBoundingBox(text);
    // Size 2: the plate is twice the text's box each way.
    const double plateArea = 4.0 * (text.max.x - text.min.x) * (text.max.y - text.min.y);
    // The plate's triangles cover the plate less the letter holes, within 0.1 % of the plate's
    // area.
    EXPECT_NEAR(Area(*plate), plateArea - Area(*letters), plateArea * 1e-3);
}

TEST_F(FontLogo, OutlinesStayPolylinesAndBecomeTubes) {
    values.outlineOnly = 1;
    values.extrude = 0;
    YvRef<YShell> outline = Build();
    ASSERT_TRUE(outline);
    // outlineOnly keeps the contours as a YPolyline, whose faces are runs of points rather than
    // triangles.
    EXPECT_NE(dynamic_cast<YPolyline*>(outline.get()), nullptr);
    EXPECT_FALSE(AllTriangles(*outline));
    int contours = 0;
    for (int i = 0; i < outline->faces.count; i += std::abs(outline->faces[i]) + 1)
        if (std::abs(outline->faces[i]) > 1) ++contours;
    EXPECT_GE(contours, 5);  // at least one per letter of "tovel"

    // One YvExtrusion is expected per contour of more than one point, each sweeping a five point
    // cross-section along its contour as the spine.
    YvRef<YvNode> tubes(BuildExtrusionScene(*outline));
    auto* group = dynamic_cast<Yv2Group*>(tubes.get());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->children.getNum(), contours);
    auto* first = dynamic_cast<YvExtrusion*>(group->children.get1Value(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->crossSection.getNum(), 5);
    int contour = 0;  // the first contour of more than one point
    // Single point entries are skipped here, because the first tube's spine has to match the first
    // longer contour.
    while (contour < outline->faces.count && std::abs(outline->faces[contour]) <= 1)
        contour += std::abs(outline->faces[contour]) + 1;
    ASSERT_LT(contour, outline->faces.count);
    EXPECT_EQ(first->spine.getNum(), std::abs(outline->faces[contour]));
}

TEST(MorphRotation, TextIsAxisAndDegrees) {
    struct Case {
        const char* text;
        float x, y, z, degrees;
        bool set;
    };
    const Case cases[] = {
        {"0 1 0 90", 0, 1, 0, 90, true},
        {"0 0 2 180", 0, 0, 1, 180, true},  // the axis is normalised
        {"", 0, 0, 1, 0, false},             // missing numbers: 0 0 1 0
        {"1 0", 0.70710677f, 0, 0.70710677f, 0, false},  // z keeps its 1
        {"0 0 0 45", 0, 0, 0, 45, true},     // a zero axis stays
        {"1 0 0 0.0001", 1, 0, 0, 0.0001f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float axis[3], radians = 0;
        // Missing numbers are taken from 0 0 1 0, so "1 0" gives the axis (1, 0, 1) normalised to
        // 0.7071 each; a zero axis stays as it is. The result is false for a zero angle and for
        // one as small as 0.0001 degrees.
        EXPECT_EQ(ParseRotationDegrees(c.text, axis, radians), c.set);
        EXPECT_NEAR(axis[0], c.x, 1e-5f);
        EXPECT_NEAR(axis[1], c.y, 1e-5f);
        EXPECT_NEAR(axis[2], c.z, 1e-5f);
        EXPECT_NEAR(radians, c.degrees * 0.017453292f, 1e-6f);
    }
    YvSFRotation r(0, 1, 0, 1.5707964f);
    // A quarter turn in radians is written back as axis then whole degrees.
    EXPECT_EQ(FormatRotationDegrees(r), "0 1 0 90");
}

}  // namespace
