/*
 * Exercises the growable array template YArray and the point arrays built beside it. It covers the
 * growth policy of single and run appends, appending from the array's own storage, and borrowed
 * buffers that are copied before any write. It also covers element-owning arrays of strings, the
 * raw IntBufferAppend helper, the 16-byte aligned split, blocked and aligned layouts, and
 * conversions between layouts. The remaining tests cover PointArray queries and the braced text
 * form read and written through AStream, with a CapturingReporter collecting the warnings that
 * reading produces.
 */
#include "base/YArray.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/AStream.h"
#include "support/StreamCapture.h"
#include "base/PointArray.h"
#include "base/Reporter.h"
#include "base/SplitPointArray.h"

namespace {

// Copies the elements into a vector, so a whole array is compared in one EXPECT_EQ.
std::vector<int32_t> Values(const IntArray& a) { return std::vector<int32_t>(a.begin(), a.end()); }

TEST(YArrayTest, AppendGrowth) {
    struct Case {
        const char* name;
        int fill;      // elements appended one by one first
        int run;       // then a run of this many (0: one more single append)
        int capacity;  // expected capacity after the last step
    };
    // A full array grows to the larger of the count needed and a grown capacity: tripled for small
    // arrays (1, 3, 9, up to 729 to 2187) and half again for large ones (1024 to 1536; 2187 to
    // 3280, rounded down). Example: 3 full plus a run of 5 needs 8, and tripling gives 9; a run of
    // 10 needs 13, which is more than 9, so 13 is taken.
    const Case cases[] = {
        {"first append", 0, 0, 1},
        {"second append", 1, 0, 3},
        {"fourth append", 3, 0, 9},
        {"full 729 triples", 729, 0, 2187},
        {"full 1024 grows by half", 1024, 0, 1536},
        {"full 2187 grows by half", 2187, 0, 3280},
        {"run of 5 to full 3", 3, 5, 9},
        {"run of 10 to full 3", 3, 10, 13},
        {"run of 1500 to full 3", 3, 1500, 1503},
        {"run of 10 to full 2000", 2000, 10, 3000},
        {"run of 1500 to full 2000", 2000, 1500, 3500},
        {"run of 500 to full 4000", 4000, 500, 6000},
        {"run into empty", 0, 7, 7},
    };
    for (const Case& c : cases) {
        IntArray a;
        if (c.fill > 0) {
            // Reach a full array of exactly `fill` elements.
            a.SetLength(c.fill, true);
            for (int i = 0; i < c.fill; ++i) a[i] = i;
        }
        // The vector has at least one element, so run.data() is valid even when only a single
        // append follows.
        std::vector<int32_t> run(c.run > 0 ? c.run : 1, 77);
        if (c.run > 0) a.AppendRange(c.run, run.data());
        else a.Append(77);
        int added = c.run > 0 ? c.run : 1;
        EXPECT_EQ(a.capacity, c.capacity) << c.name;
        ASSERT_EQ(a.count, c.fill + added) << c.name;
        EXPECT_EQ(a[c.fill + added - 1], 77) << c.name;
        // The old last element is checked as well, so growth must keep the existing contents.
        if (c.fill > 0) {
            EXPECT_EQ(a[c.fill - 1], c.fill - 1) << c.name;
        }
    }
}

TEST(YArrayTest, AppendOwnElementAcrossGrowth) {
    IntArray a;
    a.Append(5);
    // Each append copies an element of the array itself while the storage may be reallocated. From
    // 1 slot, tripling goes 1, 3, 9, 27, 81, so the copied value must be read correctly across
    // several moves.
    for (int i = 0; i < 40; ++i) a.Append(a[0]);
    // With 41 elements in 81 slots, a run of 41 needs 82 slots, so the array reallocates while
    // reading its own old buffer.
    a.AppendRange(a.count, a.data);  // the run is its own storage
    EXPECT_EQ(a.count, 82);
    for (int v : a) EXPECT_EQ(v, 5);
}

// A borrowed buffer is never freed by the array and never written by an append.
TEST(YArrayTest, BorrowedStorage) {
    struct Case {
        const char* name;
        void (*act)(IntArray&);
        int count;
        bool borrowed;
    };
    // Only shrinking with false keeps the loan. Setting the exact length at capacity, appending
    // with or without spare room, MakeOwned and Reserve all first copy into owned storage.
    const Case cases[] = {
        {"shorter length keeps the loan", [](IntArray& a) { a.SetLength(2, false); }, 2, true},
        {"exact length at capacity copies", [](IntArray& a) { a.SetLength(4, true); }, 4, false},
        {"append to full copies", [](IntArray& a) { a.Append(9); }, 5, false},
        {"append with spare room copies",
         [](IntArray& a) {
             a.SetLength(2, false);
             a.Append(9);
         },
         3, false},
        {"run append with spare room copies",
         [](IntArray& a) {
             a.SetLength(1, false);
             int32_t run[2] = {9, 9};
             a.AppendRange(2, run);
         },
         3, false},
        {"make owned", [](IntArray& a) { a.MakeOwned(); }, 4, false},
        {"reserve", [](IntArray& a) { a.Reserve(10); }, 4, false},
    };
    for (const Case& c : cases) {
        // The lender outlives the inner scope, so it can still be checked after the array's
        // destructor has run.
        int32_t lender[4] = {1, 2, 3, 4};
        {
            IntArray a;
            a.Borrow(4, lender);
            c.act(a);
            EXPECT_EQ(a.count, c.count) << c.name;
            EXPECT_EQ(a.borrowed != 0, c.borrowed) << c.name;
            EXPECT_EQ(a.data == lender, c.borrowed) << c.name;
            // The first element survives every action, whether the storage is still borrowed or
            // has been copied.
            EXPECT_EQ(a[0], 1) << c.name;
        }  // the destructor must not free the lender (ASan would report it)
        EXPECT_EQ(std::vector<int32_t>(lender, lender + 4), (std::vector<int32_t>{1, 2, 3, 4})) << c.name;
    }
}

TEST(YArrayTest, AssignFromOwnStorageOnlyChangesLength) {
    IntArray a(3, 7);
    // The source is the array's own storage, so no elements are copied. Growing back to 5
    // reallocates to exactly 5 and keeps the old slots, so index 2 still holds the 7 that lay past
    // the length of 2.
    a.Assign(2, a.data);
    EXPECT_EQ(Values(a), (std::vector<int32_t>{7, 7}));
    a.Assign(5, a.data);
    EXPECT_EQ(a.count, 5);
    EXPECT_EQ(a.capacity, 5);
    EXPECT_EQ(a[2], 7);
}

TEST(YArrayTest, ElementOwningArrayCopiesAndDestroysElements) {
    YArray<std::string> a;
    for (int i = 0; i < 30; ++i) a.Append(std::string(40, char('a' + i % 26)));
    // Copying an element-owning array copies each string, so changing b leaves a untouched.
    YArray<std::string> b = a;
    b[0] = "changed";
    EXPECT_EQ(a[0], std::string(40, 'a'));
    // Passing true makes the capacity exactly the new length, destroying the other 27 strings.
    b.SetLength(3, true);
    EXPECT_EQ(b.capacity, 3);
    EXPECT_EQ(b[2], std::string(40, 'c'));
    std::string lent[2] = {"x", "y"};
    YArray<std::string> c;
    c.Borrow(2, lent);
    // An append to a borrowed array of strings copies the lent strings into owned storage and
    // leaves the lender's strings intact.
    c.Append("z");
    EXPECT_FALSE(c.borrowed);
    EXPECT_EQ(c[1], "y");
    EXPECT_EQ(lent[1], "y");
}

TEST(YArrayTest, IntBufferAppend) {
    int32_t* buffer = static_cast<int32_t*>(std::malloc(10 * sizeof(int32_t)));
    int count = 2, capacity = 10;
    int32_t src[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // A return of 0 means success. The buffer grows from 10 to 20 slots, and the ten values land
    // after the two already in use.
    ASSERT_EQ(IntBufferAppend(buffer, count, capacity, src, 10), 0);
    EXPECT_EQ(capacity, 20);  // capacity + n, not count + n
    EXPECT_EQ(count, 12);
    EXPECT_EQ(buffer[11], 9);
    std::free(buffer);

    int32_t* none = nullptr;
    count = capacity = 0;
    // From a null buffer with a null source, 6 zeroed slots are allocated for n = 5 and nothing is
    // appended, so count stays 0.
    ASSERT_EQ(IntBufferAppend(none, count, capacity, nullptr, 5), 0);
    EXPECT_EQ(capacity, 6);
    EXPECT_EQ(count, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(none[i], 0);
    std::free(none);
}

TEST(YArrayTest, FixedLayoutCapacities) {
    struct Case {
        int n;
        int split, aligned;
    };
    // The split and blocked arrays follow one capacity rule and the aligned array another. The
    // rows cluster around 1016 to 1025, where the two rules give different results, and even
    // length 0 allocates 4 slots.
    const Case cases[] = {{0, 4, 4}, {1, 4, 8}, {5, 8, 8}, {1016, 1016, 1016}, {1017, 1020, 1032},
                          {1020, 1020, 1032}, {1021, 1028, 1032}, {1022, 1028, 1032},
                          {1024, 1028, 1032}, {1025, 1028, 1032}};
    for (const Case& c : cases) {
        SplitPointArray s;
        BlockedPointArray b;
        AlignedArray a;
        s.SetLength(c.n);
        b.SetLength(c.n);
        a.SetLength(c.n);
        EXPECT_EQ(s.capacity, c.split) << c.n;
        EXPECT_EQ(b.capacity, c.split) << c.n;
        EXPECT_EQ(a.capacity, c.aligned) << c.n;
        // The x and z lanes and the data of each layout start on a 16-byte boundary, even for
        // length 0.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.x) % 16, 0u) << c.n;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s.z) % 16, 0u) << c.n;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data) % 16, 0u) << c.n;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data) % 16, 0u) << c.n;
        if (c.n > 0) {
            // The whole capacity is usable.
            s.z[s.capacity - 1] = 1.0f;
            // Blocked data holds three floats per point slot, so its last usable float is at
            // capacity * 3 - 1.
            b.data[b.capacity * 3 - 1] = 1.0f;
            a.data[a.capacity - 1] = 1u;
        }
    }
}

TEST(YArrayTest, FixedLayoutRoundTrip) {
    PointArray points;
    for (int i = 0; i < 6; ++i) points.Append(Point3(float(i), float(10 + i), float(20 + i)));
    SplitPointArray split;
    split.Assign(points);
    EXPECT_EQ(split.y[5], 15.0f);
    BlockedPointArray blocked;
    // Each coordinate is multiplied by -1 while points are laid out in blocks of four: four x
    // values, then four y values, then four z values. Point 5 is lane 1 of block 1, so its y sits
    // at 12 + 4 + 1 and equals -15.
    blocked.AssignScaled(points, -1.0f);
    EXPECT_EQ(blocked.data[12 + 4 + 1], -15.0f);  // second block, y lane 1
    BlockedPointArray copy;
    // Assignment copies the blocked layout, and CopyTo turns both layouts back into ordinary
    // points.
    copy = blocked;
    PointArray back, flipped;
    split.CopyTo(back);
    copy.CopyTo(flipped);
    ASSERT_EQ(back.count, 6);
    ASSERT_EQ(flipped.count, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(back[i], points[i]) << i;
        EXPECT_EQ(flipped[i], points[i] * -1.0f) << i;
    }
}

TEST(PointArrayTest, QueriesOnEmptyAndSmallArrays) {
    PointArray none;
    float d = -7.0f;
    // With no points, FindNearest returns -1 and leaves the distance as it was.
    EXPECT_EQ(none.FindNearest(Point3(0, 0, 0), d), -1);
    EXPECT_EQ(d, -7.0f);
    EXPECT_TRUE(none.GetBox().IsEmpty());
    EXPECT_EQ(none.PointAtParameter(0.5f), Point3(0, 0, 0));

    PointArray p;
    for (Point3 q : {Point3(0, 0, 0), Point3(2, 0, 0), Point3(2, 2, 0), Point3(2, 0, 0)}) p.Append(q);
    EXPECT_EQ(p.FindNearest(Point3(2, 0.001f, 0), d), 3);  // ties and near hits: last index first
    EXPECT_EQ(p.FindNearest(Point3(0.5f, 0.5f, 0), d), 0);
    // d is the squared distance: 0.5 * 0.5 + 0.5 * 0.5 = 0.5.
    EXPECT_FLOAT_EQ(d, 0.5f);
    Box3 box = p.GetBox();
    EXPECT_EQ(box.min, Point3(0, 0, 0));
    EXPECT_EQ(box.max, Point3(2, 2, 0));
    // Three segments of length 2 give 6. Parameter 0.5 lies 3 along the polyline: 2 to reach (2,
    // 0, 0), then 1 up towards (2, 2, 0). A parameter past 1 gives the last point.
    EXPECT_DOUBLE_EQ(p.PolylineLength(), 6.0);
    Point3 mid = p.PointAtParameter(0.5f);
    EXPECT_LT((mid - Point3(2, 1, 0)).Length(), 1e-6f);
    EXPECT_EQ(p.PointAtParameter(2.0f), Point3(2, 0, 0));
}

// Text forms.
using testsupport::CapturingReporter;
using testsupport::ReadFromText;
using testsupport::WrittenBytes;

TEST(YArrayIoTest, IntArrayLineBreaks) {
    std::string text = WrittenBytes([](AStream& s) {
        IntArray a;
        for (int i = 0; i < 20; ++i) a.Append(i);
        a.Io(s);
    });
    // Integers are written fifteen to a line between braces, with a space and line break after the
    // fifteenth and no space before the closing brace.
    EXPECT_EQ(text,
              "{ 0  1  2  3  4  5  6  7  8  9  10  11  12  13  14 \n"
              " 15  16  17  18  19}");
}

TEST(YArrayIoTest, PointArrayLineBreaksAndRoundTrip) {
    std::string text = WrittenBytes([](AStream& s) {
        PointArray a;
        for (int i = 0; i < 6; ++i) a.Append(Point3(float(i), 0.5f, -1.0f));
        a.Io(s);
    });
    // Points are written in parentheses, four to a line.
    EXPECT_EQ(text,
              "{(0 0.5 -1) (1 0.5 -1) (2 0.5 -1) (3 0.5 -1) \n"
              "(4 0.5 -1) (5 0.5 -1)}");
    CapturingReporter reporter;
    PointArray back;
    // A stale point is put in first to show that reading replaces the contents: afterwards the
    // array holds exactly the six points read.
    back.Append(Point3(9, 9, 9));
    EXPECT_GT(ReadFromText(text, [&back](AStream& s) { return back.Io(s); }), 0);
    ASSERT_EQ(back.count, 6);
    EXPECT_EQ(back[4], Point3(4, 0.5f, -1));
    EXPECT_TRUE(reporter.warnings.empty());
}

TEST(YArrayIoTest, ReadingStopsAtBadItems) {
    struct Case {
        const char* name;
        const char* text;
        int count;
        bool ok;
    };
    // Reading keeps the items before the first bad one, returns a negative result and reports a
    // warning. A comment line starting with a semicolon is skipped, and exponents are accepted.
    const Case cases[] = {
        {"empty", "{ }", 0, true},
        {"floats with comment", "{1.5 2\n; note\n -3e2}", 3, true},
        {"letter inside", "{1 2 x 4}", 2, false},
        {"missing close", "{1 2", 2, false},
        {"missing open", "1 2}", 0, false},
    };
    for (const Case& c : cases) {
        CapturingReporter reporter;
        FloatArray a;
        int r = ReadFromText(c.text, [&a](AStream& s) { return a.Io(s); });
        EXPECT_EQ(a.count, c.count) << c.name;
        EXPECT_EQ(r >= 0, c.ok) << c.name;
        EXPECT_EQ(reporter.warnings.empty(), c.ok) << c.name;
    }
}

TEST(YArrayIoTest, ReadingGrowsByHalfPlusBlock) {
    std::string text = "{";
    for (int i = 0; i < 1500; ++i) text += " " + std::to_string(i);
    text += "}";
    CapturingReporter reporter;
    IntArray a;
    ASSERT_GT(ReadFromText(text, [&a](AStream& s) { return a.Io(s); }), 0);
    EXPECT_EQ(a.count, 1500);
    // When 1024 items are filled, the next growth adds half of 1024 plus another block of 1024,
    // giving 2560 slots, which is enough for all 1500 items.
    EXPECT_EQ(a.capacity, 1024 + 512 + 1024);
    EXPECT_EQ(a[1499], 1499);
}

}  // namespace
