// Shared by the fuzz targets: the readers take paths, so each input is written to
// a file of this process first; the reporter keeps quiet.
#pragma once

#include "base/Reporter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace fuzz {

class QuietReporter : public Reporter {
public:
    int Error(const char*) override { return 0; }
    int Warning(const char*) override { return 0; }
    int Status(const char*) override { return 0; }
    int Trace(const char*) override { return 0; }
};

// Writes the bytes to a file named after the process and the extension; its path.
inline std::string WriteInput(const uint8_t* data, size_t size, const char* extension) {
    static QuietReporter quiet;
    theReporter = &quiet;
    const std::string path = "/tmp/tovel-fuzz-" + std::to_string(getpid()) + "." + extension;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

}  // namespace fuzz
