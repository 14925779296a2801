/*
 * Routes each message box to the installed handler, or else to standard error. The handler sits
 * behind a lock and is copied out before it runs. The caption and the buttons are per-thread
 * settings that the overloads set around the call and restore afterwards, and the handler reads
 * them through BoxCaption and ShownBoxButtons.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {
namespace {

// Never destroyed, so that reports from static destructors still find them.
std::mutex& HandlerLock() {
    // Allocated and never freed, so it outlives every static destructor.
    static auto* lock = new std::mutex;
    return *lock;
}

MessageBoxHandler& Handler() {
    static auto* handler = new MessageBoxHandler;
    return *handler;
}

constexpr const char* kDefaultCaption = "tovel";
// Thread-local, so boxes shown from different threads at once never see each other's caption or
// buttons.
thread_local const char* currentCaption = kDefaultCaption;
thread_local BoxButtons currentButtons = BoxButtons::OkCancel;

BoxAnswer DefaultBox(BoxKind kind, const char* text) {
    const char* kindName = kind == BoxKind::Error     ? "Error"
                           : kind == BoxKind::Warning ? "Warning"
                           : kind == BoxKind::Question ? "Question"
                                                       : "Information";
    std::fprintf(stderr, "%s: %s\n", kindName, text);
    std::fflush(stderr);
    // Refuses a Yes/No question and accepts everything else.
    return currentButtons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
}

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> guard(HandlerLock());
    // Passing an empty handler makes later calls fall back to DefaultBox.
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

BoxAnswer ShowMessageBox(BoxKind kind, const char* text, const char* caption) {
    // Restored afterwards, also for a box shown from within the handler.
    const char* outer = std::exchange(currentCaption, caption && *caption ? caption : kDefaultCaption);
    const BoxAnswer answer = ShowMessageBox(kind, text);
    currentCaption = outer;
    return answer;
}

BoxAnswer ShowMessageBox(BoxKind kind, const char* text, BoxButtons buttons) {
    // Saved and restored, so that a nested box sees the outer buttons again afterwards.
    const BoxButtons outer = std::exchange(currentButtons, buttons);
    const BoxAnswer answer = ShowMessageBox(kind, text);
    currentButtons = outer;
    return answer;
}

const char* BoxCaption() { return currentCaption; }

BoxButtons ShownBoxButtons() { return currentButtons; }

}  // namespace platform
