// Routing and caching of states through the render state, read from the
// device's recording log: where each kind of state goes at each level, when
// buffered states take effect, and how the 512-byte state buffer copes with
// being full and with a failed lock.
#include <gtest/gtest.h>

#include <bit>

#include "render/RenderRig.h"

namespace {

TEST(RenderStateRouting, SameShadeModeTwiceReachesTheDeviceOnceAndBufferedStatesWaitForTheFlush) {
    for (int level : {3, 5, 6}) {
        RenderRig rig(level);
        ASSERT_TRUE(rig.opened) << level;
        rig.rs.FlushExecuteBuffer();
        rig.Record();
        const int before = rig.rs.PendingBytes();
        rig.rs.SetShadeMode(1);
        rig.rs.SetShadeMode(1);
        // One state at level 3 is one 12-byte instruction: header and record.
        EXPECT_EQ(rig.rs.PendingBytes() - before, level == 3 ? 12 : 0) << level;
        EXPECT_EQ(rig.Find(DxRecord::RenderState, D3DRENDERSTATE_SHADEMODE).size(), level == 3 ? 0u : 1u)
            << level;
        rig.rs.FlushExecuteBuffer();
        const auto sent = rig.Find(DxRecord::RenderState, D3DRENDERSTATE_SHADEMODE);
        ASSERT_EQ(sent.size(), 1u) << level;
        EXPECT_EQ(sent[0].value, 1u) << level;
        EXPECT_EQ(sent[0].fromBuffer, level == 3) << level;
    }
}

// Which route each kind of state takes: the device directly, or an
// instruction of the state buffer.
TEST(RenderStateRouting, EachKindOfStateTakesItsLevelsRoute) {
    struct Case {
        const char* name;
        std::function<void(RenderState&)> send;
        DxRecord::Kind kind;
        DWORD what;
        bool buffered[3];  // at levels 3, 5, 6
    };
    const Case cases[] = {
        {"render state",
         [](RenderState& r) { r.SetRenderState(D3DRENDERSTATE_DITHERENABLE, 1); },
         DxRecord::RenderState,
         D3DRENDERSTATE_DITHERENABLE,
         {true, false, false}},
        {"texture handle",
         [](RenderState& r) { r.SetExecuteState(D3DRENDERSTATE_TEXTUREHANDLE, 0); },
         DxRecord::RenderState,
         D3DRENDERSTATE_TEXTUREHANDLE,
         {true, true, false}},
        {"light state",
         [](RenderState& r) { r.SetLightState(D3DLIGHTSTATE_AMBIENT, 0x00102030); },
         DxRecord::LightState,
         D3DLIGHTSTATE_AMBIENT,
         {true, false, false}},
        {"material handle",
         [](RenderState& r) { r.SetExecuteLightState(D3DLIGHTSTATE_MATERIAL, 0); },
         DxRecord::LightState,
         D3DLIGHTSTATE_MATERIAL,
         {true, true, false}},
    };
    const int levels[3] = {3, 5, 6};
    for (int li = 0; li < 3; ++li) {
        RenderRig rig(levels[li]);
        ASSERT_TRUE(rig.opened);
        for (const Case& c : cases) {
            rig.rs.FlushExecuteBuffer();
            rig.Record();
            c.send(rig.rs);
            rig.rs.FlushExecuteBuffer();
            const auto sent = rig.Find(c.kind, c.what);
            ASSERT_EQ(sent.size(), 1u) << c.name << " at level " << levels[li];
            EXPECT_EQ(sent[0].fromBuffer, c.buffered[li]) << c.name << " at level " << levels[li];
        }
    }
}

TEST(RenderStateRouting, FlushWithNothingPendingNeitherExecutesNorRelocks) {
    RenderRig rig(3);
    ASSERT_TRUE(rig.opened);
    rig.rs.FlushExecuteBuffer();
    rig.Record();
    rig.rs.StateBuffer()->failLocks = 1;  // a relock would fail and show
    EXPECT_EQ(rig.rs.FlushExecuteBuffer(), 0);
    EXPECT_TRUE(rig.Log().empty());
    EXPECT_TRUE(rig.rs.BufferLocked());
}

// Sixty single states are more than one 512-byte buffer holds: the buffer is
// run whenever the next instruction would not fit, and every state arrives in
// order.
TEST(RenderStateRouting, SixtySingleStatesNeverOverrunTheStateBuffer) {
    RenderRig rig(3);
    ASSERT_TRUE(rig.opened);
    rig.Record();
    for (int i = 0; i < 60; ++i) {
        rig.rs.SetRenderState(D3DRENDERSTATE_ALPHAREF, i);
        ASSERT_LE(rig.rs.PendingBytes() + 4, rig.rs.BufferCapacity()) << "after state " << i;
    }
    rig.rs.FlushExecuteBuffer();
    const auto sent = rig.Find(DxRecord::RenderState, D3DRENDERSTATE_ALPHAREF);
    ASSERT_EQ(sent.size(), 60u);
    for (DWORD i = 0; i < 60; ++i) EXPECT_EQ(sent[i].value, i);
    EXPECT_GE(rig.Find(DxRecord::Execute, D3DEXECUTE_UNCLIPPED).size(), 2u);
    EXPECT_EQ(rig.rs.droppedStates, 0);
}

// The table-fog block (52 bytes) on a nearly full buffer runs the buffer
// first instead of writing past its end.
TEST(RenderStateRouting, TableFogOnANearlyFullBufferFlushesFirst) {
    RenderRig rig(ProfileAtLevel(3, [](D3DDEVICEDESC& d) {
        d.dpcTriCaps.dwRasterCaps =
            (d.dpcTriCaps.dwRasterCaps & ~D3DPRASTERCAPS_FOGVERTEX) | D3DPRASTERCAPS_FOGTABLE;
    }));
    ASSERT_TRUE(rig.opened);
    rig.rs.FlushExecuteBuffer();
    rig.Record();
    while (rig.rs.BufferCapacity() - rig.rs.PendingBytes() > 40)
        rig.rs.SetRenderState(D3DRENDERSTATE_ALPHAREF, 7);
    rig.rs.fogOn = true;
    rig.rs.fogMode = D3DFOG_LINEAR;
    rig.rs.fogEnd = 50;
    rig.rs.ApplyFog();
    EXPECT_LE(rig.rs.PendingBytes() + 4, rig.rs.BufferCapacity());
    rig.rs.FlushExecuteBuffer();
    const auto blocks = rig.Find(DxRecord::Instruction, D3DOP_STATERENDER);
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.back().value, 6u);  // one instruction of six records
    DWORD mode = 0, end = 0;
    rig.Device().GetRenderState(D3DRENDERSTATE_FOGTABLEMODE, &mode);
    rig.Device().GetRenderState(D3DRENDERSTATE_FOGTABLEEND, &end);
    EXPECT_EQ(mode, D3DFOG_LINEAR);
    EXPECT_EQ(std::bit_cast<float>(end), 50.0f);
    EXPECT_EQ(rig.rs.droppedStates, 0);
}

// After a failed relock nothing is written through the old pointer: states
// are dropped and counted until a lock succeeds, then written again.
TEST(RenderStateRouting, StatesAfterAFailedRelockAreDroppedUntilALockSucceeds) {
    RenderRig rig(3);
    ASSERT_TRUE(rig.opened);
    rig.rs.FlushExecuteBuffer();
    rig.Record();
    rig.rs.SetRenderState(D3DRENDERSTATE_ALPHAREF, 1);
    rig.rs.StateBuffer()->failLocks = 3;
    EXPECT_LT(rig.rs.FlushExecuteBuffer(), 0);
    EXPECT_FALSE(rig.rs.BufferLocked());
    rig.rs.SetRenderState(D3DRENDERSTATE_ALPHAREF, 2);
    rig.rs.SetRenderState(D3DRENDERSTATE_ALPHAREF, 3);
    EXPECT_EQ(rig.rs.droppedStates, 2);
    rig.rs.SetRenderState(D3DRENDERSTATE_ALPHAREF, 4);
    EXPECT_TRUE(rig.rs.BufferLocked());
    EXPECT_EQ(rig.rs.PendingBytes(), 12);
    rig.rs.FlushExecuteBuffer();
    const auto sent = rig.Find(DxRecord::RenderState, D3DRENDERSTATE_ALPHAREF);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].value, 1u);
    EXPECT_EQ(sent[1].value, 4u);
}

// The full state block: transforms, then 24 render and 5 light states, each
// as one instruction.
TEST(RenderStateRouting, ApplyAllStatesSendsItsBlocksAsSingleInstructions) {
    RenderRig rig(3);
    ASSERT_TRUE(rig.opened);
    rig.rs.FlushExecuteBuffer();
    rig.Record();
    rig.rs.ApplyAllStates();
    rig.rs.FlushExecuteBuffer();
    std::vector<std::pair<DWORD, DWORD>> instructions;
    for (const DxRecord& r : rig.Log()) {
        if (r.kind == DxRecord::Instruction && r.what != D3DOP_EXIT)
            instructions.emplace_back(r.what, r.value);
    }
    const std::vector<std::pair<DWORD, DWORD>> want = {
        {D3DOP_STATETRANSFORM, 3}, {D3DOP_STATERENDER, 24}, {D3DOP_STATELIGHT, 5}, {D3DOP_STATERENDER, 1}};
    EXPECT_EQ(instructions, want);
    DWORD ambient = 0;
    rig.Device().GetLightState(D3DLIGHTSTATE_AMBIENT, &ambient);
    EXPECT_EQ(ambient, 0x001A1A1Au);  // 0.1 of each colour, alpha 0
}

TEST(RenderStateRouting, NoCullModeIsSentToADeviceThatCannotCull) {
    RenderRig rig(ProfileAtLevel(5, [](D3DDEVICEDESC& d) { d.dpcTriCaps.dwMiscCaps = 0; }));
    ASSERT_TRUE(rig.opened);
    rig.Record();
    rig.rs.SetCullFlags(true, false);
    rig.rs.SetCullFlags(true, true);
    rig.rs.ApplyGlobalStates();
    rig.rs.FlushExecuteBuffer();
    EXPECT_TRUE(rig.Find(DxRecord::RenderState, D3DRENDERSTATE_CULLMODE).empty());
}

}  // namespace
