// The example plug-in as built: its dynamic symbol table defines exactly the
// two exports, and it needs no library of the engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::string kLibrary = std::string(TOVEL_DATA_ROOT) + "/mWstuff/mWDlls/mWDll.so";

// The standard output of a shell command; false when it fails.
bool RunCommand(const std::string& command, std::string& out) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    return pclose(pipe) == 0;
}

}  // namespace

TEST(mWDll, ExportsExactlyTheTwoFunctions) {
    std::string out;
    ASSERT_TRUE(RunCommand("nm -D --defined-only '" + kLibrary + "'", out)) << out;
    std::set<std::string> names;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"CallBackInit", "fromScene"})) << out;
}

TEST(mWDll, NeedsNothingOfTheEngine) {
    std::string out;
    ASSERT_TRUE(RunCommand("readelf -d '" + kLibrary + "'", out)) << out;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("(NEEDED)") != std::string::npos) { EXPECT_EQ(line.find("tovel"), std::string::npos) << line; }
    }
}
