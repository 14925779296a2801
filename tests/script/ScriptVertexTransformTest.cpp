// Vertex transforms: the VRML Transform order of one segment (center, scale
// orientation, rotation, translation) and nesting deeper than the matrix
// table's first 32 levels.
#include <gtest/gtest.h>

#include "script/ScriptHarness.h"
#include "vrml/YvMFields.h"

namespace {

// The three functions share the globals src and pts. one() passes a single triple (0, 0, 1), laid
// out as deep() lays out its triples, and then the translation, rotation, scale, scale orientation
// and center lists in that order; an empty list leaves that part out. deep(n) builds n triples (i,
// i, i + 1) with one (1, 0, 0) translation each, and pop picks the setByVertexTransformPop call.
// order(which) picks one of the four single-segment cases of the C++ table.
const char* const kScript = R"(
function one(t, r, s, so, c) {
  var args = new MFInt32(0, 0, 1);
  return pts.setByVertexTransform(src, args, t, r, s, so, c);
}
function deep(n, pop) {
  var d = new MFInt32();
  var t = new MFVec3f();
  for (i = 0; i < n; i++) {
    d[3 * i] = i;
    d[3 * i + 1] = i;
    d[3 * i + 2] = i + 1;
    t[i] = new SFVec3f(1, 0, 0);
  }
  if (pop) return pts.setByVertexTransformPop(src, d, t);
  return pts.setByVertexTransform(src, d, t);
}
function order(which) {
  var none = new MFVec3f();
  var noRotation = new MFRotation();
  var quarter = new MFRotation(new SFRotation(0, 0, 1, 1.5707963267948966));
  if (which == 0) return one(new MFVec3f(new SFVec3f(0, 0, 5)), quarter, none, noRotation, none);
  if (which == 1) return one(none, quarter, none, noRotation, new MFVec3f(new SFVec3f(1, 0, 0)));
  if (which == 2) return one(none, noRotation, new MFVec3f(new SFVec3f(2, 1, 1)), quarter, none);
  return one(none, noRotation, new MFVec3f(new SFVec3f(2, 1, 1)), noRotation, none);
}
)";

struct OrderCase {
    const char* name;
    int which;
    const char* source;
    Point3 expected;
};

TEST(ScriptVertexTransform, SegmentComposesLikeATransform) {
    // Traced: case 0 turns (1, 0, 0) a quarter about z to (0, 1, 0), then adds (0, 0, 5). Case 1
    // takes the center (1, 0, 0) from (2, 0, 0), turns the result to (0, 1, 0) and adds the center
    // back. Case 2 undoes the quarter turn to get (1, 0, 0), doubles x to (2, 0, 0) and turns back
    // to (0, 2, 0). Case 3 doubles the x of (0, 1, 0), which is zero.
    const OrderCase cases[] = {
        {"rotation before translation", 0, "[1 0 0]", Point3(0, 1, 5)},
        {"rotation about the center", 1, "[2 0 0]", Point3(1, 1, 0)},
        {"scale in the scale orientation", 2, "[0 1 0]", Point3(0, 2, 0)},
        {"scale without orientation", 3, "[0 1 0]", Point3(0, 1, 0)},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        scripttest::ScriptHarness harness;
        harness.addGlobal("src", kYvMFVec3f, c.source);
        // Starts at [9 9 9], so a call that did not write element 0 shows as a mismatch.
        ScriptFieldObject* pts = harness.addGlobal("pts", kYvMFVec3f, "[9 9 9]");
        ASSERT_EQ(harness.compile(kScript), 1);
        harness.call("order", {ScriptValue(double(c.which))});
        const Point3 p = static_cast<YvMFVec3f*>(pts->getField())->get1Value(0);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5);
        EXPECT_NEAR(p.y, c.expected.y, 1e-5);
        EXPECT_NEAR(p.z, c.expected.z, 1e-5);
        EXPECT_TRUE(harness.messages().empty());
    }
}

// Segment i sits at level i (a pop stream of pushes only nests the same way)
// and moves point i by i + 1 translations of (1, 0, 0).
TEST(ScriptVertexTransform, NestingGrowsPastTheFirstTableLevels) {
    // Eighty levels go well past the first 32 levels of the matrix table.
    constexpr int kLevels = 80;
    for (double pop : {0.0, 1.0}) {
        SCOPED_TRACE(pop != 0 ? "pop stream" : "triples");
        scripttest::ScriptHarness harness;
        ScriptFieldObject* src = harness.addGlobal("src", kYvMFVec3f, nullptr);
        ScriptFieldObject* pts = harness.addGlobal("pts", kYvMFVec3f, nullptr);
        static_cast<YvMFVec3f*>(src->getField())->allocValues(kLevels);
        ASSERT_EQ(harness.compile(kScript), 1);
        harness.call("deep", {ScriptValue(double(kLevels)), ScriptValue(pop)});
        EXPECT_TRUE(harness.messages().empty());
        auto* list = static_cast<YvMFVec3f*>(pts->getField());
        ASSERT_EQ(list->getNum(), kLevels);
        for (int k = 0; k < kLevels; ++k) EXPECT_EQ(list->get1Value(k), Point3(float(k + 1), 0, 0)) << k;
    }
}

}  // namespace
