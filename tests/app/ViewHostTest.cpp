/*
 * Checks the view host's small helpers without a window: navigation modes set by name and read
 * back as names, status text while full screen, integer and string reads from a Settings store,
 * the UI text table, and the text formatting helpers. Each test builds its own NavigationState,
 * StatusState, Settings or UiTextTable, so no state passes from one test to the next.
 */
#include "app/ViewHost.h"

#include <gtest/gtest.h>

#include <clocale>

#include "app/UiTextTable.h"
#include "platform/Settings.h"

namespace {

// Every case starts from mode 7. A known name returns its mode and sets both navigationMode and
// mouseMode, and case does not matter ("EXAMINE" gives 4, "plane" gives 1 like "Walk"). An unknown
// or empty name returns 0 and leaves both at 7.
TEST(NavigationModes, ByNameTable) {
    struct Case {
        const char* name;
        int result;
        int mode;  // navigationMode afterwards, starting from 7
    } cases[] = {
        {"examine", 4, 4}, {"EXAMINE", 4, 4}, {"Walk", 1, 1},  {"plane", 1, 1},    {"none", 0, 0},
        {"lens", 6, 6},    {"<Invalid>", 0, 7}, {"fly", 0, 7}, {"", 0, 7},         {"<INVALID>", 0, 7},
    };
    for (const Case& c : cases) {
        NavigationState nav;
        nav.SetNavigationMode(7);
        EXPECT_EQ(nav.SetNavigationModeByName(c.name), c.result) << c.name;
        EXPECT_EQ(nav.navigationMode, c.mode) << c.name;
        EXPECT_EQ(nav.mouseMode, c.mode) << c.name;
    }
}

// Mode 4 reads back as "orbit" and -1 as "<Invalid>". Modes 3, 5, 12 and 13 have no name at all.
TEST(NavigationModes, NameOfTheCurrentMode) {
    struct Case {
        int mode;
        const char* name;
    } cases[] = {{4, "orbit"}, {1, "walk"}, {-1, "<Invalid>"}, {11, "select"}, {5, nullptr},
                 {3, nullptr}, {12, nullptr}, {13, nullptr}};
    for (const Case& c : cases) {
        NavigationState nav;
        nav.SetNavigationMode(c.mode);
        const char* name = nav.GetNavigationModeName();
        // A null name in the table means the getter must return a null pointer, not an empty
        // string.
        if (c.name)
            EXPECT_STREQ(name, c.name) << c.mode;
        else
            EXPECT_EQ(name, nullptr) << c.mode;
    }
}

// Set returns true when it takes the text. A call with the full-screen flag returns false and
// keeps both the old text and level 4.
TEST(StatusState, FullScreenKeepsTheOldText) {
    StatusState status;
    EXPECT_TRUE(status.Set("loading", 4, false));
    EXPECT_FALSE(status.Set("other", 0, true));
    EXPECT_EQ(status.text, "loading");
    EXPECT_EQ(status.level, 4);
}

// Keys under the empty section are found. "12abc" reads its leading 12, "" and "abc" fail and
// leave 99, and "-3" reads as negative. A key stored only under "tovel" is not found.
TEST(RootValues, RegistryIntAndString) {
    Settings s;
    s.SetString("", "Performance.maxTextureSize", "12abc");
    s.SetString("", "Performance.useTextures", "");
    s.SetString("", "Performance.useMovies", "abc");
    s.SetString("", "Performance.useBackground", "-3");
    s.SetString("tovel", "Performance.other", "5");
    struct Case {
        const char* name;
        bool ok;
        int value;
    } cases[] = {{"Performance.maxTextureSize", true, 12}, {"Performance.useTextures", false, 99},
                 {"Performance.useMovies", false, 99},     {"Performance.useBackground", true, -3},
                 {"Performance.other", false, 99},         {"Performance.absent", false, 99}};
    for (const Case& c : cases) {
        int value = 99;
        EXPECT_EQ(ReadRegistryInt(s, c.name, value), c.ok) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    std::string text = "kept";
    // An empty value fails the string read and leaves the caller's text untouched.
    EXPECT_FALSE(ReadRegistryString(s, "Performance.useTextures", text));
    EXPECT_EQ(text, "kept");
    // The name lookup ignores case.
    EXPECT_TRUE(ReadRegistryString(s, "performance.maxtexturesize", text));
    EXPECT_EQ(text, "12abc");
}

// A stored -1 counts as absent and leaves the output at 5, while a stored 0 is a real value.
TEST(RootValues, ProfileReadIntTreatsMinusOneAsAbsent) {
    Settings s;
    s.SetInt("Direct3D", "dxlevel", -1);
    s.SetInt("Direct3D", "maxverts", 0);
    int out = 5;
    EXPECT_FALSE(ProfileReadInt(s, "Direct3D", "dxlevel", out));
    EXPECT_FALSE(ProfileReadInt(s, "Direct3D", "absent", out));
    EXPECT_EQ(out, 5);
    EXPECT_TRUE(ProfileReadInt(s, "Direct3D", "maxverts", out));
    EXPECT_EQ(out, 0);
}

// A key with no stored text returns itself, and Lookup with a default reports success with that
// default. Texts are kept after their first lookup, so later changes to the settings are not seen.
TEST(UiTextTable, StoredTextsDefaultsAndTheFirstTab) {
    Settings s;
    s.SetString("TRIV", "p1001", "Name\\tValue\\tMore");
    s.SetString("TRIV", "Preferences", "Einstellungen");
    UiTextTable table(&s);
    EXPECT_EQ(table.Get("p1001"), "Name\tValue\\tMore") << "only the first pair becomes a tab";
    EXPECT_EQ(table.Get("Preferences"), "Einstellungen");
    EXPECT_EQ(table.Get("p2002"), "p2002") << "the key is its own default";
    std::string out;
    EXPECT_TRUE(table.Lookup("p3003", "Default", out));
    EXPECT_EQ(out, "Default");
    s.SetString("TRIV", "p1001", "changed");
    EXPECT_EQ(table.Get("p1001"), "Name\tValue\\tMore") << "looked-up texts are kept";
}

TEST(TextHelpers, GrowingStringsAndVectors) {
    std::string longText(10000, 'a');
    EXPECT_EQ(FormatText("%s!", longText.c_str()).size(), 10001u) << "no fixed buffer cuts the text";
    // Under a locale with a decimal comma, the vector helpers must still write and read points.
    const char* old = std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(FormatVector3(1.5f, -2.0f, 1e30f), "1.5 -2 1e+30");
    float x = 9, y = 9, z = 9;
    // ParseVector3 returns how many numbers it read. Here two are read, so z keeps its 9.
    EXPECT_EQ(ParseVector3("0.25 0.5", x, y, z), 2);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    EXPECT_FLOAT_EQ(z, 9.0f) << "a missing number keeps its value";
    EXPECT_EQ(ParseVector3("", x, y, z), 0);
    // old is what the switch returned, so "C" is set back only when the German locale was actually
    // applied.
    if (old) std::setlocale(LC_ALL, "C");
}

}  // namespace
