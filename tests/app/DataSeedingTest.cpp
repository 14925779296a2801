/*
 * Tests data seeding. The tests cover where installed data is looked for, how missing files are
 * copied into the user's data folder without overwriting theirs, and how failures and missing data
 * are reported.
 */
#include "app/DataSeeding.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/DataRoot.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(DataSeeding, InstalledDataIsBesideTheProgramOrUnderItsPrefix) {
    // The candidates are a data folder beside the program and share/tovel under the program
    // folder's parent, and a trailing slash on the input does not change them.
    EXPECT_EQ(InstalledDataFolders("/opt/t/bin"), (std::vector<std::string>{"/opt/t/bin/data", "/opt/t/share/tovel"}));
    EXPECT_EQ(InstalledDataFolders("/usr/bin/"), (std::vector<std::string>{"/usr/bin/data", "/usr/share/tovel"}));
}

TEST(DataSeeding, FillsInWhatIsMissingAndKeepsTheUsersFiles) {
    TempDir from, to;
    WriteFile(from / "mWstuff/tips.txt", "tips");
    WriteFile(from / "mWstuff/mWDefaultTheme/world.wrl", "world");
    WriteFile(from / "panel/1.png", "png");
    WriteFile(from / "mWstuff/mWDlls/plug.so", "code");
    fs::permissions(from / "mWstuff/mWDlls/plug.so", fs::perms(0755));
    WriteFile(to / "mWstuff/tips.txt", "the user's tips");

    SeedResult result = SeedDataFolder(from.path(), to.path());
    // Three files are copied: the world, the image and the plug-in. The user's own tips.txt is
    // left as it is.
    EXPECT_EQ(result.copied, 3);
    EXPECT_TRUE(result.failed.empty());
    EXPECT_EQ(ReadFile(to / "mWstuff/tips.txt"), "the user's tips");
    EXPECT_EQ(ReadFile(to / "mWstuff/mWDefaultTheme/world.wrl"), "world");
    EXPECT_EQ(ReadFile(to / "panel/1.png"), "png");
    // The plug-in keeps its owner-execute bit, and its folder is left with no group or other write
    // permission.
    EXPECT_EQ(fs::status(to / "mWstuff/mWDlls/plug.so").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(fs::status(to / "mWstuff/mWDlls").permissions() & (fs::perms::group_write | fs::perms::others_write),
              fs::perms::none)
        << "plug-ins load only from a folder nobody else may write to";
    // No path containing ".seeding" may be left anywhere under the target once seeding finishes.
    for (const auto& entry : fs::recursive_directory_iterator(to.path()))
        EXPECT_EQ(entry.path().string().find(".seeding"), std::string::npos) << entry.path();

    // A second start copies nothing; a world the user changed stays.
    WriteFile(to / "mWstuff/mWDefaultTheme/world.wrl", "mine");
    // A file is copied only when it is missing, so a second run copies nothing and the user's
    // changed world stays.
    EXPECT_EQ(SeedDataFolder(from.path(), to.path()).copied, 0);
    EXPECT_EQ(ReadFile(to / "mWstuff/mWDefaultTheme/world.wrl"), "mine");
}

TEST(DataSeeding, AFolderThatCannotBeWrittenIsNamed) {
    // The test is skipped when running as root, because root can write into the read-only folder.
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    TempDir from, to;
    WriteFile(from / "panel/1.png", "png");
    fs::create_directories(to / "panel");
    fs::permissions(to / "panel", fs::perms(0555));
    SeedResult result = SeedDataFolder(from.path(), to.path());
    // Write permission is restored before the checks, so the temporary folder can be removed
    // afterwards.
    fs::permissions(to / "panel", fs::perms(0755));
    // failed lists the destination path of each file that could not be written.
    EXPECT_EQ(result.failed, std::vector<std::string>{to / "panel/1.png"});
}

TEST(DataSeeding, MissingDataIsReportedInPlainWordsWithItsPath) {
    TempDir program, root;
    const std::string previous = platform::SetDataRoot(root.path());
    const std::string world = root / "mWstuff/mWDefaultTheme/world.wrl";
    // With no installed data, the returned text names the missing world, the tips file, and the
    // share/tovel folder where the data was looked for.
    const std::string text = PrepareDataFolder(program / "bin", world);
    EXPECT_NE(text.find(world + " does not exist."), std::string::npos) << text;
    EXPECT_NE(text.find(root / "mWstuff/tips.txt"), std::string::npos) << text;
    EXPECT_NE(text.find(program / "share/tovel"), std::string::npos) << "where it looked: " << text;

    // With the data installed under the prefix the folder is seeded and nothing is missing.
    WriteFile(program / "share/tovel/mWstuff/mWDefaultTheme/world.wrl", "w");
    WriteFile(program / "share/tovel/mWstuff/tips.txt", "t");
    WriteFile(program / "share/tovel/panel/1.png", "p");
    EXPECT_EQ(PrepareDataFolder(program / "bin", world), "");
    EXPECT_EQ(ReadFile(world), "w");
    // The previous data root is put back, because SetDataRoot changes state that the whole program
    // shares.
    platform::SetDataRoot(previous);
}

}  // namespace
