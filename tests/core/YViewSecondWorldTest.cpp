// Worlds opened one after another in one browser: what the first world leaves
// behind in the drawing state must not change how the next one looks; and the
// files a world names that are missing are said once each.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/WorldFixture.h"
#include "geometry/ShellBuilders.h"
#include "geometry/YShell.h"
#include "support/CapturingReporter.h"

using namespace browsertest;

// VRML 1.0 AsciiText draws in a world opened after a VRML 97 world whose
// shapes are solid, as it does when its world is the first one opened.
TEST(YViewSecondWorld, Vrml1TextDrawsAfterAVrml97World) {
    const std::string text = "#VRML V1.0 ascii\nSeparator { Material { diffuseColor 0 0 0 emissiveColor 1 1 0 }\n"
                             " AsciiText { string \"W\" } }\n";
    auto yellowPixels = [](World& w) {
        int count = 0;
        for (int y = 0; y < w.size; ++y)
            for (int x = 0; x < w.size; ++x) count += Near(w.At(x, y), {255, 255, 0}, 8);
        return count;
    };
    World first(text);
    ASSERT_TRUE(first.started && first.read);
    first.Settle();
    const int alone = yellowPixels(first);
    ASSERT_GT(alone, 20) << "the text is drawn in a world opened first";

    World second("#VRML V2.0 utf8\nViewpoint { position 0 0 6 }\nShape { geometry Box {} }\n");
    ASSERT_TRUE(second.started && second.read);
    second.Settle();
    WriteFile(second.b.files / "text.wrl", text);
    ASSERT_EQ(second.b.view->ReadFile((second.b.files / "text.wrl").c_str()), 0);
    second.Settle();
    EXPECT_EQ(yellowPixels(second), alone);
    second.Settle();
    EXPECT_EQ(yellowPixels(second), alone) << "and in the frames after the first";
}

// A texture or an Inline whose file is missing is said in the console once,
// as a warning without a box, however many frames are drawn; a file that is
// there says nothing.
TEST(YViewMissingFiles, AMissingTextureOrInlineIsSaidOnce) {
    testsupport::CapturingReporter console;
    World w("");
    ASSERT_TRUE(w.started);
    WriteFile(w.b.files / "here.wrl", "#VRML V2.0 utf8\nShape { geometry Sphere {} }\n");
    WriteFile(w.b.files / "missing.wrl",
              "#VRML V2.0 utf8\nShape { appearance Appearance { texture ImageTexture { url \"nothere.png\" } }\n"
              " geometry Box {} }\nInline { url \"gone.wrl\" }\nInline { url \"here.wrl\" }\n"
              "Group { children [ Inline { url \"gone.wrl\" } ] }\n");
    ASSERT_EQ(w.b.view->ReadFile((w.b.files / "missing.wrl").c_str()), 0);
    for (int i = 0; i < 5; ++i) w.SettleLoading();
    auto said = [&](const std::string& name) {
        const std::string text = "Can't load '" + (w.b.files / name) + "' : not found";
        return std::count(console.warnings.begin(), console.warnings.end(), text);
    };
    EXPECT_EQ(said("nothere.png"), 1);
    // Each Inline that names the file says so.
    EXPECT_EQ(said("gone.wrl"), 2);
    EXPECT_EQ(said("here.wrl"), 0);
    EXPECT_TRUE(console.errors.empty()) << console.errors.front();
}

// A single object that replaces a world is lit and framed whole, with room
// around it, whatever the world before left: the corner box (faceted, without
// normals of its own) and the icosahedron.
TEST(YViewSecondWorld, AnObjectAfterAWorldIsLitAndFramedWhole) {
    struct Case {
        const char* name;
        YShell* (*build)();
    } cases[] = {
        {"corner box", [] { return BuildFacetedBoxShell(nullptr, 0, 0, 0, 1, 1, 1); }},
        {"icosahedron", [] { return BuildIcosahedronShell(nullptr, true); }},
    };
    for (const Case& c : cases) {
        World w("#VRML V2.0 utf8\nViewpoint { position 0 0 6 }\nShape { geometry Box {} }\n");
        ASSERT_TRUE(w.started && w.read);
        w.Settle();
        YvRef<YShell> shell(c.build());
        ASSERT_EQ(w.b.view->SetObject(shell.get(), true), 0);
        w.Settle();
        const std::vector<int> background = {0, 0, 0};
        int lit = 0, onBorder = 0;
        for (int y = 0; y < w.size; ++y)
            for (int x = 0; x < w.size; ++x) {
                const std::vector<int> p = w.At(x, y);
                if (Near(p, background, 4)) continue;
                lit += p[0] + p[1] + p[2] > 120;
                onBorder += x < 2 || y < 2 || x >= w.size - 2 || y >= w.size - 2;
            }
        EXPECT_GT(lit, w.size * w.size / 8) << c.name;
        EXPECT_EQ(onBorder, 0) << c.name;
    }
}
