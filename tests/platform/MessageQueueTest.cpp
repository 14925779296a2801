/*
 * Exercises the process-wide message queue: windows are made with a callback, messages may be
 * posted from any thread, and DispatchPending delivers them on the calling thread and returns the
 * count. A message can carry a pointer with a release function, which is expected to run when the
 * message is dropped because its window is gone. A wake handler runs on the posting thread. Since
 * Instance is shared by all tests, each test destroys the windows it made.
 */
#include "platform/MessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Stands for a counted payload; ReleaseCounted takes away one reference.
struct Counted {
    std::atomic<int> refs{1};
};
void ReleaseCounted(void* p) { --static_cast<Counted*>(p)->refs; }

TEST(MessageQueue, DeliversInOrderFromManyThreads) {
    MessageQueue& q = MessageQueue::Instance();
    std::vector<intptr_t> seen;
    WindowHandle w = q.CreateWindow([&](const PostedMessage& m) { seen.push_back(m.wParam); });
    const int kThreads = 4, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // wParam packs thread and index as t * 1000 + i, so thread 2's sixth message is 2005;
            // kEach stays below 1000 so the two never mix.
            for (int i = 0; i < kEach; ++i) q.Post({w, 0x464, t * 1000 + i, nullptr, nullptr});
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(q.DispatchPending(), kThreads * kEach);
    ASSERT_EQ(seen.size(), size_t(kThreads * kEach));
    // Each thread's messages keep their order.
    std::vector<int> last(kThreads, -1);
    for (intptr_t v : seen) {
        int t = int(v / 1000), i = int(v % 1000);
        EXPECT_GT(i, last[t]);
        last[t] = i;
    }
    q.DestroyWindow(w);
}

TEST(MessageQueue, MessagesForGoneWindowsReleaseTheirReference) {
    MessageQueue& q = MessageQueue::Instance();
    Counted a, b, c;
    // The callback must never run, since every message here is dropped.
    WindowHandle w = q.CreateWindow([](const PostedMessage&) { FAIL() << "delivered"; });
    a.refs = b.refs = c.refs = 1;
    EXPECT_TRUE(q.Post({w, 1, 0, &a, &ReleaseCounted}));
    EXPECT_TRUE(q.Post({w, 1, 0, &b, &ReleaseCounted}));
    q.DestroyWindow(w);
    EXPECT_EQ(a.refs, 0) << "pending message of a destroyed window";
    EXPECT_EQ(b.refs, 0);
    // Posting to a destroyed window fails, yet the payload is still released.
    EXPECT_FALSE(q.Post({w, 1, 0, &c, &ReleaseCounted}));
    EXPECT_EQ(c.refs, 0) << "message posted to a destroyed window";
    EXPECT_EQ(q.DispatchPending(), 0);
}

TEST(MessageQueue, WindowDestroyedByAnEarlierMessageGetsNothing) {
    MessageQueue& q = MessageQueue::Instance();
    Counted later;
    WindowHandle second = 0;
    WindowHandle first =
        q.CreateWindow([&](const PostedMessage&) { q.DestroyWindow(second); });
    second = q.CreateWindow([](const PostedMessage&) { FAIL() << "delivered"; });
    q.Post({first, 1, 0, nullptr, nullptr});
    q.Post({second, 1, 0, &later, &ReleaseCounted});
    EXPECT_EQ(q.DispatchPending(), 1);
    EXPECT_EQ(later.refs, 0);
    q.DestroyWindow(first);
}

TEST(MessageQueue, APostWakesTheLoopOnThePostingThread) {
    MessageQueue& q = MessageQueue::Instance();
    WindowHandle w = q.CreateWindow([](const PostedMessage&) {});
    std::atomic<int> wakes{0};
    std::thread::id wokenOn;
    q.SetWakeHandler([&] {
        wokenOn = std::this_thread::get_id();
        ++wakes;
    });
    std::thread poster([&] { q.Post({w, 0x464, 0, nullptr, nullptr}); });
    std::thread::id posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(wokenOn, posterId);
    // Window handle 0 is refused without a wake.
    EXPECT_FALSE(q.Post({0, 1, 0, nullptr, nullptr}));
    EXPECT_EQ(wakes, 1) << "a message for no window wakes nobody";
    q.SetWakeHandler(nullptr);
    EXPECT_TRUE(q.Post({w, 1, 0, nullptr, nullptr}));
    EXPECT_EQ(wakes, 1);
    // Both messages posted to w are still pending and are delivered now.
    EXPECT_EQ(q.DispatchPending(), 2);
    q.DestroyWindow(w);
}

}  // namespace
