// Material, light and buffer records: sharing, the colour rules, the light
// array and the ambient sum, and their life across a device change.
#include <gtest/gtest.h>

#include "render/RecordingRenderState.h"
#include "render/RenderRig.h"

namespace {

int Count(const RenderMaterial* m) {
    int n = 0;
    for (; m; m = m->next) ++n;
    return n;
}

TEST(RenderRecords, TwoMaterialsSetThroughOneEmptySlotMakeOneRecord) {
    RecordingRenderState rs;
    RenderMaterial* slot = nullptr;
    rs.SetMaterial(slot, {0.1f, 0.1f, 0.1f}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 10, false);
    RenderMaterial* first = slot;
    rs.SetMaterial(slot, {0.1f, 0.1f, 0.1f}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, 0.5f, 10, false);
    EXPECT_EQ(slot, first);
    EXPECT_EQ(Count(rs.materials), 1);
    EXPECT_EQ(slot->desc.diffuse.g, 1.0f);
    EXPECT_EQ(slot->desc.diffuse.a, 0.5f);
    EXPECT_EQ(slot->refCount, 1);
}

TEST(RenderRecords, MaterialColourRules) {
    struct Case {
        const char* name;
        bool rgbLighting, whiteDiffuse;
        Point3 diffuse, specular;
        D3DCOLORVALUE wantDiffuse, wantSpecular;
    } const cases[] = {
        {"white diffuse keeps its alpha", true, true, {1, 0, 0}, {0, 0, 0}, {1, 1, 1, 0.4f}, {0, 0, 0, 0.4f}},
        {"no RGB lighting lifts specular",
         false,
         false,
         {1, 0, 0},
         {0.2f, 0.2f, 0.2f},
         {1, 0, 0, 0.4f},
         {1, 0.2f, 0.2f, 0.4f}},
        {"RGB lighting keeps specular",
         true,
         false,
         {1, 0, 0},
         {0.2f, 0.2f, 0.2f},
         {1, 0, 0, 0.4f},
         {0.2f, 0.2f, 0.2f, 0.4f}},
    };
    for (const Case& c : cases) {
        RecordingRenderState rs;
        rs.rgbLighting = c.rgbLighting;
        RenderMaterial* slot = nullptr;
        rs.SetMaterial(slot, {0, 0, 0}, c.diffuse, c.specular, {0, 0, 0}, 0.4f, 30, c.whiteDiffuse);
        ASSERT_TRUE(slot) << c.name;
        const D3DCOLORVALUE& d = slot->desc.diffuse;
        const D3DCOLORVALUE& s = slot->desc.specular;
        EXPECT_EQ(std::vector<float>({d.r, d.g, d.b, d.a}),
                  std::vector<float>({c.wantDiffuse.r, c.wantDiffuse.g, c.wantDiffuse.b, c.wantDiffuse.a}))
            << c.name;
        EXPECT_EQ(
            std::vector<float>({s.r, s.g, s.b, s.a}),
            std::vector<float>({c.wantSpecular.r, c.wantSpecular.g, c.wantSpecular.b, c.wantSpecular.a}))
            << c.name;
        EXPECT_TRUE(rs.lit) << c.name;
    }
}

TEST(RenderRecords, LightArrayGrowsToTheIndexAndRemovalBeyondItChangesNothing) {
    RecordingRenderState rs;
    rs.ownVertexProcessing = true;
    RenderLight* light = rs.NewLight();
    EXPECT_TRUE(rs.AddLightAtIndex(5, light));
    ASSERT_EQ(rs.lightArray.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rs.lightArray[i], nullptr) << i;
    EXPECT_EQ(rs.lightArray[5], light);
    EXPECT_FALSE(rs.RenderState::RemoveLightAtIndex(6));
    EXPECT_TRUE(rs.RenderState::RemoveLightAtIndex(5));
    EXPECT_EQ(rs.lightArray[5], nullptr);
    EXPECT_EQ(light->refCount, 1);  // switched off, the record stays
    EXPECT_EQ(rs.lights, light);
}

// The ambient light is the capped sum of the added lights' contributions;
// without RGB lighting it is black.
TEST(RenderRecords, AmbientLightSumsAddedLightsAndCapsEachChannel) {
    struct Case {
        const char* name;
        bool rgbLighting;
        int32_t sent;
    } const cases[] = {{"two lights of 0.6", true, 0x00FFFFFF}, {"no RGB lighting", false, 0}};
    for (const Case& c : cases) {
        RecordingRenderState rs;
        rs.rgbLighting = c.rgbLighting;
        rs.ownVertexProcessing = true;
        RenderLight* off = rs.NewLight();
        off->ambient[0] = 0.5f;  // not added: does not count
        for (int i = 0; i < 2; ++i) {
            RenderLight* l = rs.NewLight();
            l->ambient[0] = l->ambient[1] = l->ambient[2] = 0.6f;
            ASSERT_TRUE(rs.SetLight(l)) << c.name;
        }
        rs.UpdateAmbientLight();
        ASSERT_FALSE(rs.lightStates.empty()) << c.name;
        EXPECT_EQ(rs.lightStates.back().state, D3DLIGHTSTATE_AMBIENT) << c.name;
        EXPECT_EQ(rs.lightStates.back().value, c.sent) << c.name;
        EXPECT_EQ(rs.ambientColor[0], c.rgbLighting ? 1.0f : 0.0f) << c.name;
    }
}

// A device change releases the Direct3D objects; the records, their counts
// and their slots stay, and the next use makes the objects again. The sweep
// deletes only unreferenced records.
TEST(RenderRecords, RecordsSurviveADeviceChangeAndTheSweepTakesOnlyUnusedOnes) {
    RenderRig rig(6);
    ASSERT_TRUE(rig.opened);
    rig.rs.ownVertexProcessing = false;
    RenderMaterial* kept = nullptr;
    RenderMaterial* dropped = nullptr;
    ASSERT_TRUE(rig.rs.SetMaterial(kept, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 0, false));
    ASSERT_TRUE(rig.rs.SetMaterial(dropped, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, 1, 0, false));
    RenderLight* light = rig.rs.NewLight();
    ASSERT_TRUE(rig.rs.SetLight(light));
    ASSERT_TRUE(kept->d3dMaterial && light->d3dLight && light->added);

    rig.rs.ReleaseDeviceObjects();
    EXPECT_EQ(kept->d3dMaterial, nullptr);
    EXPECT_EQ(kept->handle, 0u);
    EXPECT_FALSE(kept->valid);
    EXPECT_EQ(kept->refCount, 1);
    EXPECT_EQ(light->d3dLight, nullptr);
    EXPECT_FALSE(rig.rs.BufferLocked());

    rig.rs.AttachDevice(&rig.harness.device);
    ASSERT_TRUE(rig.rs.SetState());
    rig.rs.ownVertexProcessing = false;
    ASSERT_TRUE(rig.rs.SetMaterial(kept, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 0, false));
    EXPECT_NE(kept->handle, 0u);
    DWORD current = 0;
    rig.Device().GetLightState(D3DLIGHTSTATE_MATERIAL, &current);
    EXPECT_EQ(current, kept->handle);
    ASSERT_TRUE(rig.rs.SetLight(light));
    EXPECT_TRUE(light->added);

    ReleaseMaterialRef(dropped);
    EXPECT_EQ(dropped, nullptr);
    rig.rs.DeleteUnusedMaterials();
    bool keptFound = false;
    for (RenderMaterial* m = rig.rs.materials; m; m = m->next) {
        EXPECT_GT(m->refCount, 0);
        keptFound |= m == kept;
    }
    EXPECT_TRUE(keptFound);
}

// A material whose handle cannot be had is not kept half made: the call fails, the
// record is left without its object, and the next call makes the object and sends
// its real handle instead of handle 0.
TEST(RenderRecords, AMaterialWithoutItsHandleIsSetUpAgainOnTheNextCall) {
    RenderRig rig(6);
    ASSERT_TRUE(rig.opened);
    rig.rs.ownVertexProcessing = false;
    RenderMaterial* slot = nullptr;
    rig.Device().failMaterialHandles = 1;
    EXPECT_FALSE(rig.rs.SetMaterial(slot, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 0, false));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->d3dMaterial, nullptr);
    EXPECT_EQ(slot->handle, 0u);
    EXPECT_FALSE(slot->valid);

    ASSERT_TRUE(rig.rs.SetMaterial(slot, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 0, false));
    EXPECT_NE(slot->d3dMaterial, nullptr);
    EXPECT_NE(slot->handle, 0u);
    DWORD current = 0;
    rig.Device().GetLightState(D3DLIGHTSTATE_MATERIAL, &current);
    EXPECT_EQ(current, slot->handle);
}

// A viewport released before the render state lets go of its lights: the
// render state then releases its lights without touching the viewport.
TEST(RenderRecords, LightsOutliveTheirViewport) {
    RenderRig rig(5);
    ASSERT_TRUE(rig.opened);
    rig.rs.ownVertexProcessing = false;
    RenderLight* light = rig.rs.NewLight();
    ASSERT_TRUE(rig.rs.SetLight(light));
    ASSERT_TRUE(rig.rs.AddLightAtIndex(1, light) || light->added);
    rig.harness.device.ReleaseViewport();
    EXPECT_EQ(light->d3dLight->Viewport(), nullptr);
    EXPECT_FALSE(rig.rs.RemoveLightAtIndex(1));  // nothing left to remove it from
    rig.rs.ReleaseLights();
    EXPECT_EQ(light->d3dLight, nullptr);
    EXPECT_EQ(light->refCount, 1);
}

TEST(RenderRecords, AFailedVertexBufferLeavesTheSlotAsItWas) {
    RenderRig rig(6);
    ASSERT_TRUE(rig.opened);
    RenderVertexBuffer* slot = nullptr;
    ASSERT_TRUE(rig.rs.NewVertexBuffer(slot, D3DFVF_XYZ | D3DFVF_DIFFUSE, 4));
    RenderVertexBuffer* first = slot;
    rig.rs.lpD3D3->failVertexBuffers = 1;
    EXPECT_FALSE(rig.rs.NewVertexBuffer(slot, D3DFVF_XYZ, 8));
    EXPECT_EQ(slot, first);
    EXPECT_EQ(first->refCount, 1);
    ASSERT_TRUE(rig.rs.NewVertexBuffer(slot, D3DFVF_XYZ, 8));
    EXPECT_NE(slot, first);
    EXPECT_EQ(first->refCount, 0);  // the slot's old buffer is let go
    EXPECT_EQ(first->buffer, nullptr);
    rig.rs.DeleteUnusedVertexBuffers();
    EXPECT_EQ(rig.rs.vertexBuffers, slot);
    EXPECT_EQ(slot->next, nullptr);
}

}  // namespace
