// Test helpers that run the scene writer into memory and return its text.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "vrml/YioTraversal.h"
#include "vrml/YvScene.h"

namespace testsupport {

// What `write` puts out through a writer for VRML 2.0 (vrml2) or 1.0.
inline std::string WriterOutput(bool vrml2, const std::function<void(YioTraversal&)>& write) {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* memory = open_memstream(&data, &size);
    {
        YioTraversal writer(memory);
        writer.vrml2 = vrml2 ? 1 : 0;
        write(writer);
        writer.stream->Flush();
    }
    std::fclose(memory);
    std::string text(data, size);
    std::free(data);
    return text;
}

// The scene as the writer puts it out, after the file header unless header is false.
inline std::string WrittenScene(YvScene* scene, bool vrml2, bool header = true) {
    return WriterOutput(vrml2, [&](YioTraversal& writer) {
        if (header) writer.WriteHeader();
        scene->Do(writer);
    });
}

}  // namespace testsupport
