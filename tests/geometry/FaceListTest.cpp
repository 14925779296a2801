/*
 * Checks the face-list helpers on IntArray lists, where each face is a vertex count followed by
 * that many indices and a negative count marks a hole in the face before it. A table of builder
 * and editor cases runs each lambda on a fresh empty list and compares both the returned value and
 * the exact resulting integers. Further tests run the counting and offset queries on one mixed
 * list, check the halfway blend of two vertex records, and check that four-value point and integer
 * text written to a stream reads back unchanged.
 */
#include "geometry/FaceList.h"

#include "base/AStream.h"
#include "base/YArray.h"
#include "support/StreamCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Appends the values in order, so expected lists can be written as brace literals.
IntArray Make(const std::vector<int32_t>& values) {
    IntArray a;
    for (int32_t v : values) a.Append(v);
    return a;
}

// Copies into a std::vector so that EXPECT_EQ can compare whole lists and print them on failure.
std::vector<int32_t> Ints(const IntArray& a) { return std::vector<int32_t>(a.begin(), a.end()); }

// Builders and editors with their exact resulting lists.
TEST(FaceList, BuildersAndEditors) {
    // run gets an empty list and returns the helper's own result, or 0 for helpers returning
    // nothing; result and list are the expected return value and the expected final contents.
    struct Case {
        const char* name;
        std::function<int(IntArray&)> run;
        int result;
        std::vector<int32_t> list;
    };
    // The doubled -1 becomes a zero-count face, so the expected output holds a 0 between 3,0,1,2
    // and 2,3,4.
    const int32_t vrml[] = {0, 1, 2, -1, -1, 3, 4, -1};
    // The grid cases return the number of integers written. For example, a 2 x 3 grid gives two
    // quads of 5 integers each, so 10. RemoveFaces returns -1 for a face index that is absent, and
    // it cuts a count running past the end.
    const Case cases[] = {
        {"polygon", [](IntArray& l) { return SetPolygon(l, 3); }, 3, {3, 0, 1, 2}},
        {"point faces", [](IntArray& l) { MakePointFaces(l, 2, 4); return 0; }, 0, {1, 2, 1, 3}},
        {"segments of a triangle, a hole and a point",
         [](IntArray& l) { return AppendFaceSegments(l, Make({3, 0, 1, 2, -2, 3, 4, 1, 5}), 0); }, 1,
         {2, 0, 1, 2, 1, 2, 2, 3, 4, 1, 5}},
        {"VRML index list", [&](IntArray& l) { ConvertMinusOneList(l, 8, vrml); return 0; }, 0,
         {3, 0, 1, 2, 0, 2, 3, 4, 0}},
        {"VRML list open at the end, separator first",
         [](IntArray& l) { const int32_t in[] = {-1, 5, 6, 7}; ConvertMinusOneList(l, 4, in); return 0; }, 0,
         {3, 5, 6, 7}},
        {"grid quads", [](IntArray& l) { return MakeGridFaces(l, 2, 3, true, false, false); }, 10,
         {4, 0, 3, 4, 1, 4, 1, 4, 5, 2}},
        {"grid quads wrapping columns", [](IntArray& l) { return MakeGridFaces(l, 2, 2, true, true, false); }, 10,
         {4, 0, 2, 3, 1, 4, 1, 3, 2, 0}},
        {"grid quads wrapping both", [](IntArray& l) { return MakeGridFaces(l, 2, 2, true, true, true); }, 20,
         {4, 0, 2, 3, 1, 4, 1, 3, 2, 0, 4, 2, 0, 1, 3, 4, 3, 1, 0, 2}},
        {"grid triangles", [](IntArray& l) { return MakeGridFaces(l, 2, 2, false, false, false); }, 8,
         {3, 0, 2, 1, 3, 1, 2, 3}},
        {"remove the middle face with its hole",
         [](IntArray& l) { l = Make({1, 0, 3, 1, 2, 3, -1, 4, 2, 5, 6}); return RemoveFaces(l, 1, 1); }, 0,
         {1, 0, 2, 5, 6}},
        {"remove a face that does not exist",
         [](IntArray& l) { l = Make({1, 0}); return RemoveFaces(l, 1, 1); }, -1, {1, 0}},
        {"remove past the end is cut",
         [](IntArray& l) { l = Make({1, 0, 1, 1}); return RemoveFaces(l, 1, 5); }, 0, {1, 0}},
    };
    for (const Case& c : cases) {
        IntArray list;
        EXPECT_EQ(c.run(list), c.result) << c.name;
        EXPECT_EQ(Ints(list), c.list) << c.name;
    }
}

TEST(FaceList, Counts) {
    // A quad, a triangle with a hole, a segment, a zero-count face.
    const IntArray list = Make({4, 0, 1, 2, 3, 3, 0, 1, 2, -3, 4, 5, 6, 2, 7, 8, 0});
    // Start at -1 so the test shows that CountFaceKinds writes both outputs.
    int holes = -1, triangles = -1;
    // The hole is not counted as a face, so the quad, triangle, segment and zero-count face give
    // 4.
    EXPECT_EQ(CountFaceKinds(list, 0, holes, triangles), 4);
    EXPECT_EQ(holes, 1);
    EXPECT_EQ(triangles, 1);
    EXPECT_EQ(CountFacesFrom(list, 5), 3);
    // Each sum lists one term per entry in list order, which makes a wrong count easy to locate.
    EXPECT_EQ(CountFaceListTriangles(list, 0), 2 + 1 + 1 + 0);
    EXPECT_EQ(CountFaceListEdges(list, 0, true), 4 + 3 + 3 + 2);
    EXPECT_EQ(CountFaceListSegments(list, 0), 3 + 2 + 2 + 1);
    // The hole is skipped when numbering faces, so face 2 is the segment at offset 13.
    EXPECT_EQ(FindFaceOffset(list, 2), 13);
    EXPECT_EQ(FindFaceOffset(list, 4), -1);
    // Starting at the triangle at offset 5, one face spans 4 integers plus its 4-integer hole,
    // giving 8.
    EXPECT_EQ(FaceSpanLength(list, 5, 1), 8) << "a face with its hole";
    EXPECT_EQ(FaceSpanLength(list, 5, 9), 12) << "cut at the end";
    // Offset 17 is the list's end, so there is no face there.
    EXPECT_EQ(FaceSpanLength(list, 17, 1), -1);
}

TEST(FaceList, InterpolateVertexInfo) {
    VertexInfo a{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    VertexInfo b{{2, 4, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    VertexInfo out;
    InterpolateVertexInfo(a, b, 0.5f, 0.5f, out);
    EXPECT_EQ(out.position, Point3(1, 2, 0));
    EXPECT_EQ(out.color, Point3(0.5f, 0, 0.5f));
    EXPECT_NEAR(out.normal.Length(), 1.0f, 1e-6);
    // Blending normals (1,0,0) and (0,1,0) by halves gives length of about 0.707, so a unit length
    // with equal x and y shows that the blend is renormalised.
    EXPECT_NEAR(out.normal.x, out.normal.y, 1e-6);
}

TEST(FaceList, FourValueTextForms) {
    Point3 points[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 1}};
    int32_t ints[4] = {1, -2, 3, 4};
    std::string text = testsupport::WrittenBytes([&](AStream& s) {
        IoPoints4(points, s);
        IoInts4(ints, s);
    });
    Point3 readPoints[4] = {};
    int32_t readInts[4] = {};
    testsupport::ReadFromText(text, [&](AStream& s) {
        IoPoints4(readPoints, s);
        return IoInts4(readInts, s);
    });
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(readPoints[i], points[i]) << text;
        EXPECT_EQ(readInts[i], ints[i]) << text;
    }
}

}  // namespace
