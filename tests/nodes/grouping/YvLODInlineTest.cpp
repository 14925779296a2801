// An LOD whose level is an inline draws that level alone once the inline's
// world has arrived, whatever node that world ends with: the next level stands
// in only while the inline is still loading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/WorldFixture.h"
#include "support/TempDir.h"

using namespace browsertest;

namespace {

// A red box at x, VRML 2.0 or 1.0.
std::string RedBox(int x) {
    return "Transform { translation " + std::to_string(x) +
           " 0 0 children Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0"
           " } } geometry Box { size 1 1 1 } } }";
}
std::string RedCube(int x) {
    return "Separator { Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } Translation { translation " +
           std::to_string(x) + " 0 0 } Cube { width 1 height 1 depth 1 } }";
}

}  // namespace

TEST(YvLOD, ALoadedInlineLevelDrawsAlone) {
    struct Case {
        const char* name;
        std::string world;  // level 0 is an inline of LEVEL, level 1 the box at x = 3
        std::string level;  // the inline's world: a box at x = -3, then its last node
    } const cases[] = {
        {"a world ending with WorldInfo",
         "LOD { range [100] level [ Inline { url \"LEVEL\" } " + RedBox(3) + " ] }",
         "#VRML V2.0 utf8\n" + RedBox(-3) + "\nWorldInfo { title \"t\" }\n"},
        {"a world ending with NavigationInfo",
         "LOD { range [100] level [ Inline { url \"LEVEL\" } " + RedBox(3) + " ] }",
         "#VRML V2.0 utf8\n" + RedBox(-3) + "\nNavigationInfo { }\n"},
        {"a world ending with Fog",
         "LOD { range [100] level [ Inline { url \"LEVEL\" } " + RedBox(3) + " ] }",
         "#VRML V2.0 utf8\n" + RedBox(-3) + "\nFog { visibilityRange 0 }\n"},
        {"a world ending with a culled group",
         "LOD { range [100] level [ Inline { url \"LEVEL\" } " + RedBox(3) + " ] }",
         "#VRML V2.0 utf8\n" + RedBox(-3) + "\nTransform { translation 0 500 0 children " + RedBox(0) + " }\n"},
        {"a VRML 1.0 WWWInline",
         "#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 10 }\n"
         "LOD { range [100] WWWInline { name \"LEVEL\" } " + RedCube(3) + " } }",
         "#VRML V1.0 ascii\nSeparator { " + RedCube(-3) + " Info { string \"t\" } }\n"},
    };
    const std::vector<int> black{0, 0, 0};
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "level.wrl", c.level);
        const bool vrml1 = c.world.rfind("#VRML V1.0", 0) == 0;
        std::string text = vrml1 ? c.world : "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n" + c.world;
        text.replace(text.find("LEVEL"), 5, dir / "level.wrl");
        World w(text);
        ASSERT_TRUE(w.started && w.read) << c.name;
        w.SettleLoading();
        EXPECT_NE(w.At(9, 32), black) << c.name << ": the inline's box";
        EXPECT_EQ(w.At(55, 32), black) << c.name << ": the next level stays undrawn";
    }
}
