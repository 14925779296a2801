// The buttons a box is shown with reach the handler, and without a handler a
// Yes/No question is answered No: nobody agreed.
#include <gtest/gtest.h>

#include <vector>

#include "platform/MessageBox.h"

using platform::BoxAnswer;
using platform::BoxButtons;
using platform::BoxKind;

TEST(MessageBox, ButtonsReachTheHandlerAndTheDefaultAnswer) {
    struct Case {
        BoxButtons buttons;
        BoxAnswer defaultAnswer;
    } const cases[] = {
        {BoxButtons::OkCancel, BoxAnswer::Ok},
        {BoxButtons::Ok, BoxAnswer::Ok},
        {BoxButtons::YesNo, BoxAnswer::No},
    };
    for (const Case& c : cases) {
        // With no handler set, OkCancel and Ok are answered Ok and YesNo is answered No.
        EXPECT_EQ(platform::ShowMessageBox(BoxKind::Question, "question", c.buttons), c.defaultAnswer);
        std::vector<BoxButtons> seen;
        // The previous handler is returned so it can be put back; ShownBoxButtons, called inside
        // the handler, gives the buttons of the box being shown.
        auto previous = platform::SetMessageBoxHandler([&seen](BoxKind, const char*) {
            seen.push_back(platform::ShownBoxButtons());
            return BoxAnswer::Yes;
        });
        EXPECT_EQ(platform::ShowMessageBox(BoxKind::Warning, "question", c.buttons), BoxAnswer::Yes);
        // A box shown without buttons is expected to carry OkCancel, as the last entry of seen
        // requires.
        platform::ShowMessageBox(BoxKind::Error, "plain");
        platform::SetMessageBoxHandler(previous);
        EXPECT_EQ(seen, (std::vector<BoxButtons>{c.buttons, BoxButtons::OkCancel}));
    }
}
