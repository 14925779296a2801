// Yes/No questions for tests: answered from a list (No once it runs out, and
// for boxes with other buttons) and recorded; onAsk, when set, runs as each
// question is shown, so that a test sees the state the question finds.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace testsupport {

struct ScriptedQuestions {
    ScriptedQuestions() {
        previous = platform::SetMessageBoxHandler([this](platform::BoxKind, const char* text) {
            asked.emplace_back(text);
            if (onAsk) onAsk();
            if (platform::ShownBoxButtons() != platform::BoxButtons::YesNo || answers.empty())
                return platform::BoxAnswer::No;
            const bool yes = answers.front();
            answers.pop_front();
            return yes ? platform::BoxAnswer::Yes : platform::BoxAnswer::No;
        });
    }
    ~ScriptedQuestions() { platform::SetMessageBoxHandler(previous); }
    ScriptedQuestions(const ScriptedQuestions&) = delete;
    ScriptedQuestions& operator=(const ScriptedQuestions&) = delete;

    platform::MessageBoxHandler previous;
    std::deque<bool> answers;
    std::vector<std::string> asked;
    std::function<void()> onAsk;
};

}  // namespace testsupport
