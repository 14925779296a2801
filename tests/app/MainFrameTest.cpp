/*
 * Checks how the starting frame size is read from the tovel section of the settings. It also
 * checks that every command id survives conversion into and back from the window system's id
 * range, and that menu accelerators map back to their own commands.
 */
#include "app/MainFrame.h"

#include <gtest/gtest.h>

#include "app/Commands.h"
#include "platform/Settings.h"

namespace {

TEST(MainFrame, StartingSizeFromTheSettings) {
    struct Case {
        int x, y;  // 0: absent
        FrameSize size;
    } cases[] = {
        {0, 0, {-1, -1, false}},      {3000, 100, {-1, -1, true}}, {300, 200, {-1, -1, false}},
        {800, 600, {800, 600, false}}, {800, 100, {800, -1, false}}, {2048, 1536, {2048, 1536, false}},
    };
    for (const Case& c : cases) {
        Settings s;
        // Each case keeps one rule: nothing stored gives -1 both ways and no maximising, a 3000
        // wide window is maximised instead, 300 by 200 is dropped, and with 800 by 100 only the
        // height is dropped.
        if (c.x) s.SetInt("tovel", "WinSizeX", c.x);
        if (c.y) s.SetInt("tovel", "WinSizeY", c.y);
        FrameSize size = FrameSizeFromSettings(s);
        EXPECT_EQ(size.width, c.size.width) << c.x << "x" << c.y;
        EXPECT_EQ(size.height, c.size.height) << c.x << "x" << c.y;
        EXPECT_EQ(size.maximised, c.size.maximised) << c.x << "x" << c.y;
    }
}

TEST(Commands, EveryIdFitsTheWindowSystemAndComesBack) {
    for (size_t i = 0; i < kCommandCount; ++i) {
        int id = kCommands[i].id;
        EXPECT_LT(cmd::ToWxId(id), 0x7fff) << id;
        EXPECT_EQ(cmd::FromWxId(cmd::ToWxId(id)), id) << id;
        // FindCommand must return this very entry, which can hold only while no two entries share
        // an id.
        EXPECT_EQ(FindCommand(id), &kCommands[i]) << "ids are unique: " << id;
    }
    // These ids are checked apart from the table loop; kRecentFile1 + 3 checks an id inside a run
    // that starts at kRecentFile1.
    for (int id : {cmd::kUrlGo, cmd::kUrlCombo, cmd::kChatTalk, cmd::kChatBar, cmd::kRecentFile1 + 3})
        EXPECT_EQ(cmd::FromWxId(cmd::ToWxId(id)), id) << id;
}


// Every key a menu entry shows names that entry's command; keys no entry shows
// name none.
TEST(Commands, MenuAcceleratorsNameTheirEntries) {
    const struct {
        int key, modifiers, command;
    } cases[] = {
        {WXK_F4, wxMOD_NONE, cmd::kFullScreen},  {WXK_F6, wxMOD_NONE, cmd::kViewpoints},
        {WXK_F7, wxMOD_NONE, cmd::kTreeEditor},  {WXK_F8, wxMOD_NONE, cmd::kTransform},
        {'H', wxMOD_ALT, cmd::kHeadlight},        {'n', wxMOD_ALT, cmd::kCollision},
        {'G', wxMOD_ALT, cmd::kGravity},          {'O', wxMOD_CONTROL, cmd::kFileOpen},
        {'S', wxMOD_CONTROL, cmd::kSaveSession},  {WXK_F4, wxMOD_ALT, cmd::kAppExit},
        {WXK_F5, wxMOD_NONE, 0},                  {'H', wxMOD_NONE, 0},
        {WXK_F6, wxMOD_SHIFT, 0},                 {'K', wxMOD_NONE, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MenuAcceleratorCommand(c.key, c.modifiers), c.command) << c.key;
}

}  // namespace
