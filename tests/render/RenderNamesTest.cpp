// The renderer's name tables and the material file reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/AStream.h"
#include "render/RenderNames.h"
#include "support/StreamCapture.h"

namespace {

// Fog names match only in all lower or all upper case, draw styles only in lower case or with a
// capital first letter, and filters only as written; an unmatched name gives -1, and a number
// outside the fog table gives a null name.
TEST(RenderNames, LookupsFollowTheTablesCaseRules) {
    struct Case {
        const char* name;
        int (*lookup)(const char*);
        const char* text;
        int want;
    } const cases[] = {
        {"fog linear", FogModeFromName, "linear", 3},
        {"fog LINEAR", FogModeFromName, "LINEAR", 3},
        {"fog Linear", FogModeFromName, "Linear", -1},
        {"fog EXPONENTIAL2", FogModeFromName, "EXPONENTIAL2", 2},
        {"fog NONE", FogModeFromName, "NONE", 0},
        {"style gouraud", DrawStyleFromName, "gouraud", 6},
        {"style Gouraud", DrawStyleFromName, "Gouraud", 6},
        {"style GOURAUD", DrawStyleFromName, "GOURAUD", -1},
        {"filter Linear", FilterFromName, "Linear", 2},
        {"filter linear", FilterFromName, "linear", -1},
        {"filter mipmap", FilterFromName, "Mipmap_Linear_Linear", 6},
    };
    for (const Case& c : cases) EXPECT_EQ(c.lookup(c.text), c.want) << c.name;
    EXPECT_STREQ(FogModeName(3), "linear");
    EXPECT_STREQ(DrawStyleName(2), "Wireframe");
    EXPECT_STREQ(FilterName(1), "Nearest");
    EXPECT_EQ(FogModeName(9), nullptr);
}

struct TempFile {
    explicit TempFile(const std::string& text) {
        // mkstemp replaces the XXXXXX in this writable array with a unique suffix and opens the
        // file, so path is copied after the call to hold the real name.
        char name[] = "/tmp/tovel-material-XXXXXX";
        const int fd = mkstemp(name);
        path = name;
        // fdopen wraps the descriptor in a stream, and fclose closes both, leaving the file on
        // disk until the destructor removes it.
        std::FILE* f = fdopen(fd, "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

TEST(RenderNames, MaterialFilesReadTheirKeywords) {
    struct Case {
        const char* name;
        const char* text;
        bool read;
        D3DCOLORVALUE diffuse;
        float power;
        // Expected for both the ambient and the emissive alpha.
        float alpha;  // of every colour
        size_t warnings;
    } const cases[] = {
        {"the example",
         "# a dull red\nmaterial {\n diffusecolor 0.8 0.1 0.1\n ambientcolor 0.2 0 0\n"
         " shininess 0.2\n alpha 1\n}\n",
         true,
         {0.8f, 0.1f, 0.1f, 1},
         0.2f * 128,
         1,
         0},
        {"capitals", "MATERIAL { DiffuseColor 0 1 0 }", true, {0, 1, 0, 0}, 0, 0, 0},
        {"shininess", "material { shininess 0.5 }", true, {0, 0, 0, 0}, 64, 0, 0},
        {"transparency stores the alpha",
         "material { transparency 0.25 }",
         true,
         {0, 0, 0, 0.25f},
         0,
         0.25f,
         0},
        {"no closing brace", "material { diffusecolor 1 1 1\n", true, {1, 1, 1, 0}, 0, 0, 1},
        // The keyword is reported, then the brace that does not follow it.
        {"unknown keyword ends the block",
         "material { diffusecolor 0 0 1 glow 3 shininess 1 }",
         true,
         {0, 0, 1, 0},
         0,
         0,
         2},
        {"not a material file", "materials { diffusecolor 1 1 1 }", false, {0, 0, 0, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Made for each case, so each warning count covers only that case's file.
        testsupport::CapturingReporter reporter;
        TempFile file(c.text);
        MaterialSpec spec;
        const int result = spec.ReadFile(file.path.c_str());
        EXPECT_EQ(result != 0, c.read) << c.name;
        const D3DMATERIAL& m = spec.desc;
        EXPECT_FLOAT_EQ(m.diffuse.r, c.diffuse.r) << c.name;
        EXPECT_FLOAT_EQ(m.diffuse.g, c.diffuse.g) << c.name;
        EXPECT_FLOAT_EQ(m.diffuse.b, c.diffuse.b) << c.name;
        EXPECT_FLOAT_EQ(m.diffuse.a, c.diffuse.a) << c.name;
        EXPECT_FLOAT_EQ(m.power, c.power) << c.name;
        EXPECT_FLOAT_EQ(m.ambient.a, c.alpha) << c.name;
        EXPECT_FLOAT_EQ(m.emissive.a, c.alpha) << c.name;
        EXPECT_EQ(reporter.warnings.size(), c.warnings) << c.name;
    }
    MaterialSpec missing;
    // A file that cannot be opened also gives 0.
    EXPECT_EQ(missing.ReadFile("/nonexistent/dir/file.3dm"), 0);
}

// IoColorTriple writes or reads depending on the stream's mode; mode 0 wraps the triple in
// parentheses, mode 1 writes it bare, and each written form reads back to the same numbers.
TEST(RenderNames, ColorTriplesWriteAndReadBack) {
    struct Case {
        const char* name;
        int mode;
        const char* written;
    } const cases[] = {{"in parentheses", 0, "(0.25 0.5 1)"}, {"bare", 1, "0.25 0.5 1"}};
    for (const Case& c : cases) {
        std::FILE* f = std::tmpfile();
        {
            // Scoped so this stream is gone before the file is rewound and read.
            AStream out(f, AStream::kWrite);
            float r = 0.25f, g = 0.5f, b = 1;
            EXPECT_GE(IoColorTriple(r, g, b, out, c.mode), 0) << c.name;
        }
        std::rewind(f);
        char text[64] = {};
        EXPECT_NE(std::fgets(text, sizeof text, f), nullptr) << c.name;
        // find returning 0 means the line starts with the expected text.
        EXPECT_EQ(std::string(text).find(c.written), 0u) << c.name << ": " << text;
        std::rewind(f);
        {
            AStream in(f, AStream::kRead);
            float r = 0, g = 0, b = 0;
            EXPECT_GT(IoColorTriple(r, g, b, in, c.mode), 0) << c.name;
            EXPECT_FLOAT_EQ(r, 0.25f) << c.name;
            EXPECT_FLOAT_EQ(g, 0.5f) << c.name;
            EXPECT_FLOAT_EQ(b, 1) << c.name;
        }
        std::fclose(f);
    }
    // Bare numbers where parentheses are expected fail with a stream error.
    testsupport::CapturingReporter reporter;
    TempFile file("0.25 0.5 1");
    AStream in(file.path.c_str(), "r");
    float r = 0, g = 0, b = 0;
    // -1 is the failure result, as against the write's result of at least 0 and the read's result
    // above 0 earlier in this test.
    EXPECT_EQ(IoColorTriple(r, g, b, in, 0), -1);
    EXPECT_EQ(reporter.warnings.size(), 1u);
}

TEST(RenderNames, GreyColorSetsTheThreeChannelsAndAlpha) {
    D3DCOLORVALUE c{0.1f, 0.2f, 0.3f, 0.4f};
    // r, g and b all take the first value and a takes the second, so none of the old values
    // remain.
    SetGreyColor(c, 0.6f, 0.9f);
    EXPECT_EQ(c.r, 0.6f);
    EXPECT_EQ(c.g, 0.6f);
    EXPECT_EQ(c.b, 0.6f);
    EXPECT_EQ(c.a, 0.9f);
}

}  // namespace
