// A Metaverse world on a browser: the tile file of the viewer's cell is
// found behind urlPrefix, read by the loader and drawn; a viewer outside the
// grid sees nothing of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/BrowserFixture.h"

using namespace browsertest;

TEST(YvMetaverseLoad, TheViewersTileIsReadAndDrawn) {
    struct Case {
        const char* name;
        const char* position;
        bool red;
    };
    const Case cases[] = {
        {"inside cell 1_0_0", "1.5 0 0.5", true},
        {"outside the grid", "2.5 0 0.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        std::filesystem::create_directories(b.files / "tiles");
        WriteFile(b.files / "tiles/1_0_0.wrl",
                  "#VRML V2.0 utf8\n"
                  "Transform { translation 1.5 0 -3 children Shape { appearance Appearance {"
                  " material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } } geometry Box {} } }\n");
        WriteFile(b.files / "w.wrl", std::string("#VRML V2.0 utf8\n"
                                                 "NavigationInfo { headlight FALSE }\n"
                                                 "Viewpoint { position ") +
                                         c.position +
                                         " }\n"
                                         "Metaverse { end 2 0 1 urlPrefix \"tiles/\" }\n");
        ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
        // The tile's Inline is made on the first frame and read by the loader.
        for (int frame = 0; frame < 20 && b.Pixel(32, 32) != std::vector<int>{255, 0, 0}; ++frame)
            b.view->Redraw();
        EXPECT_EQ(b.Pixel(32, 32) == (std::vector<int>{255, 0, 0}), c.red);
    }
}
