// TEMPORARY: scaling probe, not to be committed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/BrowserFixture.h"

TEST(ZzScaling, TextAndExtrusion) {
    // Two sizes times two kinds gives four worlds, each read by a fresh browser, so no earlier
    // world's state is carried into a later timing.
    for (int n : {20000, 80000}) {
        for (int kind = 0; kind < 2; ++kind) {
            browsertest::Browser b;
            ASSERT_EQ(b.Start(), 0);
            std::string world = "#VRML V2.0 utf8\n";
            if (kind == 0) {
                // Kind 0 is one Text string of n letters; kind 1 is an Extrusion spine of n points
                // climbing y by 0.01, so i=3 adds "0 0.030000 0,".
                world += "Shape { geometry Text { string \"" + std::string(size_t(n), 'a') + "\" } }\n";
            } else {
                world += "Shape { geometry Extrusion { spine [";
                for (int i = 0; i < n; ++i) world += "0 " + std::to_string(i * 0.01) + " 0,";
                world += "] } }\n";
            }
            const std::string path = b.files / "w.wrl";
            WriteFile(path, world);
            // The read time covers only ReadFile; the frame time covers only the first Redraw
            // after it.
            const auto t0 = std::chrono::steady_clock::now();
            b.view->ReadFile(path.c_str());
            const auto t1 = std::chrono::steady_clock::now();
            b.view->Redraw();
            const auto t2 = std::chrono::steady_clock::now();
            std::printf("%s n=%d read %.3f s frame %.3f s\n", kind ? "extrusion" : "text", n,
                        std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count());
        }
    }
}
