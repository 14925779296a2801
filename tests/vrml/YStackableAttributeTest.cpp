/*
 * Tests for the stackable elements that a traversal keeps per kind: pooled elements come back from
 * New reset after Recycle, the matrix element caches its inverse and local points until
 * invalidated, the time element is active only inside its window, and matrix, face colour and
 * texture matrix elements reach a recording render state when pushed or popped. Elements come from
 * New or NewInstance and go back with Recycle onto a free list of their class, so the next New of
 * that class returns the same object.
 */
#include "vrml/YStackableAttribute.h"

#include <gtest/gtest.h>

#include "render/RecordingRenderState.h"
#include "render/YglStacks.h"
#include "render/YRenderStateTraversal.h"
#include "vrml/YBaseNode.h"
#include "vrml/YTraversal.h"

TEST(YMatrixStack, PooledElementComesBackWithStaleCaches) {
    YMatrixStack* e = YMatrixStack::New();
    e->matrix.SetTranslationXYZ(1, 2, 3);
    // Fills the inverse and local-point caches so Recycle has cached state to clear.
    e->GetInverse();
    e->ToLocalPoint({0, 0, 0});
    e->valid |= YMatrixStack::kDerivedValid | YMatrixStack::kAuxValid | 0x100;
    e->Recycle();
    YMatrixStack* again = YMatrixStack::New();
    ASSERT_EQ(again, e);  // the head of the class free list
    EXPECT_EQ(again->valid, 0x100);  // cache bits cleared, higher bits kept
    again->Recycle();
}

TEST(YMatrixStack, InverseIsComputedOnceAndReused) {
    YMatrixStack* e = YMatrixStack::New();
    e->matrix.SetIdentity();
    // The inverse of the identity is the identity with no flags set.
    const Matrix4& inv = e->GetInverse();
    EXPECT_EQ(inv.flags, 0);
    EXPECT_FLOAT_EQ(inv.m[0], 1);
    EXPECT_FLOAT_EQ(inv.m[12], 0);
    // A changed matrix is not seen until the caches are invalidated.
    e->matrix.SetTranslationXYZ(5, 0, 0);
    // The cached inverse is returned until Invalidate; after it the translation of 5 gives -5.
    EXPECT_FLOAT_EQ(e->GetInverse().m[12], 0);
    e->Invalidate();
    EXPECT_FLOAT_EQ(e->GetInverse().m[12], -5);

    PointArray corners;
    corners.Fill(3, Point3(5, 1, 0));
    // Three corners at (5,1,0) mapped through the inverse of the x shift of 5 land at x 0 and are
    // kept in localCorners.
    e->ToLocalPoints(corners);
    ASSERT_EQ(e->localCorners.count, 3);
    EXPECT_FLOAT_EQ(e->localCorners[2].x, 0);
    EXPECT_EQ(e->valid & 0x07, 0x05);
    e->Recycle();
}

TEST(YElementPools, ResetValuesOfReusedElements) {
    YglTextureMatrixStack* tm = YglTextureMatrixStack::New();
    tm->id = 3;
    tm->Recycle();
    YglTextureMatrixStack* tm2 = YglTextureMatrixStack::New();
    // Recycle resets the id, so a reused element starts at 0.
    EXPECT_EQ(tm2->id, 0);
    tm2->Recycle();

    // A directly constructed clock runs from 0 to 10 in steps of 0.1, running and looping.
    YTimeStack* fresh = new YTimeStack();
    EXPECT_FLOAT_EQ(fresh->step, 0.1f);
    EXPECT_FLOAT_EQ(fresh->end, 10.0f);
    EXPECT_EQ(fresh->running, 1);
    EXPECT_EQ(fresh->loop, 1);
    delete fresh;

    // A stopped clock put back comes out again as a new, running one.
    YTimeStack* stopped = YTimeStack::New();
    stopped->time = 7, stopped->step = 1, stopped->start = 3, stopped->end = 4;
    stopped->running = 0, stopped->paused = 1, stopped->loop = 0, stopped->cycles = 2;
    stopped->Recycle();
    YTimeStack* reused = YTimeStack::New();
    EXPECT_EQ(reused, stopped);
    EXPECT_FLOAT_EQ(reused->time, 0);
    EXPECT_FLOAT_EQ(reused->step, 0.1f);
    EXPECT_FLOAT_EQ(reused->start, 0);
    EXPECT_FLOAT_EQ(reused->end, 10.0f);
    EXPECT_EQ(reused->running, 1);
    EXPECT_EQ(reused->paused, 0);
    EXPECT_EQ(reused->loop, 1);
    EXPECT_EQ(reused->cycles, 0);
    reused->Recycle();
}

TEST(YTimeStack, ActiveOnlyWhileRunningInsideItsWindow) {
    struct Case {
        const char* name;
        float time;
        int running;
        bool active;
    };
    const Case cases[] = {
        {"inside", 5, 1, true},       {"at start", 0, 1, true}, {"at end", 10, 1, true},
        {"before start", -1, 1, false}, {"after end", 11, 1, false}, {"stopped", 5, 0, false},
    };
    // The window is inclusive: times 0 and 10 are active, -1 and 11 are not, and a stopped clock
    // is inactive at any time.
    for (const Case& c : cases) {
        YTimeStack t;
        t.time = c.time;
        t.running = c.running;
        EXPECT_EQ(t.IsActive(), c.active) << c.name;
    }
}

TEST(YMatrixAttribute, TwoMatricesComposeAndPopRestoresTheDevice) {
    RecordingRenderState rs;
    YRenderStateTraversal t;
    t.renderState = &rs;
    t.InitElements();
    YMatrix a, b;
    a.matrix.SetTranslationXYZ(1, 0, 0);
    b.matrix.SetScale(2, 2, 2);
    // Opens a level so the Pop below undoes both matrices.
    t.Push(nullptr);
    EXPECT_EQ(a.Do(static_cast<YTraversal&>(t)), 1);
    EXPECT_EQ(b.Do(static_cast<YTraversal&>(t)), 1);
    // current x a x b: a point at 1 goes to (1 + 1) * 2.
    auto* m = static_cast<YMatrixStack*>(t.GetElement(YMatrixStack::Kind()));
    EXPECT_FLOAT_EQ(TransformPoint(m->matrix, {1, 0, 0}).x, 4);
    // Each matrix attribute sends one world matrix to the device; the Pop sends two more as it
    // undoes them.
    ASSERT_EQ(rs.worlds.size(), 2u);
    t.Pop(nullptr);
    ASSERT_EQ(rs.worlds.size(), 4u);
    EXPECT_EQ(rs.worlds.back().flags, 0);  // the identity from before the group
}

TEST(YFaceColorAttribute, PushesOnlyWhereTheKindIsCarried) {
    YFaceColor fc;
    fc.color.Set(1, 0, 0);
    YGeometryTraversal plain;  // registers no face colour
    plain.InitElements();
    // A traversal without a face colour kind gives result 0 and pushes nothing, so there is
    // nothing to undo.
    EXPECT_EQ(fc.Do(static_cast<YTraversal&>(plain)), 0);
    EXPECT_EQ(plain.UndoHead(), nullptr);

    YRenderTraversal render;
    render.InitElements();
    auto* before = static_cast<YFaceColorStack*>(render.GetElement(YFaceColorStack::Kind()));
    // A fresh render traversal starts with a colour whose red is 0.5; the pushed element links
    // back to it through previous.
    EXPECT_FLOAT_EQ(before->color.x, 0.5f);
    EXPECT_EQ(fc.Do(static_cast<YTraversal&>(render)), 1);
    auto* now = static_cast<YFaceColorStack*>(render.GetElement(YFaceColorStack::Kind()));
    EXPECT_EQ(now->color, Point3(1, 0, 0));
    EXPECT_EQ(now->previous, before);
}

TEST(YglTextureMatrixStack, AppliesItsMatrixAndId) {
    RecordingRenderState rs;
    YRenderStateTraversal t;
    t.renderState = &rs;
    t.InitElements();
    auto* c = static_cast<YTextureMatrixStack*>(t.GetElement(YTextureMatrixStack::Kind()));
    // NewInstance builds an element of the registered class, here the one that applies itself to
    // the device.
    auto* n = static_cast<YglTextureMatrixStack*>(c->NewInstance());
    n->matrix.SetScale(2, 2, 1);
    // Replacing the element applies its matrix and id to the device at once, recording one texture
    // matrix.
    t.ReplaceElement(YTextureMatrixStack::Kind(), n);
    ASSERT_EQ(rs.textureMatrices.size(), 1u);
    EXPECT_FLOAT_EQ(rs.textureMatrices[0].m[0], 2);
    EXPECT_EQ(rs.textureMatrixId, 0);
}
