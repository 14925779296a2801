// The shell-to-VRML converters: index lists (reversed, holes, empty faces),
// crease angle and colours of whole-shell face sets, attribute index lists of
// indexed shells, one face set per face, one shape per face colour, and the
// material copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Matrix4.h"
#include "geometry/YShellI.h"
#include "nodes/geometry/ShellToVrml.h"
#include "vrml/YTraversal.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNodeRef.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvPolygon.h"
#include "nodes/geometry/YvShape.h"

namespace {

// An outer square 0..4 and an inner square 1..2, both in z = 0, so faces can use the inner one as
// a hole.
const Point3 kPoints[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}};

// Field values as a vector; an empty field gives an empty vector.
std::vector<int32_t> Values(const YvMFInt32& f) {
    return std::vector<int32_t>(f.getValues(), f.getValues() + f.getNum());
}

}  // namespace

TEST(ShellToVrml, IndexListsFollowTheFaceList) {
    struct Case {
        const char* name;
        std::vector<int32_t> faces;
        bool reverse;
        std::vector<int32_t> coordIndex;
    };
    // A face list is a count followed by that many indices; a negative count such as -4 starts a
    // hole, written as its own face ending in -1, and a count of 0 adds a lone -1, so 3 0 1 2 0 3
    // 1 2 3 becomes 0 1 2 -1 -1 1 2 3 -1.
    const Case cases[] = {
        {"triangle", {3, 0, 1, 2}, false, {0, 1, 2, -1}},
        {"triangle reversed", {3, 0, 1, 2}, true, {2, 1, 0, -1}},
        {"a hole is a face of its own", {4, 0, 1, 2, 3, -4, 4, 5, 6, 7}, false, {0, 1, 2, 3, -1, 4, 5, 6, 7, -1}},
        {"an empty face is a lone -1", {3, 0, 1, 2, 0, 3, 1, 2, 3}, false, {0, 1, 2, -1, -1, 1, 2, 3, -1}},
    };
    for (const Case& c : cases) {
        YvRef<YShell> plain(new YShell(8, kPoints, int(c.faces.size()), c.faces.data()));
        YvRef<YvPolygon> polygon(ShellToPolygon(*plain, c.reverse, nullptr, nullptr, true));
        EXPECT_EQ(Values(polygon->coordIndex), c.coordIndex) << c.name << " (polygon)";
        YvRef<YShellI> indexed(new YShellI(8, kPoints, int(c.faces.size()), c.faces.data(), false));
        // The plain polygon path and the indexed shell path must give the same coordIndex, and a
        // shell without vertex records gives no colour, texture or normal index lists.
        YvRef<Yv2IndexedFaceSet> set(ShellIToIndexedFaceSet(*indexed, c.reverse, nullptr, nullptr, true, false));
        EXPECT_EQ(Values(set->coordIndex), c.coordIndex) << c.name << " (indexed shell)";
        EXPECT_EQ(set->colorIndex.getNum(), 0) << c.name;
        EXPECT_EQ(set->texCoordIndex.getNum(), 0) << c.name;
        EXPECT_EQ(set->normalIndex.getNum(), 0) << c.name;
    }
}

TEST(ShellToVrml, CreaseAngleAndColoursOfAFaceSet) {
    // Two triangles over points 0 to 3, so face colours give two entries and vertex colours four.
    const int32_t faces[] = {3, 0, 1, 2, 3, 0, 2, 3};
    const Point3 vertexColours[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    const Point3 faceColours[2] = {{1, 1, 0}, {0, 1, 1}};
    struct Case {
        const char* name;
        bool faceted, withVertexColours, withFaceColours;
        float crease;
        bool color, perVertex;
    };
    // Smooth shells get crease 3.16 and faceted ones 0; face colours alone give colorPerVertex
    // FALSE with two colours, and when both kinds are set the four vertex colours win.
    const Case cases[] = {
        {"smooth without colours", false, false, false, 3.16f, false, true},
        {"flat shaded", true, false, false, 0, false, true},
        {"face colours", true, false, true, 0, true, false},
        {"vertex colours win", true, true, true, 0, true, true},
    };
    for (const Case& c : cases) {
        YvRef<YShellI> shell(new YShellI(4, kPoints, 8, faces, false));
        if (c.faceted) shell->props |= YShell::kFaceted;
        if (c.withVertexColours) shell->SetVertexColors(4, vertexColours);
        if (c.withFaceColours) shell->SetFaceColors(2, faceColours);
        YvRef<Yv2IndexedFaceSet> set(ShellIToIndexedFaceSet(*shell, false, nullptr, nullptr, false, false));
        EXPECT_FLOAT_EQ(set->creaseAngle.getValue(), c.crease) << c.name;
        EXPECT_FALSE(set->solid.getValue()) << c.name;
        EXPECT_EQ(set->color.getValue() != nullptr, c.color) << c.name;
        if (c.color) {
            EXPECT_EQ(set->colorPerVertex.getValue(), c.perVertex) << c.name;
            auto* color = static_cast<YvColor*>(set->color.getValue());
            EXPECT_EQ(color->color.getNum(), c.perVertex ? 4 : 2) << c.name;
        }
        EXPECT_EQ(set->colorIndex.getNum(), 0) << c.name;
    }
}

TEST(ShellToVrml, RecordIndicesAreWrittenOnlyWhereTheyDiffer) {
    const int32_t faces[] = {3, 0, 1, 2};
    const Point3 colours[2] = {{1, 0, 0}, {0, 1, 0}};
    YvRef<YShellI> shell(new YShellI(3, kPoints, 4, faces, false));
    shell->SetVertexColors(2, colours);
    // The records are made owned before they are edited.
    shell->vertexRecords.MakeOwned();
    // Vertex 2 takes colour 1 and vertex 1 takes normal 0, so both lists depart from 0 1 2 and are
    // written as 0 1 1 -1 and 0 0 2 -1, while the unchanged texture coordinate list stays empty.
    shell->vertexRecords[2].color = 1;
    shell->vertexRecords[1].normal = 0;
    YvRef<Yv2IndexedFaceSet> set(ShellIToIndexedFaceSet(*shell, false, nullptr, nullptr, true, false));
    EXPECT_EQ(Values(set->colorIndex), (std::vector<int32_t>{0, 1, 1, -1}));
    EXPECT_EQ(Values(set->normalIndex), (std::vector<int32_t>{0, 0, 2, -1}));
    EXPECT_EQ(set->texCoordIndex.getNum(), 0);
    // With the last flag set, no colour node is made and no normal index list is written.
    YvRef<Yv2IndexedFaceSet> plain(ShellIToIndexedFaceSet(*shell, false, nullptr, nullptr, true, true));
    EXPECT_EQ(plain->color.getValue(), nullptr) << "no colours asked";
    EXPECT_EQ(plain->normalIndex.getNum(), 0) << "no colours asked";
}

TEST(ShellToVrml, OneFaceSetPerFace) {
    YTraversal t;
    struct Case {
        const char* name;
        std::vector<int32_t> faces;
        std::vector<std::vector<float>> firstX;  // x of each set's coordinates
    };
    // The quad with a hole gives two sets, the outer square (x 0 4 4 0) and the hole (x 1 2 2 1),
    // while the two-index line face gives none; lines alone give no set and the call returns
    // false.
    const Case cases[] = {
        {"a quad with a hole and a line", {4, 0, 1, 2, 3, -4, 4, 5, 6, 7, 2, 0, 1},
         {{0, 4, 4, 0}, {1, 2, 2, 1}}},
        {"lines only", {2, 0, 1, 2, 1, 2, 1, 3}, {}},
    };
    for (const Case& c : cases) {
        for (bool indexed : {false, true}) {
            YvRef<YShell> shell(indexed ? new YShellI(8, kPoints, int(c.faces.size()), c.faces.data(), false)
                                        : new YShell(8, kPoints, int(c.faces.size()), c.faces.data()));
            YvMFNode out;
            // The list starts empty, so its count is only what ShellToFaceSets appended.
            out.allocValues(0);
            EXPECT_EQ(ShellToFaceSets(t, *shell, true, true, nullptr, nullptr, out), !c.firstX.empty()) << c.name;
            ASSERT_EQ(out.getNum(), int(c.firstX.size())) << c.name;
            for (int i = 0; i < out.getNum(); ++i) {
                auto* set = static_cast<Yv2IndexedFaceSet*>(out.get1Value(i));
                auto* coord = static_cast<YvCoordinate*>(set->coord.getValue());
                ASSERT_EQ(coord->point.getNum(), int(c.firstX[size_t(i)].size())) << c.name;
                for (int k = 0; k < coord->point.getNum(); ++k)
                    EXPECT_EQ(coord->point.get1Value(k).x, c.firstX[size_t(i)][size_t(k)]) << c.name;
                // Each set renumbers its own four corners from 0 and lists them reversed as 3 2 1
                // 0.
                EXPECT_EQ(Values(set->coordIndex), (std::vector<int32_t>{3, 2, 1, 0, -1})) << c.name;
                EXPECT_TRUE(set->getShell() != nullptr) << c.name << ": shell built at once";
            }
        }
    }
}

TEST(ShellToVrml, OneShapePerFaceColourLastColourFirst) {
    const int32_t faces[] = {3, 0, 1, 2, 3, 0, 2, 3, 3, 4, 5, 6};
    // Faces 0 and 2 share red and face 1 is green, so two shapes result: green first with one face
    // (4 indices), then red with two faces (8 indices).
    const Point3 colours[3] = {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    YvRef<YShellI> shell(new YShellI(8, kPoints, 12, faces, false));
    shell->SetFaceColors(3, colours);
    YvRef<Yv2Material> templ(new Yv2Material());
    templ->emissiveColor.setValue(0, 0.5f, 0);
    YvMFNode out;
    out.allocValues(0);
    ASSERT_TRUE(ShellToShapesByColor(*shell, templ.get(), nullptr, kYvNotApplied, false, false, false, out));
    ASSERT_EQ(out.getNum(), 2);
    const Point3 want[2] = {{0, 1, 0}, {1, 0, 0}};
    const int wantFaces[2] = {1, 2};
    for (int i = 0; i < 2; ++i) {
        auto* shape = static_cast<YvShape*>(out.get1Value(i));
        auto* appearance = static_cast<YvAppearance*>(shape->appearance.getValue());
        auto* material = static_cast<Yv2Material*>(appearance->material.getValue());
        EXPECT_EQ(material->diffuseColor.red, want[i].x) << i;
        EXPECT_EQ(material->diffuseColor.green, want[i].y) << i;
        // The template's emissive colour is copied into each shape's material, while the face
        // colour becomes its diffuse colour.
        EXPECT_EQ(material->emissiveColor.green, 0.5f) << i << ": emissive of the template";
        EXPECT_EQ(appearance->texture.getValue(), nullptr) << i;
        auto* set = static_cast<Yv2IndexedFaceSet*>(shape->geometry.getValue());
        EXPECT_EQ(set->coordIndex.getNum(), 4 * wantFaces[i]) << i;
        EXPECT_FALSE(set->solid.getValue()) << i;
    }
}

TEST(ShellToVrml, CopyMaterialKeepsWhatDiffersFromTheDefaults) {
    YvRef<Yv2Material> templ(new Yv2Material());
    templ->emissiveColor.setValue(0, 0.5f, 0);
    templ->shininess.setValue(0.2f);
    YvRef<Yv2Material> copy(CopyMaterial(templ.get()));
    EXPECT_EQ(copy->emissiveColor.green, 0.5f);
    EXPECT_FALSE(copy->emissiveColor.isDefault());
    // A field set to its default value, here shininess 0.2, counts as default in the copy, while
    // the changed emissive colour does not.
    EXPECT_TRUE(copy->shininess.isDefault()) << "set, but to the default value";
    EXPECT_TRUE(copy->diffuseColor.isDefault());
    // Both null and kYvNotApplied give a material with every default, such as diffuse red 0.8.
    for (YvNode* none : {static_cast<YvNode*>(nullptr), kYvNotApplied}) {
        YvRef<Yv2Material> plain(CopyMaterial(none));
        EXPECT_TRUE(plain->emissiveColor.isDefault());
        EXPECT_EQ(plain->diffuseColor.red, 0.8f);
    }
}

// The subset and record builders pick their entries in list order and build
// what the plain builder makes of the picked entries.
TEST(ShellToVrml, SubsetAndRecordBuilders) {
    PointArray array;
    for (const Point3& p : {Point3(0, 0, 0), Point3(1, 2, 3), Point3(4, 5, 6)}) array.Append(p);
    const int32_t pick[] = {2, 0, 7};  // 7 lies outside: 0 0 0
    // Record fields are read in the order coordinate, normal, colour, texture coordinate: byRecord
    // starts with record 1, whose fields 0 2 2 0 give a0, a2, a2, a0 as the first entry of each
    // list below.
    const VertexRecord records[] = {{2, 1, 0, 1}, {0, 2, 2, 0}};
    const int32_t byRecord[] = {1, 0, 9};  // record 9 does not exist: 0 0 0
    Matrix4 move;
    move.SetIdentity();
    // Element 12 is the x translation, so coordinates move 10 along x; both sides of each case use
    // the same matrix.
    move.m[12] = 10;
    auto list = [](std::initializer_list<Point3> points) {
        PointArray out;
        for (const Point3& p : points) out.Append(p);
        return out;
    };
    const Point3 zero(0, 0, 0), a0(0, 0, 0), a1(1, 2, 3), a2(4, 5, 6);
    // The YvRef takes the new node so it is released once its field has been read out as text.
    auto text = [](YvNode* node, const char* field) {
        YvRef<YvNode> hold(node);
        YvString s;
        node->getField(node->getFieldData()->findField(field))->get(s);
        return std::string(s.getString());
    };
    struct Case {
        const char* name;
        std::string got, want;
    };
    const Case cases[] = {
        {"coordinate subset", text(MakeCoordinateNodeSubset(array, 3, pick, &move), "point"),
         text(MakeCoordinateNode(list({a2, a0, zero}), &move), "point")},
        {"normal subset", text(MakeNormalNodeSubset(array, 3, pick, nullptr), "vector"),
         text(MakeNormalNode(list({a2, a0, zero}), nullptr), "vector")},
        {"colour subset", text(MakeColorNodeSubset(array, 2, pick), "color"),
         text(MakeColorNode(list({a2, a0})), "color")},
        {"texture coordinate subset", text(MakeTexCoordNodeSubset(array, 3, pick, nullptr), "point"),
         text(MakeTexCoordNode(list({a2, a0, zero}), nullptr), "point")},
        {"coordinates by record", text(MakeCoordinateNodeIndexed(array, 3, byRecord, &move, records, 2), "point"),
         text(MakeCoordinateNode(list({a0, a2, zero}), &move), "point")},
        {"normals by record", text(MakeNormalNodeIndexed(array, 2, byRecord, nullptr, records, 2), "vector"),
         text(MakeNormalNode(list({a2, a1}), nullptr), "vector")},
        {"colours by record", text(MakeColorNodeIndexed(array, 2, byRecord, records, 2), "color"),
         text(MakeColorNode(list({a2, a0})), "color")},
        {"texture coordinates by record", text(MakeTexCoordNodeIndexed(array, 2, byRecord, nullptr, records, 2), "point"),
         text(MakeTexCoordNode(list({a0, a1}), nullptr), "point")},
    };
    for (const Case& c : cases) {
        // Guards against both builders producing the same empty text and passing the comparison.
        EXPECT_FALSE(c.want.empty()) << c.name;
        EXPECT_EQ(c.got, c.want) << c.name;
    }
}

// Normals follow the linear part of the matrix only: a translation beside the
// scale changes neither their length nor their direction.
TEST(ShellToVrml, NormalsIgnoreTheTranslationOfTheMatrix) {
    struct Case {
        const char* name;
        // Normals are divided by the scale rather than multiplied: scale 2 along x turns (1, 0, 0)
        // into (0.5, 0, 0) and scale 4 along y turns (0, 1, 0) into (0, 0.25, 0), with no
        // renormalisation.
        Point3 scale, translation, normal, want;
    } const cases[] = {
        {"scale x 2, move x 10", {2, 1, 1}, {10, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}},
        {"scale y 4, move all", {1, 4, 1}, {3, -7, 5}, {0, 1, 0}, {0, 0.25f, 0}},
        {"move only", {1, 1, 1}, {0, 0, -20}, {0, 0, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        Matrix4 m;
        m.SetScale(c.scale);
        m.m[12] = c.translation.x;
        m.m[13] = c.translation.y;
        m.m[14] = c.translation.z;
        // Reclassifies the matrix after its elements were written directly, so its flags include
        // the translation.
        m.ClassifyFlags();
        PointArray normals;
        normals.Append(c.normal);
        YvRef<YvNode> node(MakeNormalNode(normals, &m));
        const Point3 got = static_cast<Yv2Normal*>(node.get())->vector.get1Value(0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6f) << c.name << " axis " << i;
    }
}
