/*
 * Checks how the start world is chosen, guarded and recorded. ChooseStartWorld picks saved.wrl or
 * world.wrl in the theme folder. SettleStartWorld keeps or restores a .bak copy after the read,
 * and SessionNetOrigin finds the net world a session came from. ReadUrlList and WriteUrlList store
 * lists of lines, and RaiseSettingsVersion lifts the stored version.
 */
#include "app/StartWorld.h"

#include <gtest/gtest.h>

#include "AppFixtures.h"
#include "support/CapturingReporter.h"

namespace {

TEST(StartWorld, ChoiceBetweenSavedAndWorld) {
    WorkingFolder work;
    Settings s;
    // In the data folder, whatever the current directory.
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(ChooseStartWorld(s), work / "mWstuff/mWDefaultTheme/world.wrl") << "no saved.wrl";
    WriteFile(work / "mWstuff/mWDefaultTheme/saved.wrl", "#VRML V2.0 utf8\n");
    // saved.wrl wins once it exists, unless restoreonstartup is 0, which falls back to world.wrl;
    // themedir chooses the folder under mWstuff.
    EXPECT_EQ(ChooseStartWorld(s), work / "mWstuff/mWDefaultTheme/saved.wrl");
    s.SetInt("Themes", "restoreonstartup", 0);
    EXPECT_EQ(ChooseStartWorld(s), work / "mWstuff/mWDefaultTheme/world.wrl");
    s.SetInt("Themes", "restoreonstartup", 1);
    s.SetString("Themes", "themedir", "Other");
    EXPECT_EQ(ChooseStartWorld(s), work / "mWstuff/Other/world.wrl");
}

TEST(StartWorld, VersionIsRaisedTo2050) {
    struct Case {
        const char* stored;  // null: absent
        int after;
        bool written;
    } cases[] = {{nullptr, 2050, true}, {"0", 2050, true}, {"1999", 2050, true},
                 {"2050", 2050, false}, {"3000", 3000, false}};
    for (const Case& c : cases) {
        Settings s;
        if (c.stored) s.SetString("tovel", "Version", c.stored);
        // Only a missing version, or one below 2050, is written as 2050 and makes the call return
        // true; 2050 or more is left alone.
        EXPECT_EQ(RaiseSettingsVersion(s), c.written) << (c.stored ? c.stored : "absent");
        EXPECT_EQ(s.GetInt("tovel", "Version", -1), c.after) << (c.stored ? c.stored : "absent");
    }
}

TEST(StartWorld, CleanReadKeepsABackup) {
    TempDir dir;
    const std::string world = dir / "world.wrl";
    WriteFile(world, "good");
    WriteFile(world + ".bak", "older");
    // A clean read copies the good world over the older backup.
    EXPECT_EQ(SettleStartWorld(world, false, nullptr), StartWorldOutcome::Kept);
    EXPECT_EQ(ReadFile(world + ".bak"), "good");
}

TEST(StartWorld, FailedReadRestoresTheBackupAndKeepsTheFailedFile) {
    TempDir dir;
    const std::string world = dir / "saved.wrl";
    WriteFile(world, "broken");
    WriteFile(world + ".bak", "good");
    // A failed read with a backup copies the backup into place and moves the broken text to .bad.
    EXPECT_EQ(SettleStartWorld(world, true, nullptr), StartWorldOutcome::Restored);
    EXPECT_EQ(ReadFile(world), "good");
    EXPECT_EQ(ReadFile(world + ".bad"), "broken");
}

TEST(StartWorld, FailedReadWithoutBackupRunsOn) {
    TempDir dir;
    const std::string world = dir / "world.wrl";
    WriteFile(world, "broken");
    testsupport::CapturingReporter reporter;
    // Without a backup nothing moves: one warning is reported and the run goes on with the broken
    // file.
    EXPECT_EQ(SettleStartWorld(world, true, &reporter), StartWorldOutcome::RunOn);
    EXPECT_EQ(ReadFile(world), "broken") << "nothing is overwritten";
    EXPECT_EQ(reporter.warnings.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(world + ".bad"));
}

TEST(StartWorld, MissingWorldWithBackupIsRestored) {
    TempDir dir;
    const std::string world = dir / "world.wrl";
    WriteFile(world + ".bak", "good");
    EXPECT_EQ(SettleStartWorld(world, true, nullptr), StartWorldOutcome::Restored);
    EXPECT_EQ(ReadFile(world), "good");
}

// A session file names the world from the net it holds at its head; a
// session written before files carried that takes the settings' record when
// it names a network address. Nothing makes a world local that came from the
// net, and a local world stays local.
TEST(StartWorld, TheSessionNamesTheNetWorldItHolds) {
    TempDir dir;
    const std::string head = "#VRML V2.0 utf8\n#written by tovel 2.05\n";
    const std::string net = "http://example.invalid/w/world.wrl";
    struct Case {
        std::string file, savedFrom, origin;
    } const cases[] = {
        {head + "#" + SessionOriginComment(net) + "\nGroup { }\n", "", net},
        {head + "#" + SessionOriginComment(net) + "\r\n", "/home/me/local.wrl", net},
        {head + "\nGroup { }\n", "", ""},
        {head + "\nGroup { }\n", "/home/me/local.wrl", ""},
        {head + "\nGroup { }\n", net, net},
        {head + "#saved from /home/me/local.wrl\n", net, net},
        {head + "\n#" + SessionOriginComment(net) + "\n", "", ""},  // not at the head: the world's own text
    };
    // An origin comment counts only on the line right after the two head lines, ending in \n or
    // \r\n; otherwise the savedfrom setting is used only when it is a net address, so a local path
    // gives an empty origin.
    for (const Case& c : cases) {
        Settings s;
        if (!c.savedFrom.empty()) s.SetString("Themes", "savedfrom", c.savedFrom);
        WriteFile(dir / "saved.wrl", c.file);
        EXPECT_EQ(SessionNetOrigin(dir / "saved.wrl", s), c.origin) << c.file << " / " << c.savedFrom;
    }
    // Line breaks and DEL in the address are percent-escaped, so the comment stays on one line.
    EXPECT_EQ(SessionOriginComment("http://h/a\nb\x7f"), "saved from http://h/a%0Ab%7F");
}

TEST(UrlList, WholeLinesSurviveAndOnlyLineEndsAreStripped) {
    TempDir dir;
    const std::string longLine(300, 'u');
    WriteFile(dir / "entries.txt", longLine + "\n\nwin\r\n  spaced  \nlast-without-newline");
    std::vector<std::string> urls = ReadUrlList(dir / "entries.txt");
    // Lines stay whole past 300 characters, empty lines and spaces survive, and only a \n or \r\n
    // ending is stripped.
    EXPECT_EQ(urls, (std::vector<std::string>{longLine, "", "win", "  spaced  ", "last-without-newline"}));
    ASSERT_TRUE(WriteUrlList(dir / "entries.txt", urls));
    EXPECT_EQ(ReadUrlList(dir / "entries.txt"), urls);
    // Writing ends every line, the last as well, with a bare \n, so the \r is not written back.
    EXPECT_EQ(ReadFile(dir / "entries.txt"), longLine + "\n\nwin\n  spaced  \nlast-without-newline\n");
}

TEST(UrlList, MissingFileAndUnwritableFolder) {
    TempDir dir;
    // A missing file reads as an empty list, and a folder that does not exist makes the write
    // fail.
    EXPECT_TRUE(ReadUrlList(dir / "none.txt").empty());
    EXPECT_FALSE(WriteUrlList(dir / "no/such/folder/entries.txt", {"a"}));
}

}  // namespace
