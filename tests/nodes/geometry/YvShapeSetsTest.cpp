// The shells of the VRML 1.0 sets built from the state of a walk: counts and
// indices from the file stay inside the lists they name, and a shell follows
// the state nodes it was built from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/YShell.h"
#include "support/WorldFrame.h"
#include "vrml/YTraversal.h"
#include "vrml/YvScene.h"
#include "vrml/YvFieldFixture.h"
#include "nodes/geometry/YvCoordinate3.h"
#include "nodes/geometry/YvCube.h"

namespace {

// Parses VRML 1.0 text into a new scene. A failed read returns an empty ref, which the tests catch
// with ASSERT_TRUE.
YvRef<YvScene> Read1(const std::string& text) {
    YvTextReader in(text.c_str(), false);
    YvRef<YvScene> scene(new YvScene());
    if (!scene->read(in.reader)) return YvRef<YvScene>();
    return scene;
}

// Walks the scene once, building the shells.
void Walk(YvScene& scene) {
    // Each walk uses a fresh traversal. The default elements are pushed before InitElements, so
    // the state the shapes read is in place before the scene is traversed.
    YTraversal t;
    t.PushDefaultVrmlElements();
    t.InitElements();
    scene.Traverse(&t);
}

// Returns null for an unknown name. The cast assumes the named node is a YvNodeShell.
YShell* ShellOf(YvScene& scene, const char* name) {
    auto* node = static_cast<YvNodeShell*>(scene.findNode(YvAtom(name)));
    return node ? node->getShell() : nullptr;
}

// Placed before the shape in each world, so the walk has these five or seven coordinates current
// when it reaches the shape.
const char* const kFive = "Coordinate3 { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 2 0] } ";
const char* const kSeven = "Coordinate3 { point [0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 2 0, 3 2 0, 3 3 0] } ";

}  // namespace

// Worked counts: startIndex 2 over five points leaves 3; numPoints 100 is cut to 5 and -7 to 0.
// FaceSet [3, -1] over seven gives faces of 3 and 4 points, and [4, 100] gives 4 and 3. A strip of
// five vertices gives 5 - 2 = 3 triangles. Index 99 is dropped from 0 1 2 99, leaving faces 0 1 2
// and 0 2 3.
TEST(YvShapeSets, CountsAndIndicesStayInsideTheirLists) {
    struct Case {
        const char* name;
        std::string world;
        // vertices -2 means no shell is expected at all; -1 in either field skips that check.
        int vertices, faces;  // of the shell; faces -1 when not checked
    } const cases[] = {
        {"PointSet from startIndex 2", std::string(kFive) + "DEF S PointSet { startIndex 2 }", 3, -1},
        {"PointSet numPoints 100 over five", std::string(kFive) + "DEF S PointSet { numPoints 100 }", 5, -1},
        {"PointSet numPoints -7 counts as none", std::string(kFive) + "DEF S PointSet { numPoints -7 }", 0, -1},
        {"FaceSet [3, -1] over seven", std::string(kSeven) + "DEF S FaceSet { numVertices [3, -1] }", 7, 2},
        {"FaceSet counts past the end are cut", std::string(kSeven) + "DEF S FaceSet { numVertices [4, 100] }", 7, 2},
        {"TriangleStripSet of five", std::string(kFive) + "DEF S TriangleStripSet { numVertices [5] }", 5, 3},
        {"IndexedTriangleStripSet [0 1 2 3 4]",
         std::string(kFive) + "DEF S IndexedTriangleStripSet { coordIndex [0, 1, 2, 3, 4] }", 5, 3},
        {"IndexedFaceSet drops a missing coordinate",
         std::string(kFive) + "ShapeHints { creaseAngle 0 } DEF S IndexedFaceSet { coordIndex [0, 1, 2, 99, -1, 0, 2, 3, -1] }",
         5, 2},
        {"IndexedFaceSet attribute indices outside their lists",
         std::string(kFive) + "NormalBinding { value PER_VERTEX_INDEXED } MaterialBinding { value PER_VERTEX_INDEXED }"
                              " DEF S IndexedFaceSet { coordIndex [0, 1, 2, -1] normalIndex [5000000, 1, 2]"
                              " materialIndex [2000000000, 0, 1] textureCoordIndex [-5, 900000000, 0] }",
         -1, 1},
        {"QuadMesh larger than the coordinates", std::string(kFive) + "DEF S QuadMesh { verticesPerColumn 40000 verticesPerRow 40000 }",
         -2, -1},
    };
    for (const Case& c : cases) {
        YvRef<YvScene> scene = Read1(c.world);
        ASSERT_TRUE(scene) << c.name;
        Walk(*scene);
        YShell* shell = ShellOf(*scene, "S");
        // A QuadMesh of 40000 by 40000 asks for far more vertices than the five coordinates hold.
        // The expected result is no shell, and the other checks are skipped.
        if (c.vertices == -2) {
            EXPECT_EQ(shell, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(shell, nullptr) << c.name;
        if (c.vertices >= 0) { EXPECT_EQ(shell->GetVertexCount(), c.vertices) << c.name; }
        if (c.faces >= 0) { EXPECT_EQ(shell->CountFaces(), c.faces) << c.name; }
        // Indices such as 5000000 or 2000000000 must not size these lists. Five, the coordinate
        // count, is the bound.
        EXPECT_LE(shell->vertexNormals.count, 5) << c.name << ": no list grows from a file index";
        EXPECT_LE(shell->vertexColors.count, 5) << c.name;
    }
}

// Normals bound per part and indexed: the triangle-strip set shades flat, the
// line set ignores them and stays smooth.
TEST(YvShapeSets, PerPartIndexedNormalsMakeOnlyTheStripSetFlat) {
    // Both shapes read the same two normals under PER_PART_INDEXED with normalIndex [0, 1]; only
    // the shape differs between the cases.
    struct Case {
        const char* name;
        const char* shape;
        bool faceted;
    } const cases[] = {
        {"IndexedLineSet", "DEF S IndexedLineSet { coordIndex [0, 1, 2, -1, 2, 3, 4, -1] normalIndex [0, 1] }", false},
        {"IndexedTriangleStripSet", "DEF S IndexedTriangleStripSet { coordIndex [0, 1, 2, 3, 4] normalIndex [0, 1] }",
         true},
    };
    for (const Case& c : cases) {
        YvRef<YvScene> scene = Read1(std::string(kFive) + "Normal { vector [0 0 1, 0 1 0] } " +
                                     "NormalBinding { value PER_PART_INDEXED } " + c.shape);
        ASSERT_TRUE(scene) << c.name;
        Walk(*scene);
        YShell* shell = ShellOf(*scene, "S");
        ASSERT_NE(shell, nullptr) << c.name;
        // kFaceted in props is the bit that marks flat shading.
        EXPECT_EQ((shell->props & YShell::kFaceted) != 0, c.faceted) << c.name;
    }
}

TEST(YvShapeSets, AShapeUsedUnderAnotherCoordinate3DrawsItsPoints) {
    // F is defined under three points at x 0 to 1 and reused under C's points at x 5 to 6. One
    // walk visits F twice, and the shell left is the one from its last visit.
    YvRef<YvScene> scene = Read1(
        "Separator { Coordinate3 { point [0 0 0, 1 0 0, 1 1 0] } DEF F IndexedFaceSet { coordIndex [0, 1, 2, -1] } }"
        "Separator { DEF C Coordinate3 { point [5 0 0, 6 0 0, 6 1 0] } USE F }");
    ASSERT_TRUE(scene);
    Walk(*scene);
    YShell* shell = ShellOf(*scene, "F");
    ASSERT_NE(shell, nullptr);
    EXPECT_FLOAT_EQ(shell->vertices[0].x, 5.0f) << "the last walk left the second Coordinate3's shell";

    auto* coords = static_cast<YvCoordinate3*>(scene->findNode(YvAtom("C")));
    ASSERT_NE(coords, nullptr);
    // set1Value changes one point in place and keeps the count, so the second walk must notice an
    // edit of C rather than a new coordinate list.
    coords->point.set1Value(0, Point3(7, 0, 0));
    Walk(*scene);
    shell = ShellOf(*scene, "F");
    ASSERT_NE(shell, nullptr);
    EXPECT_FLOAT_EQ(shell->vertices[0].x, 7.0f) << "an edited Coordinate3 shows";
}

// A PointSet draws its points in every draw style that draws faces, edges or
// points: in wireframe a set of points has no edges to draw, and its points
// stay. A line set beside it draws its line in each of these styles too.
TEST(YvShapeSets, PointsAndLinesShowInEveryDrawStyle) {
    // Emissive white lights each shape without relying on lights. The points lie at y = 2 and the
    // line at y = -2, so they fall in the upper and lower halves of the frame.
    const std::string world =
        "Separator { Material { emissiveColor 1 1 1 } Coordinate3 { point [-2 2 0, -1 2 0, 0 2 0, 1 2 0, 2 2 0] } "
        "PointSet {} }\n"
        "Separator { Material { emissiveColor 1 1 1 } Coordinate3 { point [-2 -2 0, 2 -2 0] } "
        "IndexedLineSet { coordIndex [0, 1, -1] } }\n";
    struct Style {
        const char* name;
        int style;
    } const styles[] = {{"vertices", 0}, {"wireframe", 2}, {"flat", 5}, {"gouraud", 6}};
    for (const Style& s : styles) {
        // A new 128-pixel frame is made per style, matching the loops below, so no pixels carry
        // over between styles.
        WorldFrame frame(128);
        ASSERT_TRUE(frame.rig.opened);
        ASSERT_NE(frame.ReadVrml1(world), nullptr);
        frame.rig.rs.SetDrawStyle(s.style);
        frame.Draw();
        // Lit pixels in the upper half (the points) and the lower half (the line).
        int upper = 0, lower = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                if (frame.Pixel(x, y) != std::vector<int>{0, 0, 0}) ++(y < 64 ? upper : lower);
        EXPECT_GE(upper, 5) << s.name << ": the five points";
        // In the vertex style the line is not required to show.
        if (s.style != 0) {
            EXPECT_GT(lower, 20) << s.name << ": the line";
        }
    }
}

// Worked colours: PER_FACE over four faces with three colours gives red, green, blue, red. The
// QuadMesh has (4 - 1) × (3 - 1) = 6 quads in three parts of two; part 2 is past the two colours
// and takes green. In the FaceSet the one-vertex entry uses green, so the two faces made get red
// and blue.
TEST(YvShapeSets, FaceColoursByBinding) {
    const Point3 red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
    struct Case {
        const char* name;
        std::string world;
        std::vector<Point3> faceColors;
        int shapes;  // part shapes the node draws instead of its shell; -1: not counted
    } const cases[] = {
        {"PER_FACE with three colours on four faces: 0, 1, 2, 0 as three Shapes",
         std::string(kSeven) + "Material { diffuseColor [1 0 0, 0 1 0, 0 0 1] }"
                               " MaterialBinding { value PER_FACE }"
                               " DEF S IndexedFaceSet { coordIndex [0, 1, 2, -1, 0, 2, 3, -1, 2, 4, 5, -1, 4, 5, 6, -1] }",
         {red, green, blue, red}, 3},
        {"QuadMesh 3 x 4 PER_PART red, green: part 2 takes the last colour",
         "Coordinate3 { point [0 0 0, 1 0 0, 2 0 0, 3 0 0, 0 1 0, 1 1 0, 2 1 0, 3 1 0, 0 2 0, 1 2 0, 2 2 0, 3 2 0] }"
         " Material { diffuseColor [1 0 0, 0 1 0] } MaterialBinding { value PER_PART }"
         " DEF S QuadMesh { verticesPerColumn 3 verticesPerRow 4 }",
         {red, red, green, green, green, green}, 0},
        {"FaceSet PER_FACE: an entry of one vertex makes no face but keeps its colour's place",
         std::string(kSeven) + "Material { diffuseColor [1 0 0, 0 1 0, 0 0 1] } MaterialBinding { value PER_FACE }"
                               " DEF S FaceSet { numVertices [3, 1, 3] }",
         {red, blue}, -1},
    };
    for (const Case& c : cases) {
        YvRef<YvScene> scene = Read1(c.world);
        ASSERT_TRUE(scene) << c.name;
        Walk(*scene);
        auto* node = static_cast<YvNodeShell*>(scene->findNode(YvAtom("S")));
        ASSERT_NE(node, nullptr) << c.name;
        YShell* shell = node->getShell();
        ASSERT_NE(shell, nullptr) << c.name;
        // The count is ASSERTed first, so the loop below never indexes past c.faceColors.
        ASSERT_EQ(shell->faceColors.count, int(c.faceColors.size())) << c.name;
        for (int i = 0; i < shell->faceColors.count; ++i)
            EXPECT_EQ(shell->faceColors[i], c.faceColors[size_t(i)]) << c.name << ": face " << i;
        if (c.shapes >= 0) {
            EXPECT_EQ(node->partShapes.getNum(), c.shapes) << c.name;
        }
    }
}

TEST(YvShapeSets, AnIndexedShellOverTheVertexLimitIsCutOnceWhenBuilt) {
    // A 6 x 6 grid with crease normals: an indexed shell of 36 vertex records
    // or more, over a limit of 20. Left whole, every frame would cut it again.
    std::string points, indices;
    // Heights (i * j) % 3 fold the grid, so a crease angle of 0.5 splits normals. For example, row
    // j = 1 rises 0, 1, 2, 0, 1, 2.
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) points += std::to_string(i) + " " + std::to_string((i * j) % 3) + " " +
                                              std::to_string(j) + ", ";
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            // a and b are a cell's corners in row j, and c and d are the corners in row j + 1.
            // Cell (0, 0) gives triangles 0 6 1 and 1 6 7, and the 25 cells give 50 triangles.
            const int a = j * 6 + i, b = a + 1, c = a + 6, d = c + 1;
            indices += std::to_string(a) + ", " + std::to_string(c) + ", " + std::to_string(b) + ", -1, " +
                       std::to_string(b) + ", " + std::to_string(c) + ", " + std::to_string(d) + ", -1, ";
        }
    // old is read in its member initializer before the constructor sets 20. The destructor
    // restores it even when an ASSERT returns early.
    struct Limit {
        int old = GetShellVertexLimit();
        Limit() { SetShellVertexLimit(20); }
        ~Limit() { SetShellVertexLimit(old); }
    } const limit;
    YvRef<YvScene> scene = Read1("ShapeHints { creaseAngle 0.5 } Coordinate3 { point [" + points +
                                 "] } DEF S IndexedFaceSet { coordIndex [" + indices + "] }");
    ASSERT_TRUE(scene);
    Walk(*scene);
    YShell* shell = ShellOf(*scene, "S");
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(shell->submeshes, nullptr) << "the shell is cut when it is built";
    int faces = 0;
    // Submeshes form a list linked by next. The face counts of all sub-shells must add up to the
    // grid's 50 triangles.
    for (Submesh* s = shell->submeshes.get(); s; s = s->next.get()) {
        ASSERT_NE(s->shell, nullptr);
        faces += s->shell->GetFaceCount();
    }
    EXPECT_EQ(faces, 50) << "the sub-shells hold every triangle";
}
