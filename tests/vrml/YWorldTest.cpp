/*
 * Tests YWorld's tree of groups, which hangs from a root and is navigated by paths. Each OpenGroup
 * pushes a group that becomes Current(), and each CloseGroup pops one, so every open, even one
 * that finds an existing group, needs its own close. Errors are printed to stdout and leave the
 * world unchanged; the tests check this by capturing stdout with gtest. DeleteByKey and MoveByKey
 * take a geometry or a group alike. Write serialises the tree to a text file and returns -1 when
 * the file can't be created.
 */
#include "vrml/YWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Streams the whole file through its buffer into a string. A file that failed to open gives an
// empty string, so the text comparison fails instead of the test crashing.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The name is appended directly to testing::TempDir() with no separator added here.
std::string TempPath(const char* name) {
    return testing::TempDir() + name;
}

}  // namespace

// Opening "/a/b" from nothing creates both a and b under the root and leaves the deepest group, b,
// open.
TEST(YWorld, OpenAndCloseGroups) {
    YWorld w;
    YGroup* b = w.OpenGroup("/a/b");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->Name(), "b");
    EXPECT_STREQ(b->parent->Name(), "a");
    EXPECT_EQ(b->parent->parent, w.Root());
    EXPECT_EQ(w.Current(), b);
    w.CloseGroup();
    EXPECT_EQ(w.Current(), nullptr);  // nothing was open before

    // A relative path continues from the open group; "." reopens it and needs its
    // own close; an empty path makes an unnamed child.
    w.OpenGroup("/a");
    YGroup* a = w.Current();
    // A relative "b" is looked up under the open group a and finds the b made above rather than
    // creating a second one.
    EXPECT_EQ(w.OpenGroup("b"), b);
    w.CloseGroup();
    // "." pushes the open group again, so a is now open twice, the depth is 2, and one close still
    // leaves a current.
    EXPECT_EQ(w.OpenGroup("."), a);
    EXPECT_EQ(w.OpenDepth(), 2);
    w.CloseGroup();
    EXPECT_EQ(w.Current(), a);
    // An empty path makes a new child of a whose Name() is a null pointer, not an empty string.
    YGroup* unnamed = w.OpenGroup("");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->parent, a);
    EXPECT_EQ(unnamed->Name(), nullptr);
    // One close for the unnamed child and one for the "/a" open bring the depth back to 0.
    w.CloseGroup();
    w.CloseGroup();
    EXPECT_EQ(w.Current(), nullptr);
    EXPECT_EQ(w.OpenDepth(), 0);
}

// Each case runs on a fresh world and states the exact stdout it expects. Messages are printed
// back to back with no separator, so a failing relative open shows two errors run together. After
// any case no group may be open and the root must have no children.
TEST(YWorld, ErrorsArePrintedAndChangeNothing) {
    struct Case {
        const char* name;
        void (*run)(YWorld&);
        const char* output;
    };
    const Case cases[] = {
        {"relative path without open group", [](YWorld& w) { w.OpenGroup("x"); },
         "Error:No open group for xError:Can't open group x"},
        {"empty path without open group", [](YWorld& w) { w.OpenGroup(""); },
         "Error:No open group for creating new unnamed segmentError:Can't open group "},
        {"empty segment", [](YWorld& w) { w.OpenGroup("/"); }, "Error:Can't open group /"},
        {"close without open group", [](YWorld& w) { w.CloseGroup(); },
         "Error:No open group can't close"},
        {"open by a non-group key", [](YWorld& w) { w.OpenByKey(nullptr); },
         "Error:OpenByKey:Unknown key type ((nil))"},
        {"delete the root", [](YWorld& w) { w.DeleteByKey(w.Root()); },
         "Error:Can't delete the root group"},
    };
    for (const Case& c : cases) {
        YWorld w;
        // Capture has to start before the call runs, and GetCapturedStdout both ends the capture
        // and returns the text.
        testing::internal::CaptureStdout();
        c.run(w);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.name;
        EXPECT_EQ(w.Current(), nullptr) << c.name;
        EXPECT_EQ(w.Root()->firstChild, nullptr) << c.name;
    }
}

// The change flags are cleared first, so the test sees exactly the flag that deleting a geometry
// sets on its group.
TEST(YWorld, DeleteByKey) {
    YWorld w;
    YGroup* a = w.OpenGroup("/a");
    auto* g = new YGeometry();
    a->AddGeometry(g);
    a->changeFlags = 0;
    w.DeleteByKey(g);
    EXPECT_EQ(a->geometries, nullptr);
    EXPECT_EQ(a->changeFlags, kYChangedContents);

    // Deleting the open group forgets it instead of leaving it dangling.
    w.OpenGroup("b");
    // b, the open group, lies inside the deleted a, so Current() must become null and not stay
    // pointing into the freed subtree.
    w.DeleteByKey(a);
    EXPECT_EQ(w.Root()->firstChild, nullptr);
    EXPECT_EQ(w.Current(), nullptr);
    testing::internal::CaptureStdout();
    // A relative open now prints "No open group", which proves no stale group was kept as current.
    w.OpenGroup("c");  // relative: no open group any more
    EXPECT_NE(testing::internal::GetCapturedStdout().find("No open group for c"), std::string::npos);
}

TEST(YWorld, MoveByKey) {
    YWorld w;
    YGroup* a = w.OpenGroup("/a");
    YGroup* b = w.OpenGroup("/b");
    auto* g = new YGeometry();
    a->AddGeometry(g);
    // Moving a geometry changes its group pointer and takes it out of a's list, which holds
    // nothing else.
    w.MoveByKey(g, b);
    EXPECT_EQ(g->group, b);
    EXPECT_EQ(a->geometries, nullptr);
    // Moving the group b under a takes it out of the root's children, so a is left as the root's
    // only child.
    w.MoveByKey(b, a);
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(w.Root()->firstChild, a);
    EXPECT_EQ(a->nextSibling, nullptr);

    // A group cannot go below itself.
    testing::internal::CaptureStdout();
    // b is a child of a, so this move would put a below itself. It prints an error, and b stays
    // under a.
    w.MoveByKey(a, b);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error:"), std::string::npos);
    EXPECT_EQ(b->parent, a);
}

// The expected text fixes the exact layout: a header line and a blank line, the root written as a
// group with an empty name, attributes written before geometries, and the closing braces run
// together at the end.
TEST(YWorld, WritesTheWorldFile) {
    YWorld w;
    YGroup* a = w.OpenGroup("/a");
    auto* m = new YMatrix();
    m->matrix.SetTranslationXYZ(10, 0, 0);
    a->AddAttribute(m);
    auto* fc = new YFaceColor();
    fc->color.Set(1, 0.5f, 0);
    a->AddAttribute(fc);
    auto* box = new YBBox();
    box->box = Box3({0, 0, 0}, {1, 2, 3});
    a->AddAttribute(box);
    a->AddGeometry(new YInstance());
    auto* styled = new YGeometry();
    styled->AddAttribute(new YStyle());
    a->AddGeometry(styled);
    w.CloseGroup();

    std::string path = TempPath("world.3dw");
    // Success is any result above -1, and -1 marks failure, as in the last check below.
    EXPECT_GT(w.Write(path.c_str()), -1);
    EXPECT_EQ(ReadAll(path),
              ";Vorlix Version 1.1 World\n"
              "\n"
              "Group \"\"{\n"
              "Group \"a\"{\n"
              "Matrix((1 0 0 0)(0 1 0 0)(0 0 1 0)(10 0 0 1))(Bbox((0 0 0)(1 2 3)))\n"
              "FaceColor(1 0.5 0)(Style)(Include)}}");
    std::remove(path.c_str());

    // The directory doesn't exist, so the file can't be created and Write reports -1.
    EXPECT_EQ(w.Write("/nonexistent-dir/world.3dw"), -1);
}
