// Render layers: the own viewport inside the enclosing one, picks limited to
// pointer picks and the pick switch, Layer3D's second list in the walks, the
// render state a layer's children see and what is given back after it, and
// picks through a layer's viewport and camera.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "interaction/YRaySelectTraversal.h"
#include "support/WorldFrame.h"
#include "vrml/YTraversal.h"
#include "nodes/geometry/YvBox.h"
#include "nodes/grouping/CountingNode.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvLayer.h"
#include "nodes/grouping/YvViewpoint.h"
#include "core/Ymodel.h"

// computeViewport returns false when the layer needs no viewport of its own. Otherwise it fills x,
// y, width and height inside the enclosing rectangle 10 20 200 100.
TEST(YvLayer, ViewportInTheEnclosingOne) {
    struct Case {
        const char* name;
        bool setTranslation, setSize;
        float tx, ty, sx, sy;
        bool own;
        int x, y, w, h;
    };
    // Enclosing viewport 10 20 200 100.
    const Case cases[] = {
        {"nothing set: the whole", false, false, 0, 0, -1, -1, false, 0, 0, 0, 0},
        {"centre to lower left: size -1 flips", true, false, 0.5f, 0.5f, -1, -1, true, -90, -30, 200, 100},
        {"size 0.5 0: a square", false, true, 0, 0, 0.5f, 0, true, 10, 20, 100, 100},
        {"upper right quarter", true, true, 0.5f, 0.5f, 0.5f, 0.5f, true, 110, 70, 100, 50},
    };
    for (const Case& c : cases) {
        YvRef<YvLayer> layer(new YvLayer);
        // Each field is marked as set explicitly. The first case leaves both fields at their
        // defaults and gets no own viewport.
        if (c.setTranslation) layer->translation.setValue(c.tx, c.ty), layer->translation.setDefault(false);
        if (c.setSize) layer->size.setValue(c.sx, c.sy), layer->size.setDefault(false);
        int v[4] = {};
        // Trace of the quarter: x = 10 + 0.5 × 200 = 110, y = 20 + 0.5 × 100 = 70, and the size is
        // 100 × 50. With the size left at -1 -1, the full 200 × 100 reaches left and down from the
        // translated point: 110 − 200 = -90 and 70 − 100 = -30. A height of 0 takes the width,
        // which gives a 100 × 100 square.
        ASSERT_EQ(YvLayer::computeViewport(layer->translation, layer->size, 10, 20, 200, 100, v), c.own) << c.name;
        // v is filled only when an own viewport is reported, so the other cases stop here.
        if (!c.own) continue;
        EXPECT_EQ(v[0], c.x) << c.name;
        EXPECT_EQ(v[1], c.y) << c.name;
        EXPECT_EQ(v[2], c.w) << c.name;
        EXPECT_EQ(v[3], c.h) << c.name;
    }
}

TEST(YvLayer, PicksOnlyPointerPicksWhilePickIsOn) {
    struct Case {
        bool pick;
        int mode;
        int visits;
    };
    // Only pick on together with mode 0 reaches the child. Pick off, or mode 3, keeps the walk out
    // of the layer's children.
    const Case cases[] = {{true, 0, 1}, {false, 0, 0}, {true, 3, 0}};
    for (const Case& c : cases) {
        YvRef<YvLayer> layer(new YvLayer);
        auto* child = new CountingNode;
        layer->addChild(child);
        layer->pick.setValue(c.pick);
        YRaySelectTraversal t;
        t.InitElements();
        t.PushDefaultVrmlElements();
        t.mode = c.mode;
        t.ray.SetSegment(Point3(0, 0, 10), Point3(0, 0, -10));
        layer->Traverse(&t);
        EXPECT_EQ(child->visits, c.visits) << c.pick << " " << c.mode;
    }
}

TEST(YvLayer3D, WalksChildrenThenChildrenLayer) {
    YvRef<YvLayer3D> layer(new YvLayer3D);
    auto *child = new CountingNode, *sub = new CountingNode;
    layer->addChild(child);
    layer->childrenLayer.append(sub);
    YTraversal plain;
    // The plain walk returns 1. sub is visited once in the plain walk and once in the path walk,
    // and the path walk records for each child the list it came from.
    EXPECT_EQ(layer->Traverse(&plain), 1);
    YPathTraversal path;
    layer->Traverse(&path);
    EXPECT_EQ(child->field, &layer->children);
    EXPECT_EQ(sub->field, &layer->childrenLayer);
    EXPECT_EQ(sub->visits, 2);
}

// A change of a node the layer holds in a field of its own (its viewpoint,
// background) asks the browser for a new frame.
TEST(YvLayer3D, AChangedChildAsksTheBrowserForAFrame) {
    YvRef<YView> browser(new YView());
    YvRef<YvLayer3D> layer(new YvLayer3D);
    auto* viewpoint = new YvViewpoint();
    // Both nodes know the browser before the viewpoint is stored in the layer's field.
    // sceneChanged is cleared next, so only the position change can set it.
    layer->setBrowser(browser.get());
    viewpoint->setBrowser(browser.get());
    layer->viewpoint.setValue(viewpoint);
    browser->sceneChanged = 0;
    viewpoint->position.setValue(1, 2, 3);
    EXPECT_TRUE(browser->sceneChanged);
}

namespace {

// The render state and view as a node sees them when it is drawn.
struct DrawState {
    bool zTest, zWrites;
    int32_t zFunc;
    bool lighting, fog, alphaTest;
    int32_t alphaFunc, alphaRef;
    bool blending;
    int32_t srcBlend, destBlend;
    std::array<int32_t, 5> kinds;
    std::array<int, 4> viewport;
    YCamera* camera;
    // The defaulted comparison lets a test check in one step that everything is given back after
    // the layer.
    bool operator==(const DrawState&) const = default;
};

DrawState Snapshot(YglRenderTraversal& t) {
    RenderState& rs = *RenderStateOf(t);
    // The viewport is left empty in the initialiser and filled afterwards, because GetViewportRect
    // hands the rectangle back through out-parameters.
    DrawState s{rs.zBuffering, rs.zWrites,   rs.zFunc,    rs.lighting, rs.fogApplied, rs.alphaTesting,
                rs.alphaFunc,  rs.alphaRef,  rs.blending, rs.srcBlend, rs.destBlend,  rs.drawKinds,
                {},            t.camera};
    rs.GetViewportRect(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    return s;
}

// Records what it sees when drawn.
class StateProbe : public YvNode {
public:
    using YNode::Do;
    StateProbe() { fields.attach(this); }
    YvFieldData* getFieldData() override { return fields.data(); }
    int Do(YglRenderTraversal& t) override {
        seen = Snapshot(t);
        return 0;
    }
    DrawState seen{};
    static inline YvClassFields fields{nullptr};
};

}  // namespace

TEST(YvLayer, ChildrenDrawWithTheLayerStateWhichIsGivenBackAfterwards) {
    struct Case {
        const char* name;
        void (*set)(YvLayer&);
        void (*expect)(const DrawState&);
        bool ownVertexProcessing = false;
    };
    // Each case sets layer fields, draws the layer inside one frame and checks what the probe saw.
    // Every case also checks the layer's own camera, its 0.1 to 5 depth range, and that the state
    // after the layer matches the state before.
    const Case cases[] = {
        {"defaults: z test on, no z writes, LESS, no alpha test, no blending", [](YvLayer&) {},
         [](const DrawState& s) {
             EXPECT_TRUE(s.zTest);
             EXPECT_FALSE(s.zWrites);
             EXPECT_EQ(s.zFunc, YvLayer::kLess);
             EXPECT_FALSE(s.alphaTest);
             EXPECT_FALSE(s.blending);
             // With no translation or size set, the children get the whole 64 × 64 frame.
             EXPECT_EQ(s.viewport, (std::array<int, 4>{0, 0, 64, 64}));
         }},
        {"depthFunc ALWAYS turns the z test off", [](YvLayer& l) { l.depthFunc.setValue(YvLayer::kAlways); },
         [](const DrawState& s) {
             // With device vertex processing, ALWAYS is carried out by switching the z test off,
             // so the comparison stays something else. The next case shows that own vertex
             // processing sets ALWAYS itself.
             EXPECT_FALSE(s.zTest);
             EXPECT_NE(s.zFunc, YvLayer::kAlways);
         }},
        {"depthFunc ALWAYS in own vertex processing: the comparison instead",
         [](YvLayer& l) { l.depthFunc.setValue(YvLayer::kAlways); },
         [](const DrawState& s) {
             EXPECT_TRUE(s.zTest);
             EXPECT_EQ(s.zFunc, YvLayer::kAlways);
         },
         true},
        {"alphaRef 0.5 sends 127", [](YvLayer& l) {
             l.alphaFunc.setValue(YvLayer::kGreater);
             l.alphaRef.setValue(0.5f);
         },
         [](const DrawState& s) {
             EXPECT_TRUE(s.alphaTest);
             EXPECT_EQ(s.alphaFunc, YvLayer::kGreater);
             // 0.5 × 255 = 127.5 is sent as 127; in the next case, 2 × 255 is held at 255.
             EXPECT_EQ(s.alphaRef, 127);
         }},
        {"alphaRef 2 sends 255", [](YvLayer& l) {
             l.alphaFunc.setValue(YvLayer::kLess);
             l.alphaRef.setValue(2.0f);
         },
         [](const DrawState& s) { EXPECT_EQ(s.alphaRef, 255); }},
        {"blend with its factors", [](YvLayer& l) {
             l.blend.setValue(true);
             l.blendSrcFunc.setValue(YvLayer::kOne);
             l.blendDestFunc.setValue(YvLayer::kZero);
         },
         [](const DrawState& s) {
             EXPECT_TRUE(s.blending);
             EXPECT_EQ(s.srcBlend, YvLayer::kOne);
             EXPECT_EQ(s.destBlend, YvLayer::kZero);
         }},
        {"lighted FALSE clears the lit bit", [](YvLayer& l) { l.lighted.setValue(false); },
         [](const DrawState& s) {
             EXPECT_FALSE(s.lighting);
             EXPECT_EQ(s.kinds[RenderState::kFaces] & RenderState::kLit, 0);
         }},
        {"fog TRUE", [](YvLayer& l) { l.fog.setValue(true); }, [](const DrawState& s) { EXPECT_TRUE(s.fog); }},
        {"own viewport: the upper right quarter", [](YvLayer& l) {
             l.translation.setValue(0.5f, 0.5f);
             l.size.setValue(0.5f, 0.5f);
         },
         [](const DrawState& s) { EXPECT_EQ(s.viewport, (std::array<int, 4>{32, 32, 32, 32})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldFrame frame(64);
        ASSERT_TRUE(frame.rig.opened);
        YvRef<YvLayer> layer(new YvLayer);
        auto* probe = new StateProbe;
        layer->addChild(probe);
        c.set(*layer);
        frame.rig.rs.ownVertexProcessing = c.ownVertexProcessing;
        DrawState before{}, after{};
        // The snapshots are taken right before and right after the layer's walk, within the same
        // frame, and the final equality compares them.
        frame.Draw([&](YYvglRenderTraversal& t) {
            before = Snapshot(t);
            const int result = layer->Traverse(&t);
            after = Snapshot(t);
            return result;
        });
        c.expect(probe->seen);
        EXPECT_EQ(probe->seen.camera, &layer->camera);
        EXPECT_FLOAT_EQ(layer->camera.znear, 0.1f);
        EXPECT_FLOAT_EQ(layer->camera.zfar, 5.0f);
        EXPECT_TRUE(after == before);
    }
}

namespace {

// A shape holding only a box of the given edge centred at the origin, with no appearance.
YvNode* BoxShape(float size) {
    auto* box = new YvBox;
    box->size.setValue(size, size, size);
    auto* shape = new YvShape;
    shape->geometry.setValue(box);
    return shape;
}

}  // namespace

// A 100 x 100 viewport, a box of 8 at the origin under the ray at x = y = 3,
// and a Layer3D over the lower left quarter whose camera looks at the origin
// of its own children, where the ray does not pass.
TEST(YvLayer3D, PicksThroughItsViewportAndCamera) {
    struct Case {
        const char* name;
        bool background, child;
        float x, y;  // pointer, y from the bottom
        bool hit, hitInLayer;
    };
    // Case trace: the box of 8 spans -4 to 4, so the ray at 3 3 hits it. The layer covers 0 to 50
    // of the 100 × 100 viewport, so 24.5 is near its centre, where its camera sees its child box
    // of 0.5. At 5 5 beside that box, or at 74.5 74.5 outside the layer, the pick falls to the box
    // behind.
    const Case cases[] = {
        {"empty layer: the box behind stays hit", false, false, 24.5f, 24.5f, true, false},
        {"a background hides the hits behind it", true, false, 24.5f, 24.5f, false, false},
        {"the layer's child under the pointer", false, true, 24.5f, 24.5f, true, true},
        {"beside the layer's child: the box behind", false, true, 5, 5, true, false},
        {"pointer outside the layer's viewport", true, true, 74.5f, 74.5f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YvRef<Yv2Group> root(new Yv2Group);
        root->addChild(BoxShape(8));
        auto* layer = new YvLayer3D;
        layer->size.setValue(0.5f, 0.5f);
        if (c.background) layer->background.setValue(new YvBackground);
        if (c.child) layer->addChild(BoxShape(0.5f));
        root->addChild(layer);
        YRaySelectTraversal t;
        t.InitElements();
        t.PushDefaultVrmlElements();
        t.recordPath = true;
        t.ray.SetSegment(Point3(3, 3, 10), Point3(3, 3, -10));
        // Only the pointer changes between cases; the ray stays at 3 3.
        t.pointer[0] = c.x, t.pointer[1] = c.y;
        t.viewport[2] = t.viewport[3] = 100;
        root->Traverse(&t);
        YRayHit* hit = t.GetNearestHit();
        ASSERT_EQ(hit != nullptr, c.hit);
        if (hit) {
            ASSERT_GE(hit->path.length(), 2);
            // Node 0 of the path is root, so node 1 tells whether the hit came through the layer.
            EXPECT_EQ(hit->path.getNode(1) == layer, c.hitInLayer);
        }
        // The traversal's ray and viewport are given back.
        EXPECT_EQ(t.ray.origin.z, 10.0f);
        EXPECT_EQ(t.viewport[2], 100);
    }
}

TEST(YvLayer3D, BoxesComeFromChildrenOnly) {
    YvRef<YvLayer3D> layer(new YvLayer3D);
    layer->addChild(BoxShape(2));
    layer->childrenLayer.append(BoxShape(10));
    Box3 box;
    ASSERT_TRUE(layer->getBBox(box));
    // The box of 2 in children gives max x 1 and min z -1; the box of 10 in childrenLayer is left
    // out.
    EXPECT_FLOAT_EQ(box.max.x, 1.0f);
    EXPECT_FLOAT_EQ(box.min.z, -1.0f);

    // A given box takes the children's place, under the enclosing transform.
    layer->bboxSize.setValue(4, 4, 4);
    layer->bboxCenter.setValue(1, 0, 0);
    YBBoxTraversal t;
    t.InitElements();
    t.PushDefaultVrmlElements();
    t.boxWord = 1;
    Matrix4 shift;
    shift.SetTranslation(Point3(0, 10, 0));
    t.PushTransform(shift);
    layer->Traverse(&t);
    // Trace: centre x 1 plus half size 2 gives max x 3. The shift of 10 in y moves the y range of
    // 0 ± 2 to 8 through 12.
    EXPECT_FLOAT_EQ(t.box.max.x, 3.0f);
    EXPECT_FLOAT_EQ(t.box.min.y, 8.0f);
    EXPECT_FLOAT_EQ(t.box.max.y, 12.0f);
}

// A Label is only text: it draws, picks and bounds nothing, and a fresh one
// holds its placeholder text without writing it.
TEST(YvLabel, EveryWalkPassesItBy) {
    YvRef<YvLabel> label(new YvLabel);
    EXPECT_STREQ(label->label.getValue(), "<Undefined label>");
    EXPECT_TRUE(label->label.isDefault());
    YvRef<Yv2Group> group(new Yv2Group);
    group->addChild(label.get());
    Box3 box;
    // The group either reports no box or an empty one.
    EXPECT_FALSE(group->getBBox(box) && !box.IsEmpty());
    YRaySelectTraversal pick;
    pick.InitElements();
    pick.PushDefaultVrmlElements();
    pick.ray.SetSegment(Point3(0, 0, 10), Point3(0, 0, -10));
    // The pick walk returns 0 and records no hit for the label.
    EXPECT_EQ(label->Traverse(&pick), 0);
    EXPECT_EQ(pick.GetNearestHit(), nullptr);
    WorldFrame frame(16);
    ASSERT_TRUE(frame.rig.opened);
    ASSERT_NE(frame.ReadVrml1("#VRML V1.0 ascii\nSeparator { Label { label \"a\" } }\n"), nullptr);
    frame.Draw();
    // In a VRML 1.0 world the label leaves the frame's centre black.
    EXPECT_EQ(frame.Pixel(8, 8), std::vector<int>({0, 0, 0}));
}

namespace {

// Empties both lists of its layer when drawn, as a route run from inside the
// walk may.
class ListEmptier : public YvNode {
public:
    using YNode::Do;
    // The layer and the visit counter are held as plain pointers. The counter lives in the test,
    // outside the node.
    ListEmptier(YvLayer3D* layer, int* visits) : layer_(layer), visits_(visits) { fields.attach(this); }
    YvFieldData* getFieldData() override { return fields.data(); }
    // Its last reference may go with the lists: it still counts afterwards.
    int Do(YglRenderTraversal&) override {
        layer_->children.removeAll();
        layer_->childrenLayer.removeAll();
        ++*visits_;
        return 0;
    }
    static inline YvClassFields fields{nullptr};

private:
    YvLayer3D* layer_;
    int* visits_;
};

}  // namespace

TEST(YvLayer3D, AChildEmptyingTheListsWhileDrawnLeavesTheFrameSound) {
    // Runs once with the emptier among the children and once in childrenLayer, ahead of a box
    // there. visits 1 shows it ran exactly once, and both lists end empty.
    for (bool inLayers : {false, true}) {
        SCOPED_TRACE(inLayers);
        WorldFrame frame(64);
        ASSERT_TRUE(frame.rig.opened);
        YvRef<YvLayer3D> layer(new YvLayer3D);
        int visits = 0;
        auto* emptier = new ListEmptier(layer.get(), &visits);
        layer->addChild(BoxShape(1));
        if (inLayers) layer->childrenLayer.append(emptier);
        else layer->addChild(emptier);
        layer->childrenLayer.append(BoxShape(1));
        frame.Draw(layer.get());
        EXPECT_EQ(visits, 1);
        EXPECT_EQ(layer->children.getNum() + layer->childrenLayer.getNum(), 0);
    }
}
