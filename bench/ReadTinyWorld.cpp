// A whole process that reads a one-Box world and exits: what starting the engine
// costs before any work. Time it from outside (/usr/bin/time -v bench/ReadTinyWorld);
// with --libs it also prints how many shared libraries the process has mapped.
// Reads the world given as the first argument, or writes the one-Box world to a
// temporary file and reads that.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "base/Reporter.h"
#include "media/ReadVrmlFile.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvScene.h"

namespace {

class PrintingSink : public Reporter {
public:
    int Warning(const char* text) override {
        std::fprintf(stderr, "warning: %s\n", text);
        return 0;
    }
    int Error(const char* text) override {
        std::fprintf(stderr, "error: %s\n", text);
        return 0;
    }
    int Status(const char*) override { return 0; }
};

// The distinct shared objects in this process's address map.
size_t MappedLibraries() {
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> names;
    std::string line;
    while (std::getline(maps, line)) {
        size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos) names.insert(path);
    }
    return names.size();
}

}  // namespace

int main(int argc, char** argv) {
    bool listLibraries = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--libs") == 0) listLibraries = true;
        else path = argv[i];
    }
    bool temporary = path.empty();
    if (temporary) {
        path = (std::filesystem::temp_directory_path() /
                ("tovel-tiny-" + std::to_string(getpid()) + ".wrl")).string();
        std::ofstream out(path);
        out << "#VRML V2.0 utf8\nShape { geometry Box { size 2 2 2 } }\n";
    }
    PrintingSink sink;
    YvRef<YvScene> scene(new YvScene());
    int result = ReadVrmlFile(path.c_str(), &sink, scene.get(), 0);
    if (temporary) std::filesystem::remove(path);
    if (listLibraries) std::printf("%zu shared libraries mapped\n", MappedLibraries());
    if (result != 0) {
        std::fprintf(stderr, "the world did not read (%d)\n", result);
        return 1;
    }
    return 0;
}
