// The large grid world of the reading and drawing benchmarks: six IndexedFaceSets
// of 300 x 300 points over a wavy surface, creaseAngle 0.5 (about 1.07 million
// triangles, 35 MB of text), each under its own Transform. Its rough variant
// is one IndexedFaceSet of 733 x 733 points (as many triangles) with random
// heights (the same on every run) instead of the wave, so that nearly every
// edge is a crease.
#pragma once

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace gridworld {

constexpr int kGrid = 300;
constexpr int kShapes = 6;
constexpr int kRoughGrid = 733;

enum class Heights { kWave, kRough };

// Writes the world and returns its size in bytes.
inline long writeWorld(const std::string& path, Heights heights = Heights::kWave) {
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> rough(-0.5, 0.5);
    const int shapes = heights == Heights::kRough ? 1 : kShapes;
    const int grid = heights == Heights::kRough ? kRoughGrid : kGrid;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return -1;
    std::fprintf(f, "#VRML V2.0 utf8\n# generated grid world\nDEF Root Transform {\n  children [\n");
    for (int s = 0; s < shapes; ++s) {
        std::fprintf(f,
                     "    DEF Grid%d Transform {\n      translation %d 0 0\n      children Shape {\n"
                     "        appearance Appearance { material Material { diffuseColor 0.8 0.4 0.2 } }\n"
                     "        geometry IndexedFaceSet {\n          solid FALSE\n          creaseAngle 0.5\n"
                     "          coord Coordinate {\n            point [\n",
                     s, s * 12);
        for (int j = 0; j < grid; ++j) {
            for (int i = 0; i < grid; ++i) {
                double x = i * 0.0334, z = j * 0.0334;
                double y = heights == Heights::kRough ? rough(random) : 0.5 * std::sin(x * 1.7 + s) * std::cos(z * 1.3);
                std::fprintf(f, "%.3f %.3f %.3f,\n", x, y, z);
            }
        }
        std::fprintf(f, "            ]\n          }\n          coordIndex [\n");
        for (int j = 0; j + 1 < grid; ++j) {
            for (int i = 0; i + 1 < grid; ++i) {
                int a = j * grid + i, b = a + 1, c = a + grid, d = c + 1;
                std::fprintf(f, "%d %d %d -1, %d %d %d -1,\n", a, c, b, b, c, d);
            }
        }
        std::fprintf(f, "          ]\n        }\n      }\n    }\n");
    }
    std::fprintf(f, "  ]\n}\n");
    long size = std::ftell(f);
    std::fclose(f);
    return size;
}

}  // namespace gridworld
