/*
 * Tests YvTokenReader, which tokenizes VRML and Inventor text from a memory buffer or from a
 * YvReaderStream refilled in chunks. Most tests run each input both ways, and ChunkStream's small
 * chunk sizes make headers, line ends and words straddle refills. Warnings go to WarningSink,
 * which records their texts, so the message layout, line numbers and the one-report-per-line rule
 * can be checked exactly. Other tests cover the header table, the limits of integer and real
 * parsing, quoted strings, names and DEF names, pushed-back words and the scope stack.
 */
#include "vrml/YvTokenReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Reporter.h"
#include "vrml/YvNameScope.h"
#include "vrml/YvString.h"

namespace {

// A sink that keeps the warning texts instead of showing boxes.
class WarningSink : public Reporter {
public:
    // Keeps each warning text in arrival order, so tests can compare both the count and the exact
    // messages.
    int Warning(const char* text) override {
        warnings.emplace_back(text);
        return 0;
    }
    int Status(const char*) override { return 0; }
    std::vector<std::string> warnings;
};

// A loader-like stream that hands out its data a few bytes per refill, with
// room for pushed-back bytes before the data, as the file loader's buffer has.
class ChunkStream : public YvReaderStream {
public:
    // The first kPrefix bytes of buffer_ stay free ahead of the data, leaving the reader room to
    // push bytes back before next.
    ChunkStream(std::string data, size_t chunk) : data_(std::move(data)), chunk_(chunk) {
        closed = 0;
        start = buffer_;
        // Starting with next equal to end makes the reader's first read call Fill.
        next = end = buffer_ + kPrefix;
    }
    // Fill returns the first byte of the new chunk and leaves next one past it. At the end of the
    // data it marks the stream closed and returns -1.
    int Fill() override {
        if (offset_ >= data_.size()) {
            closed = 1;
            return -1;
        }
        // The chunk must fit in the 64 bytes after the prefix; the tests use at most 64.
        size_t n = std::min(chunk_, data_.size() - offset_);
        std::memcpy(buffer_ + kPrefix, data_.data() + offset_, n);
        offset_ += n;
        next = buffer_ + kPrefix + 1;
        end = buffer_ + kPrefix + n;
        return buffer_[kPrefix];
    }

private:
    static constexpr size_t kPrefix = 16;
    std::string data_;
    size_t chunk_;
    size_t offset_ = 0;
    unsigned char buffer_[kPrefix + 64] = {};
};

std::string nextWord(YvTokenReader& reader) {
    YvAtom name;
    return reader.readName(name, true) ? name.getString() : std::string("<none>");
}

TEST(YvTokenReaderTest, HeaderTableByPrefix) {
    struct Case {
        const char* firstLine;
        float version;
        bool vrml2;
    } cases[] = {
        {"#VRML V1.0 ascii", 1.0f, false},
        {"#VRML V1.1 utf8", 1.1f, false},
        {"#Inventor V2.0 ascii", -2.0f, false},
        {"#Inventor V2.1 ascii", -2.1f, false},
        {"#Inventor V2.2 ascii", -2.2f, false},
        {"#VRML Draft #2 V2.0 utf8", 2.0f, true},
        {"#VRML V2.0 utf8", 2.0f, true},
        {"#VRML V2.0 utf8 made by hand", 2.0f, true},
        {"#VRML    V2.0 utf8", 2.0f, true},
        {"#VRML\tV2.0  utf8", 2.0f, true},
        {"#VRML  V1.0 ascii", 1.0f, false},
    };
    // Inventor headers give negative versions, and extra spaces or tabs between words, or text
    // after the encoding, are still accepted.
    for (const Case& c : cases) {
        std::string text = std::string(c.firstLine) + "\nShape";
        for (bool fromStream : {false, true}) {
            YvTokenReader reader;
            ChunkStream stream(text, 5);
            if (fromStream)
                reader.setStream(&stream);
            else
                reader.setBuffer(text.c_str(), true);
            // The flag is set to the opposite of the header's answer, which shows that a
            // recognised header decides it.
            reader.setVrml2(!c.vrml2);
            EXPECT_FLOAT_EQ(reader.getVersion(), c.version) << c.firstLine;
            EXPECT_EQ(reader.isVrml2(), c.vrml2) << c.firstLine;
            EXPECT_EQ(nextWord(reader), "Shape") << c.firstLine;
            EXPECT_EQ(reader.getLine(), 2) << c.firstLine;
        }
    }
}

TEST(YvTokenReaderTest, ByteOrderMarkBeforeTheHeaderIsSkipped) {
    const std::string text = "\xEF\xBB\xBF#VRML V2.0 utf8\nShape";
    // Chunks of 1 and 2 bytes split the three-byte mark across refills.
    for (size_t chunk : {1, 2, 5, 64}) {
        for (bool fromStream : {false, true}) {
            WarningSink sink;
            YvTokenReader reader;
            reader.setReporter(&sink);
            ChunkStream stream(text, chunk);
            if (fromStream)
                reader.setStream(&stream);
            else
                reader.setBuffer(text.c_str(), true);
            EXPECT_FLOAT_EQ(reader.getVersion(), 2.0f) << chunk << " " << fromStream;
            EXPECT_TRUE(reader.isVrml2());
            EXPECT_EQ(nextWord(reader), "Shape") << chunk << " " << fromStream;
            // The mark is skipped without any warning.
            EXPECT_TRUE(sink.warnings.empty());
        }
    }
    // The first bytes of a mark without the rest are no header; the text stays.
    for (bool fromStream : {false, true}) {
        const std::string partial = "\xEF\xBBX #VRML V2.0 utf8\n";
        YvTokenReader reader;
        ChunkStream stream(partial, 2);
        if (fromStream)
            reader.setStream(&stream);
        else
            reader.setBuffer(partial.c_str(), true);
        char c;
        // The first getChar fails because the header check fails, but the bytes are still
        // delivered afterwards.
        EXPECT_FALSE(reader.getChar(c));
        EXPECT_FALSE(reader.isHeaderOk());
        std::string rest;
        while (reader.getChar(c) && rest.size() < 3) rest += c;
        EXPECT_EQ(rest, "\xEF\xBBX") << fromStream;
    }
}

TEST(YvTokenReaderTest, ForeignHashLineGivesVersionZeroAndKeepsRules) {
    for (bool vrml2 : {false, true}) {
        YvTokenReader reader;
        // An unknown hash line gives version 0 and is accepted, and the VRML 2.0 flag keeps the
        // value set before.
        reader.setBuffer("#Foreign V3.0 utf8\nShape", true);
        reader.setVrml2(vrml2);
        EXPECT_FLOAT_EQ(reader.getVersion(), 0.0f);
        EXPECT_EQ(reader.isVrml2(), vrml2);
        EXPECT_TRUE(reader.isHeaderOk());
    }
}

// X3D's classic encoding is another language: refused at its header with a
// message that says so, and the check fails.
TEST(YvTokenReaderTest, AnX3dHeaderIsRefusedWithAClearMessage) {
    for (const char* text : {"#X3D V3.2 utf8\nTransform { scale 2 2 2 }", "#X3D V3.0 utf8   \r\nShape {}"}) {
        WarningSink sink;
        YvTokenReader reader;
        reader.setReporter(&sink);
        reader.setInputName("world.x3dv");
        reader.setBuffer(text, true);
        EXPECT_FALSE(reader.skipWhiteSpace()) << text;
        EXPECT_FALSE(reader.isHeaderOk()) << text;
        // A refused header records code 3, the same code a missing header gets.
        EXPECT_EQ(reader.getLastErrorCode(), 3) << text;
        ASSERT_EQ(sink.warnings.size(), 1u) << text;
        // The message quotes the first 14 bytes, which for both inputs are exactly "#X3D V3.x
        // utf8" without the trailing spaces.
        const std::string header = std::string(text).substr(0, 14);
        // The layout is "VRML syntax error: line", the line number right-aligned in width 3, then
        // " in " and the input name when one is set, a line break and the message.
        EXPECT_EQ(sink.warnings[0], "VRML syntax error: line   1 in world.x3dv:\nFile is X3D (" + header +
                                        "); X3D is not read, only VRML 1.0 and VRML 2.0")
            << text;
    }
}

TEST(YvTokenReaderTest, MissingHeaderIsReportedAndTheTextStays) {
    for (bool fromStream : {false, true}) {
        WarningSink sink;
        YvTokenReader reader;
        reader.setReporter(&sink);
        reader.setInputName("world.wrl");
        ChunkStream stream("Group {}", 4);
        if (fromStream)
            reader.setStream(&stream);
        else
            reader.setBuffer("Group {}", true);
        char c;
        EXPECT_FALSE(reader.getChar(c));
        EXPECT_FALSE(reader.isHeaderOk());
        EXPECT_EQ(reader.getLastErrorCode(), 3);
        ASSERT_EQ(sink.warnings.size(), 1u);
        EXPECT_EQ(sink.warnings[0],
                  "VRML syntax error: line   1 in world.wrl:\nFile does not have a valid header string");
        // After the failed check, reading starts again from the first byte of the text.
        ASSERT_TRUE(reader.getChar(c));
        EXPECT_EQ(c, 'G');
    }
    YvTokenReader empty;
    empty.setBuffer("", true);
    // Empty input fails the header check too.
    EXPECT_FALSE(empty.skipWhiteSpace());
    EXPECT_FALSE(empty.isHeaderOk());
}

TEST(YvTokenReaderTest, AtMostOneReportPerLine) {
    WarningSink sink;
    YvTokenReader reader;
    reader.setReporter(&sink);
    std::string text(11, '\n');
    text += "a b\nc";
    reader.setBuffer(text.c_str(), false);
    EXPECT_EQ(nextWord(reader), "a");
    reader.reportError(4, "first %d", 1);
    // A second report on the same line is not shown, but its code replaces the recorded one.
    reader.reportError(9, "second");
    EXPECT_EQ(reader.getLastErrorCode(), 9);
    EXPECT_EQ(nextWord(reader), "b");
    reader.reportError(4, "still line %d", 12);
    EXPECT_EQ(nextWord(reader), "c");
    reader.reportError(11, "next line");
    ASSERT_EQ(sink.warnings.size(), 2u);
    EXPECT_EQ(sink.warnings[0], "VRML syntax error: line  12\nfirst 1");
    EXPECT_EQ(sink.warnings[1], "VRML syntax error: line  13\nnext line");
    EXPECT_EQ(sink.reportCount, 2);

    // Without reporting the code is still recorded; nothing reaches the sink.
    reader.setReportErrors(false);
    reader.setBuffer("x", false);
    reader.reportError(6, "quiet");
    EXPECT_EQ(reader.getLastErrorCode(), 6);
    EXPECT_EQ(sink.warnings.size(), 2u);
}

TEST(YvTokenReaderTest, Integers) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
        const char* rest;  // what the next word is
    } cases[] = {
        {"010 x", true, 8, "x"},   {"0x1F x", true, 31, "x"},  {"0X1f x", true, 31, "x"},
        {"-12 x", true, -12, "x"}, {"+7 x", true, 7, "x"},     {"0 x", true, 0, "x"},
        {"42x", true, 42, "x"},    {"0x", false, 0, "<none>"}, {"x", false, 0, "x"},
        {"- 1", false, 0, "<none>"}, {"99999999999 x", true, INT32_MAX, "x"},
        {"-99999999999 x", true, INT32_MIN, "x"},
    };
    // A leading 0 reads as octal and 0x or 0X as hex. A sign must touch its digits, and reading
    // stops at the first non-digit. Values beyond 32 bits clamp to INT32_MAX or INT32_MIN. A
    // failed "0x" consumes its text, so no name follows.
    for (const Case& c : cases) {
        YvTokenReader reader;
        reader.setBuffer(c.text, false);
        int32_t value = 0;
        EXPECT_EQ(reader.readInt32(value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        EXPECT_EQ(nextWord(reader), c.rest) << c.text;
    }

    YvTokenReader reader;
    // Each read takes the next number: 0xFFFFFFFF fits uint32, 65536 exceeds uint16 and 32768
    // exceeds int16.
    reader.setBuffer("0xFFFFFFFF 65535 65536 -1 32767 32768", false);
    uint32_t u = 0;
    ASSERT_TRUE(reader.readUInt32(u));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    uint16_t u16 = 0;
    EXPECT_TRUE(reader.readUInt16(u16));
    EXPECT_EQ(u16, 65535);
    // A failed read still consumes its number, because the next read gets -1.
    EXPECT_FALSE(reader.readUInt16(u16));
    int16_t i16 = 0;
    EXPECT_TRUE(reader.readInt16(i16));
    EXPECT_EQ(i16, -1);
    EXPECT_TRUE(reader.readInt16(i16));
    EXPECT_EQ(i16, 32767);
    EXPECT_FALSE(reader.readInt16(i16));

    // An integer text longer than its buffer fails.
    std::string longText(70, '1');
    reader.setBuffer(longText.c_str(), false);
    // 70 digits exceed the integer text buffer, so the read fails.
    EXPECT_FALSE(reader.readUInt32(u));
}

TEST(YvTokenReaderTest, Reals) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1e5", true, 1e5},        {".5", true, 0.5},         {"5.", true, 5.0},
        {"-2.5E-3", true, -2.5e-3}, {"+3", true, 3.0},         {"1e0000", true, 1.0},
        {".", false, 0},           {"1e00000", false, 0},     {"1e", false, 0},
        {"-", false, 0},           {"e5", false, 0},
        {"1234567890123456789012345678901", true, 1234567890123456789012345678901.0},
        {"12345678901234567890123456789012", false, 0},
        {"0.1234567890123456789012345", true, 0.1234567890123456789012345},
        {"0.12345678901234567890123456", false, 0},
    };
    // A four-digit exponent passes and five digits fail. 31 digits without a point pass and 32
    // fail. 25 digits after "0." pass and 26 fail.
    for (const Case& c : cases) {
        YvTokenReader reader;
        reader.setBuffer(c.text, false);
        double value = 0;
        EXPECT_EQ(reader.readDouble(value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

TEST(YvTokenReaderTest, RealsIgnoreTheProcessLocale) {
    // LC_NUMERIC is saved so it can be restored after reading 2.5 under a locale whose decimal
    // separator is a comma.
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8") && !setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    YvTokenReader reader;
    reader.setBuffer("2.5", false);
    float value = 0;
    EXPECT_TRUE(reader.readFloat(value));
    setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_FLOAT_EQ(value, 2.5f);
}

TEST(YvTokenReaderTest, StringsAndWords) {
    YvTokenReader reader;
    reader.setVrml2(true);
    // The inputs are a quoted string with CR LF inside, one with an escaped quote, an escaped
    // backslash and \n, a bare word ended by '}', and an empty quoted string.
    reader.setBuffer("\"a\r\nb\" \"q\\\"x\\\\y\\n\" word} \"\"", false);
    YvString text;
    ASSERT_TRUE(reader.readString(text));
    // CR LF inside a string becomes one LF and counts as one line.
    EXPECT_STREQ(text.getString(), "a\nb");
    EXPECT_EQ(reader.getLine(), 2);
    ASSERT_TRUE(reader.readString(text));
    EXPECT_STREQ(text.getString(), "q\"x\\y\\n");
    ASSERT_TRUE(reader.readString(text));
    // The bare word stops at '}', which stays unread for readChar.
    EXPECT_STREQ(text.getString(), "word");
    char c;
    ASSERT_TRUE(reader.readChar(c));
    EXPECT_EQ(c, '}');
    ASSERT_TRUE(reader.readString(text));
    EXPECT_STREQ(text.getString(), "");

    // An empty bare word is an error naming the character that stopped it.
    WarningSink sink;
    reader.setReporter(&sink);
    reader.setBuffer("}", false);
    EXPECT_FALSE(reader.readString(text));
    ASSERT_EQ(sink.warnings.size(), 1u);
    // The message ends with the character that stopped the word, and that character is left in the
    // input.
    EXPECT_EQ(sink.warnings[0], "VRML syntax error: line   1\nIdentifier expected }");
    ASSERT_TRUE(reader.readChar(c));
    EXPECT_EQ(c, '}');

    // Words from a text in memory.
    const char* cursor = "  \"two words\" bare\t\"q\\\"\"";
    // getWordFromText moves the cursor past each word, keeps the spaces inside quoted words, and
    // fails once the text is used up.
    ASSERT_TRUE(YvTokenReader::getWordFromText(cursor, text));
    EXPECT_STREQ(text.getString(), "two words");
    ASSERT_TRUE(YvTokenReader::getWordFromText(cursor, text));
    EXPECT_STREQ(text.getString(), "bare");
    ASSERT_TRUE(YvTokenReader::getWordFromText(cursor, text));
    EXPECT_STREQ(text.getString(), "q\"");
    EXPECT_FALSE(YvTokenReader::getWordFromText(cursor, text));
}

TEST(YvTokenReaderTest, NamesAndDefNames) {
    YvTokenReader reader;
    reader.setVrml2(true);
    reader.setBuffer("Transform{ 9lives.x }", false);
    EXPECT_EQ(nextWord(reader), "Transform");
    char c;
    ASSERT_TRUE(reader.readChar(c));
    EXPECT_EQ(c, '{');
    // A name cannot start with a digit, a DEF name can.
    YvAtom name;
    // The failed readName leaves "9lives" in the input for readDefName.
    EXPECT_FALSE(reader.readName(name, true));
    ASSERT_TRUE(reader.readDefName(name));
    EXPECT_STREQ(name.getString(), "9lives");
    ASSERT_TRUE(reader.readChar(c));
    // '.' ends a DEF name and is left to be read.
    EXPECT_EQ(c, '.');
    EXPECT_EQ(nextWord(reader), "x");

    // USE directly followed by "}" gives the empty name and keeps the brace.
    YvAtom use("kept");
    // At '}' the read succeeds and the atom keeps its earlier text.
    ASSERT_TRUE(reader.readDefName(use));
    EXPECT_STREQ(use.getString(), "kept");
    ASSERT_TRUE(reader.readChar(c));
    EXPECT_EQ(c, '}');

    // Long names keep 255 characters and consume the rest.
    std::string longName(300, 'n');
    reader.setBuffer((longName + " z").c_str(), false);
    ASSERT_TRUE(reader.readName(name, true));
    // The 300-character name is cut to 255 characters, and the rest is consumed up to the space.
    EXPECT_EQ(std::strlen(name.getString()), 255u);
    EXPECT_EQ(nextWord(reader), "z");

    // String mode reads quoted names.
    reader.setBuffer("\"a b\"", false);
    ASSERT_TRUE(reader.readName(name, false));
    EXPECT_STREQ(name.getString(), "a b");
}

TEST(YvTokenReaderTest, WhiteSpaceCommentsAndLinesFromAStream) {
    // CR LF, lone CR and LF each end one line, also across refills; commas are
    // white space only in VRML 2.0.
    std::string text = "#VRML V2.0 utf8\r\n# comment\r\n  a,\r\rb # tail\n\tc";
    // Small chunks split CR LF pairs and words across refills.
    for (size_t chunk : {1u, 2u, 3u, 7u, 64u}) {
        YvTokenReader reader;
        ChunkStream stream(text, chunk);
        reader.setStream(&stream);
        EXPECT_EQ(nextWord(reader), "a") << chunk;
        EXPECT_EQ(reader.getLine(), 3) << chunk;
        EXPECT_EQ(nextWord(reader), "b") << chunk;
        EXPECT_EQ(reader.getLine(), 5) << chunk;
        EXPECT_EQ(nextWord(reader), "c") << chunk;
        EXPECT_EQ(reader.getLine(), 6) << chunk;
        char c;
        EXPECT_FALSE(reader.readChar(c)) << chunk;
        // readChar fails at the end of the data, and atEnd reports it.
        EXPECT_TRUE(reader.atEnd()) << chunk;
    }
    YvTokenReader v1;
    // Under VRML 1.0 a comma is not white space, so readChar returns it.
    v1.setBuffer("#VRML V1.0 ascii\na,b", true);
    EXPECT_EQ(nextWord(v1), "a");
    char c;
    ASSERT_TRUE(v1.readChar(c));
    EXPECT_EQ(c, ',');

    // In memory: a comment line followed by an indented line.
    YvTokenReader memory;
    memory.setVrml2(true);
    memory.setBuffer("# only a comment\n    Shape", false);
    EXPECT_EQ(nextWord(memory), "Shape");
    EXPECT_EQ(memory.getLine(), 2);
}

TEST(YvTokenReaderTest, PushedBackWordsAreReadAgain) {
    for (bool fromStream : {false, true}) {
        YvTokenReader reader;
        reader.setVrml2(true);
        ChunkStream stream("alpha beta", 3);
        if (fromStream) {
            reader.setStream(&stream);
            // The stream has no header, so the check is turned off; the buffer form gets false as
            // its second argument, like the other headerless inputs.
            reader.setHeaderExpected(false);
        } else {
            reader.setBuffer("alpha beta", false);
        }
        EXPECT_EQ(nextWord(reader), "alpha");
        // A pushed-back word is read again before the rest of the input, from memory and from a
        // stream alike.
        reader.putBack("alpha");
        EXPECT_EQ(nextWord(reader), "alpha");
        EXPECT_EQ(nextWord(reader), "beta");
        reader.putBack("beta");
        EXPECT_EQ(nextWord(reader), "beta");
        // After both words, no name is left.
        EXPECT_EQ(nextWord(reader), "<none>");
    }
}

TEST(YvTokenReaderTest, ScopeStack) {
    YvTokenReader reader;
    // The reader starts with its own outermost scope. Pushing a scope links its outer scope to the
    // current one, and popping clears that link.
    YvNameScope* outermost = reader.getScope();
    YvNameScope inner;
    reader.pushScope(&inner);
    EXPECT_EQ(reader.getScope(), &inner);
    EXPECT_EQ(inner.getOuter(), outermost);
    reader.popScope();
    EXPECT_EQ(reader.getScope(), outermost);
    EXPECT_EQ(inner.getOuter(), nullptr);
}

}  // namespace
