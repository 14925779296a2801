// Pixels through the render state and the device: one unlit triangle drawn
// the three ways the levels draw gives one image, culling keeps or drops by
// what the viewer sees, and more lights than GL binds are reported.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d/DxGlDraw.h"
#include "platform/d3d/GlContext.h"
#include "render/RenderRig.h"
#include "support/StreamCapture.h"

namespace {

constexpr D3DCOLOR kRed = 0xFFFF0000;

// With identity matrices a model point (x, y) lands on the 64-pixel screen at
// (32 + 32x, 32 - 32y). The triangle runs clockwise on the screen.
const float kModel[3][2] = {{-0.5f, -0.5f}, {-0.5f, 0.75f}, {0.75f, -0.5f}};

D3DTLVERTEX ScreenVertex(float x, float y) {
    D3DTLVERTEX v;
    v.sx = 32 + 32 * x;
    v.sy = 32 - 32 * y;
    v.sz = 0.5f;
    v.rhw = 1;
    v.color = kRed;
    v.specular = 0xFF000000;
    return v;
}

int CountRed(const std::vector<uint8_t>& rgba) {
    int n = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) n += rgba[i] == 255 && rgba[i + 1] == 0 && rgba[i + 2] == 0;
    return n;
}

// Level 3: an execute buffer of three pre-lit vertices, transformed by the
// device's matrices.
void DrawFromExecuteBuffer(RenderRig& rig) {
    D3DEXECUTEBUFFERDESC desc;
    desc.dwSize = sizeof desc;
    desc.dwFlags = D3DDEB_BUFSIZE;
    desc.dwBufferSize = 256;
    IDirect3DExecuteBuffer* buffer = nullptr;
    ASSERT_EQ(rig.Device().CreateExecuteBuffer(&desc, &buffer, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(&desc, &data), D3D_OK);
    auto* p = static_cast<uint8_t*>(data);
    for (const auto& m : kModel) {
        D3DLVERTEX v;
        v.x = m[0], v.y = m[1], v.z = 0.5f;
        v.color = kRed;
        std::memcpy(p, &v, sizeof v);
        p += sizeof v;
    }
    const uint8_t* instructions = p;
    auto put = [&p](const auto& value) {
        std::memcpy(p, &value, sizeof value);
        p += sizeof value;
    };
    put(D3DINSTRUCTION{D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1});
    D3DPROCESSVERTICES pv;
    pv.dwFlags = D3DPROCESSVERTICES_TRANSFORM;
    pv.dwCount = 3;
    put(pv);
    put(D3DINSTRUCTION{D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 1});
    put(D3DTRIANGLE{0, 1, 2, 0x700});
    put(D3DINSTRUCTION{D3DOP_EXIT, 0, 0});
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    D3DEXECUTEDATA exec;
    exec.dwSize = sizeof exec;
    exec.dwVertexCount = 3;
    exec.dwInstructionOffset = 3 * sizeof(D3DLVERTEX);
    exec.dwInstructionLength = static_cast<DWORD>(p - instructions);
    ASSERT_EQ(buffer->SetExecuteData(&exec), D3D_OK);
    ASSERT_EQ(rig.Device().Execute(buffer, rig.rs.lpD3DViewport, D3DEXECUTE_UNCLIPPED), D3D_OK);
    buffer->Release();
}

// Level 5: the same triangle transformed by hand.
void DrawTransformed(RenderRig& rig) {
    D3DTLVERTEX v[3];
    for (int i = 0; i < 3; ++i) v[i] = ScreenVertex(kModel[i][0], kModel[i][1]);
    ASSERT_EQ(rig.rs.lpD3DDevice2->DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v, 3, D3DDP_DONOTLIGHT),
              D3D_OK);
}

// Level 6: a vertex buffer of positions and colours.
void DrawFromVertexBuffer(RenderRig& rig) {
    RenderVertexBuffer* vb = nullptr;
    ASSERT_TRUE(rig.rs.NewVertexBuffer(vb, D3DFVF_XYZ | D3DFVF_DIFFUSE, 3));
    void* data = nullptr;
    ASSERT_EQ(vb->buffer->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &data, nullptr), D3D_OK);
    auto* p = static_cast<uint8_t*>(data);
    for (const auto& m : kModel) {
        const float xyz[3] = {m[0], m[1], 0.5f};
        std::memcpy(p, xyz, sizeof xyz);
        std::memcpy(p + 12, &kRed, 4);
        p += 16;
    }
    ASSERT_EQ(vb->buffer->Unlock(), D3D_OK);
    const WORD indices[3] = {0, 1, 2};
    ASSERT_EQ(rig.rs.lpD3DDevice3->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vb->buffer, indices, 3,
                                                          D3DDP_DONOTUPDATEEXTENTS | D3DDP_DONOTLIGHT),
              D3D_OK);
    vb->refCount = 0;
}

std::vector<uint8_t> DrawAtLevel(int level) {
    RenderRig rig(level);
    EXPECT_TRUE(rig.opened);
    if (!rig.opened) return {};
    rig.rs.ClearBuffers();
    rig.rs.FlushExecuteBuffer();  // the matrix handles are bound when the buffer runs
    EXPECT_EQ(rig.Device().BeginScene(), D3D_OK);
    if (level == 3) DrawFromExecuteBuffer(rig);
    if (level == 5) DrawTransformed(rig);
    if (level == 6) DrawFromVertexBuffer(rig);
    EXPECT_EQ(rig.Device().EndScene(), D3D_OK);
    return rig.Frame();
}

TEST(RenderStatePixels, OneUnlitTriangleDrawnAtEachLevelGivesTheSamePixels) {
    const std::vector<uint8_t> level3 = DrawAtLevel(3);
    const std::vector<uint8_t> level5 = DrawAtLevel(5);
    const std::vector<uint8_t> level6 = DrawAtLevel(6);
    ASSERT_EQ(level3.size(), 64u * 64u * 4u);
    // Half of a 40 x 40 square, give or take its edges.
    EXPECT_GT(CountRed(level3), 700);
    EXPECT_LT(CountRed(level3), 900);
    for (auto [name, image] : {std::pair{"level 5", &level5}, std::pair{"level 6", &level6}}) {
        ASSERT_EQ(image->size(), level3.size()) << name;
        int differing = 0;
        for (size_t i = 0; i < level3.size(); i += 4)
            differing += std::memcmp(&level3[i], &(*image)[i], 4) != 0;
        EXPECT_EQ(differing, 0) << name << " differs from the execute buffer's image";
    }
}

// A clockwise triangle on the left, a counter-clockwise one on the right, as
// the viewer sees them.
TEST(RenderStatePixels, CullModesDropTheTriangleOfTheirWinding) {
    struct Case {
        const char* name;
        DWORD mode;
        bool left, right;
    } const cases[] = {{"none", D3DCULL_NONE, true, true},
                       {"clockwise", D3DCULL_CW, false, true},
                       {"counter-clockwise", D3DCULL_CCW, true, false}};
    RenderRig rig(6);
    ASSERT_TRUE(rig.opened);
    for (const Case& c : cases) {
        rig.rs.ClearBuffers();
        ASSERT_EQ(rig.Device().BeginScene(), D3D_OK);
        rig.Device().SetRenderState(D3DRENDERSTATE_CULLMODE, c.mode);
        D3DTLVERTEX v[6] = {ScreenVertex(-0.9f, -0.5f), ScreenVertex(-0.9f, 0.5f), ScreenVertex(-0.1f, -0.5f),
                            ScreenVertex(0.1f, -0.5f),  ScreenVertex(0.9f, -0.5f), ScreenVertex(0.1f, 0.5f)};
        ASSERT_EQ(rig.Device().DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 6, 0), D3D_OK);
        ASSERT_EQ(rig.Device().EndScene(), D3D_OK);
        const std::vector<uint8_t> frame = rig.Frame();
        auto red = [&frame](int x, int y) { return frame[(static_cast<size_t>(y) * 64 + x) * 4] == 255; };
        EXPECT_EQ(red(10, 40), c.left) << c.name;
        EXPECT_EQ(red(36, 40), c.right) << c.name;
    }
}

// GL binds eight lights; a ninth is left out and reported once.
TEST(RenderStatePixels, MoreLightsThanGlBindsAreTraced) {
    struct TraceCapture : testsupport::CapturingReporter {
        int Trace(const char* text) override {
            traces.emplace_back(text);
            return 0;
        }
        std::vector<std::string> traces;
    } capture;
    RenderRig rig(6);
    ASSERT_TRUE(rig.opened);
    rig.rs.ownVertexProcessing = false;  // the device lights
    std::vector<RenderLight*> lights;
    for (int i = 0; i < 9; ++i) {
        lights.push_back(rig.rs.NewLight());
        ASSERT_TRUE(rig.rs.SetLight(lights.back()));
    }
    D3DVERTEX v[3];
    for (int i = 0; i < 3; ++i) {
        v[i].x = kModel[i][0], v[i].y = kModel[i][1], v[i].z = 0.5f;
        v[i].nz = -1;
    }
    rig.rs.FlushExecuteBuffer();
    ASSERT_EQ(rig.Device().BeginScene(), D3D_OK);
    for (int frame = 0; frame < 2; ++frame)
        EXPECT_EQ(rig.Device().DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, v, 3, 0), D3D_OK);
    ASSERT_EQ(rig.Device().EndScene(), D3D_OK);
    ASSERT_EQ(capture.traces.size(), 1u);
    EXPECT_NE(capture.traces[0].find("9 lights"), std::string::npos) << capture.traces[0];
}

// The GL side keeps a shadow of its state: drawing again with the same
// states calls GL for none of them; one changed state calls GL once.
TEST(RenderStatePixels, UnchangedStatesDoNotReachGlAgain) {
    RenderRig rig(6);
    ASSERT_TRUE(rig.opened);
    D3DTLVERTEX v[3];
    for (int i = 0; i < 3; ++i) v[i] = ScreenVertex(kModel[i][0], kModel[i][1]);
    ASSERT_EQ(rig.Device().BeginScene(), D3D_OK);
    auto draw = [&] {
        const long before = DxGlDraw::StateCalls();
        EXPECT_EQ(rig.Device().DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), D3D_OK);
        return DxGlDraw::StateCalls() - before;
    };
    draw();
    EXPECT_EQ(draw(), 0);
    rig.Device().SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    EXPECT_EQ(draw(), 1);
    EXPECT_EQ(draw(), 0);
    ASSERT_EQ(rig.Device().EndScene(), D3D_OK);
}

// Colours across transformed vertices are interpolated with perspective: half
// way between a near black vertex (rhw 1) and a far red one (rhw 0.25) the red
// is about 52, where a flat blend would give about 128.
// A context made where a destroyed one lived is another context with GL's
// defaults: the first draw in it sends every state again.
TEST(RenderStatePixels, AContextMadeWhereADestroyedOneLivedGetsItsStatesAgain) {
    // A window's context as the device sees it; it draws through the process's own.
    struct WindowContext : GlContext {
        explicit WindowContext(GlContext* real) : real(real) {}
        bool MakeCurrent() override { return real->MakeCurrent(); }
        void Present(RenderWindow*, uint32_t, int, int) override {}
        GlContext* real;
    };
    RenderRig rig(6);
    ASSERT_TRUE(rig.opened);
    GlContext* real = rig.harness.system.Context();
    D3DTLVERTEX v[3];
    for (int i = 0; i < 3; ++i) v[i] = ScreenVertex(kModel[i][0], kModel[i][1]);
    auto draw = [&] {
        const long before = DxGlDraw::StateCalls();
        EXPECT_EQ(rig.Device().DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), D3D_OK);
        return DxGlDraw::StateCalls() - before;
    };
    alignas(WindowContext) unsigned char storage[sizeof(WindowContext)];
    ASSERT_EQ(rig.Device().BeginScene(), D3D_OK);
    auto* first = new (storage) WindowContext(real);
    rig.harness.system.SetContext(first);
    EXPECT_GT(draw(), 0);
    EXPECT_EQ(draw(), 0);
    first->~WindowContext();
    auto* second = new (storage) WindowContext(real);
    EXPECT_GT(draw(), 0);
    EXPECT_EQ(rig.Device().EndScene(), D3D_OK);
    rig.harness.system.SetContext(nullptr);
    second->~WindowContext();
}

TEST(RenderStatePixels, TransformedVerticesInterpolateWithPerspective) {
    RenderRig rig(5);
    ASSERT_TRUE(rig.opened);
    rig.rs.ClearBuffers();
    D3DTLVERTEX v[3];
    const float corners[3][3] = {{0, 0, 1}, {0, 64, 1}, {64, 0, 0.25f}};
    for (int i = 0; i < 3; ++i) {
        v[i].sx = corners[i][0], v[i].sy = corners[i][1], v[i].sz = 0.5f, v[i].rhw = corners[i][2];
        v[i].color = i == 2 ? kRed : 0xFF000000;
    }
    ASSERT_EQ(rig.Device().BeginScene(), D3D_OK);
    rig.Device().SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(rig.Device().DrawPrimitive(D3DPT_TRIANGLELIST, D3DVT_TLVERTEX, v, 3, 0), D3D_OK);
    ASSERT_EQ(rig.Device().EndScene(), D3D_OK);
    const std::vector<uint8_t> frame = rig.Frame();
    const int red = frame[32 * 4];
    EXPECT_GT(red, 44);
    EXPECT_LT(red, 60);
}

// Transformed vertices carry their fog factor in the specular alpha: 0 is
// all fog, 255 none.
TEST(RenderStatePixels, TransformedVerticesAreFoggedByTheirSpecularAlpha) {
    RenderRig rig(6);
    ASSERT_TRUE(rig.opened);
    rig.Device().SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
    rig.Device().SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0xFF0000FF);
    for (auto [factor, blue] : {std::pair<DWORD, int>{0, 255}, {255, 0}}) {
        rig.rs.ClearBuffers();
        D3DTLVERTEX v[3];
        for (int i = 0; i < 3; ++i) {
            v[i] = ScreenVertex(kModel[i][0], kModel[i][1]);
            v[i].specular = factor << 24;
        }
        ASSERT_EQ(rig.Device().BeginScene(), D3D_OK);
        ASSERT_EQ(rig.Device().DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), D3D_OK);
        ASSERT_EQ(rig.Device().EndScene(), D3D_OK);
        const std::vector<uint8_t> frame = rig.Frame();
        const uint8_t* p = &frame[(static_cast<size_t>(40) * 64 + 22) * 4];
        EXPECT_EQ(p[2], blue) << "fog factor " << factor;
        EXPECT_EQ(p[0], 255 - blue) << "fog factor " << factor;
    }
}

DWORD BitsOf(float f) {
    DWORD v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

// Every part of a transformed vertex reaches the pixel it covers: the colour
// channels in their order, the specular colour added, the table fog read from
// w, and indexed vertices picked from a longer list.
TEST(RenderStatePixels, EachPartOfATransformedVertexReachesThePixel) {
    struct Case {
        const char* what;
        D3DCOLOR colour, specular;
        bool specularOn, tableFog, indexed;
        int rgb[3];
    };
    const Case cases[] = {
        {"channels in order", 0xFF102030, 0xFF000000, false, false, false, {0x10, 0x20, 0x30}},
        {"specular added", 0xFF400000, 0xFF004000, true, false, false, {0x40, 0x40, 0}},
        {"specular off", 0xFF400000, 0xFF004000, false, false, false, {0x40, 0, 0}},
        {"table fog at w 1 of 0..2", 0xFFFF0000, 0xFF000000, false, true, false, {128, 0, 127}},
        {"indexed", 0xFF00FF00, 0xFF000000, false, false, true, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        RenderRig rig(6);
        ASSERT_TRUE(rig.opened);
        rig.rs.ClearBuffers();
        Direct3DDevice& d = rig.Device();
        d.SetRenderState(D3DRENDERSTATE_SPECULARENABLE, c.specularOn ? 1 : 0);
        if (c.tableFog) {
            d.SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
            d.SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0xFF0000FF);
            d.SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR);
            d.SetRenderState(D3DRENDERSTATE_FOGTABLESTART, BitsOf(0));
            d.SetRenderState(D3DRENDERSTATE_FOGTABLEEND, BitsOf(2));
        }
        // Three vertices far off the screen first; the indexed draw skips them.
        D3DTLVERTEX v[6];
        for (int i = 0; i < 6; ++i) {
            v[i] = ScreenVertex(kModel[i % 3][0] + (i < 3 ? 10.0f : 0.0f), kModel[i % 3][1]);
            v[i].color = c.colour, v[i].specular = c.specular;
        }
        ASSERT_EQ(d.BeginScene(), D3D_OK);
        if (c.indexed) {
            const WORD indices[3] = {3, 4, 5};
            ASSERT_EQ(d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 6, indices, 3, 0), D3D_OK);
        } else {
            ASSERT_EQ(d.DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v + 3, 3, 0), D3D_OK);
        }
        ASSERT_EQ(d.EndScene(), D3D_OK);
        const std::vector<uint8_t> frame = rig.Frame();
        const uint8_t* p = &frame[(static_cast<size_t>(40) * 64 + 22) * 4];
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.rgb[k], 2) << c.what << ", channel " << k;
    }
}

}  // namespace
