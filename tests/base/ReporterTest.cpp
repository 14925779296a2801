/*
 * Tests the Reporter sinks against a scripted message box: the fixture installs a handler that
 * records each box's kind and text and answers with a preset value, then restores the earlier
 * handler afterwards. Errors and warnings become boxes; a Cancel answer switches off later boxes
 * of that kind on that sink; short warnings also reach Status; reports made inside an open box or
 * on a locked sink return -1; overlong text is cut on a character boundary; and boxes from several
 * threads must never overlap.
 */
#include "base/Reporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageBox.h"

namespace {

using platform::BoxAnswer;
using platform::BoxKind;

// A sink that records its status texts and keeps the base boxes.
class RecordingReporter : public Reporter {
public:
    // Each text is recorded and 0 returned, so tests can check what reached the status and trace
    // outputs.
    int Status(const char* text) override {
        statusTexts.emplace_back(text);
        return 0;
    }
    int Trace(const char* text) override {
        traceTexts.emplace_back(text);
        return 0;
    }
    std::vector<std::string> statusTexts;
    std::vector<std::string> traceTexts;
};

struct Box {
    BoxKind kind;
    std::string text;
};

// Replaces the message box with a scripted one for the test's duration.
class ReporterTest : public ::testing::Test {
protected:
    // The handler records the box, runs onBox if one is set, which lets a test report from inside
    // an open box, and answers with the current value of answer. The handler it replaces is kept
    // in previous_ and put back in TearDown.
    void SetUp() override {
        previous_ = platform::SetMessageBoxHandler([this](BoxKind kind, const char* text) {
            boxes.push_back({kind, text});
            if (onBox) onBox();
            return answer;
        });
    }
    void TearDown() override { platform::SetMessageBoxHandler(previous_); }

    std::vector<Box> boxes;
    BoxAnswer answer = BoxAnswer::Ok;
    std::function<void()> onBox;
    RecordingReporter sink;

private:
    platform::MessageBoxHandler previous_;
};

// Cancel on the first error box still returns 0 for that call; later errors on the sink return -1
// without a box, through ReportError and sink.Error alike, while warnings keep boxing, so two
// boxes are recorded.
TEST_F(ReporterTest, CancelSwitchesOffOnlyThatKindForGood) {
    answer = BoxAnswer::Cancel;
    EXPECT_EQ(ReportError(&sink, "first %d", 1), 0);
    answer = BoxAnswer::Ok;
    EXPECT_EQ(ReportError(&sink, "second"), -1);
    EXPECT_EQ(sink.Error("third"), -1);
    EXPECT_EQ(ReportWarning(&sink, "still shown"), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes[0].text, "first 1");
    EXPECT_EQ(boxes[1].kind, BoxKind::Warning);

    answer = BoxAnswer::Cancel;
    // Cancelling a warning switches warnings off the same way: that call returns 0, the next
    // returns -1, and the count stays at 3.
    EXPECT_EQ(sink.Warning("cancelled"), 0);
    EXPECT_EQ(sink.Warning("gone"), -1);
    EXPECT_EQ(boxes.size(), 3u);

    // Another sink has switches of its own.
    RecordingReporter other;
    answer = BoxAnswer::Ok;
    EXPECT_EQ(ReportError(&other, "other sink"), 0);
    EXPECT_EQ(boxes.size(), 4u);
}

TEST_F(ReporterTest, ShortWarningsAlsoGoToTheStatusLine) {
    struct Case { size_t length; bool toStatus; };
    // Warnings of up to 120 characters also go to the status line: 120 does, 121 does not, and
    // every length still shows its box.
    for (Case c : {Case{1, true}, Case{120, true}, Case{121, false}, Case{500, false}}) {
        SCOPED_TRACE(c.length);
        sink.statusTexts.clear();
        boxes.clear();
        const std::string text(c.length, 'w');
        EXPECT_EQ(ReportWarning(&sink, "%s", text.c_str()), 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(sink.statusTexts.size(), c.toStatus ? 1u : 0u);
    }
    // Errors never go to the status line, status texts never box.
    EXPECT_EQ(ReportError(&sink, "%s", "e"), 0);
    EXPECT_EQ(ReportStatus(&sink, "s"), 0);
    EXPECT_EQ(ReportTrace(&sink, "t%c", '!'), 0);
    EXPECT_EQ(sink.statusTexts, std::vector<std::string>{"s"});
    EXPECT_EQ(sink.traceTexts, std::vector<std::string>{"t!"});
    // The last loop case left one box, and the error adds the second.
    EXPECT_EQ(boxes.size(), 2u);
}

// A format that expands to nothing returns 0 and produces no box or status text, for errors,
// warnings and status alike.
TEST_F(ReporterTest, EmptyTextSendsNothing) {
    const char* empty = "";
    EXPECT_EQ(ReportError(&sink, "%s", empty), 0);
    EXPECT_EQ(ReportWarning(&sink, "%s", empty), 0);
    EXPECT_EQ(ReportStatus(&sink, "%s", empty), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(sink.statusTexts.empty());
}

TEST_F(ReporterTest, ReportFromInsideAnOpenBoxIsDropped) {
    std::vector<int> inner;
    // Runs while the outer box is open: both nested reports return -1, and TryLock returns 0 as it
    // does in LockOperations while the lock is held. onBox clears itself so the hook fires only
    // once.
    onBox = [&] {
        inner.push_back(ReportError(&sink, "nested error"));
        inner.push_back(ReportWarning(&sink, "nested warning"));
        inner.push_back(sink.TryLock());
        onBox = nullptr;
    };
    EXPECT_EQ(ReportError(&sink, "outer"), 0);
    EXPECT_EQ(inner, (std::vector<int>{-1, -1, 0}));
    EXPECT_EQ(boxes.size(), 1u);
    // The nested warning was short, so it still reached the status line.
    EXPECT_EQ(sink.statusTexts, std::vector<std::string>{"nested warning"});
    // Once the outer box closes, depth is back to 0 and a new error boxes as usual.
    EXPECT_EQ(sink.depth, 0);
    EXPECT_EQ(ReportError(&sink, "after"), 0);
}

// Texts that do not fit the 10000-byte buffer are cut and still sent; the C
// library reports the length it needed, not a failure.
TEST_F(ReporterTest, OverlongTextIsTruncatedAndSent) {
    const std::string ascii(12000, 'x');
    // 12000 characters come out as 9999, one byte short of the buffer size to leave room for the
    // terminator.
    EXPECT_EQ(ReportError(&sink, "%s", ascii.c_str()), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string(9999, 'x'));

    // Exactly 10000 characters need 10001 bytes: cut to 9999.
    EXPECT_EQ(ReportWarning(&sink, "%s", std::string(10000, 'y').c_str()), 0);
    EXPECT_EQ(boxes.at(1).text.size(), 9999u);
    EXPECT_TRUE(sink.statusTexts.empty());

    // A cut through a multi-byte character drops the whole character.
    const std::string euro = std::string(9997, 'z') + "\xE2\x82\xAC" + "tail";
    // After 9997 z's the three-byte euro sign would fill bytes 9998 to 10000, past the 9999 that
    // fit, so it is dropped whole along with the tail; after 9996 z's it ends exactly at byte 9999
    // and stays.
    EXPECT_EQ(ReportError(&sink, "%s", euro.c_str()), 0);
    EXPECT_EQ(boxes.at(2).text, std::string(9997, 'z'));
    const std::string fits = std::string(9996, 'z') + "\xE2\x82\xAC" + "tail";
    EXPECT_EQ(ReportError(&sink, "%s", fits.c_str()), 0);
    EXPECT_EQ(boxes.at(3).text, std::string(9996, 'z') + "\xE2\x82\xAC");
}

TEST_F(ReporterTest, LockOperations) {
    // The first TryLock takes the lock and returns 1, and a second TryLock on the same thread
    // returns 0, while Lock enters again and returns 2, so two Unlocks bring depth back to 0.
    EXPECT_EQ(sink.TryLock(), 1);
    EXPECT_EQ(sink.TryLock(), 0);
    // A report on a locked sink returns -1 and shows no box.
    EXPECT_EQ(ReportError(&sink, "while locked"), -1);
    EXPECT_EQ(sink.Lock(), 2);  // the same thread may enter again
    sink.Unlock();
    sink.Unlock();
    EXPECT_EQ(sink.depth, 0);
    EXPECT_EQ(sink.TryLock(), 1);
    sink.Unlock();
    EXPECT_TRUE(boxes.empty());
}

// Sinks on different threads share one lock: boxes are shown one at a time.
TEST_F(ReporterTest, BoxesOfAllThreadsAreSerialised) {
    // The handler counts the calls running at once: showing rises on entry and falls on exit, and
    // the compare-exchange loop lifts maxShowing to the highest count seen, retrying when another
    // thread changed it first. yield widens the window in which an overlap could appear.
    std::atomic<int> showing{0};
    std::atomic<int> maxShowing{0};
    std::atomic<int> shown{0};
    platform::MessageBoxHandler scripted = [&](BoxKind, const char*) {
        int now = ++showing;
        int seen = maxShowing;
        while (now > seen && !maxShowing.compare_exchange_weak(seen, now)) {}
        std::this_thread::yield();
        ++shown;
        --showing;
        return BoxAnswer::Ok;
    };
    // Replaces the fixture's handler directly; TearDown still restores the one saved in SetUp.
    platform::SetMessageBoxHandler(scripted);
    constexpr int kThreads = 4, kReports = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            RecordingReporter own;
            for (int i = 0; i < kReports; ++i) ReportError(&own, "thread report %d", i);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(shown, kThreads * kReports);
    EXPECT_EQ(maxShowing, 1);
}

// theReporter is set without any fixture, and status and trace through it return 0.
TEST(ReporterGlobal, EngineSinkIsInstalledFromTheStart) {
    ASSERT_NE(theReporter, nullptr);
    EXPECT_EQ(ReportStatus(theReporter, "status %d", 1), 0);
    EXPECT_EQ(ReportTrace(theReporter, "trace"), 0);
}

}  // namespace
