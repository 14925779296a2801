/*
 * Checks the command-line scan with a table of cases. Each case gives the arguments, the flag and
 * file it expects back, and the warnings the capturing reporter must collect.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include "support/CapturingReporter.h"

namespace {

TEST(CommandLine, ScanTable) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int flag;
        std::string file;
        std::vector<std::string> warnings;
    } cases[] = {
        {"nothing", {}, 0, "", {}},
        {"-x silent", {"-x"}, 1, "", {}},
        {"-X silent", {"-X"}, 1, "", {}},
        {"-q warns", {"-q"}, 0, "", {"Unknown commandline option 'q' in -q"}},
        {"-q then file", {"-q", "b.wrl"}, 0, "b.wrl", {"Unknown commandline option 'q' in -q b.wrl"}},
        {"file ends the scan", {"a b.wrl", "-q"}, 0, "a b.wrl", {}},
        {"slash is no option", {"/X"}, 0, "/X", {}},
        {"text after the letter", {"-xgreen.wrl"}, 1, "green.wrl", {}},
        {"url", {"-x", "http://host/w.wrl"}, 1, "http://host/w.wrl", {}},
        {"lone dash is a file", {"-"}, 0, "-", {}},
    };
    for (const Case& c : cases) {
        testsupport::CapturingReporter reporter;
        CommandLineScan scan = ScanCommandLine(c.args, &reporter);
        EXPECT_EQ(scan.commandLineFlag, c.flag) << c.name;
        EXPECT_EQ(scan.file, c.file) << c.name;
        EXPECT_EQ(reporter.warnings, c.warnings) << c.name;
    }
}

}  // namespace
