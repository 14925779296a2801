/*
 * Checks ReporterView, which passes errors, warnings, status and trace text to a host view. With a
 * console the reports go there. Without one, errors and warnings raise message boxes and set the
 * status at level 4. FakeView records what the host is told and ScriptedBoxes answers every box,
 * so counts, the Cancel switch-off and the lock that refuses reports can be read back.
 */
#include "app/ReporterView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace {

struct FakeView : ReporterViewHost {
    void SetStatusText(const char* text, int level) override { statuses.push_back(std::to_string(level) + text); }
    void SetFrameStatusText(const char* text) override { frame.emplace_back(text); }
    // Returning false tells the sink there is no console, and the sink turns to message boxes
    // instead.
    bool AppendToConsole(const char* text) override {
        if (hasConsole) console.emplace_back(text);
        return hasConsole;
    }
    bool hasConsole = false;
    std::vector<std::string> statuses, frame, console;
};

// Answers every box with `answer` and records it.
class ScriptedBoxes {
public:
    explicit ScriptedBoxes(platform::BoxAnswer answer) {
        // The handler in place before is kept and put back by the destructor, so scripted answers
        // end with the object.
        previous_ = platform::SetMessageBoxHandler([this, answer](platform::BoxKind kind, const char* text) {
            boxes.push_back((kind == platform::BoxKind::Error ? "E:" : "W:") + std::string(text));
            return answer;
        });
    }
    ~ScriptedBoxes() { platform::SetMessageBoxHandler(previous_); }
    std::vector<std::string> boxes;

private:
    platform::MessageBoxHandler previous_;
};

TEST(ReporterView, BoxesWithoutConsoleStatusAtLevelFourAndCounts) {
    FakeView view;
    ReporterView sink(&view);
    ScriptedBoxes boxes(platform::BoxAnswer::Ok);
    EXPECT_EQ(sink.Error("bad"), 0);
    EXPECT_EQ(sink.Warning("odd"), 0);
    EXPECT_EQ(boxes.boxes, (std::vector<std::string>{"E:bad", "W:odd"}));
    EXPECT_EQ(view.statuses, (std::vector<std::string>{"4bad", "4odd"}));
    EXPECT_EQ(view.frame, (std::vector<std::string>{"odd"})) << "a warning shows on the status line first";
    EXPECT_EQ(sink.errorCount, 1);
    EXPECT_EQ(sink.warningCount, 1);
    EXPECT_EQ(sink.depth, 0);
}

TEST(ReporterView, ConsoleTakesReportsInsteadOfBoxes) {
    FakeView view;
    view.hasConsole = true;
    ReporterView sink(&view);
    ScriptedBoxes boxes(platform::BoxAnswer::Ok);
    sink.Error("e1");
    sink.Warning("w1");
    sink.Trace("t1");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(view.console, (std::vector<std::string>{"e1", "w1", "t1"}));
}

TEST(ReporterView, CancelSwitchesThatKindOffButStillCounts) {
    FakeView view;
    ReporterView sink(&view);
    ScriptedBoxes boxes(platform::BoxAnswer::Cancel);
    sink.Warning("w1");
    // Cancel on the first warning stops later warning boxes, which then return -1; errors are
    // switched off on their own answer, and Reported still counts all four.
    EXPECT_EQ(sink.Warning("w2"), -1);
    EXPECT_EQ(sink.Error("e1"), 0);
    EXPECT_EQ(sink.Error("e2"), -1);
    EXPECT_EQ(boxes.boxes, (std::vector<std::string>{"W:w1", "E:e1"}));
    EXPECT_EQ(sink.Reported(), 4);
}

TEST(ReporterView, ReportsDuringAShownReportAreRefused) {
    FakeView view;
    ReporterView sink(&view);
    ScriptedBoxes boxes(platform::BoxAnswer::Ok);
    // TryLock returning 1 marks a report as being shown; until Unlock, every kind returns -1 and
    // shows nothing.
    ASSERT_EQ(sink.TryLock(), 1);
    EXPECT_EQ(sink.Error("e"), -1);
    EXPECT_EQ(sink.Status("s"), -1);
    EXPECT_EQ(sink.Trace("t"), -1);
    EXPECT_EQ(sink.Warning("w"), -1);
    sink.Unlock();
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(ReporterView, WithoutAViewNothingIsShown) {
    ReporterView sink(nullptr);
    ScriptedBoxes boxes(platform::BoxAnswer::Ok);
    // With a null view reports return 0, no box appears and depth comes back to 0.
    EXPECT_EQ(sink.Error("e"), 0);
    EXPECT_EQ(sink.Warning("w"), 0);
    EXPECT_EQ(sink.Trace("t"), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(sink.depth, 0);
}

}  // namespace
