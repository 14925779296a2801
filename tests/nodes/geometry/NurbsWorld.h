// A world read from text for the NURBS node tests, with the browser's
// warnings captured and named nodes looked up by type.
#pragma once

#include <string>

#include "support/CapturingReporter.h"
#include "support/WorldFrame.h"

struct NurbsWorld {
    explicit NurbsWorld(const std::string& text) {
        ok = frame.Read(text.c_str()) != nullptr;
    }
    template <class T>
    T* node(const char* name) {
        return static_cast<T*>(frame.scene->findNode(YvAtom(name)));
    }
    testsupport::CapturingReporter reporter;
    WorldFrame frame;
    bool ok = false;
};
