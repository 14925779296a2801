// The lexical layer of the VRML 1.0 and 2.0 reader: header check, white space
// and comments, line counting, pushed-back characters and words, identifiers,
// strings, integers and reals, and syntax errors reported at most once per line.
// It also carries the parsing context: the name-scope stack, the scene and the
// PROTO being read.
#pragma once

#include <bit>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "vrml/YvAtom.h"

class Reporter;
class YvNameScope;
class YvNode;
class YvProto;
class YvScene;
class YvString;

// The buffered byte source the reader consumes (the file loader's input buffer
// derives from it). The reader takes bytes from next to end itself and calls
// Fill when they are used up; it puts one byte back by moving next back, only
// while next lies after start.
class YvReaderStream {
public:
    virtual ~YvReaderStream() = default;
    // Refills the buffer and returns its first byte (0..255), leaving next on the
    // second; -1 at the end of the data or on an error, which also sets closed.
    virtual int Fill() = 0;

    int closed = 1;
    unsigned char* start = nullptr;  // first byte that may be written back
    unsigned char* next = nullptr;
    unsigned char* end = nullptr;
};

class YvTokenReader {
public:
    // Character value that stands for the end of the input.
    static constexpr char kEndOfInput = static_cast<char>(0xFF);

    YvTokenReader();
    YvTokenReader(const YvTokenReader&) = delete;
    YvTokenReader& operator=(const YvTokenReader&) = delete;
    ~YvTokenReader();

    // Reads from stream, starting at line 1 with the header still to check.
    void setStream(YvReaderStream* stream);
    // Reads from a copy of text. Without expectHeader the caller sets the syntax
    // rules (setVrml2, setVersion) itself.
    void setBuffer(const char* text, bool expectHeader);

    // Readers of single nodes read a stream without a header line.
    void setHeaderExpected(bool expected) { headerChecked_ = !expected; }

    const char* getInputName() const { return inputName_; }
    void setInputName(const char* name) { inputName_ = name; }
    Reporter* getReporter() const { return sink_; }
    void setReporter(Reporter* sink) { sink_ = sink; }
    bool getReportErrors() const { return reportErrors_; }
    void setReportErrors(bool on) { reportErrors_ = on; }
    bool isVrml2() const { return vrml2_; }
    void setVrml2(bool on) { vrml2_ = on; }
    void setVersion(float version) { version_ = version; }
    // Runs the header check first when the header has not been read yet.
    float getVersion();
    bool isHeaderOk() const { return headerOk_; }
    int getLine() const { return line_; }
    int getLastErrorCode() const { return lastErrorCode_; }
    // True without a stream (memory input counts as at end) or at its end.
    bool atEnd() const;

    // Characters. c is kEndOfInput when the result is false. The common case,
    // a byte of the stream's buffer that is no CR, stays inline.
    bool getChar(char& c) {
        if (pushbackPos_ < 0 && stream_ && stream_->next < stream_->end && headerChecked_) {
            unsigned char b = *stream_->next;
            if (b != '\r') {
                ++stream_->next;
                c = static_cast<char>(b);
                return true;
            }
        }
        return getCharSlow(c);
    }
    void putBack(char c) {
        if (pushbackPos_ < 0 && stream_ && stream_->next > stream_->start && c != kEndOfInput) {
            *--stream_->next = static_cast<unsigned char>(c);
            return;
        }
        putBackSlow(c);
    }
    // Puts back text that was just read (from the pushback text or not).
    void putBack(const char* text);
    // True also at the end of the input; false only when the header check fails.
    // A significant byte next in the buffer returns at once.
    bool skipWhiteSpace() {
        if (pushbackPos_ < 0 && stream_ && stream_->next < stream_->end && headerChecked_) {
            unsigned char b = *stream_->next;
            if (b > ' ' && b != ',' && b != '#') return true;
        }
        return skipWhiteSpaceSlow();
    }
    // The next significant character.
    bool readChar(char& c) {
        if (!skipWhiteSpace()) {
            c = kEndOfInput;
            return false;
        }
        return getChar(c);
    }
    // Takes the next character (no skipping) only when it is expected.
    bool readCharIf(char expected, char& c);
    bool isWhiteSpace(char c) const;

    // Words. readName reads an identifier (identifierMode) or a string, interned;
    // it fails on an empty identifier. readDefName reads the name after DEF, USE
    // and in ROUTE statements; a first character that cannot continue a name
    // leaves name unchanged and succeeds.
    bool readName(YvAtom& name, bool identifierMode = true);
    // An identifier that also ends before any character of stops (which VRML
    // 2.0 would take into it), as in the "(A|B)" form of a bit mask.
    bool readName(YvAtom& name, const char* stops);
    bool readDefName(YvAtom& name);
    // A quoted string or a bare word.
    bool readString(YvString& text);
    // A quoted string or a bare word taken from text in memory at cursor.
    static bool getWordFromText(const char*& cursor, YvString& text);
    static void skipBlanks(const char*& cursor);

    // Numbers; all but the NoSkip forms skip white space first. Integers are C
    // literals (octal after "0", hexadecimal after "0x"); 32-bit values saturate
    // as the C library's strtol and strtoul do, 16-bit values out of range fail.
    bool readInt32(int32_t& value);
    bool readLong(int32_t& value) { return readInt32(value); }
    bool readInt16(int16_t& value);
    bool readUInt32(uint32_t& value);
    bool readULong(uint32_t& value) { return readUInt32(value); }
    bool readUInt16(uint16_t& value);
    bool readInt32NoSkip(int32_t& value);
    bool readUInt32NoSkip(uint32_t& value);
    bool readFloat(float& value);
    bool readDouble(double& value);
    // A cursor over the stream's buffer for reading long number lists in place:
    // blanks, commas (VRML 2.0) and LFs (counted) are skipped and numbers read
    // without the character path. Each step either succeeds or leaves the
    // cursor before a byte the character path must take (comments, CR,
    // exponents, long numbers, octal or hexadecimal, or fewer than kMargin bytes
    // left in the buffer); reading then goes on with the readers above, after
    // closeInPlace, with the same results.
    struct InPlace {
        // Bytes that must follow the cursor for a number step: the longest
        // number taken in place and the byte after it fit with room to spare.
        static constexpr long kMargin = 64;

        unsigned char* p;
        unsigned char* e;
        int lines;
        bool vrml2;

        // Skips blanks; true when a significant byte with kMargin bytes left is next.
        bool skipBlanks() {
            for (; p < e; ++p) {
                unsigned char b = *p;
                if (b == ' ' || b == '\t' || (b == ',' && vrml2)) continue;
                if (b != '\n') break;
                ++lines;
            }
            return e - p >= kMargin && *p > ' ' && *p != '#';
        }

        // The run of decimal digits at q: its length, 8 for a run of 8 or more
        // (value then unset), and below that the run's value. Reads 8 bytes,
        // which the margin guarantees.
        static int digitRun(const unsigned char* q, uint32_t& value) {
            static_assert(std::endian::native == std::endian::little, "the digit run reads bytes in order");
            uint64_t w;
            std::memcpy(&w, q, 8);
            // A byte is a digit when its high half is 3 and stays 3 after adding
            // 6; a carry out of a byte only disturbs the bytes after it.
            const uint64_t flags = ((w & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull) |
                                   (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull);
            if (flags == 0) return 8;
            const int n = std::countr_zero(flags) >> 3;
            if (n == 0) {
                value = 0;
                return 0;
            }
            // The n digits right-aligned behind zero digits, then combined in
            // pairs, fours and eights.
            uint64_t v = w << (64 - 8 * n);
            v = ((v & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
            v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
            value = static_cast<uint32_t>(((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32);
            return n;
        }

        // A real without exponent with at most 18 digits; the value readReal
        // gives (a mantissa below 2^53 divided once by an exact power of ten).
        bool real(double& value) {
            if (!skipBlanks()) return false;
            const unsigned char* q = p;
            bool negative = false;
            if (*q == '-' || *q == '+') negative = *q++ == '-';
            uint32_t whole = 0, part = 0;
            const int n = digitRun(q, whole);
            if (n == 8) return longReal(value);
            q += n;
            int f = 0;
            if (*q == '.') {
                ++q;
                f = digitRun(q, part);
                if (f == 8) return longReal(value);
                q += f;
            }
            if (n + f == 0 || *q == 'e' || *q == 'E') return false;
            static constexpr uint32_t kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
            static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
            double v = static_cast<double>(uint64_t(whole) * kScales[f] + part);
            if (f) v /= kPowers[f];
            value = negative ? -v : v;
            p = const_cast<unsigned char*>(q);
            return true;
        }
        // real for runs of 8 digits or more, digit by digit.
        bool longReal(double& value) {
            const unsigned char* q = p;
            bool negative = false;
            if (*q == '-' || *q == '+') negative = *q++ == '-';
            uint64_t mantissa = 0;
            int digits = 0, scale = 0;
            while (unsigned(*q - '0') < 10 && digits < 18) mantissa = mantissa * 10 + unsigned(*q++ - '0'), ++digits;
            if (unsigned(*q - '0') < 10) return false;
            if (*q == '.') {
                ++q;
                while (unsigned(*q - '0') < 10 && digits < 18)
                    mantissa = mantissa * 10 + unsigned(*q++ - '0'), ++digits, --scale;
                if (unsigned(*q - '0') < 10) return false;
            }
            if (digits == 0 || *q == 'e' || *q == 'E' || mantissa >= (uint64_t(1) << 53)) return false;
            static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                                 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
            double v = static_cast<double>(mantissa);
            if (scale < 0) v /= kPowers[-scale];
            value = negative ? -v : v;
            p = const_cast<unsigned char*>(q);
            return true;
        }
        bool number(float& value) {
            double v;
            if (!real(v)) return false;
            value = static_cast<float>(v);
            return true;
        }
        bool number(double& value) { return real(value); }
        // A signed decimal integer of at most 18 digits, or 0; saturated to 32
        // bits as readInt32 does.
        bool number(int32_t& value) {
            if (!skipBlanks()) return false;
            const unsigned char* q = p;
            bool negative = false;
            if (*q == '-' || *q == '+') negative = *q++ == '-';
            uint32_t run;
            const int n = digitRun(q, run);
            if (n == 0) return false;
            if (n == 8) return longInteger(value);
            // "0" alone; octal and hexadecimal take the character path.
            if (*q == '0' && (n > 1 || q[1] == 'x' || q[1] == 'X')) return false;
            const int32_t v = static_cast<int32_t>(run);  // below 10^7
            value = negative ? -v : v;
            p = const_cast<unsigned char*>(q + n);
            return true;
        }
        // number for runs of 8 digits or more, digit by digit.
        bool longInteger(int32_t& value) {
            const unsigned char* q = p;
            bool negative = false;
            if (*q == '-' || *q == '+') negative = *q++ == '-';
            if (*q == '0') return false;  // a longer run after "0" is octal
            int64_t v = 0;
            int digits = 0;
            while (unsigned(*q - '0') < 10 && digits < 18) v = v * 10 + (*q++ - '0'), ++digits;
            if (unsigned(*q - '0') < 10) return false;
            if (negative) v = -v;
            value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
            p = const_cast<unsigned char*>(q);
            return true;
        }
    };
    // False when the input is not the stream's buffer (pushed-back or memory
    // text, header not read yet).
    bool openInPlace(InPlace& cursor) const {
        if (pushbackPos_ >= 0 || !stream_ || !headerChecked_) return false;
        cursor = InPlace{stream_->next, stream_->end, 0, vrml2_};
        return true;
    }
    void closeInPlace(const InPlace& cursor) {
        stream_->next = cursor.p;
        line_ += cursor.lines;
    }

    // One number or the next significant character, in place when possible.
    template <class T>
    bool readNumberInline(T& value) {
        InPlace cursor;
        if (openInPlace(cursor)) {
            bool done = cursor.number(value);
            closeInPlace(cursor);
            if (done) return true;
        }
        if constexpr (std::is_same_v<T, float>)
            return readFloat(value);
        else if constexpr (std::is_same_v<T, double>)
            return readDouble(value);
        else
            return readInt32(value);
    }
    bool readCharInline(char& c) {
        InPlace cursor;
        if (openInPlace(cursor)) {
            bool significant = cursor.skipBlanks();
            if (significant) c = static_cast<char>(*cursor.p++);
            closeInPlace(cursor);
            if (significant) return true;
        }
        return readChar(c);
    }

    // Collects up to max decimal (hexadecimal) digits into buffer; the count.
    int readDigits(char* buffer, int max);
    int readHexDigits(char* buffer, int max);

    // Reports a syntax error at the current line, at most once per line.
    void reportError(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The same for a statement that began on an earlier line: the message names
    // that line.
    void reportErrorOnLine(int line, int code, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // "line %3d" with the current line.
    std::string formatLocation() const;

    // Name scopes: the innermost one is the head of a stack linked through each
    // scope's outer pointer. The caller owns pushed scopes.
    YvNameScope* getScope() const { return scopes_; }
    void pushScope(YvNameScope* scope);
    void popScope();
    bool defineNode(const YvAtom& name, YvNode* node);
    bool undefineNode(const YvAtom& name, YvNode* node);
    // The innermost scope only, unless outer scopes are searched as well
    // (fragments read in the context of a scene use its names).
    YvNode* findNode(const YvAtom& name);
    void setSearchOuterScopes(bool on) { searchOuter_ = on; }
    void addProto(const YvAtom& name, YvNode* proto);
    YvNode* findProto(const YvAtom& name) const;

    // ROUTE statements (YvRouteReader.cpp): the statement after its keyword,
    // and the connection or record of one route by event names.
    bool readRoute();
    bool addRoute(YvNode* from, const YvAtom& eventOut, YvNode* to, const YvAtom& eventIn);

    // Nodes made while reading: each node body read counts one. A small
    // (compressed) file could otherwise make millions of nodes before anything
    // sees them. Past maxNodes, countNode says so once, the input reads as
    // ended from then on and nothing more is reported; the caller drops what
    // was read.
    static constexpr int64_t kMaxNodes = int64_t(1) << 20;
    static inline int64_t maxNodes = kMaxNodes;
    bool countNode();
    bool nodeBoundPassed() const { return nodeBoundPassed_; }

    // Nesting of node bodies being read.
    int getNesting() const { return nesting_; }
    void enterNode() { ++nesting_; }
    void leaveNode() { --nesting_; }
    // Nodes whose bodies are being read, innermost last.
    void pushOpenNode(YvNode* node) { openNodes_.push_back(node); }
    void popOpenNode() { openNodes_.pop_back(); }
    const std::vector<YvNode*>& getOpenNodes() const { return openNodes_; }
    // Counts a line end read with getChar.
    void countLine() { ++line_; }

    YvScene* getScene() const { return scene_; }
    void setScene(YvScene* scene) { scene_ = scene; }
    YvProto* getProto() const { return proto_; }
    void setProto(YvProto* proto) { proto_ = proto; }

private:
    void reportErrorV(int code, const char* format, va_list args);
    bool getCharSlow(char& c);
    bool skipWhiteSpaceSlow();
    void putBackSlow(char c);
    bool getRawChar(char& c);
    bool checkHeader();
    bool readIntegerText(char* buffer, int size, bool skip);
    bool readSignedText(char* buffer, int size, bool skip);
    bool readReal(double& value);

    const char* inputName_ = nullptr;
    bool vrml2_ = false;
    YvReaderStream* stream_ = nullptr;
    bool reportErrors_ = true;
    int line_ = 1;
    int lastReportedLine_ = -1;
    int lastErrorCode_ = 0;
    Reporter* sink_ = nullptr;
    float version_ = 1.0f;
    bool headerChecked_ = false;
    bool headerOk_ = true;
    std::string pushback_;
    int pushbackPos_ = -1;
    YvNameScope* scopes_;
    YvNameScope* outermost_;
    YvScene* scene_ = nullptr;
    YvProto* proto_ = nullptr;
    int nesting_ = 0;
    int64_t nodesMade_ = 0;
    bool nodeBoundPassed_ = false;
    std::vector<YvNode*> openNodes_;
    bool searchOuter_ = false;
};
