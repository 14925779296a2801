// What shapes do to the render state and the traversal when they draw: culling
// without a draw, cull modes of open and closed primitives, the material and
// appearance record caches, the texture step of the appearance apply, the
// VRML 1.0 material path, queued records outliving their scene, and the facing
// bytes and path entries of the pick slots.
#include <gtest/gtest.h>

#include "interaction/YRaySelectTraversal.h"
#include "geometry/YShell.h"
#include "nodes/media/YvTexture.h"
#include "render/RecordingRenderState.h"
#include "support/WorldFrame.h"
#include "vrml/YvElement.h"
#include "nodes/geometry/YvBox.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/grouping/YvShapeHints.h"

namespace {

// A texture whose flag byte and apply result the test chooses. Apply binds it
// (texturing on) when the result is above 0.
class TestTexture : public YvTexture {
public:
    // The flag byte goes straight into the inherited textureFlags, so a case can mark the texture
    // as having alpha before the appearance ever looks at it.
    TestTexture(uint8_t flags, int result) : result(result) { textureFlags = flags; }
    // Counts each call and sets kDefined, and always reports success; every case of the texture
    // test expects exactly one define per walk, whatever Apply later returns.
    int Define(YglRenderTraversal&) override {
        ++defines;
        textureFlags |= kDefined;
        return 1;
    }
    // Both texturingOn and texturesEnabled follow the chosen result, so 0 leaves texturing off
    // (the failing case) while 1 or 3 turn it on; the count lets a test tell a bind during the
    // walk from a bind when the queue draws.
    int Apply(YglRenderTraversal& t) override {
        ++applies;
        if (RenderState* rs = RenderStateOf(t)) rs->texturingOn = rs->texturesEnabled = result > 0;
        return result;
    }
    int result;
    int defines = 0, applies = 0;
};

// Looks a DEF name up in the world's scene and returns whatever findNode gives, so a misspelt name
// yields that result rather than a failure here.
YvNode* Named(WorldFrame& f, const char* name) { return f.scene->findNode(YvAtom(name)); }

// Walks the world's top-level nodes with a set-up traversal and ends it.
template <class Check>
void Walk(WorldFrame& f, int deferral, Check check) {
    // The traversal lives in its own block, so it is ended and destroyed before f.End() closes the
    // frame; deferral goes to Setup, and the tests pass 1 where transparent or alpha shapes should
    // be queued (Traverse then gives -3) and 0 where they should draw at once.
    f.Begin();
    {
        YYvglRenderTraversal t;
        f.Setup(t, deferral);
        check(t);
        t.EndTraversal();
    }
    f.End();
}

// A NodeShell holding the shell of a default Box (no VRML 2.0 slots of its own).
YvNodeShell* BoxNodeShell() {
    // The box only supplies geometry: it is held by a YvRef that ends with this function, and the
    // returned node keeps only the shell given to setShell, built with a bare YTraversal.
    auto* node = new YvNodeShell();
    YvRef<YvBox> source(new YvBox());
    YTraversal none;
    source->BuildShell(none);
    node->setShell(source->getShell());
    return node;
}

// Follows the next links of the render state's material list; an empty list counts 0.
int CountRecords(RenderState& rs) {
    int n = 0;
    for (RenderMaterial* m = rs.materials; m; m = m->next) ++n;
    return n;
}

}  // namespace

// A box moved 40 units along x lies outside the view, so Traverse answers -4, draws no shell and
// applies no appearance; after Pop the same shape at the origin draws and needs no clipping.
TEST(ShapeRender, BoxOutsideTheViewIsCulledWithoutADraw) {
    WorldFrame f;
    ASSERT_TRUE(f.rig.opened);
    f.Read("DEF S Shape { geometry Box {} }");
    Walk(f, 1, [&](YYvglRenderTraversal& t) {
        // The push saves the state so that Pop removes the translation before the second Traverse.
        t.Push(nullptr);
        t.PushTransform(TranslationMatrix(Point3(40, 0, 0)));
        f.rig.rs.shellsDrawn = 0;
        EXPECT_EQ(Named(f, "S")->Traverse(&t), -4);
        EXPECT_EQ(f.rig.rs.shellsDrawn, 0);
        EXPECT_EQ(t.appearanceApplied, 0) << "a culled shape applies nothing";
        t.Pop(nullptr);
        EXPECT_GE(Named(f, "S")->Traverse(&t), 0);
        EXPECT_EQ(t.needsClip, 0) << "wholly inside";
    });
}

TEST(ShapeRender, OpenPrimitivesDrawWithoutCulling) {
    RecordingRenderState rs;  // outlives the world, whose shells hold its records
    WorldFrame f;             // for the world and the default appearance
    f.Read("DEF B Shape { geometry Box {} } DEF C Shape { geometry Cone { bottom FALSE } }"
           "DEF S Shape { geometry Sphere {} } DEF Y Shape { geometry Cylinder { top FALSE } }");
    // With canCull on, the shape really chooses a cull mode: closed Box and Sphere are expected to
    // send 3 and ask for culling, while the Cone without bottom and the Cylinder without top send
    // 1 and do not.
    rs.canCull = true;
    YYvglRenderTraversal t;
    t.renderState = &rs;
    t.defaultAppearance = f.defaultAppearance.get();
    t.InitElements();
    struct Case {
        const char* name;
        int cullMode;
    } const cases[] = {{"B", 3}, {"C", 1}, {"S", 3}, {"Y", 1}};
    for (const Case& c : cases) {
        // Cleared per shape so only that shape's state changes are searched; if no CULLMODE entry
        // is sent, sent stays -1 and the check fails, and if several are sent the last one counts.
        rs.states.clear();
        Named(f, c.name)->Traverse(&t);
        int sent = -1;
        for (const auto& s : rs.states)
            if (s.state == D3DRENDERSTATE_CULLMODE) sent = s.value;
        EXPECT_EQ(sent, c.cullMode) << c.name;
        EXPECT_EQ(rs.cullWanted, c.cullMode == 3) << c.name;
    }
}

TEST(ShapeRender, PrimitivesAnswerBoxesAndContainmentFromTheirFields) {
    // With radius 2 the box spans -2 to 2 on each axis, computed from the field alone, while no
    // shell exists yet.
    YvRef<Yv2Sphere> sphere(new Yv2Sphere());
    sphere->radius.setValue(2);
    Box3 box;
    ASSERT_TRUE(sphere->getBBox(box));
    EXPECT_EQ(box.min, Point3(-2, -2, -2));
    EXPECT_EQ(box.max, Point3(2, 2, 2));
    EXPECT_EQ(sphere->getShell(), nullptr);
    YvRef<Yv2Cylinder> cylinder(new Yv2Cylinder());
    // The default cylinder has radius 1 and height 2: (0.9, 0, 0.9) is inside the square bounds,
    // but 0.9² + 0.9² = 1.62 exceeds 1, so it is outside; (0.5, 0.9, 0.5) gives 0.5 and |y| below
    // 1, so it is inside.
    EXPECT_TRUE(cylinder->isOutsideBBox(Point3(0.9f, 0, 0.9f)));
    EXPECT_FALSE(cylinder->isOutsideBBox(Point3(0.5f, 0.9f, 0.5f)));
    cylinder->top.setValue(false);
    // Dropping the top opens the cylinder, yet it still counts as convex.
    EXPECT_FALSE(cylinder->isClosed());
    EXPECT_TRUE(cylinder->isConvex());
    YvRef<YvBox> b(new YvBox());
    // The default box has half-size 1: y = 1.5 is outside, while the corner (1, -1, 1) on the
    // boundary counts as inside.
    EXPECT_TRUE(b->isOutsideBBox(Point3(0, 1.5f, 0)));
    EXPECT_FALSE(b->isOutsideBBox(Point3(1, -1, 1)));
}

TEST(ShapeRender, FieldChangesDropTheShellAndAskForARedraw) {
    WorldFrame f;
    ASSERT_TRUE(f.rig.opened);
    f.Read("Shape { geometry DEF G Box {} }");
    auto* box = static_cast<YvBox*>(Named(f, "G"));
    // The box needs the browser so that the field change can set sceneChanged on it.
    box->setBrowser(f.browser.get());
    f.Draw();
    ASSERT_NE(box->getShell(), nullptr);
    // Reset here so the check below sees only the size change.
    f.browser->sceneChanged = 0;
    box->size.setValue(1, 1, 1);
    box->size.sendChanged();
    EXPECT_EQ(box->getShell(), nullptr);
    EXPECT_TRUE(f.browser->sceneChanged);
    f.Draw();
    Box3 shellBox = box->getShell()->GetBoundingBox();
    // Size 1 1 1 gives half-size 0.5, so the rebuilt shell reaches x = 0.5.
    EXPECT_FLOAT_EQ(shellBox.max.x, 0.5f);
}

TEST(ShapeRender, ShapesSharingAMaterialReuseItsRecord) {
    WorldFrame f;
    ASSERT_TRUE(f.rig.opened);
    f.Read("DEF A Shape { appearance Appearance { material DEF M Material { diffuseColor 1 0 0 } } geometry Box {} }"
           "DEF B Shape { appearance Appearance { material USE M } geometry Box {} }");
    Walk(f, 1, [&](YYvglRenderTraversal& t) {
        Named(f, "A")->Traverse(&t);
        auto* m = static_cast<Yv2Material*>(Named(f, "M"));
        ASSERT_NE(m->materialRecord, nullptr);
        // After the first apply the material's change flag is cleared and its record is kept for
        // reuse.
        EXPECT_EQ(m->changed, 0);
        const int records = CountRecords(f.rig.rs);
        t.appearanceFlags |= 0x40;  // kept only when the second apply takes the flags it finds
        // Clearing the current material means the second shape has to set it again, so the check
        // below proves it goes through M's existing record.
        f.rig.rs.currentMaterial = nullptr;
        Named(f, "B")->Traverse(&t);
        EXPECT_EQ(CountRecords(f.rig.rs), records) << "no new record";
        EXPECT_TRUE(t.appearanceFlags & 0x40) << "flags recomputed";
        EXPECT_EQ(f.rig.rs.currentMaterial, m->materialRecord) << "set again through its record";
    });
}

TEST(ShapeRender, AppearanceRecordFollowsItsChildren) {
    WorldFrame f;
    ASSERT_TRUE(f.rig.opened);
    f.rig.rs.ownVertexProcessing = false;  // records with device handles
    f.Read("DEF A Appearance { material DEF M Material {} textureTransform DEF T TextureTransform {} }");
    auto* a = static_cast<YvAppearance*>(Named(f, "A"));
    Walk(f, 1, [&](YYvglRenderTraversal& t) {
        // The record of an appearance without material: white and unlit.
        a->material.setValue(nullptr);
        // Do runs through the base traversal type before apply, and with no material the
        // appearance is expected to end white and unlit.
        a->Do(static_cast<YglRenderTraversal&>(t));
        a->apply(t);
        EXPECT_EQ(t.appearanceFlags, YvAppearanceFlags::kUnlit | YvAppearanceFlags::kWhiteDiffuse);
    });
    ASSERT_NE(a->materialRecord, nullptr);
    // After the walk the record survives with a nonzero device handle.
    ASSERT_NE(a->materialRecord->handle, 0u);
    YvNode* transform = Named(f, "T");
    // Only a material child drops the record: a texture transform change leaves it in place.
    a->OnChildChanged(transform);
    EXPECT_NE(a->materialRecord, nullptr) << "a texture transform change keeps the record";
    a->OnChildChanged(Named(f, "M"));
    EXPECT_EQ(a->materialRecord, nullptr) << "a material change releases it";
}

TEST(ShapeRender, NearlyOpaqueLimitDependsOnTheRecordUsed) {
    WorldFrame f;
    ASSERT_TRUE(f.rig.opened);
    YvRef<Yv2Material> m(new Yv2Material());
    // At 0.995 transparency the material's own record still draws, but the cached path used for
    // appearance records marks it invisible.
    m->transparency.setValue(0.995f);
    Walk(f, 0, [&](YYvglRenderTraversal& t) {
        EXPECT_FALSE(m->applyMaterial(t, 0, 0) & YvAppearanceFlags::kInvisible) << "own record";
        RenderMaterial* record = nullptr;
        EXPECT_TRUE(m->applyMaterialCached(t, 0, 0, record) & YvAppearanceFlags::kInvisible) << "appearance record";
        // Drops the reference that applyMaterialCached handed back in record.
        ReleaseMaterialRef(record);
    });
}

// shapeResult -3 means the shape went into the queue; textureFlags is the traversal's byte after
// the shape, and 0x10 is expected only in the two cases where Apply succeeded during the walk.
TEST(ShapeRender, TextureStepOfTheAppearance) {
    struct Case {
        const char* name;
        uint8_t flags;
        int result;
        int deferral;
        int shapeResult, applies, textureFlags;
        bool defaultMaterial;
    } const cases[] = {
        {"an opaque texture binds at once", 0, 1, 1, 0, 1, 1 | 0x10, false},
        {"an alpha texture is deferred unbound", YvTexture::kHasAlpha, 3, 1, -3, 0, 2, true},
        {"an alpha texture without deferral binds", YvTexture::kHasAlpha, 3, 0, 0, 1, 3 | 0x10, false},
        {"a texture that fails draws with the default material", 0, 0, 1, 0, 1, 0, true},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh world, so define and apply counts and the queue never carry over.
        WorldFrame f;
        ASSERT_TRUE(f.rig.opened);
        f.Read("DEF S Shape { appearance DEF A Appearance {} geometry Box {} }");
        YvRef<TestTexture> texture(new TestTexture(c.flags, c.result));
        static_cast<YvAppearance*>(Named(f, "A"))->texture.setValue(texture.get());
        Walk(f, c.deferral, [&](YYvglRenderTraversal& t) {
            EXPECT_EQ(Named(f, "S")->Traverse(&t), c.shapeResult) << c.name;
            EXPECT_EQ(texture->defines, 1) << c.name;
            EXPECT_EQ(texture->applies, c.applies) << c.name;
            EXPECT_EQ(t.textureFlags, c.textureFlags) << c.name;
            EXPECT_EQ(t.currentMaterial == f.defaultMaterial.get(), c.defaultMaterial) << c.name;
        });
        // The deferred alpha shape is bound once when the queue draws at the end of the walk, not
        // during its traversal.
        if (c.shapeResult == -3) { EXPECT_EQ(texture->applies, 1) << c.name << ": bound when the queue draws"; }
    }
}

TEST(ShapeRender, TwoPassCountsAlphaTexturesAsTransparent) {
    WorldFrame f;
    ASSERT_TRUE(f.rig.opened);
    f.Read("Shape { appearance DEF A Appearance { material Material {} } geometry Box {} }");
    YvRef<TestTexture> texture(new TestTexture(YvTexture::kHasAlpha, 3));
    static_cast<YvAppearance*>(Named(f, "A"))->texture.setValue(texture.get());
    // One box whose material is opaque but whose texture has alpha; the two-pass draw is expected
    // to count it as 1.
    EXPECT_EQ(f.DrawTwoPass(), 1);
}

TEST(ShapeRender, Vrml1MaterialAppliesFromItsElement) {
    WorldFrame f;
    ASSERT_TRUE(f.rig.opened);
    YvRef<YvNodeShell> node = BoxNodeShell();
    YvRef<YvMaterial> material(new YvMaterial());
    material->setBrowser(f.browser.get());
    // Ambient and diffuse black with red emissive make the material unlit, so the centre pixel is
    // pure red regardless of lights.
    material->ambientColor.setValue(0, 0, 0);
    material->diffuseColor.setValue(0, 0, 0);
    material->emissiveColor.setValue(1, 0, 0);
    // The field is set directly, so OnFieldChanged is called by hand to run the change handling.
    material->OnFieldChanged(&material->emissiveColor);
    const int result = f.Draw(
        [&](YYvglRenderTraversal& t) {
            // With no current appearance, the material element set by YvSetMaterial supplies the
            // material to the node shell.
            t.currentAppearance = nullptr;
            YvSetMaterial(t, material.get());
            return node->Traverse(&t);
        },
        1);
    EXPECT_GE(result, 0);
    EXPECT_EQ(f.Centre(), std::vector<int>({255, 0, 0}));
    EXPECT_EQ(material->changed, 0);
    EXPECT_TRUE(material->isUnlit());
    f.browser->sceneChanged = 0;
    // Half transparency over black blends red to about 127, which the range 100 to 240 allows, and
    // green stays 0.
    material->transparency.setValue(0.5f);
    material->OnFieldChanged(&material->transparency);
    EXPECT_TRUE(f.browser->sceneChanged) << "a VRML 1.0 material change asks for a redraw";
    EXPECT_EQ(material->changed, 1);
    // Unlit, and blended by its transparency over the black behind it.
    f.Draw([&](YYvglRenderTraversal& t) {
        t.currentAppearance = nullptr;
        YvSetMaterial(t, material.get());
        return node->Traverse(&t);
    });
    EXPECT_GT(f.Centre()[0], 100);
    EXPECT_LT(f.Centre()[0], 240);
    EXPECT_EQ(f.Centre()[1], 0);
}

TEST(ShapeRender, QueuedShapesOutliveTheirScene) {
    WorldFrame f;
    ASSERT_TRUE(f.rig.opened);
    f.Read("Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0"
           " transparency 0.5 } } geometry Box {} }");
    Walk(f, 1, [&](YYvglRenderTraversal& t) {
        // The transparent shape is queued (-3) instead of drawn, so the walk ends with one queued
        // record.
        EXPECT_EQ(f.scene->Traverse(&t), -3);
        ASSERT_EQ(t.QueuedCount(), 1);
        f.scene.release();  // as a route removing the shape during the walk would
    });
    // Half-transparent red over black gives 0.5 × 255 = 127.5, so rounding may land on 127 or 128.
    EXPECT_TRUE(f.Centre() == std::vector<int>({128, 0, 0}) || f.Centre() == std::vector<int>({127, 0, 0}))
        << f.Centre()[0];
}

TEST(ShapePick, FacingBytesAndPathEntries) {
    struct Case {
        const char* world;
        int mode;
        uint8_t solid;
        bool shellBuilt;
    } const cases[] = {
        {"Shape { geometry Box {} }", 0, 1, true},
        {"Shape { geometry Cone { bottom FALSE } }", 0, 0, true},
        {"Shape { geometry Cylinder { side FALSE } }", 0, 0, true},
        {"Shape { geometry Sphere {} }", 0, 1, false},
        {"Shape { geometry Sphere {} }", 3, 1, true},
    };
    for (const Case& c : cases) {
        WorldFrame f;
        f.Read(c.world);
        auto* shape = static_cast<YvShape*>(f.scene->children.get1Value(0));
        auto* geometry = static_cast<YvNodeShell*>(shape->geometry.getValue());
        YRaySelectTraversal t;
        t.InitElements();
        t.mode = c.mode;
        // Both bytes start at 7, so the checks show that traversal wrote them: 1 for closed
        // geometry, 0 for the open cone and cylinder, and clockwise always 0.
        t.solid = 7;
        t.clockwise = 7;
        shape->Traverse(&t);
        EXPECT_EQ(t.solid, c.solid) << c.world;
        EXPECT_EQ(t.clockwise, 0) << c.world;
        // In mode 0 the sphere picks without building a shell; mode 3 forces one.
        EXPECT_EQ(geometry->getShell() != nullptr, c.shellBuilt) << c.world;
        // Every path entry pushed while picking must be popped again by the time Traverse returns.
        EXPECT_EQ(t.pathFrame, nullptr) << c.world << ": entries popped";
    }
}

TEST(ShapePick, Vrml1ShapeHintsSetTheFacingOfANodeShell) {
    YvRef<YvNodeShell> node = BoxNodeShell();
    YvRef<YvShapeHints> hints(new YvShapeHints());
    hints->vertexOrdering.setValue(YvShapeHints::kClockwise);
    hints->shapeType.setValue(YvShapeHints::kSolid);
    YRaySelectTraversal t;
    t.InitElements();
    // The ShapeHints element is registered and set on the traversal so the node shell can read the
    // hints from it.
    t.RegisterElement(YvShapeHintsElement::New());
    YvSetElement(t, YvShapeHintsElement::Kind(), hints.get());
    // Zeroed first, so the ones after Traverse can only come from the clockwise, solid hints.
    t.solid = t.clockwise = 0;
    node->Traverse(&t);
    EXPECT_EQ(t.solid, 1);
    EXPECT_EQ(t.clockwise, 1);
    EXPECT_EQ(t.pathFrame, nullptr);
}
