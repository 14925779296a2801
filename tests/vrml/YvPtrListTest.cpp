/*
 * Tests the growable pointer list: its capacity is always a power of two that doubles as items are
 * appended and never shrinks, insert indices outside the list are moved to its nearest end, and
 * items can be removed by index or by their first or last occurrence. Items copies the contents
 * through getLength and operator[] so a whole list can be compared at once.
 */
#include "vrml/YvPtrList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each slot has its own fixed address, so P(i) gives a pointer that differs for every i and can be
// compared without being dereferenced.
int slots[8];
void* P(int i) { return &slots[i]; }

std::vector<void*> Items(const YvPtrList& l) {
    std::vector<void*> v;
    for (int i = 0; i < l.getLength(); ++i) v.push_back(l[i]);
    return v;
}

TEST(YvPtrList, CapacityIsAPowerOfTwo) {
    struct Case { int n, capacity; };
    // A requested length rounds up to a power of two: 3 gives capacity 4 and 5 gives 8, while 0
    // and -2 give an empty list with capacity 0.
    for (Case c : {Case{0, 0}, Case{-2, 0}, Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{5, 8}, Case{8, 8}}) {
        YvPtrList l(c.n);
        EXPECT_EQ(l.getCapacity(), c.capacity) << c.n;
        EXPECT_EQ(l.getLength(), c.n > 0 ? c.n : 0) << c.n;
    }
    YvPtrList l;
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        l.append(P(i));
        seen.push_back(l.getCapacity());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 4, 8}));
    l.expand(3);  // reallocates, never shrinks
    EXPECT_EQ(l.getCapacity(), 8);
    EXPECT_EQ(Items(l), (std::vector<void*>{P(0), P(1), P(2), P(3), P(4)}));
}

TEST(YvPtrList, InsertAndRemove) {
    YvPtrList l;
    l.append(P(1));
    l.append(P(2));
    // Per the expected result, an index below 0 inserts at the front and 99, past the end,
    // appends.
    l.insert(-3, P(0));
    l.insert(99, P(4));
    l.insert(3, P(3));
    EXPECT_EQ(Items(l), (std::vector<void*>{P(0), P(1), P(2), P(3), P(4)}));
    EXPECT_EQ(l.find(P(3)), 3);
    EXPECT_EQ(l.find(P(7)), -1);
    l.removeItem(P(7));
    EXPECT_EQ(l.getLength(), 5);
    l.remove(4);
    l.removeItem(P(0));
    // Traced: remove(4) leaves P0..P3, removeItem(P(0)) leaves P1,P2,P3, and remove(1) drops P2,
    // leaving P1,P3.
    l.remove(1);
    EXPECT_EQ(Items(l), (std::vector<void*>{P(1), P(3)}));
    l.append(P(1));
    l.removeItem(P(1));  // the first occurrence only
    EXPECT_EQ(Items(l), (std::vector<void*>{P(3), P(1)}));
    l.insert(0, P(1));
    l.removeLastItem(P(1));  // the last occurrence only
    EXPECT_EQ(Items(l), (std::vector<void*>{P(1), P(3)}));
    l.removeLastItem(P(7));
    EXPECT_EQ(l.getLength(), 2);
}

}  // namespace
