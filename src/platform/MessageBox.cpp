#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {
namespace {

// Never destroyed, so that reports from static destructors still find them.
std::mutex& HandlerLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

MessageBoxHandler& Handler() {
    static auto* handler = new MessageBoxHandler;
    return *handler;
}

BoxAnswer DefaultBox(BoxKind kind, const char* text) {
    std::fprintf(stderr, "%s: %s\n", kind == BoxKind::Error ? "Error" : "Warning", text);
    std::fflush(stderr);
    return BoxAnswer::Ok;
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> guard(HandlerLock());
    return std::exchange(Handler(), std::move(handler));
}

BoxAnswer ShowMessageBox(BoxKind kind, const char* text) {
    MessageBoxHandler handler;
    {
        // Copied out so that the box runs without this lock held.
        std::lock_guard<std::mutex> guard(HandlerLock());
        handler = Handler();
    }
    return handler ? handler(kind, text) : DefaultBox(kind, text);
}

}  // namespace platform
