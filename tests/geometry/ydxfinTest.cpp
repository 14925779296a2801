// The DXF importer: small drawings written by the tests (LF and CR LF line
// ends) read into a group database, the messages on both streams, the colour
// table and the extrusion matrix.
#include "geometry/ydxfin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/YShell.h"
#include "support/TempDir.h"
#include "geometry/YShellGeometry.h"
#include "vrml/YWorld.h"

namespace {

// A drawing as text: groups appended as code and value lines.
struct Drawing {
    std::string text;
    // Appends one group as two lines: the code right-aligned to width three, then the value. For
    // example, code 8 with "L1" adds "  8\nL1\n", and code 1071 takes four digits. It returns the
    // drawing so that groups chain.
    Drawing& operator()(int code, const std::string& value) {
        char line[16];
        std::snprintf(line, sizeof line, "%3d\n", code);
        text += line + value + "\n";
        return *this;
    }
    // Emits a LINE entity whose z coordinates are always "0". A negative colour leaves group 62
    // out. std::to_string writes floats with six decimals, so 1 becomes "1.000000".
    Drawing& Line(const char* layer, int color, float x0, float y0, float x1, float y1) {
        (*this)(0, "LINE")(8, layer);
        if (color >= 0) (*this)(62, std::to_string(color));
        return (*this)(10, std::to_string(x0))(20, std::to_string(y0))(30, "0")(11, std::to_string(x1))(
            21, std::to_string(y1))(31, "0");
    }
    // Puts '\r' before every '\n', so "  0\nEOF\n" becomes "  0\r\nEOF\r\n". The same drawing can
    // then be read with either line end.
    std::string WithCrLf() const {
        std::string out;
        for (char c : text) {
            if (c == '\n') out += '\r';
            out += c;
        }
        return out;
    }
};

// Writes the text to a file, reads it and keeps what went to both streams.
struct Import {
    // The file is written in binary mode so CR LF bytes reach the reader unchanged. Both streams
    // are captured only around Read, and each captured text is fetched before the constructor
    // returns.
    Import(const std::string& text, const char* name = "drawing.dxf") {
        const std::string path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Read gives 0 for the drawings here, including the malformed ones, and -1 when the file
        // cannot be opened.
        result = ydxfin::Read(path.c_str(), world);
        err = testing::internal::GetCapturedStderr();
        out = testing::internal::GetCapturedStdout();
    }
    // Searches only the direct children, in order, and returns the first whose name matches.
    // Unnamed children are skipped. A null parent or no match gives nullptr.
    YGroup* Child(YGroup* parent, const char* name) const {
        for (YGroup* c = parent ? parent->firstChild : nullptr; c; c = c->nextSibling)
            if (c->Name() && std::string(c->Name()) == name) return c;
        return nullptr;
    }
    // The importer's "model" group under the root, which holds the layer groups; nullptr when it
    // is absent.
    YGroup* Model() { return Child(world.Root(), "model"); }

    TempDir dir;
    YWorld world;
    int result = 0;
    std::string out, err;
};

// Counts direct children only, and gives 0 for a null group.
int CountChildren(YGroup* g) {
    int n = 0;
    for (YGroup* c = g ? g->firstChild : nullptr; c; c = c->nextSibling) ++n;
    return n;
}

// Every geometry of a kind below g, its own included.
template <class T>
void Collect(YGroup* g, std::vector<T*>& found) {
    // Depth first: the group's own geometries come before its children's. g must not be null. The
    // cast is applied only to geometries that IsA reports as T.
    for (YGeometry* geometry = g->geometries; geometry; geometry = geometry->next)
        if (geometry->IsA(&T::classType)) found.push_back(static_cast<T*>(geometry));
    for (YGroup* c = g->firstChild; c; c = c->nextSibling) Collect(c, found);
}

// A null group or a missing face colour gives (-1,-1,-1), a colour no case expects, so ExpectNear
// reports it instead of crashing.
Point3 FaceColorOf(YGroup* g) {
    auto* color = static_cast<YFaceColor*>(g ? g->FindAttribute(kYAttrFaceColor) : nullptr);
    return color ? color->color : Point3(-1, -1, -1);
}

// Each component is compared within 1e-5, and name labels the failure.
void ExpectNear(const Point3& got, const Point3& want, const std::string& name) {
    EXPECT_NEAR(got.x, want.x, 1e-5) << name;
    EXPECT_NEAR(got.y, want.y, 1e-5) << name;
    EXPECT_NEAR(got.z, want.z, 1e-5) << name;
}

// Layers, colours, a block and an insertion array.
Drawing Sample() {
    Drawing d;
    // A 999 comment group and a header section come first; the reader must pass over both without
    // creating anything.
    d(999, "written by a test")(0, "SECTION")(2, "HEADER")(9, "$ACADVER")(1, "AC1009")(0, "ENDSEC");
    // A layer table with two entries: green with colour 3 and plain with colour 7.
    d(0, "SECTION")(2, "TABLES")(0, "TABLE")(2, "LAYER")(70, "2");
    d(0, "LAYER")(2, "green")(70, "0")(62, "3")(6, "CONTINUOUS");
    d(0, "LAYER")(2, "plain")(70, "0")(62, "7")(6, "CONTINUOUS")(0, "ENDTAB")(0, "ENDSEC");
    // Block "post" has base point (1,2,0), which its group's matrix must move to the origin.
    d(0, "SECTION")(2, "BLOCKS")(0, "BLOCK")(8, "0")(2, "post")(70, "0")(10, "1")(20, "2")(30, "0");
    d.Line("0", -1, 0, 0, 0, 1);
    d(0, "ENDBLK")(8, "0")(0, "ENDSEC");
    d(0, "SECTION")(2, "ENTITIES");
    // Two red lines on one layer, so both must end up in one colour group.
    d.Line("L1", 1, 0, 0, 1, 0).Line("L1", 1, 1, 0, 1, 1);
    d.Line("a/b.c", 7, 0, 0, 2, 2);
    // Insertion at (5,0,0) with 70=2 columns, 71=3 rows, column spacing 1 (44) and row spacing 2
    // (45). That gives 2 x 3 = 6 instances, with y in {0,1} and x in {5,7,9}.
    d(0, "INSERT")(8, "green")(2, "post")(10, "5")(20, "0")(30, "0")(70, "2")(71, "3")(44, "1")(45, "2");
    d(0, "ENDSEC")(0, "EOF");
    return d;
}

}  // namespace

TEST(ydxfin, ReadsLayersColoursBlocksAndInserts) {
    const Drawing d = Sample();
    // The whole check runs once on LF text and once on the CR LF copy.
    for (const std::string& text : {d.text, d.WithCrLf()}) {
        const bool crlf = text.find('\r') != std::string::npos;
        const std::string name = crlf ? "CR LF" : "LF";
        Import in(text);
        EXPECT_EQ(in.result, 0) << name;
        EXPECT_EQ(in.err, "") << name;
        // OpenDepth 0 means every group the importer opened was closed again.
        EXPECT_EQ(in.world.OpenDepth(), 0) << name;
        EXPECT_TRUE(in.Child(in.world.Root(), "\\STYLES")) << name;
        YGroup* model = in.Model();
        ASSERT_TRUE(model) << name;

        // The layer table: every layer's group exists, coloured unless white.
        ExpectNear(FaceColorOf(in.Child(model, "green")), {0, 1, 0}, name + " green layer");
        ASSERT_TRUE(in.Child(model, "plain")) << name;
        EXPECT_EQ(in.Child(model, "plain")->FindAttribute(kYAttrFaceColor), nullptr) << name;

        // Two red lines: one layer group, one colour group holding one shell of
        // both, so that the shell takes the group's colour.
        YGroup* l1 = in.Child(model, "L1");
        ASSERT_TRUE(l1) << name;
        // The only child is the colour group that holds both lines.
        EXPECT_EQ(CountChildren(l1), 1) << name;
        YGroup* red = in.Child(l1, "_c1");
        ASSERT_TRUE(red) << name;
        ExpectNear(FaceColorOf(red), {1, 0, 0}, name + " _c1");
        std::vector<YShellGeometry*> shells;
        Collect(l1, shells);
        ASSERT_EQ(shells.size(), 1u) << name;
        EXPECT_EQ(shells[0]->group, red) << name;
        // Two lines of two vertices each give 4 vertices and one face per line.
        EXPECT_EQ(shells[0]->shell->GetVertexCount(), 4) << name;
        EXPECT_EQ(shells[0]->shell->GetFaceCount(), 2) << name;

        // A safe name, and white gives no colour group.
        YGroup* safe = in.Child(model, "a_b_c");
        ASSERT_TRUE(safe) << name;
        EXPECT_EQ(in.Child(safe, "_c7"), nullptr) << name;

        // The block, moved by minus its base point, and six instances of it.
        YGroup* post = in.Child(in.Child(in.world.Root(), "\\BLOCKS"), "post");
        ASSERT_TRUE(post) << name;
        // Applying the block matrix to the base point (1,2,0) gives the origin, i.e. a translation
        // by (-1,-2,0).
        auto* base = static_cast<YMatrix*>(post->FindAttribute(kYAttrMatrix));
        ASSERT_TRUE(base) << name;
        ExpectNear(TransformPoint(base->matrix, {1, 2, 0}), {0, 0, 0}, name + " base point");
        std::vector<YInstance*> instances;
        Collect(in.Child(model, "green"), instances);
        ASSERT_EQ(instances.size(), 6u) << name;
        std::vector<Point3> places;
        for (YInstance* i : instances) {
            EXPECT_EQ(i->instanced, post) << name;
            auto* m = static_cast<YMatrix*>(i->group->FindAttribute(kYAttrMatrix));
            ASSERT_TRUE(m) << name;
            // Applying each instance's own matrix to the origin gives its cell's place.
            places.push_back(TransformPoint(m->matrix, {0, 0, 0}));
        }
        // Column spacing along y, row spacing along x, from the insertion point.
        for (const Point3& want : {Point3(5, 0, 0), Point3(9, 1, 0), Point3(7, 0, 0)}) {
            bool found = false;
            for (const Point3& p : places) found = found || (p - want).Length() < 1e-5f;
            EXPECT_TRUE(found) << name << " cell at " << want.x << " " << want.y;
        }
    }
}

TEST(ydxfin, MessagesAndRecovery) {
    // Builds the exact message the importer prints; %lf writes 1e31 out in full decimal digits.
    auto TooLarge = [](double value) {
        char text[128];
        std::snprintf(text, sizeof text, "dxfin: number exceeds float range : %lf \n", value);
        return std::string(text);
    };
    struct Case {
        const char* name;
        std::string text;
        std::string err;  // a part of the error stream, empty for none
    };
    Drawing noEof;
    noEof(0, "SECTION")(2, "ENTITIES").Line("L", 1, 0, 0, 1, 1);
    Drawing huge;
    // Both a positive and a negative out-of-range value are given, so the clamping is checked in
    // both directions.
    huge(0, "SECTION")(2, "ENTITIES")(0, "POINT")(8, "L")(10, "1e31")(20, "-1e31")(30, "0")(0, "ENDSEC")(0, "EOF");
    Drawing bad;
    // Group 5 stands where the section name, group 2, is expected.
    bad(0, "SECTION")(5, "AB")(0, "EOF");
    Drawing longLine;
    // A 3000-character comment value must be read as one group, with nothing written to the error
    // stream.
    longLine(999, std::string(3000, 'x'))(0, "SECTION")(2, "ENTITIES").Line("L", 1, 0, 0, 1, 1);
    longLine(0, "ENDSEC")(0, "EOF");
    const Case cases[] = {
        {"missing EOF", noEof.text, "DXFIN:Unexepected end of file \n"},
        {"number too large", huge.text, TooLarge(1e31)},
        {"section expected", bad.text, "Bad DXF File: Section expected !"},
        {"long comment line", longLine.text, ""},
    };
    for (const Case& c : cases) {
        Import in(c.text);
        // These malformed files still return 0; only an unopenable file gives -1.
        EXPECT_EQ(in.result, 0) << c.name;
        EXPECT_EQ(in.world.OpenDepth(), 0) << c.name;
        if (c.err.empty()) {
            EXPECT_EQ(in.err, "") << c.name;
        } else {
            // The error stream only has to contain the expected text, so other messages around it
            // do not fail the case.
            EXPECT_NE(in.err.find(c.err), std::string::npos) << c.name << ": " << in.err;
        }
    }

    // The entity before a missing EOF is complete.
    Import cut(noEof.text);
    std::vector<YShellGeometry*> shells;
    Collect(cut.Model(), shells);
    ASSERT_EQ(shells.size(), 1u);
    // The single line read before the cut gives one face.
    EXPECT_EQ(shells[0]->shell->GetFaceCount(), 1);

    // 1e31 is read as 1e30, -1e31 as -1e30.
    Import big(huge.text);
    shells.clear();
    Collect(big.Model(), shells);
    ASSERT_EQ(shells.size(), 1u);
    // Scaling by 1e-30 turns 1e30 into 1, so the 1e-5 tolerance compares the clamped values
    // relatively.
    ExpectNear(shells[0]->shell->GetVertices()[0] * 1e-30f, {1, -1, 0}, "clamped point");

    // A file that cannot be opened creates nothing.
    YWorld world;
    EXPECT_EQ(ydxfin::Read("/nonexistent/drawing.dxf", world), -1);
    // The world's root stays without children.
    EXPECT_EQ(world.Root()->firstChild, nullptr);
}

// Polylines beyond the old fixed buffer, polyface faces naming missing
// vertices, meshes claiming more vertices than read.
TEST(ydxfin, PolylinesAndMeshes) {
    Drawing d;
    d(0, "SECTION")(2, "ENTITIES");
    // Group 66=1 announces following vertices and 70=0 makes an open polyline. Its 400 vertices
    // give 399 segment faces.
    d(0, "POLYLINE")(8, "long")(66, "1")(70, "0");
    for (int i = 0; i < 400; ++i) d(0, "VERTEX")(8, "long")(10, std::to_string(i))(20, "0")(30, "0");
    d(0, "SEQEND");
    // Flag 64 marks a polyface with 3 vertices (71). Colour 5, blue, is the mesh colour that faces
    // without their own colour take.
    d(0, "POLYLINE")(8, "face")(62, "5")(66, "1")(70, "64")(71, "3")(72, "2");
    // Flag 192 marks these as polyface vertices; i % 2 alternates y between 0 and 1.
    for (int i = 0; i < 3; ++i) d(0, "VERTEX")(10, std::to_string(i))(20, std::to_string(i % 2))(30, "0")(70, "192");
    // A face record whose negative index -2 must still be accepted. With no colour of its own it
    // takes the mesh's blue.
    d(0, "VERTEX")(70, "128")(71, "1")(72, "-2")(73, "3");
    // This face names vertex 9 of 3, so it is dropped and its red colour never appears.
    d(0, "VERTEX")(70, "128")(62, "1")(71, "1")(72, "2")(73, "9");
    // Colour 3 gives this face its own green.
    d(0, "VERTEX")(70, "128")(62, "3")(71, "3")(72, "2")(73, "1");
    d(0, "SEQEND");
    // A 3 x 3 mesh (flag 16) needs nine vertices; with only four read it yields no shell.
    d(0, "POLYLINE")(8, "mesh")(66, "1")(70, "16")(71, "3")(72, "3");
    for (int i = 0; i < 4; ++i) d(0, "VERTEX")(10, std::to_string(i))(20, "0")(30, "0")(70, "64");
    d(0, "SEQEND");
    // A 2 x 2 mesh with four vertices gives one quad face.
    d(0, "POLYLINE")(8, "grid")(66, "1")(70, "16")(71, "2")(72, "2");
    for (int i = 0; i < 4; ++i) d(0, "VERTEX")(10, std::to_string(i / 2))(20, std::to_string(i % 2))(30, "0")(70, "64");
    d(0, "SEQEND")(0, "ENDSEC")(0, "EOF");
    Import in(d.WithCrLf());
    EXPECT_EQ(in.err, "");
    // Returns an empty list when the layer's group does not exist.
    auto shellsOf = [&](const char* layer) {
        std::vector<YShellGeometry*> shells;
        if (YGroup* g = in.Child(in.Model(), layer)) Collect(g, shells);
        return shells;
    };
    auto polyline = shellsOf("long");
    ASSERT_EQ(polyline.size(), 1u);
    EXPECT_EQ(polyline[0]->shell->GetVertexCount(), 400);
    EXPECT_EQ(polyline[0]->shell->GetFaceCount(), 399);
    // The vertices keep file order, so the last one has x = 399.
    EXPECT_EQ(polyline[0]->shell->GetVertices()[399].x, 399);

    auto face = shellsOf("face");
    ASSERT_EQ(face.size(), 1u);
    YShell* mesh = face[0]->shell.get();
    EXPECT_EQ(mesh->GetVertexCount(), 3);
    ASSERT_EQ(mesh->GetFaceCount(), 2);  // the face naming vertex 9 is dropped
    ASSERT_EQ(mesh->GetFaceColors().count, 2);
    ExpectNear(mesh->GetFaceColors()[0], {0, 0, 1}, "mesh colour");
    ExpectNear(mesh->GetFaceColors()[1], {0, 1, 0}, "face's own colour");

    EXPECT_TRUE(shellsOf("mesh").empty());
    auto grid = shellsOf("grid");
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_EQ(grid[0]->shell->GetFaceCount(), 1);
}

TEST(ydxfin, GroupValueTypesAndTrace) {
    struct Case {
        int code;
        int type;
    };
    // Each code is mapped to its value type; a negative code falls back to string.
    const Case cases[] = {
        {0, kDxfString},    {8, kDxfString},  {10, kDxfFloat},  {59, kDxfFloat},    {62, kDxfInt16},
        {79, kDxfInt16},    {100, kDxfString}, {210, kDxfFloat}, {239, kDxfFloat},  {999, kDxfString},
        {1005, kDxfString}, {1010, kDxfFloat}, {1060, kDxfInt16}, {1071, kDxfInt32}, {-5, kDxfString},
    };
    for (const Case& c : cases) EXPECT_EQ(DxfGroupReader::TypeOfCode(c.code), c.type) << "code " << c.code;

    TempDir dir;
    const std::string path = dir / "groups.dxf";
    // Five CR LF groups; the last is code 1 with an empty value.
    std::ofstream(path, std::ios::binary) << "  0\r\nSECTION\r\n 10\r\n1.5\r\n 62\r\n-3\r\n1071\r\n70000\r\n  1\r\n\r\n";
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_TRUE(f);
    DxfGroupReader reader(f);
    testing::internal::CaptureStdout();
    // Each group is traced right after it is read, as "code\t:value\n". The float prints with six
    // decimals and the empty string leaves nothing after the colon.
    for (int i = 0; i < 5; ++i) {
        reader.getgroup();
        reader.trace();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    std::fclose(f);
    EXPECT_EQ(out, "0\t:SECTION\n10\t:1.500000\n62\t:-3\n1071\t:70000\n1\t:\n");
}

TEST(ydxfin, ColourTable) {
    struct Case {
        int index;
        Point3 want;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},       {1, {1, 0, 0}},          {5, {0, 0, 1}},          {7, {1, 1, 1}},
        {10, {1, 0, 0}},      {11, {1, 0.5f, 0.5f}},   {12, {0.65f, 0, 0}},     {250, {0.33f, 0.33f, 0.33f}},
        {255, {1.0f, 1.0f, 1.0f}}, {90, {0, 1, 0}},
    };
    // The indices cover black (0), the basic colours, the first ramp entries, a grey and white at
    // 255.
    for (const Case& c : cases) ExpectNear(DxfAciColor(c.index), c.want, "index " + std::to_string(c.index));
}

TEST(ydxfin, ObjectCoordinatesToWorld) {
    struct Case {
        Point3 normal, point, want;
    };
    // The normal's length does not matter: -5 gives the same result as -1. The normal (1,0,0) maps
    // (1,2,3) to (3,1,2).
    const Case cases[] = {
        {{0, 0, 1}, {1, 2, 3}, {1, 2, 3}},
        {{0, 0, -1}, {1, 2, 3}, {-1, 2, -3}},
        {{0, 0, -5}, {1, 2, 3}, {-1, 2, -3}},
        {{1, 0, 0}, {1, 2, 3}, {3, 1, 2}},
    };
    for (const Case& c : cases)
        ExpectNear(TransformPoint(DxfOcsMatrix(c.normal), c.point), c.want, "normal z " + std::to_string(c.normal.z));
}

// An entity with another extrusion: its group gets the matrix (with the message
// on the standard output); a single insertion combines it with its own.
TEST(ydxfin, ExtrudedEntities) {
    Drawing d;
    d(0, "SECTION")(2, "ENTITIES");
    // Object coordinates (1,2,3) under the extrusion (0,0,-1) become (-1,2,-3) in the world.
    d(0, "INSERT")(8, "turned")(2, "b")(10, "1")(20, "2")(30, "3")(210, "0")(220, "0")(230, "-1");
    d(0, "CIRCLE")(8, "round")(10, "0")(20, "0")(30, "0")(40, "1")(210, "1")(220, "0")(230, "0");
    d(0, "ENDSEC")(0, "EOF");
    Import in(d.text);
    // The message for a non-default extrusion goes to the standard output, not the error stream.
    EXPECT_NE(in.out.find(" append eks transformation for normal : 0.000000 0.000000 -1.000000 \n"),
              std::string::npos)
        << in.out;
    std::vector<YInstance*> instances;
    Collect(in.Model(), instances);
    ASSERT_EQ(instances.size(), 1u);
    auto* m = static_cast<YMatrix*>(instances[0]->group->FindAttribute(kYAttrMatrix));
    ASSERT_TRUE(m);
    ExpectNear(TransformPoint(m->matrix, {0, 0, 0}), {-1, 2, -3}, "insertion point in world coordinates");
    YGroup* round = in.Child(in.Model(), "round");
    ASSERT_TRUE(round && round->firstChild);
    // The circle's matrix sits on the layer group's first child, not on the layer group itself.
    auto* ocs = static_cast<YMatrix*>(round->firstChild->FindAttribute(kYAttrMatrix));
    ASSERT_TRUE(ocs);
    ExpectNear(TransformPoint(ocs->matrix, {1, 2, 3}), {3, 1, 2}, "circle's object coordinates");
}
