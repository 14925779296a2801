// Posting messages to windows: a thread-safe queue of (window, message, wParam,
// lParam) that the user-interface thread drains. Any thread may post; only the
// user-interface thread registers windows and drains.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

using WindowHandle = uintptr_t;  // 0 means no window

struct PostedMessage {
    WindowHandle window = 0;
    uint32_t message = 0;
    intptr_t wParam = 0;
    void* lParam = nullptr;
    // Gives back the reference that lParam carries when the message is dropped
    // undelivered. A delivered message hands that reference to its receiver.
    void (*release)(void*) = nullptr;
};

class MessageQueue {
public:
    using Receiver = std::function<void(const PostedMessage&)>;

    // The one queue of the process.
    static MessageQueue& Instance();

    // User-interface thread: makes a window that receives messages; its handle is never 0.
    WindowHandle CreateWindow(Receiver receiver);
    // User-interface thread: the window is gone; its pending messages are dropped.
    void DestroyWindow(WindowHandle window);
    bool IsWindow(WindowHandle window) const;

    // Any thread. False (and the message's reference released) when the window is gone.
    bool Post(const PostedMessage& message);

    // Called by Post (on the posting thread, outside the queue's lock) after a
    // message was queued, so that a waiting user-interface loop wakes up. Any
    // thread may call it; an empty function removes it.
    void SetWakeHandler(std::function<void()> wake);

    // User-interface thread: delivers every message posted so far, in order.
    // Returns the number delivered.
    int DispatchPending();
    size_t PendingCount() const;

private:
    static void Drop(const PostedMessage& m) {
        if (m.release && m.lParam) m.release(m.lParam);
    }

    mutable std::mutex mutex_;
    std::deque<PostedMessage> queue_;
    std::map<WindowHandle, Receiver> windows_;
    WindowHandle nextHandle_ = 0x1000;
    std::function<void()> wake_;
};
