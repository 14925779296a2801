/*
 * Keeps a single process-wide queue of messages posted to window handles, each registered with a
 * receiver. Post queues a message only for a live window and hands any other to Drop.
 * DispatchPending takes the whole queue and delivers it outside the lock, so receivers may post or
 * destroy windows. One mutex guards the window map, the queue and the wake handler, and no
 * callback runs while it is held.
 */
#include "platform/MessageQueue.h"

#include <vector>

MessageQueue& MessageQueue::Instance() {
    static MessageQueue queue;
    return queue;
}

WindowHandle MessageQueue::CreateWindow(Receiver receiver) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each call takes the next counter value.
    WindowHandle h = nextHandle_++;
    windows_[h] = std::move(receiver);
    return h;
}

void MessageQueue::DestroyWindow(WindowHandle window) {
    std::vector<PostedMessage> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        windows_.erase(window);
        for (auto it = queue_.begin(); it != queue_.end();) {
            if (it->window == window) {
                dropped.push_back(*it);
                it = queue_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Released outside the lock: a release may delete an object that posts.
    for (const PostedMessage& m : dropped) Drop(m);
}

bool MessageQueue::IsWindow(WindowHandle window) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return windows_.count(window) != 0;
}

bool MessageQueue::Post(const PostedMessage& message) {
    std::function<void()> wake;
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (windows_.count(message.window)) {
            queue_.push_back(message);
            queued = true;
            // Copied under the lock and called outside it, so the wake handler may post or replace
            // itself.
            wake = wake_;
        }
    }
    if (!queued) {
        Drop(message);
        return false;
    }
    if (wake) wake();
    return true;
}

void MessageQueue::SetWakeHandler(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = std::move(wake);
}

int MessageQueue::DispatchPending() {
    std::deque<PostedMessage> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping out the whole queue means messages posted during this dispatch wait for the
        // next call.
        batch.swap(queue_);
    }
    int delivered = 0;
    for (const PostedMessage& m : batch) {
        Receiver receiver;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Looked up again for each message, since an earlier receiver may have destroyed this
            // window.
            auto it = windows_.find(m.window);
            if (it != windows_.end()) receiver = it->second;
        }
        // A window destroyed by an earlier message of this batch gets nothing.
        if (!receiver) {
            Drop(m);
            continue;
        }
        // Runs without the lock, so the receiver may post, create or destroy windows.
        receiver(m);
        ++delivered;
    }
    return delivered;
}

size_t MessageQueue::PendingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}
