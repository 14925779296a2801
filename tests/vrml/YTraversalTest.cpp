/*
 * Tests for traversals: Dispatch sends a node to the slot of the traversal's kind or to a default,
 * element kinds are registered once each, pushes go on an undo list that Pop unwinds down to the
 * enclosing level, levels stop at 128, and the culling helpers test boxes against the camera's
 * view volume in the space of the current model matrix. The probe nodes return fixed codes so each
 * test can see which slot ran; the helper functions install translation or mirror matrices by
 * building a new element from the current one and replacing it, which pushes it for undo.
 */
#include "vrml/YTraversal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vrml/YCamera.h"
#include "nodes/YBuildShellTraversal.h"
#include "edit/YDisplayTreeTraversal.h"
#include "edit/YOptimizeTraversal.h"
#include "interaction/YRaySelectTraversal.h"
#include "render/RecordingRenderState.h"
#include "render/YglStacks.h"
#include "render/YLoadInlinesTraversal.h"
#include "render/YRenderStateTraversal.h"
#include "vrml/YYvBBoxTraversal.h"
#include "render/YglTransparencyRenderTraversal.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YioTraversal.h"
#include "vrml/YvSFields.h"

namespace {

// Answers every slot with a distinct code.
class SlotProbe : public YNode {
public:
    // Codes 101 to 111 differ per slot, so a result names the slot that ran.
    int DoDisplayTree(YGeometryTraversal&) override { return 101; }
    int DoLoadInlines(YGeometryTraversal&) override { return 102; }
    int DoRaySelect(YPathTraversal&) override { return 103; }
    int Do(YPathTraversal&) override { return 104; }
    int DoOptimize(YRenderTraversal&) override { return 105; }
    int DoBuildShell(YRenderTraversal&) override { return 106; }
    int Do(YioTraversal&) override { return 107; }
    int DoTransparency(YglRenderTraversal&) override { return 108; }
    int Do(YglRenderTraversal&) override { return 109; }
    int Do(YBBoxTraversal&) override { return 110; }
    int Do(YTraversal&) override { return 111; }
};

// Overrides only the path and render slots; everything else takes the defaults.
class PathAndRenderProbe : public YNode {
public:
    using YNode::Do;
    // Only these two slots answer; every other kind falls to the YNode defaults, which the
    // dispatch test records.
    int Do(YPathTraversal&) override { return 4; }
    int Do(YglRenderTraversal&) override { return 9; }
};

// Passes through whatever result code it is given.
class ResultNode : public YNode {
public:
    explicit ResultNode(int r) : result(r) {}
    using YNode::Do;
    // Returns the stored code unchanged, negative codes included.
    int Do(YTraversal&) override { return result; }
    int result;
};

YMatrixStack* ModelMatrix(YTraversal& t) {
    return static_cast<YMatrixStack*>(t.GetElement(YMatrixStack::Kind()));
}

// Installs a translation composed onto the current model matrix.
void PushTranslation(YTraversal& t, float x) {
    YMatrixStack* c = ModelMatrix(t);
    // The new element is made from the current one's class, so an element that applies itself to
    // the device stays that kind.
    auto* n = static_cast<YMatrixStack*>(c->NewInstance());
    Matrix4 m;
    m.SetTranslationXYZ(x, 0, 0);
    // The translation is composed onto the current matrix, so successive calls add up: 10 and then
    // 100 on top of 1 give x 111.
    n->matrix = MatrixProduct(c->matrix, m);
    t.ReplaceElement(YMatrixStack::Kind(), n);
}

// m[12] holds the x translation, which is what the checks after PushTranslation read.
float CurrentX(YTraversal& t) { return ModelMatrix(t)->matrix.m[12]; }

// Installs a model matrix that mirrors x; returns the new element.
YMatrixStack* PushMirror(YTraversal& t) {
    auto* n = static_cast<YMatrixStack*>(ModelMatrix(t)->NewInstance());
    // This mirrored matrix is what the culling tests below use to make IsBBoxVisible skip its
    // test.
    n->matrix.SetMirrorX();
    t.ReplaceElement(YMatrixStack::Kind(), n);
    return n;
}

}  // namespace

TEST(YTraversal, DispatchReachesTheSlotOfEachKind) {
    YTraversal generic;
    YGeometryTraversal geometry;
    YRenderTraversal render;
    YPathTraversal path;
    YBBoxTraversal bbox;
    YYvBBoxTraversal vrmlBbox;
    YglRenderTraversal gl;
    YYvglRenderTraversal vrmlGl;
    YglTransparencyRenderTraversal transparency;
    YLoadInlinesTraversal loadInlines;
    YRaySelectTraversal raySelect;
    YOptimizeTraversal optimize;
    YBuildShellTraversal buildShell;
    YDisplayTreeTraversal displayTree;
    // The writer goes to /dev/null, since only its dispatch matters here.
    YioTraversal writer("/dev/null", "w");

    struct Case {
        const char* name;
        YTraversal* t;
        int own;       // SlotProbe: the kind's own slot
        int fallback;  // PathAndRenderProbe: where the defaults lead
    };
    // Fallback -1 is the default where neither overridden slot is reached; path and ray select
    // reach the path slot 4, the GL kinds including transparency reach the render slot 9, and
    // display tree answers 1 for this native object.
    const Case cases[] = {
        {"generic", &generic, 111, -1},
        {"geometry", &geometry, 111, -1},
        {"render", &render, 111, -1},
        {"path", &path, 104, 4},
        {"bbox", &bbox, 110, -1},
        {"vrml bbox", &vrmlBbox, 110, -1},
        {"gl render", &gl, 109, 9},
        {"vrml gl render", &vrmlGl, 109, 9},
        {"transparency", &transparency, 108, 9},
        {"load inlines", &loadInlines, 102, -1},
        {"ray select", &raySelect, 103, 4},
        {"optimize", &optimize, 105, -1},
        {"build shell", &buildShell, 106, -1},
        {"display tree", &displayTree, 101, 1},  // a native object gets an item
        {"writer", &writer, 107, -1},
    };
    SlotProbe probe;
    PathAndRenderProbe partial;
    for (const Case& c : cases) {
        EXPECT_EQ(c.t->Dispatch(&probe), c.own) << c.name;
        // The writer is checked only with SlotProbe; its default write slot is tested at the end
        // of this file.
        if (c.t != &writer) {
            EXPECT_EQ(c.t->Dispatch(&partial), c.fallback) << c.name;
        }
    }
}

TEST(YTraversal, ResultCodesPassThroughUnchanged) {
    YglRenderTraversal t;
    // Negative codes come back as they are and are not turned into success or failure.
    for (int code : {0, 1, -1, -2, -3, -4, -10}) {
        ResultNode n(code);
        EXPECT_EQ(t.Dispatch(&n), code) << code;
    }
}

TEST(YTraversal, FirstRegistrationOfAKindWins) {
    YglRenderTraversal t;
    // InitElements registers each kind; where two classes share a kind, the first one registered
    // stays and the later one is recycled.
    t.InitElements();
    EXPECT_TRUE(t.initialised);
    // The device-applying matrix elements went in first; the plain ones were recycled.
    EXPECT_TRUE(ModelMatrix(t)->IsA(&YglMatrixStack::classType));
    EXPECT_TRUE(t.GetElement(YTextureMatrixStack::Kind())->IsA(&YglTextureMatrixStack::classType));
    EXPECT_NE(t.GetElement(YFaceColorStack::Kind()), nullptr);
    // Kinds are numbered from 1; slot 0 stays empty.
    EXPECT_GE(YMatrixStack::Kind(), 1);
    EXPECT_EQ(t.GetElement(0), nullptr);
    EXPECT_EQ(YglMatrixStack::Kind(), YMatrixStack::Kind());
    // An index past the registered count returns null instead of reading out of range.
    EXPECT_EQ(t.GetElement(t.ElementCount() + 5), nullptr);
}

TEST(YTraversal, ReplaceOfAnUnregisteredKindChangesNothing) {
    YGeometryTraversal t;
    t.InitElements();
    YTimeStack* time = YTimeStack::New();  // a kind this traversal never registered
    // An index of 0 means the family has no kind number yet; registering it in another traversal
    // assigns one, so Kind() below names a real kind.
    if (time->getIndex() == 0) {
        YTraversal other;
        other.RegisterElement(YTimeStack::New());  // gives the family its kind number
    }
    int count = t.ElementCount();
    // t never registered this kind, so the replace adds no element and pushes nothing for undo.
    t.ReplaceElement(YTimeStack::Kind(), time);
    EXPECT_EQ(t.ElementCount(), count);
    EXPECT_EQ(t.UndoHead(), nullptr);
    EXPECT_EQ(t.GetElement(YTimeStack::Kind()), nullptr);
}

TEST(YTraversal, GroupPushingOneKindTwiceRestoresAndReappliesTheOuterValue) {
    RecordingRenderState rs;
    {
        YRenderStateTraversal t;
        t.renderState = &rs;
        t.InitElements();
        // Pushed at level 0, outside any Push, so Pop leaves it and only the destructor unwinds
        // it.
        PushTranslation(t, 1);  // level 0: the walk's own value
        t.Push(nullptr);
        PushTranslation(t, 10);
        PushTranslation(t, 100);
        EXPECT_FLOAT_EQ(CurrentX(t), 111);
        // Cleared so the record holds only what the Pop sends.
        rs.worlds.clear();
        // Pop undoes 100 and then 10, sending 11 and then 1 to the device.
        t.Pop(nullptr);
        EXPECT_EQ(t.level, 0);
        EXPECT_FLOAT_EQ(CurrentX(t), 1);
        // Newest first: 11, then the value from before the group, 1.
        ASSERT_EQ(rs.worlds.size(), 2u);
        EXPECT_FLOAT_EQ(rs.worlds[0].m[12], 11);
        EXPECT_FLOAT_EQ(rs.worlds[1].m[12], 1);
        rs.worlds.clear();
    }
    // The destructor unwinds the level-0 push too and leaves the identity on the device.
    ASSERT_EQ(rs.worlds.size(), 1u);
    EXPECT_FLOAT_EQ(rs.worlds[0].m[12], 0);
}

TEST(YTraversal, PopAtLevelKeepsPushesOfTheLevelBelow) {
    YGeometryTraversal t;
    t.InitElements();
    // Each Push raises the level and each Pop takes back only the pushes made at the level it
    // leaves: the sum 1 + 2 + 4 drops to 3, then 1, then 0.
    t.Push(nullptr);
    PushTranslation(t, 1);  // level 1
    t.Push(nullptr);
    PushTranslation(t, 2);  // level 2
    t.Push(nullptr);
    PushTranslation(t, 4);  // level 3
    t.Pop(nullptr);
    EXPECT_FLOAT_EQ(CurrentX(t), 3);
    t.Pop(nullptr);
    EXPECT_FLOAT_EQ(CurrentX(t), 1);
    EXPECT_EQ(t.level, 1);
    t.Pop(nullptr);
    EXPECT_FLOAT_EQ(CurrentX(t), 0);
    EXPECT_EQ(t.UndoHead(), nullptr);
}

TEST(YTraversal, UndoElementTakesBackOnlyTheHead) {
    YGeometryTraversal t;
    t.InitElements();
    PushTranslation(t, 1);
    YStackableAttribute* first = t.UndoHead();
    PushTranslation(t, 2);
    // Only the head of the undo list can be taken back; an older element is ignored.
    t.UndoElement(first);  // not the head: ignored
    EXPECT_FLOAT_EQ(CurrentX(t), 3);
    t.UndoElement(t.UndoHead());
    EXPECT_FLOAT_EQ(CurrentX(t), 1);
    EXPECT_EQ(t.UndoHead(), first);
}

TEST(YTraversal, LevelLimitRefusesTheNodeAt128) {
    YTraversal t;
    int opened = 0;
    while (t.EnterLevel() == 1) ++opened;
    EXPECT_EQ(opened, 128);
    EXPECT_EQ(t.level, 128);
    EXPECT_EQ(t.EnterLevel(), -1);
    EXPECT_EQ(t.level, 128);
    t.LeaveLevel();
    EXPECT_EQ(t.level, 127);
}

TEST(YTraversal, InitialValuesOfTheKinds) {
    YglRenderTraversal stack;
    // A traversal constructed directly has inline loading at 0, while one made through its type
    // record has loadInlines and loadScripts at 2.
    EXPECT_EQ(stack.loadInlines, 0);
    EXPECT_EQ(stack.renderPass, 1);
    EXPECT_EQ(stack.cull, 1);
    RtRoot* made = YglRenderTraversal::classType.CreateInstance();
    auto* t = static_cast<YglRenderTraversal*>(made);
    EXPECT_EQ(t->loadInlines, 2);
    EXPECT_EQ(t->loadScripts, 2);
    delete made;
    YBBoxTraversal b;
    EXPECT_TRUE(b.box.IsEmpty());
    // A bounding-box traversal starts with an empty box, a level limit of 128 and an inline depth
    // limit of 32.
    EXPECT_EQ(b.maxLevel, 128);
    EXPECT_EQ(b.maxInlineDepth, 32);
}

// ---------------------------------------------------------------- culling

namespace {

// The culling tests need the camera both as viewer and as current camera; needsClip starts at 0 so
// a test can see whether culling sets it.
struct CullFixture {
    YCamera camera;  // eye 0 0 2 looking at the origin, 2 x 2 window, far plane 8
    YglRenderTraversal t;
    CullFixture() {
        t.InitElements();
        t.SetViewerCamera(&camera);
        t.SetCamera(&camera);
        t.needsClip = 0;
    }
};

}  // namespace

TEST(IsBBoxVisible, BoxesAgainstTheViewVolume) {
    struct Case {
        const char* name;
        Point3 center, size;
        bool visible;
    };
    // A size of -1 marks no box and counts as visible; the box at x 1.2 with half size 0.5 spans
    // 0.7 to 1.7 and overlaps the window edge at 1, so it is kept, while the others lie past one
    // side, behind the eye or past the far plane at z -6.
    const Case cases[] = {
        {"no box given", {100, 100, 100}, {-1, -1, -1}, true},
        {"at the target", {0, 0, 0}, {1, 1, 1}, true},
        {"straddling the right side", {1.2f, 0, 0}, {1, 1, 1}, true},
        {"right of the view", {20, 0, 0}, {1, 1, 1}, false},
        {"left of the view", {-20, 0, 0}, {1, 1, 1}, false},
        {"above the view", {0, 20, 0}, {1, 1, 1}, false},
        {"below the view", {0, -20, 0}, {1, 1, 1}, false},
        {"behind the eye", {0, 0, 10}, {1, 1, 1}, false},
        {"beyond the far plane", {0, 0, -20}, {1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        CullFixture f;
        EXPECT_EQ(IsBBoxVisible(f.t, c.center, c.size), c.visible) << c.name;
        // None of these boxes under the plain matrix asks for clipping.
        EXPECT_EQ(f.t.needsClip, 0) << c.name;
    }
}

TEST(IsBBoxVisible, TakesTheBoxFieldsOfAGroup) {
    CullFixture f;
    // The same test accepts SFVec3f fields, with -1 -1 -1 again meaning no box.
    YvSFVec3f center(20, 0, 0), size(1, 1, 1), unset(-1, -1, -1);
    EXPECT_FALSE(IsBBoxVisible(f.t, center, size));
    EXPECT_TRUE(IsBBoxVisible(f.t, center, unset));
}

TEST(IsBBoxVisible, MirroringMatrixSkipsTheTestAndAsksForClipping) {
    CullFixture f;
    YMatrixStack* n = PushMirror(f.t);
    // Under a mirror even a box far outside is reported visible, needsClip is set and the matrix
    // is remembered in lastMatrix.
    EXPECT_TRUE(IsBBoxVisible(f.t, Point3(20, 0, 0), Point3(1, 1, 1)));
    EXPECT_EQ(f.t.needsClip, 1);
    EXPECT_EQ(f.t.lastMatrix, n);
}

TEST(IsBBoxVisible, ShapeBoxUnderAMirroringMatrixIsDrawnAndClipped) {
    CullFixture f;
    PushMirror(f.t);
    const Box3 atTarget(Point3(-0.5f, -0.5f, -0.5f), Point3(0.5f, 0.5f, 0.5f));
    // The Box3 form behaves the same way: visible, not outside, and asking for clipping.
    EXPECT_TRUE(f.t.IsBoxVisible(atTarget));
    EXPECT_FALSE(f.t.IsOutsideView(atTarget));
    EXPECT_EQ(f.t.needsClip, 1);
}

TEST(IsBBoxVisible, TestsInTheLocalSpaceOfTheCurrentMatrix) {
    CullFixture f;
    PushTranslation(f.t, 20);  // the box at local 0 lands at world x 20
    EXPECT_FALSE(IsBBoxVisible(f.t, Point3(0, 0, 0), Point3(1, 1, 1)));
    // The box at local x -20 lands at world x 0 after the shift and is visible.
    EXPECT_TRUE(IsBBoxVisible(f.t, Point3(-20, 0, 0), Point3(1, 1, 1)));
    YMatrixStack* m = ModelMatrix(f.t);
    EXPECT_EQ(m->valid & 0x07, 0x07);  // inverse, local eye and corners cached
    // The eye at world x 0 sits at local x -20 under the shift of 20.
    EXPECT_FLOAT_EQ(m->localEye.x, -20);
}

TEST(YBBoxTraversal, AddBoxPlacesBoxesByTheCurrentMatrix) {
    struct Case {
        const char* name;
        float shift;
        Box3 first, second;
        Box3 expected;
    };
    const Case cases[] = {
        {"two boxes", 0, {{0, 0, 0}, {1, 1, 1}}, {{2, 2, 2}, {3, 3, 3}}, {{0, 0, 0}, {3, 3, 3}}},
        {"negative side only", 0, {{-3, -3, -3}, {-1, -1, -1}}, {{1, 1, 1}, {0, 0, 0}},  // second empty
         {{-3, -3, -3}, {-1, -1, -1}}},
        {"shifted", 10, {{0, 0, 0}, {1, 1, 1}}, {{1, 1, 1}, {0, 0, 0}}, {{10, 0, 0}, {11, 1, 1}}},
    };
    // Each box is moved by the current matrix and merged into box; a box whose min exceeds its max
    // is empty and adds nothing, and a shift of 10 moves the unit cube to 10..11 in x.
    for (const Case& c : cases) {
        YBBoxTraversal t;
        t.InitElements();
        Matrix4 m;
        m.SetTranslationXYZ(c.shift, 0, 0);
        t.PushTransform(m);
        t.AddBox(c.first);
        t.AddBox(c.second);
        EXPECT_EQ(t.box.min, c.expected.min) << c.name;
        EXPECT_EQ(t.box.max, c.expected.max) << c.name;
    }
    YBBoxTraversal none;  // no model matrix: boxes as given, transforms ignored
    Matrix4 m;
    m.SetTranslationXYZ(5, 0, 0);
    // Without InitElements there is no model matrix, so PushTransform returns 0 and boxes are
    // added unmoved.
    EXPECT_EQ(none.PushTransform(m), 0);
    none.AddBox({{0, 0, 0}, {1, 1, 1}});
    EXPECT_EQ(none.box.max, Point3(1, 1, 1));
}

TEST(YTraversal, PushTransformAppliesTheNewMatrixFirst) {
    YGeometryTraversal t;
    t.InitElements();
    Matrix4 scale, shift;
    scale.SetScale(2, 2, 2);
    shift.SetTranslationXYZ(1, 0, 0);
    t.PushTransform(scale);  // outer
    t.PushTransform(shift);  // inner: a point is shifted, then scaled
    // The origin is shifted to 1 and then scaled to 2, so the later push is the inner transform.
    EXPECT_FLOAT_EQ(TransformPoint(ModelMatrix(t)->matrix, {0, 0, 0}).x, 2);
}

TEST(YioTraversal, NodesWithoutAWriterWriteTheirRecord) {
    std::string path = testing::TempDir() + "writer.wrl";
    {
        YioTraversal writer(path.c_str(), "w");
        writer.vrml2 = 1;
        writer.WriteHeader();
        PathAndRenderProbe node;  // no write slot of its own
        // PathAndRenderProbe has no write slot, so the default writes the record (Ynode) after the
        // header.
        EXPECT_GE(writer.Dispatch(&node), 0);
    }
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char text[64] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(std::string(text, n), "#VRML V2.0 utf8\n(Ynode)");
}
