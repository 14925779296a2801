#include "platform/FileReplace.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/AStream.h"
#include "support/TempDir.h"

namespace {

// Writes `bytes` bytes of text through an AStream, as the world writers do,
// and answers as they do: false when any write or the flush failed.
bool WriteText(const char* path, size_t bytes) {
    AStream s(path, "w");
    if (!s.file) return false;
    // A comment line: its mark, 62 bytes and the line end.
    const std::string line(62, 'x');
    for (size_t i = 0; i < bytes / 64; ++i) s.WriteComment(line.c_str());
    s.Flush();
    return s.status >= 0;
}

std::set<std::string> Names(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

}  // namespace

TEST(FileReplace, ReplacesTheTargetKeepingItsModeAndLeavesNothingElse) {
    TempDir dir;
    const std::string target = dir / "world.wrl";
    WriteFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // A file of the user's that happens to have the name of the old temporary.
    WriteFile(target + ".tmp", "mine");
    EXPECT_EQ(platform::ReplaceFile(target, [](const char* temp) { return WriteText(temp, 640); }),
              platform::ReplaceResult::kWritten);
    EXPECT_EQ(ReadFile(target).size(), 640u);
    EXPECT_EQ(ModeOf(target) & 07777, 0640u);
    EXPECT_EQ(ReadFile(target + ".tmp"), "mine");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"world.wrl", "world.wrl.tmp"}));

    // A new file gets the permissions of the creation mask.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(platform::ReplaceFile(dir / "new.wrl", [](const char* temp) { return WriteText(temp, 64); }),
              platform::ReplaceResult::kWritten);
    ::umask(mask);
    EXPECT_EQ(ModeOf(dir / "new.wrl") & 07777, 0644u);
}

TEST(FileReplace, RefusesAReadOnlyTargetAndWritesThroughALink) {
    TempDir dir;
    const std::string locked = dir / "locked.wrl";
    WriteFile(locked, "old");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    bool called = false;
    EXPECT_EQ(platform::ReplaceFile(locked,
                                    [&](const char* temp) {
                                        called = true;
                                        return WriteText(temp, 64);
                                    }),
              platform::ReplaceResult::kReadOnly);
    EXPECT_FALSE(called);
    EXPECT_EQ(ReadFile(locked), "old");
    EXPECT_EQ(ModeOf(locked) & 07777, 0444u);

    // The link stays a link; the file it names gets the text.
    WriteFile(dir / "real.wrl", "old");
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_symlink("../real.wrl", dir / "sub/link.wrl");
    EXPECT_EQ(platform::ReplaceFile(dir / "sub/link.wrl", [](const char* temp) { return WriteText(temp, 128); }),
              platform::ReplaceResult::kWritten);
    EXPECT_TRUE(S_ISLNK(ModeOf(dir / "sub/link.wrl")));
    EXPECT_EQ(ReadFile(dir / "real.wrl").size(), 128u);
    EXPECT_EQ(Names(dir), (std::set<std::string>{"locked.wrl", "real.wrl", "sub"}));
}

// A disk that fills up or a file-size limit in the middle of the text: the
// writer sees the failure and the old file stays whole. The limit is set in a
// child process, which sets up the file-size signal as the program does at
// start (without it the signal would end the child) and whose answer is its
// exit code: the failure and its reason.
TEST(FileReplace, AFailedWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string target = dir / "world.wrl";
    const std::string old(100000, 'o');
    WriteFile(target, old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::IgnoreFileSizeSignal();
        rlimit limit{200000, 200000};
        limit.rlim_cur = 50000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int error = 0;
        const auto result =
            platform::ReplaceFile(target, [](const char* temp) { return WriteText(temp, 80000); }, &error);
        if (result != platform::ReplaceResult::kFailed) ::_exit(1);
        ::_exit(platform::ReplaceFailureReason(result, error) == std::strerror(EFBIG) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(WEXITSTATUS(status), 1) << "the cut-off write was taken for a success";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the reason is not that the file grew too large";
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(Names(dir), (std::set<std::string>{"world.wrl"}));

    // A writer that fails outright.
    EXPECT_EQ(platform::ReplaceFile(target, [](const char*) { return false; }), platform::ReplaceResult::kFailed);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(Names(dir), (std::set<std::string>{"world.wrl"}));
}
