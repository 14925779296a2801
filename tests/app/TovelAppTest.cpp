/*
 * Checks how the program explains a start without a usable X display and how that reason reaches
 * the user. It always goes to standard error, and from the desktop also through helper programs
 * that RecordingLauncher records instead of running.
 */
#include "app/TovelApp.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/RecordingLauncher.h"

namespace {

TEST(TovelApp, WithoutAnXDisplayThePlainReasonIsGiven) {
    // A set DISPLAY means no message, even with Wayland present. Without DISPLAY the text names
    // XWayland and the Wayland socket, and with neither set it says no display is set.
    EXPECT_EQ(MissingDisplayText(":1", nullptr), "");
    EXPECT_EQ(MissingDisplayText(":1", "wayland-0"), "") << "XWayland serves the program";
    const std::string wayland = MissingDisplayText(nullptr, "wayland-0");
    EXPECT_NE(wayland.find("no DISPLAY is set"), std::string::npos) << wayland;
    EXPECT_NE(wayland.find("XWayland"), std::string::npos) << wayland;
    EXPECT_NE(wayland.find("wayland-0"), std::string::npos) << wayland;
    EXPECT_NE(MissingDisplayText("", "").find("no display is set"), std::string::npos);
}

// Started from a terminal the reason is printed there alone; started from the
// desktop it also becomes a notification, or a journal line where no
// notification can be sent.
TEST(TovelApp, AStartFailureReachesAUserWithoutATerminal) {
    struct Case {
        bool terminal;
        int launchResult;
        std::vector<std::string> programs;
    } const cases[] = {
        {true, 0, {}},
        {false, 0, {"notify-send"}},
        {false, ENOENT, {"notify-send", "logger"}},
    };
    for (const Case& c : cases) {
        RecordingLauncher launcher;
        launcher.result = c.launchResult;
        SetProcessLauncher(&launcher);
        testing::internal::CaptureStderr();
        AnnounceStartFailure("no display", c.terminal);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "no display\n");
        SetProcessLauncher(nullptr);
        std::vector<std::string> programs;
        for (const auto& argv : launcher.launched) {
            programs.push_back(argv.front());
            EXPECT_EQ(argv.back(), "no display") << argv.front() << ": the reason itself is sent";
        }
        EXPECT_EQ(programs, c.programs) << c.terminal << " " << c.launchResult;
    }
}

}  // namespace
