/*
 * Tests for AStream, a text stream whose Io calls write a value in write mode and read it back in
 * read mode. Write cases run through testsupport::WrittenBytes and compare the exact bytes
 * produced. Read cases use small temporary files that the fixture writes and later deletes.
 * Syntax, length and range problems are checked as "path:line Error ..." warnings collected by the
 * fixture's CapturingReporter. The keyword tests use one function to both save and load a record.
 */
#include "base/AStream.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/Reporter.h"
#include "support/StreamCapture.h"

namespace {

using testsupport::CapturingReporter;

// Read tests get their input files from Reading, and every test gets a reporter for its warnings.
// TearDown deletes the files.
class AStreamTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Deletes every file that Reading created during the test.
        for (const auto& p : files_) std::remove(p.c_str());
    }

    static std::string Written(const std::function<void(AStream&)>& write) {
        return testsupport::WrittenBytes(write);
    }

    // A stream that reads `text` from a file named after the test.
    std::unique_ptr<AStream> Reading(const std::string& text) {
        // The test name and the number of files already made go into the name, so a test that
        // calls Reading several times gets a separate file for each call.
        std::string p = ::testing::TempDir() + "astream_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                        std::to_string(files_.size()) + ".txt";
        // Binary mode keeps "\r\n" in the text as written, so the reader sees both bytes.
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        // The stored path is used by LastPath for the warning prefix and by TearDown for deletion.
        files_.push_back(p);
        return std::make_unique<AStream>(p.c_str(), "r");
    }
    // Warnings name the path of the most recently made file, so expected messages start with this.
    const std::string& LastPath() const { return files_.back(); }

    CapturingReporter reporter;

private:
    std::vector<std::string> files_;
};

// IoInt writes a blank before its value. Other writes add a separating space only after an earlier
// value, so nothing is added at the start, after a line break or after '('.
TEST_F(AStreamTest, WrittenBytes) {
    struct Case {
        const char* name;
        std::function<void(AStream&)> write;
        const char* expected;
    };
    // big and tiny show the "%g" form: 1234567 becomes "1.23457e+06" (six significant digits) and
    // 1e-7 becomes "1e-07".
    float f1 = 1, f2 = 2, f3 = 3, half = 1.5f, big = 1234567.f, tiny = 1e-7f;
    int32_t i2 = 2, i5 = 5, neg = -17;
    double d = 0.1;
    const Case cases[] = {
        {"floats after a line break",
         [&](AStream& s) { s.NewLine(); s.IoFloat(f1); s.IoFloat(f2); s.IoFloat(f3); },
         "\n1 2 3"},
        {"parenthesised point",
         [&](AStream& s) { s.IoChar('('); s.IoFloat(f1); s.IoFloat(f2); s.IoFloat(f3); s.IoChar(')'); },
         "(1 2 3)"},
        {"int after float", [&](AStream& s) { s.IoFloat(half); s.IoInt(i2); }, "1.5 2"},
        {"ints carry their own blank", [&](AStream& s) { s.IoInt(i2); s.IoInt(neg); }, " 2 -17"},
        {"float after int", [&](AStream& s) { s.IoInt(i2); s.IoFloat(half); }, " 2 1.5"},
        {"%g precision", [&](AStream& s) { s.IoFloat(big); s.IoFloat(tiny); s.IoDouble(d); },
         "1.23457e+06 1e-07 0.1"},
        {"pending break replaces the space",
         [&](AStream& s) { s.indent = 2; s.IoFloat(f1); s.pendingLineBreak = 1; s.IoFloat(f2); },
         "1\n\t\t2"},
        {"pending break without indentation",
         [&](AStream& s) {
             // indentationOff drops the tabs of a pending break but still writes the newline, so
             // the result is "1\n2" and not "1\n\t\t2".
             s.indent = 2; s.indentationOff = 1; s.IoFloat(f1); s.pendingLineBreak = 1; s.IoFloat(f2);
         },
         "1\n2"},
        {"int leaves the break pending",
         [&](AStream& s) {
             // IoInt writes " 5" and leaves pendingLineBreak set. The next IoFloat then writes the
             // break as "\n" plus one tab for indent 1.
             s.indent = 1; s.pendingLineBreak = 1; s.IoInt(i5); s.IoFloat(f2);
         },
         " 5\n\t2"},
        {"char after pending break",
         [&](AStream& s) { s.indent = 1; s.IoFloat(f1); s.pendingLineBreak = 1; s.IoChar(']'); },
         "1\n\t]"},
        {"words and tokens",
         [&](AStream& s) {
             char w[] = "Separator";
             // Words, tokens, constant words and longs are each separated from the previous item
             // by one space.
             s.IoWord(w); s.WriteToken("DEF"); s.IoConstWord("x"); s.IoLong(i5);
         },
         "Separator DEF x 5"},
        {"strings",
         [&](AStream& s) {
             char w[] = "a b";
             // IoWord writes "a b" without quotes and IoString adds quotes. WriteQuoted puts a
             // backslash before each quote and each backslash. IoString(nullptr, 0) writes an
             // empty pair of quotes.
             s.IoWord(w); s.IoString(w); s.WriteQuoted("say \"hi\"\\"); s.IoString(nullptr, 0);
         },
         "a b \"a b\" \"say \\\"hi\\\"\\\" \"\""},
        {"comment and tabs",
         [&](AStream& s) {
             // WriteComment writes commentChar, the text and a newline. WriteTabs and WriteSpaces
             // then write exactly the number asked for.
             s.commentChar = '#'; s.WriteComment("VRML V2.0 utf8"); s.WriteTabs(2); s.WriteSpaces(3);
         },
         "#VRML V2.0 utf8\n\t\t   "},
        {"no tabs when indentation is off",
         [&](AStream& s) { s.indentationOff = 1; s.indent = 3; s.WriteTabs(3); s.NewLine(); s.WriteSpaces(2); },
         "\n"},
        {"keyword values",
         [&](AStream& s) {
             char w[] = "Box";
             // Each keyword line ends in a newline. "n  2" has two spaces because the int adds its
             // own blank after the keyword's separator. KeywordString quotes the value and
             // KeywordWord does not.
             s.KeywordInt("n", i2); s.KeywordFloat("f", half); s.KeywordWord("w", w, sizeof w);
             s.KeywordString("s", w, sizeof w);
         },
         "n  2\nf 1.5\nw Box\ns \"Box\"\n"},
    };
    // The case name labels any failing comparison.
    for (const Case& c : cases) EXPECT_EQ(Written(c.write), c.expected) << c.name;
}

TEST_F(AStreamTest, WritingCountsLinesAndKeepsStatusWhenTabsAreOff) {
    Written([](AStream& s) {
        s.NewLine();
        s.WriteComment("c");
        s.WriteQuoted("two\nlines");
        // The line count starts at 1. NewLine makes it 2, the comment's newline makes it 3, and
        // the newline inside the quoted text makes it 4.
        EXPECT_EQ(s.line, 4);
        float f = 1;
        s.IoFloat(f);
        EXPECT_EQ(s.status, 1);
        s.indentationOff = 1;
        // With indentation off, WriteTabs writes nothing but still returns 1 and does not change
        // status.
        EXPECT_EQ(s.WriteTabs(3), 1);
        EXPECT_EQ(s.status, 1);
        // Value operations do nothing outside their mode.
        s.mode = AStream::kClosed;
        // Setting mode to kClosed makes value calls fail with -1 and write nothing.
        EXPECT_EQ(s.IoFloat(f), -1);
        EXPECT_EQ(s.IoChar('x'), -1);
    });
}

// A ';' comment runs to the end of its line. Blanks, tabs and "\r\n" are skipped before each
// value, and every newline skipped adds to line.
TEST_F(AStreamTest, ReadsValuesAfterCommentsAndCountsLines) {
    auto s = Reading("  ; only a comment\n\t 42 ; trailing\n(1.5 -2e1 .25)\r\n word   -7 99.5 1e300");
    int32_t i = 0;
    EXPECT_EQ(s->IoInt(i), 1);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(s->line, 2);
    float x = 0, y = 0, z = 0;
    // In read mode, IoChar returns the matched character instead of 1.
    EXPECT_EQ(s->IoChar('('), '(');
    EXPECT_EQ(s->IoFloat(x), 1);
    EXPECT_EQ(s->IoFloat(y), 1);
    EXPECT_EQ(s->IoFloat(z), 1);
    EXPECT_EQ(s->IoChar(')'), ')');
    EXPECT_EQ(s->line, 3);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -20.f);
    EXPECT_EQ(z, .25f);
    char w[16] = "";
    EXPECT_EQ(s->IoLowerWord(w), 1);
    EXPECT_STREQ(w, "word");
    EXPECT_EQ(s->line, 4);
    int16_t sh = 0;
    EXPECT_EQ(s->IoShort(sh), 1);
    EXPECT_EQ(sh, -7);
    double d = 0;
    EXPECT_EQ(s->IoDouble(d), 1);
    EXPECT_EQ(d, 99.5);
    EXPECT_EQ(s->IoDouble(d), 1);
    EXPECT_EQ(d, 1e300);
    // At end of input, IoInt returns -1, sets status to -1 and sets atEnd. No warning is reported
    // here, unlike the IoChar case below.
    EXPECT_EQ(s->IoInt(i), -1);
    EXPECT_EQ(s->status, -1);
    EXPECT_EQ(s->atEnd, 1);
    EXPECT_TRUE(reporter.warnings.empty());
}

TEST_F(AStreamTest, SyntaxErrorsAreReportedWithPathAndLine) {
    auto s = Reading("\n\nx 1");
    EXPECT_EQ(s->IoChar('('), -1);
    ASSERT_EQ(reporter.warnings.size(), 1u);
    EXPECT_EQ(reporter.warnings[0], LastPath() + ":3 Error ( expected but x found\n");
    char w[8] = "";
    EXPECT_EQ(s->IoWord(w), 1);  // the x was left unread
    EXPECT_STREQ(w, "x");

    auto e = Reading("   ");
    EXPECT_EQ(e->IoChar('{'), -1);
    EXPECT_EQ(reporter.warnings.at(1), LastPath() + ":1 Error { expected but end of file found\n");
}

TEST_F(AStreamTest, QuotedStrings) {
    auto s = Reading("\"\" next \"two\nlines\" bare \"open");
    char buf[32] = "unchanged";
    // An empty quoted string returns 0 and leaves the buffer as it was.
    EXPECT_EQ(s->IoString(buf), 0);
    EXPECT_STREQ(buf, "unchanged");
    EXPECT_EQ(s->IoWord(buf), 1);
    EXPECT_STREQ(buf, "next");
    EXPECT_EQ(s->IoString(buf), 1);
    EXPECT_STREQ(buf, "two\nlines");
    EXPECT_EQ(s->line, 2);
    // An unquoted word is accepted as a string and returns 1 without a warning.
    EXPECT_EQ(s->IoString(buf), 1);
    EXPECT_STREQ(buf, "bare");
    EXPECT_TRUE(reporter.warnings.empty());
    // A string with no closing quote still returns 1 with the text up to end of file, and reports
    // the missing quote.
    EXPECT_EQ(s->IoString(buf), 1);
    EXPECT_STREQ(buf, "open");
    ASSERT_EQ(reporter.warnings.size(), 1u);
    EXPECT_EQ(reporter.warnings[0], LastPath() + ":2 Error Closing string quote expected \n");
}

// Files come from anywhere: a word or string longer than its buffer is cut,
// reported, and the rest of it is skipped, never written past the buffer.
TEST_F(AStreamTest, OverlongInputStaysInItsBuffer) {
    const std::string longWord(300, 'a');
    auto s = Reading(longWord + " after \"" + longWord + "\" tail " + longWord + " end");
    char word[AStream::kTokenSize];
    // The first 256 characters are kept, the call returns 0, and the rest of the word is skipped
    // so the next call reads "after".
    EXPECT_EQ(s->IoWord(word), 0);
    EXPECT_EQ(std::string(word), std::string(256, 'a'));
    EXPECT_EQ(s->IoWord(word), 1);
    EXPECT_STREQ(word, "after");
    char small[8];
    // The 8-byte buffer keeps 7 characters. The rest of the string up to its closing quote is
    // skipped, so "tail" can be matched next.
    EXPECT_EQ(s->IoString(small), 0);
    EXPECT_STREQ(small, "aaaaaaa");
    EXPECT_EQ(s->IoConstWord("tail"), 1);
    // IoConstWord meets the third long word, returns 0, and reports it with a bound of 255.
    EXPECT_EQ(s->IoConstWord("x"), 0);
    EXPECT_EQ(s->IoWord(small), 1);
    EXPECT_STREQ(small, "end");
    ASSERT_EQ(reporter.warnings.size(), 3u);
    EXPECT_EQ(reporter.warnings[0], LastPath() + ":1 Error Word longer than 256 characters\n");
    EXPECT_EQ(reporter.warnings[1], LastPath() + ":1 Error String longer than 7 characters\n");
    EXPECT_EQ(reporter.warnings[2], LastPath() + ":1 Error Word longer than 255 characters\n");

    // The keyword token has the same bound; no keyword matches the cut word.
    auto k = Reading(longWord + " 1");
    // BeginKeywords puts the first token into token with the same cut and warning as IoWord,
    // giving the fourth warning.
    EXPECT_TRUE(k->BeginKeywords());
    EXPECT_EQ(std::string(k->token), std::string(256, 'a'));
    EXPECT_EQ(reporter.warnings.size(), 4u);
}

TEST_F(AStreamTest, IntegersOutOfRangeAreRejected) {
    struct Case { const char* text; bool shortForm; };
    for (Case c : {Case{"2147483648", false}, Case{"-2147483649", false}, Case{"99999999999999999999", false},
                   Case{"32768", true}, Case{"-32769", true}}) {
        auto s = Reading(c.text);
        int32_t i = 3;
        int16_t h = 3;
        // Each out-of-range value returns 0, reports "out of range", and leaves the target at 3.
        EXPECT_EQ(c.shortForm ? s->IoShort(h) : s->IoLong(i), 0) << c.text;
        EXPECT_EQ(c.shortForm ? h : i, 3) << c.text;
    }
    EXPECT_EQ(reporter.warnings.size(), 5u);
    EXPECT_NE(reporter.warnings[0].find("out of range"), std::string::npos);
    auto s = Reading("2147483647 -2147483648 -32768");
    int32_t a = 0, b = 0;
    int16_t h = 0;
    // A total of 3 means each of the three boundary reads returned 1.
    EXPECT_EQ(s->IoInt(a) + s->IoInt(b) + s->IoShort(h), 3);
    EXPECT_EQ(a, INT32_MAX);
    EXPECT_EQ(b, INT32_MIN);
    EXPECT_EQ(h, INT16_MIN);
}

// The defaults of zero and an empty name show which fields a partial read did not set.
struct Record {
    int32_t count = 0;
    float scale = 0;
    char name[32] = "";
};

// One function loads and saves the record.
void IoRecord(AStream& s, Record& r) {
    // If BeginKeywords fails, the record is left unchanged.
    if (!s.BeginKeywords()) return;
    // When writing, the expected output shows each Keyword call writing its name and its value
    // following. IsReading is false, so one pass writes all fields. When reading, each pass
    // matches the current token and NextKeyword moves on.
    do {
        if (s.Keyword("count")) s.IoInt(r.count);
        if (s.Keyword("scale")) s.IoFloat(r.scale);
        if (s.Keyword("name")) s.IoWord(r.name);
    } while (s.NextKeyword() && s.IsReading());
}

TEST_F(AStreamTest, KeywordBlocksReadAndWriteThroughOneFunction) {
    Record out{3, 1.5f, "box"};
    const std::string bytes = Written([&](AStream& s) {
        IoRecord(s, out);
        EXPECT_EQ(s.indent, 0);
    });
    // There are two spaces after "count" because IoInt adds its own blank. The fields keep the
    // order of the calls in IoRecord.
    EXPECT_EQ(bytes, "count  3 scale 1.5 name box");

    Record in;
    // Keywords match whatever their case and in any order. The ')' ends the block.
    auto s = Reading("NAME cone\nScale 2 COUNT 7)");
    IoRecord(*s, in);
    EXPECT_EQ(in.count, 7);
    EXPECT_EQ(in.scale, 2.f);
    EXPECT_STREQ(in.name, "cone");
    EXPECT_EQ(s->IoChar(')'), ')');  // the closing character ends the block unread
    EXPECT_TRUE(reporter.warnings.empty());

    Record partial;
    auto u = Reading("count 4 bogus 9 scale 3");
    // Reading stops at the unknown token "bogus" and reports it, so "scale 3" after it is never
    // read and scale stays 0.
    IoRecord(*u, partial);
    EXPECT_EQ(partial.count, 4);
    EXPECT_EQ(partial.scale, 0.f);
    ASSERT_EQ(reporter.warnings.size(), 1u);
    EXPECT_EQ(reporter.warnings[0], LastPath() + ":1 Error Unhandled token bogus\n");
}

TEST_F(AStreamTest, KeywordValueReads) {
    auto s = Reading("n 12 w Cone");
    int32_t n = 0;
    char w[8] = "";
    ASSERT_TRUE(s->BeginKeywords());
    // A keyword that does not match returns 0 and consumes nothing, so "n" can still be matched
    // next.
    EXPECT_EQ(s->KeywordWord("x", w, sizeof w), 0);
    EXPECT_EQ(s->KeywordInt("n", n), 1);
    EXPECT_EQ(n, 12);
    ASSERT_TRUE(s->NextKeyword());
    // KeywordLowerWord returns the value in lower case, so "Cone" is read as "cone".
    EXPECT_EQ(s->KeywordLowerWord("w", w, sizeof w), 1);
    EXPECT_STREQ(w, "cone");
}

// A locale with a decimal comma must not leak into the text formats.
TEST_F(AStreamTest, NumbersIgnoreTheProcessLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The de_DE.UTF-8 locale must be installed on the machine, or the test stops here.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "run scripts/deps.sh to generate it";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the locale is really in effect

    float f = 1.5f;
    double d = -0.25;
    // Output uses '.' even though the locale's own "%g" output uses ','.
    EXPECT_EQ(Written([&](AStream& s) { s.IoFloat(f); s.IoDouble(d); }), "1.5 -0.25");
    auto s = Reading("3.75 -5.5e-1 1,5");
    float a = 0, c = 0;
    double b = 0;
    EXPECT_EQ(s->IoFloat(a), 1);
    EXPECT_EQ(s->IoDouble(b), 1);
    // "1,5" is read as 1 and returns 1, because reading stops at the comma.
    EXPECT_EQ(s->IoFloat(c), 1);
    EXPECT_EQ(a, 3.75f);
    EXPECT_EQ(b, -0.55);
    EXPECT_EQ(c, 1.f);  // a comma is not a decimal point here

    std::snprintf(probe, sizeof probe, "%g", 1.5);
    EXPECT_STREQ(probe, "1,5");  // and the stream put the locale back
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(AStreamTest, FailedOpen) {
    // After a failed open, status is -1, file is null, and both reads and character matches return
    // -1.
    AStream s("/nonexistent/dir/file.txt", "r");
    EXPECT_EQ(s.status, -1);
    EXPECT_EQ(s.file, nullptr);
    int32_t i = 0;
    EXPECT_EQ(s.IoInt(i), -1);
    EXPECT_EQ(s.IoChar('x'), -1);
}

TEST_F(AStreamTest, PathStreamWritesAndReadsBack) {
    const std::string p = ::testing::TempDir() + "astream_roundtrip.txt";
    {
        AStream w(p.c_str(), "w");
        ASSERT_NE(w.file, nullptr);
        EXPECT_EQ(w.mode, AStream::kWrite);
        float f = 0.5f;
        w.IoChar('(');
        w.IoFloat(f);
        w.IoChar(')');
    }
    AStream r(p.c_str(), "r");
    float f = 0;
    EXPECT_EQ(r.IoChar('('), '(');
    EXPECT_EQ(r.IoFloat(f), 1);
    EXPECT_EQ(r.IoChar(')'), ')');
    EXPECT_EQ(f, 0.5f);
    // Close sets file to null but leaves mode as kRead.
    r.Close();
    EXPECT_EQ(r.file, nullptr);
    EXPECT_EQ(r.mode, AStream::kRead);
    std::remove(p.c_str());
}

// A stream without a path works on the process's standard stream and must leave
// it open for everybody else.
TEST_F(AStreamTest, StandardStreamsStayOpen) {
    // With a null path, "r" uses stdin and "w" uses stdout. fcntl checks that the descriptor is
    // still open after the stream is destroyed.
    for (const char* modeText : {"r", "w"}) {
        const int fd = modeText[0] == 'r' ? STDIN_FILENO : STDOUT_FILENO;
        if (fcntl(fd, F_GETFD) == -1) continue;  // not open in this environment
        {
            AStream s(nullptr, modeText);
            EXPECT_EQ(s.file, modeText[0] == 'r' ? stdin : stdout);
            EXPECT_TRUE(s.path.empty());
        }
        EXPECT_NE(fcntl(fd, F_GETFD), -1) << modeText;
    }
    // A successful flush shows stdout is still usable after the write-mode stream is gone.
    EXPECT_EQ(std::fflush(stdout), 0);
}

}  // namespace
