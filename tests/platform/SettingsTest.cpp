/*
 * Tests a settings file of sections and keys whose section and key names match regardless of case.
 * A section header that appears twice adds to the same section, and the first spelling met is the
 * one written back. GetInt gives the default for text that is not a whole number in the 32-bit
 * range. Save is expected to create a missing directory, and keys before any header form a section
 * with an empty name.
 */
#include "platform/Settings.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(Settings, NamesCompareWithoutCase) {
    TempDir dir;
    // The blanks around '=' are dropped, while quotes and backslashes in a value stay as written.
    WriteFile(dir / "t.ini",
              "[Cache]\nverifyMode=2\nreadonlyDirectorys=cdrom:\\cache;/mnt/x\n"
              "[WWW]\nBrowser = \"/opt/my browser/run\" --new\nMaxThreads=abc\n"
              "[cache]\nVERIFYDAYS=9\n");
    Settings s(dir / "t.ini");
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.GetInt("cache", "VerifyMode", -1), 2);
    EXPECT_EQ(s.GetInt("Cache", "verifyDays", -1), 9) << "a second spelling of the section";
    EXPECT_EQ(s.GetString("CACHE", "readonlydirectorys", ""), "cdrom:\\cache;/mnt/x");
    EXPECT_EQ(s.GetString("www", "browser", ""), "\"/opt/my browser/run\" --new");
    EXPECT_EQ(s.GetInt("WWW", "MaxThreads", 5), 5) << "not a number";
    EXPECT_EQ(s.GetInt("WWW", "Missing", -1), -1);
}

TEST(Settings, WritesBackWhatItReads) {
    TempDir dir;
    // The round trip is checked under a German locale, not only the C locale.
    const char* old = std::setlocale(LC_ALL, "de_DE.UTF-8");
    {
        Settings s(dir / "sub/t.ini");
        s.SetInt("Cache", "maxDiskSpaceUsedKB", 51200);
        s.SetInt("cache", "MAXDISKSPACEUSEDKB", -7);
        // A line break in a value comes back as a blank, so the value cannot spill into a second
        // line of the file.
        s.SetString("WWW", "Browser", "line\nbreak");
        ASSERT_TRUE(s.Save());
    }
    Settings back(dir / "sub/t.ini");
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.GetInt("Cache", "maxDiskSpaceUsedKB", 0), -7);
    EXPECT_EQ(back.GetString("WWW", "Browser", ""), "line break");
    EXPECT_EQ(ReadFile(dir / "sub/t.ini").find("MAXDISK"), std::string::npos)
        << "the first spelling is kept";
    if (old) std::setlocale(LC_ALL, "C");
}

TEST(Settings, IntegersOutOfRangeGiveTheDefault) {
    Settings s;
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"2147483647", 2147483647}, {"-2147483648", int32_t(-2147483647 - 1)},
                 {"2147483648", 42},         {"+12", 12},
                 {"12 ", 12},                {"1.5", 42},
                 {"", 42}};
    for (const Case& c : cases) {
        s.SetString("T", "k", c.text);
        EXPECT_EQ(s.GetInt("T", "k", 42), c.value) << c.text;
    }
}

}  // namespace

// Keys before the first header belong to the section "" and are not found in later sections; Save
// must write them before any header for a reload to see them there.
TEST(Settings, KeysBeforeTheFirstHeaderFormTheRootSection) {
    TempDir dir;
    WriteFile(dir / "t.ini", "Performance.useTextures=0\n[tovel]\nVersion=2050\n");
    Settings s(dir / "t.ini");
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(s.GetString("", "performance.usetextures", "x"), "0");
    EXPECT_EQ(s.GetString("tovel", "Performance.useTextures", "x"), "x");
    s.SetString("Zeta", "a", "1");
    s.SetString("", "Performance.maxTextureSize", "8");
    ASSERT_TRUE(s.Save());
    Settings back(dir / "t.ini");
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.GetString("", "Performance.maxTextureSize", ""), "8") << "root keys are written first";
    EXPECT_EQ(back.GetInt("tovel", "Version", 0), 2050);
    EXPECT_EQ(back.GetString("Zeta", "a", ""), "1");
}
