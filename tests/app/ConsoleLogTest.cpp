/*
 * Checks how the console log turns each message into a block of lines, and what happens when the
 * console fills up.
 */
#include "app/ConsoleLog.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleLog, EachMessageIsABlockOfLines) {
    struct Case {
        const char* message;
        const char* block;
    } cases[] = {
        {"one", "one\n"},
        {"two\nlines", "two\nlines\n"},
        {"", "\n"},
        {"dos\r\nline", "dos\nline\n"},
        {nullptr, "\n"},
    };
    // In these cases each block ends in exactly one newline, CRLF pairs become LF, and an empty or
    // null message becomes a lone blank line.
    for (const Case& c : cases) EXPECT_EQ(ConsoleLog::Block(c.message), c.block) << (c.message ? c.message : "null");
}

// With K = kCapacity, the first half line takes K/2+1 characters and "small\n" brings the total to
// K/2+7, which still fits. A second half line would reach K+8, so the console is cleared, Append
// returns true, and only that last line remains.
TEST(ConsoleLog, AFullConsoleIsClearedAndKeepsTheNewestMessage) {
    ConsoleLog log;
    const std::string line(ConsoleLog::kCapacity / 2, 'x');
    EXPECT_FALSE(log.Append(line.c_str()));
    EXPECT_FALSE(log.Append("small"));
    EXPECT_TRUE(log.Append(line.c_str()));
    EXPECT_EQ(log.text, line + "\n");

    const std::string huge(ConsoleLog::kCapacity * 2, 'y');
    EXPECT_TRUE(log.Append(huge.c_str()));
    EXPECT_EQ(log.text, huge + "\n") << "a message larger than the console is still kept whole";
    // Append returns true only when it cleared existing text, so a fresh console stays false even
    // for an oversized message.
    EXPECT_FALSE(ConsoleLog().Append(huge.c_str())) << "an empty console has nothing to clear";
}

}  // namespace
