#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex& HandlerLock() {
    static std::mutex lock;
    return lock;
}

MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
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
