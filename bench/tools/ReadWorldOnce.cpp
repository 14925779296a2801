// Reads one world file into a scene and exits: the engine's side of the
// whole-process comparison in read-vs-coin.sh. Prints the seconds spent in
// ReadVrmlFile. With --write, writes the benchmarks' grid world to the path
// instead.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "GridWorld.h"
#include "base/Reporter.h"
#include "media/ReadVrmlFile.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvScene.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) return gridworld::writeWorld(argv[2]) > 0 ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: ReadWorldOnce FILE | --write FILE\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    YvRef<YvScene> scene(new YvScene());
    const int result = ReadVrmlFile(argv[1], theReporter, scene.get(), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.4f\n", seconds);
    return result == 0 ? 0 : 1;
}
