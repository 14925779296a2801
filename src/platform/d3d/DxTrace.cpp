// The trace sink of the stand-in. It is held in a function-local static, so a
// sink set during static initialisation of another file is never overwritten.
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "platform/d3d/DxObjects.h"

namespace {

std::function<void(const char*)>& TraceSink() {
    static std::function<void(const char*)> sink;
    return sink;
}

}  // namespace

void SetDxTraceSink(std::function<void(const char*)> sink) { TraceSink() = std::move(sink); }

void DxTrace(const char* format, ...) {
    const std::function<void(const char*)>& sink = TraceSink();
    if (!sink) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sink(text);
}
