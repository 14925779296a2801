/*
 * Checks how LoadModuleEntry locates modules and reports failures. A file named like a module in
 * the current folder is never loaded, while the sound module loads whatever the current folder is.
 * A missing entry point is named in the error, and the module still serves its real entry
 * afterwards.
 */
#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Sound.h"
#include "support/TempDir.h"

namespace {

// Runs the test body with the current folder elsewhere, and puts it back.
class OtherCurrentFolder {
public:
    // current_path throws if the folder cannot be entered, and then no destructor runs, so nothing
    // is left to restore.
    explicit OtherCurrentFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~OtherCurrentFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

TEST(DynamicLibrary, ModulesAreFoundFromAnyCurrentFolderAndNeverInIt) {
    TempDir dir;
    // A file of the module's name in the current folder is not a module.
    WriteFile(dir / "tovel_cwdonly.so", "not a library");
    OtherCurrentFolder there(dir.path());
    std::string error;
    // The loader must report the module as not found instead of trying the junk file in the
    // current folder.
    EXPECT_EQ(platform::LoadModuleEntry("tovel_cwdonly", "Entry", &error), nullptr);
    EXPECT_NE(error.find("tovel_cwdonly.so could not be loaded"), std::string::npos) << error;
    EXPECT_NE(error.find("not found"), std::string::npos) << error;

    // The error is cleared so any text shown below comes from this load alone.
    error.clear();
    EXPECT_NE(platform::LoadModuleEntry(platform::kSoundModuleName, platform::kSoundModuleEntry, &error), nullptr)
        << error;
}

TEST(DynamicLibrary, AMissingEntryIsSaidAndTheModuleStaysUsable) {
    std::string error;
    EXPECT_EQ(platform::LoadModuleEntry(platform::kSoundModuleName, "NoSuchEntry", &error), nullptr);
    EXPECT_NE(error.find("lacks its entry point NoSuchEntry"), std::string::npos) << error;
    // The error argument is optional here.
    EXPECT_NE(platform::LoadModuleEntry(platform::kSoundModuleName, platform::kSoundModuleEntry), nullptr);
}

}  // namespace
