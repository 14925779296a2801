/*
 * Turns VRML 1.0 and 2.0 text into characters, words and numbers for the node parser, and keeps
 * the parser's naming context. Characters come from the pushback text while pushbackPos_ is not
 * negative, which covers memory input from setBuffer and anything put back; otherwise they come
 * from the stream's buffer, where put-back bytes are written in place. The header line is checked
 * on the first read that leaves the inline fast path. Word and number readers are built on getChar
 * and putBack, and number readers try the in-place cursor first, then fall back to the character
 * path with the same result. Syntax errors go to the Reporter at most once per line, and DEF names
 * and PROTOs live in a stack of name scopes.
 */
#include "vrml/YvTokenReader.h"

#include <locale.h>

#include <cassert>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/CLocale.h"
#include "base/Reporter.h"
#include "vrml/YvNameScope.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvString.h"

namespace {

// A header line prefix and the version it yields. The Inventor versions are stored negative, so
// the version >= 2.0 test in checkHeader is false for them.
struct HeaderRow {
    const char* text;
    float version;
};

// First match wins; the Inventor rows read with VRML 1.0 rules.
constexpr HeaderRow kHeaders[] = {
    {"#VRML V1.0 ascii", 1.0f},      {"#VRML V1.1 utf8", 1.1f},
    {"#Inventor V2.0 ascii", -2.0f}, {"#Inventor V2.1 ascii", -2.1f},
    {"#Inventor V2.2 ascii", -2.2f}, {"#VRML Draft #2 V2.0 utf8", 2.0f},
    {"#VRML V2.0 utf8", 2.0f},
};

// Longer identifiers and DEF names are read to their end but kept only to this many bytes. The
// header text kept for matching is cut at kMaxHeaderLength characters.
constexpr int kMaxNameLength = 255;
constexpr int kMaxHeaderLength = 255;
// Buffer sizes for integer literal text, terminator included. readIntegerText stores at most size
// - 1 characters and fails on one more, and after a sign it gets one byte less.
constexpr int kSignedBufferSize = 62;
constexpr int kUnsignedBufferSize = 63;
// Digit limits of readReal's character path; one digit more in any part makes the read fail.
constexpr int kMaxIntegerDigits = 31;
constexpr int kMaxFractionDigits = 25;
constexpr int kMaxExponentDigits = 4;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The cast keeps bytes above 127 from reaching isxdigit as negative values, which the C library
// does not accept.
bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
// The C locale's blanks: space, tab, LF, VT, FF, CR.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// The first scope is both the head of the stack and the outermost one. Only outermost_ is deleted,
// and popScope never takes it off.
YvTokenReader::YvTokenReader() : scopes_(new YvNameScope), outermost_(scopes_) {}

YvTokenReader::~YvTokenReader() { delete outermost_; }

// Resets the per-input state for a new stream. vrml2_ keeps its value until a recognised header
// sets it.
void YvTokenReader::setStream(YvReaderStream* stream) {
    stream_ = stream;
    line_ = 1;
    lastReportedLine_ = -1;
    lastErrorCode_ = 0;
    version_ = 1.0f;
    headerChecked_ = false;
    headerOk_ = true;
    pushback_.clear();
    pushbackPos_ = -1;
}

// All characters then come from the pushback copy, which getRawChar drops when it reaches its end
// or a NUL byte. With no stream behind it, reading ends there.
void YvTokenReader::setBuffer(const char* text, bool expectHeader) {
    stream_ = nullptr;
    pushback_ = text ? text : "";
    pushbackPos_ = 0;
    headerChecked_ = !expectHeader;
    line_ = 1;
    lastReportedLine_ = -1;
    lastErrorCode_ = 0;
    version_ = 1.0f;
    headerOk_ = true;
}

// The header check consumes the header line, so asking for the version before any reading moves
// the input past that line.
float YvTokenReader::getVersion() {
    if (!headerChecked_) checkHeader();
    return version_;
}

bool YvTokenReader::atEnd() const { return !stream_ || stream_->closed; }

// One character from the pushback text or the stream, without the header
// check. A CR LF pair reads as one LF.
bool YvTokenReader::getRawChar(char& c) {
    // Pushback text is read first. Its end or a NUL byte ends it, and reading goes on in the
    // stream, or ends when there is none.
    if (pushbackPos_ >= 0) {
        if (pushbackPos_ < static_cast<int>(pushback_.size())) {
            c = pushback_[pushbackPos_++];
            if (c != '\0') {
                if (c == '\r' && pushbackPos_ < static_cast<int>(pushback_.size()) &&
                    pushback_[pushbackPos_] == '\n') {
                    ++pushbackPos_;
                    c = '\n';
                }
                return true;
            }
        }
        pushback_.clear();
        pushbackPos_ = -1;
    }
    // Takes one byte from the buffer, refilling it when empty. Gives -1 once the stream is closed
    // or Fill reports the end.
    auto nextByte = [this]() -> int {
        if (stream_->next < stream_->end) return *stream_->next++;
        if (stream_->closed) return -1;
        return stream_->Fill();
    };
    if (!stream_) {
        c = kEndOfInput;
        return false;
    }
    int b = nextByte();
    if (b < 0) {
        c = kEndOfInput;
        return false;
    }
    // A CR needs the next byte to decide. A following LF merges with it into one LF. Any other
    // byte is written back by moving next back, which works because Fill leaves next after the
    // first byte of a fresh buffer. At the end of the data the CR is returned alone.
    if (b == '\r') {
        int ahead = nextByte();
        if (ahead == '\n') {
            b = '\n';
        } else if (ahead >= 0) {
            --stream_->next;
            *stream_->next = static_cast<unsigned char>(ahead);
        }
    }
    c = static_cast<char>(b);
    return true;
}

// Reached when the inline getChar cannot take the byte: pushback text, no stream, an empty buffer,
// an unchecked header or a CR. A failed header check reads as end of input.
bool YvTokenReader::getCharSlow(char& c) {
    if (!headerChecked_ && !checkHeader()) {
        c = kEndOfInput;
        return false;
    }
    return getRawChar(c);
}

// Covers what the inline putBack cannot. kEndOfInput is ignored, so the result of a failed read
// can be put back without effect. With no stream and no pushback text the character is dropped.
void YvTokenReader::putBackSlow(char c) {
    if (c == kEndOfInput) return;
    if (pushbackPos_ > 0) {
        // Written back in place: the character put back need not be the one
        // just read (a caller may put back two characters around skipped blanks).
        pushback_[size_t(--pushbackPos_)] = c;
    } else if (pushbackPos_ == 0) {
        // At the front of the pushback text nothing precedes the cursor, so the character is
        // inserted and the cursor stays 0.
        pushback_.insert(pushback_.begin(), c);
    } else if (stream_) {
        if (stream_->next > stream_->start) {
            --stream_->next;
            *stream_->next = static_cast<unsigned char>(c);
        } else {
            // next is already at start, where nothing may be written back, so the character starts
            // a new pushback text that is read before the stream.
            pushback_.assign(1, c);
            pushbackPos_ = 0;
        }
    }
}

// When at least length characters of pushback text were read, text overwrites them in place;
// otherwise it goes before the unread rest. With pushbackPos_ 5, putting back "ab" writes
// positions 3 and 4 and leaves the cursor at 3. With stream input, text alone becomes the pushback
// text.
void YvTokenReader::putBack(const char* text) {
    int length = static_cast<int>(std::strlen(text));
    if (pushbackPos_ >= length && pushbackPos_ > 0) {
        pushbackPos_ -= length;
        pushback_.replace(size_t(pushbackPos_), size_t(length), text);
        return;
    }
    std::string rest = pushbackPos_ >= 0 ? pushback_.substr(pushbackPos_) : std::string();
    pushback_ = text + rest;
    pushbackPos_ = 0;
}

// Marks the header as checked first, so the raw reads here and the putBacks on failure never run
// the check again. Returns false, with an error report and headerOk_ false, when the input does
// not start with '#' or starts with "#X3D". An unknown header still returns true, with version 0
// and vrml2_ unchanged.
bool YvTokenReader::checkHeader() {
    headerChecked_ = true;
    char c;
    bool have = getRawChar(c);
    if (have && static_cast<unsigned char>(c) == 0xEF) {
        // A UTF-8 byte-order mark before the header line is skipped; anything
        // else starting with its first byte is not a header.
        char b2 = kEndOfInput, b3 = kEndOfInput;
        bool bom = getRawChar(b2) && static_cast<unsigned char>(b2) == 0xBB && getRawChar(b3) &&
                   static_cast<unsigned char>(b3) == 0xBF;
        if (bom) {
            have = getRawChar(c);
        } else {
            putBack(b3);
            putBack(b2);
        }
    }
    // When no first byte could be read, c is kEndOfInput, which putBack ignores.
    if (!have || c != '#') {
        putBack(c);
        reportError(YvNodeMsg::kBadHeader, "%s", YvNodeMsg::kNoHeader);
        headerOk_ = false;
        return false;
    }
    std::string header(1, '#');
    const int headerLine = line_;
    while (getRawChar(c)) {
        if (c == '\r' || c == '\n') {
            ++line_;
            break;
        }
        if (static_cast<int>(header.size()) >= kMaxHeaderLength) break;  // 256th consumed
        header += c;
    }
    // X3D's classic encoding looks like VRML 2.0 but is another language: its
    // nodes and fields would fail one by one with messages that hide why.
    if (header.compare(0, 4, "#X3D") == 0) {
        // Trailing blanks and tabs are cut from the header shown in the message.
        const std::string shown = header.substr(0, header.find_last_not_of(" \t") + 1);
        const int next = line_;
        line_ = headerLine;  // the message names the header's line
        reportError(YvNodeMsg::kBadHeader, YvNodeMsg::kX3dHeader, shown.c_str());
        line_ = next;
        headerOk_ = false;
        return false;
    }
    // Authors and exporters write the header's words apart by more than one
    // blank ("#VRML    V2.0 utf8"); each run of blanks counts as one space, so
    // such a file is not read by the other version's rules.
    std::string words;
    // Tabs become spaces first, then a space right after another is dropped, so "#VRML\t V2.0
    // utf8" becomes "#VRML V2.0 utf8".
    for (char h : header) {
        if (h == '\t') h = ' ';
        if (h != ' ' || words.empty() || words.back() != ' ') words += h;
    }
    float version = 0.0f;
    // Each row matches as a prefix of the normalised line, so anything after the encoding word is
    // ignored.
    for (const HeaderRow& row : kHeaders) {
        if (words.compare(0, std::strlen(row.text), row.text) == 0) {
            version = row.version;
            break;
        }
    }
    version_ = version;
    // Only a recognised header changes the syntax rules; 1.x and the negative Inventor versions
    // select VRML 1.0 rules.
    if (version != 0.0f) vrml2_ = version >= 2.0f;
    return true;
}

// VRML 2.0 counts commas as blanks. VRML 1.0 takes the C locale's blanks, VT and FF among them,
// and not the comma.
bool YvTokenReader::isWhiteSpace(char c) const {
    if (vrml2_) return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
    return isSpace(c);
}

// Skips blanks, line ends (counted), NUL bytes and # comments up to the end of their line.
bool YvTokenReader::skipWhiteSpaceSlow() {
    if (!headerChecked_ && !checkHeader()) return false;
    if (pushbackPos_ < 0 && stream_) {
        // Blanks in the stream's buffer are skipped in place; anything else
        // (comments, a CR at the end of the buffer, other rules) takes the
        // character loop below.
        unsigned char* p = stream_->next;
        unsigned char* e = stream_->end;
        int lines = 0;
        // The scan stops at a CR that is the buffer's last byte, since whether an LF follows is
        // only known after Fill.
        while (p < e) {
            unsigned char b = *p;
            if (b == ' ' || b == '\t' || (b == ',' && vrml2_)) {
                ++p;
            } else if (b == '\n') {
                ++p, ++lines;
            } else if (b == '\r' && p + 1 < e) {
                p += p[1] == '\n' ? 2 : 1;
                ++lines;
            } else {
                break;
            }
        }
        stream_->next = p;
        line_ += lines;
        // Returns at once only when the stopping byte can start a token. A '#', a CR, a NUL, or a
        // VRML 1.0 blank such as VT goes to the loop below. At the buffer's end the loop also
        // takes over and refills through getChar.
        if (p < e && *p != '#' && *p != '\r' && *p != '\0' && (vrml2_ || !isSpace(char(*p)))) return true;
    }
    char c;
    for (;;) {
        if (!getChar(c)) return true;
        // A lone CR counts as a line end just as an LF does; CR LF already arrives here as one LF.
        if (c == '\r' || c == '\n') {
            ++line_;
            continue;
        }
        if (c == '\0') continue;
        if (vrml2_ ? (c == ' ' || c == '\t' || c == ',') : isSpace(c)) continue;
        // The comment's line end is consumed and counted. A comment that runs to the end of the
        // input still returns true.
        if (c == '#') {
            do {
                if (!getChar(c)) return true;
            } while (c != '\r' && c != '\n');
            ++line_;
            continue;
        }
        putBack(c);
        return true;
    }
}

// Only the next character is compared, and no blanks are skipped. On a mismatch that character is
// put back and c is left unchanged.
bool YvTokenReader::readCharIf(char expected, char& c) {
    char got;
    if (!getChar(got)) return false;
    if (got == expected) {
        c = got;
        return true;
    }
    putBack(got);
    return false;
}

// In string mode a quoted or bare word becomes the atom, so the name may hold characters an
// identifier cannot.
bool YvTokenReader::readName(YvAtom& name, bool identifierMode) {
    if (!identifierMode) {
        if (!skipWhiteSpace()) return false;
        YvString text;
        if (!readString(text)) return false;
        name = YvAtom(text.getString());
        return true;
    }
    return readName(name, "");
}

bool YvTokenReader::readName(YvAtom& name, const char* stops) {
    if (!skipWhiteSpace()) return false;
    // An empty stops never stops a name. A NUL byte never matches, since strchr would find the
    // terminator.
    auto stopsAt = [stops](char c) { return *stops && c != '\0' && std::strchr(stops, c) != nullptr; };
    char collected[kMaxNameLength + 1];
    int length = 0;
    char c;
    // The character after the name, or a first one that cannot start a name, goes back for the
    // next reader. On failure name becomes the empty atom.
    if (getChar(c)) {
        if (IsIdentFirstChar(c, vrml2_) && !stopsAt(c)) {
            collected[length++] = c;
            while (getChar(c) && IsIdentChar(c, vrml2_) && !stopsAt(c)) {
                if (length < kMaxNameLength) collected[length++] = c;
            }
        }
        putBack(c);
    }
    collected[length] = '\0';
    name = YvAtom(collected);
    return length > 0;
}

// Also succeeds at the end of the input or before a character that cannot continue a name, leaving
// name as it was. Success alone therefore does not show that a name was read.
bool YvTokenReader::readDefName(YvAtom& name) {
    if (!skipWhiteSpace()) return false;
    char c;
    if (!getChar(c)) return true;
    // A DEF or USE name may start with a digit: only the later-character rule.
    if (!IsIdentChar(c, vrml2_)) {
        putBack(c);
        return true;
    }
    char collected[kMaxNameLength + 1];
    int length = 0;
    collected[length++] = c;
    while (getChar(c) && IsIdentChar(c, vrml2_)) {
        if (length < kMaxNameLength) collected[length++] = c;
    }
    putBack(c);
    collected[length] = '\0';
    name = YvAtom(collected);
    return true;
}

// Once the blank skip succeeds, text is emptied, so every later failure leaves it empty.
bool YvTokenReader::readString(YvString& text) {
    if (!skipWhiteSpace()) return false;
    text = "";
    char c;
    if (!getChar(c)) return false;
    std::string collected;
    if (c == '"') {
        for (;;) {
            if (!getChar(c)) return false;  // unterminated string
            if (c == '"') break;
            // A backslash followed by tab, LF, quote or backslash yields that character. Before
            // anything else the backslash is kept and the next character is read again as usual,
            // so "a\b" keeps its backslash.
            if (c == '\\') {
                char next;
                if (!getChar(next)) return false;
                if (next == '\t' || next == '\n' || next == '"' || next == '\\') {
                    if (next == '\n') ++line_;
                    collected += next;
                } else {
                    collected += '\\';
                    putBack(next);
                }
                continue;
            }
            // A stored CR followed by LF turns into one LF; the line was already counted at the
            // CR.
            if (c == '\n' && !collected.empty() && collected.back() == '\r') {
                collected.back() = '\n';  // CR LF is one line end
                continue;
            }
            if (c == '\n' || c == '\r') ++line_;
            collected += c;
        }
        text = collected.c_str();
        return true;
    }
    // The loop reads the first character again. It is kept only to name it in the error when the
    // word is empty, as when a '}' comes first.
    putBack(c);
    char first = c;
    while (getChar(c)) {
        if (isWhiteSpace(c) || c == '}' || c == ']' || c == ',' || c == '#') {
            putBack(c);
            break;
        }
        collected += c;
    }
    if (collected.empty()) {
        reportError(YvNodeMsg::kSyntaxError, YvNodeMsg::kIdentifierExpected, first);
        return false;
    }
    text = collected.c_str();
    return true;
}

void YvTokenReader::skipBlanks(const char*& cursor) {
    while (*cursor && isSpace(*cursor)) ++cursor;
}

// Works on memory text without the reader's state. Inside quotes only \" is an escape, and a
// missing closing quote takes the rest of the text. A bare word ends only at a C locale blank.
// Returns false only when nothing but blanks is left.
bool YvTokenReader::getWordFromText(const char*& cursor, YvString& text) {
    skipBlanks(cursor);
    if (!*cursor) return false;
    std::string collected;
    if (*cursor == '"') {
        ++cursor;
        while (*cursor && *cursor != '"') {
            if (cursor[0] == '\\' && cursor[1] == '"') ++cursor;
            collected += *cursor++;
        }
        if (*cursor == '"') ++cursor;
    } else {
        while (*cursor && !isSpace(*cursor)) collected += *cursor++;
    }
    text = collected.c_str();
    return true;
}

// buffer needs max + 1 bytes for the terminator, and the first non-digit is put back.
int YvTokenReader::readDigits(char* buffer, int max) {
    int count = 0;
    char c;
    while (count < max && getChar(c)) {
        if (!isDigit(c)) {
            putBack(c);
            break;
        }
        buffer[count++] = c;
    }
    buffer[count] = '\0';
    return count;
}

int YvTokenReader::readHexDigits(char* buffer, int max) {
    int count = 0;
    char c;
    while (count < max && getChar(c)) {
        if (!isHexDigit(c)) {
            putBack(c);
            break;
        }
        buffer[count++] = c;
    }
    buffer[count] = '\0';
    return count;
}

// Integer text into buffer (at most size - 1 characters): "0x" and hexadecimal
// digits, "0" and decimal digits (read as octal by strtol), or decimal digits.
bool YvTokenReader::readIntegerText(char* buffer, int size, bool skip) {
    if (skip && !skipWhiteSpace()) return false;
    int n = 0;
    char c;
    auto store = [&](char ch) {
        if (n >= size - 1) return false;
        buffer[n++] = ch;
        return true;
    };
    // A failed getChar gives kEndOfInput, which is no digit, so the end of the input fails here
    // without a case of its own.
    getChar(c);
    if (!isDigit(c)) {
        putBack(c);
        return false;
    }
    bool hex = false;
    // After "0x" at least one hexadecimal digit must follow. Otherwise the read fails with "0x"
    // consumed and only the next character put back.
    if (c == '0') {
        store(c);
        getChar(c);
        if (c == 'x' || c == 'X') {
            if (!store(c)) return false;
            hex = true;
            getChar(c);
            if (!isHexDigit(c)) {
                putBack(c);
                return false;
            }
        }
    }
    while (hex ? isHexDigit(c) : isDigit(c)) {
        if (!store(c)) return false;  // the overflowing character is consumed
        getChar(c);
    }
    putBack(c);
    buffer[n] = '\0';
    return true;
}

// A sign is stored in front, and the literal is read into the rest of the buffer with one byte
// less room.
bool YvTokenReader::readSignedText(char* buffer, int size, bool skip) {
    if (skip && !skipWhiteSpace()) return false;
    char c;
    getChar(c);
    if (c == '-' || c == '+') {
        buffer[0] = c;
        return readIntegerText(buffer + 1, size - 1, false);
    }
    putBack(c);
    return readIntegerText(buffer, size, false);
}

// 32-bit conversions saturate as the C library's strtol and strtoul do with a
// 32-bit long.
// The magnitude of a C integer literal as strtol in base 0 reads it (octal
// after "0" stops at the first 8 or 9), saturated at 2^40.
static uint64_t literalMagnitude(const char* text) {
    // "017" gives 15, "09" gives 0 because the octal loop stops at the 9, and "0x1F" gives 31. The
    // cap of 2^40, far above 32 bits, lets toInt32 and toUInt32 saturate any longer literal.
    uint64_t v = 0;
    constexpr uint64_t kCap = uint64_t(1) << 40;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (const char* p = text + 2; *p; ++p) {
            int d = *p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10;
            v = v < kCap ? v * 16 + uint64_t(d) : kCap;
        }
    } else if (text[0] == '0') {
        for (const char* p = text + 1; *p >= '0' && *p <= '7'; ++p) v = v < kCap ? v * 8 + uint64_t(*p - '0') : kCap;
    } else {
        for (const char* p = text; *p; ++p) v = v < kCap ? v * 10 + uint64_t(*p - '0') : kCap;
    }
    return v;
}

// The sign is applied in 64 bits before clamping, so "-2147483648" gives exactly INT32_MIN and
// "-99999999999" saturates to it.
static int32_t toInt32(const char* text) {
    bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') ++text;
    int64_t v = int64_t(literalMagnitude(text));
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Only unsigned text reaches here, so the value can only clamp upward.
static uint32_t toUInt32(const char* text) {
    uint64_t v = literalMagnitude(text);
    return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
}

// The in-place cursor is closed even when it fails, so the blanks and LFs it skipped stay skipped
// and counted. The character path then reads the number from there.
bool YvTokenReader::readInt32(int32_t& value) {
    if (!skipWhiteSpace()) return false;
    InPlace cursor;
    if (openInPlace(cursor)) {
        bool done = cursor.number(value);
        closeInPlace(cursor);
        if (done) return true;
    }
    char buffer[kSignedBufferSize];
    if (!readSignedText(buffer, sizeof buffer, true)) return false;
    value = toInt32(buffer);
    return true;
}

bool YvTokenReader::readInt32NoSkip(int32_t& value) {
    char buffer[kSignedBufferSize];
    if (!readSignedText(buffer, sizeof buffer, false)) return false;
    value = toInt32(buffer);
    return true;
}

// A value outside 16 bits fails after its text has been consumed.
bool YvTokenReader::readInt16(int16_t& value) {
    char buffer[kSignedBufferSize];
    if (!readSignedText(buffer, sizeof buffer, true)) return false;
    int32_t v = toInt32(buffer);
    if (v < INT16_MIN || v > INT16_MAX) return false;
    value = static_cast<int16_t>(v);
    return true;
}

bool YvTokenReader::readUInt32(uint32_t& value) {
    char buffer[kUnsignedBufferSize];
    if (!readIntegerText(buffer, sizeof buffer, true)) return false;
    value = toUInt32(buffer);
    return true;
}

bool YvTokenReader::readUInt32NoSkip(uint32_t& value) {
    char buffer[kUnsignedBufferSize];
    if (!readIntegerText(buffer, sizeof buffer, false)) return false;
    value = toUInt32(buffer);
    return true;
}

bool YvTokenReader::readUInt16(uint16_t& value) {
    char buffer[kUnsignedBufferSize];
    if (!readIntegerText(buffer, sizeof buffer, true)) return false;
    uint32_t v = toUInt32(buffer);
    if (v > UINT16_MAX) return false;
    value = static_cast<uint16_t>(v);
    return true;
}

// A real: optional sign, at most 31 integer digits, optional point and at most
// 25 fraction digits (one digit at least in all), optional exponent of 1 to 4
// digits.
bool YvTokenReader::readReal(double& value) {
    if (!skipWhiteSpace()) return false;
    InPlace cursor;
    if (openInPlace(cursor)) {
        bool done = cursor.real(value);
        closeInPlace(cursor);
        if (done) return true;
    }
    // At most sign, 31 + 25 digits, point, "e", sign and 4 digits.
    char text[72];
    int n = 0;
    // The digits as an integer while they fit, for the exact conversion below.
    uint64_t mantissa = 0;
    int significant = 0;  // digits in mantissa, leading zeros not counted
    int scale = 0;        // power of ten the mantissa is to be multiplied by
    bool negative = false;
    char c;
    getChar(c);
    if (c == '-' || c == '+') {
        negative = c == '-';
        text[n++] = c;
        getChar(c);
    }
    int digits = 0;
    // Integer digits past the 19th significant one are not added; each raises scale instead.
    // "12345678901234567890" keeps 19 digits with scale 1.
    for (int count = 0; isDigit(c); getChar(c)) {
        if (++count > kMaxIntegerDigits) return false;
        text[n++] = c;
        ++digits;
        if (significant < 19) {
            mantissa = mantissa * 10 + uint64_t(c - '0');
            if (mantissa) ++significant;
        } else {
            ++scale;
        }
    }
    if (c == '.') {
        text[n++] = c;
        getChar(c);
        // Fraction digits lower scale only while they are added; past 19 significant digits they
        // are dropped. For "12.5" the mantissa is 125 and scale is -1.
        for (int count = 0; isDigit(c); getChar(c)) {
            if (++count > kMaxFractionDigits) return false;
            text[n++] = c;
            ++digits;
            if (significant < 19) {
                mantissa = mantissa * 10 + uint64_t(c - '0');
                if (mantissa) ++significant;
                --scale;
            }
        }
    }
    // No digit at all, as with "." or a lone sign, fails; only the last character read is put
    // back.
    if (digits == 0) {
        putBack(c);
        return false;
    }
    int exponent = 0;
    if (c == 'e' || c == 'E') {
        text[n++] = c;
        getChar(c);
        bool negativeExponent = false;
        if (c == '-' || c == '+') {
            negativeExponent = c == '-';
            text[n++] = c;
            getChar(c);
        }
        int count = 0;
        for (; isDigit(c); getChar(c)) {
            if (++count > kMaxExponentDigits) return false;
            text[n++] = c;
            exponent = exponent * 10 + (c - '0');
        }
        if (count == 0) {
            putBack(c);
            return false;
        }
        if (negativeExponent) exponent = -exponent;
    }
    putBack(c);
    text[n] = '\0';
    // A mantissa below 2^53 and a power of ten up to 10^22 are both exact
    // doubles, so one multiplication or division rounds correctly, exactly as
    // the C library's conversion does. Anything else goes to the C library.
    static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    int power = scale + exponent;
    // For "12.5", power is -1 and 125 / 10 gives 12.5. A full 19-digit mantissa is above 2^53 and
    // goes to strtod_l.
    if (mantissa < (uint64_t(1) << 53) && power >= -22 && power <= 22) {
        double v = double(mantissa);
        v = power < 0 ? v / kPowers[-power] : v * kPowers[power];
        value = negative ? -v : v;
        return true;
    }
    // strtod_l with the C locale takes the point as the decimal separator whatever the process
    // locale is.
    value = strtod_l(text, nullptr, CLocale());
    return true;
}

bool YvTokenReader::readDouble(double& value) { return readReal(value); }

bool YvTokenReader::readFloat(float& value) {
    double v;
    if (!readReal(v)) return false;
    // The double is rounded once more, to float.
    value = static_cast<float>(v);
    return true;
}

std::string YvTokenReader::formatLocation() const {
    char text[32];
    std::snprintf(text, sizeof text, YvNodeMsg::kLocation, line_);
    return text;
}

// Each call counts one node. The first call past maxNodes warns, when reports are on, and drops
// the stream pointer and the pushback text, so every later read sees the end. Every later call
// returns false without a second warning.
bool YvTokenReader::countNode() {
    if (++nodesMade_ <= maxNodes) return true;
    if (!nodeBoundPassed_) {
        nodeBoundPassed_ = true;
        if (reportErrors_ && sink_)
            ReportWarning(sink_, YvNodeMsg::kFileTooManyNodesRead, inputName_ ? inputName_ : "VRML",
                          (long long)maxNodes);
        // The rest of the input is not read.
        stream_ = nullptr;
        pushback_.clear();
        pushbackPos_ = -1;
    }
    return false;
}

void YvTokenReader::reportError(int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    reportErrorV(code, format, args);
    va_end(args);
}

// line_ is swapped only for the report, so both the location and the once-per-line rule use the
// given line.
void YvTokenReader::reportErrorOnLine(int line, int code, const char* format, ...) {
    const int current = line_;
    line_ = line;
    va_list args;
    va_start(args, format);
    reportErrorV(code, format, args);
    va_end(args);
    line_ = current;
}

// A message that is empty or does not fit the buffer is dropped before lastReportedLine_ is set,
// so a later error on the same line can still be shown.
void YvTokenReader::reportErrorV(int code, const char* format, va_list args) {
    lastErrorCode_ = code;  // recorded even when the report is suppressed
    // Past the bound of nodes the input ends early: what that breaks is no news.
    if (lastReportedLine_ == line_ || !reportErrors_ || nodeBoundPassed_) return;
    char message[10000];
    int length = std::vsnprintf(message, sizeof message, format, args);
    if (length <= 0 || length >= static_cast<int>(sizeof message)) return;
    std::string location = formatLocation();
    if (sink_) {
        ++sink_->reportCount;
        if (inputName_)
            ReportWarning(sink_, YvNodeMsg::kSyntaxFrame, location.c_str(), inputName_, message);
        else
            ReportWarning(sink_, YvNodeMsg::kSyntaxFrameNoInput, location.c_str(), message);
    }
    lastReportedLine_ = line_;
}

// The caller's scope becomes the head, linked to the previous head, and the reader never deletes
// it.
void YvTokenReader::pushScope(YvNameScope* scope) {
    scope->setOuter(scopes_);
    scopes_ = scope;
}

// In builds without assertions the guard keeps the outermost scope in place. The popped scope is
// unlinked, so it no longer points into the stack.
void YvTokenReader::popScope() {
    YvNameScope* popped = scopes_;
    assert(popped->getOuter() && "the outermost scope is never popped");
    if (!popped->getOuter()) return;
    scopes_ = popped->getOuter();
    popped->setOuter(nullptr);
}

// The node is named even when addNode returns false.
bool YvTokenReader::defineNode(const YvAtom& name, YvNode* node) {
    bool added = scopes_->addNode(name, node);
    node->setName(name, vrml2_);
    return added;
}

bool YvTokenReader::undefineNode(const YvAtom& name, YvNode* node) {
    return scopes_->removeNodeIf(name, node);
}

// The search goes past a scope to its outer one only when outer search is on or that scope's
// seesOuter is true. The first match, counted from the innermost scope, wins.
YvNode* YvTokenReader::findNode(const YvAtom& name) {
    for (YvNameScope* scope = scopes_; scope;
         scope = searchOuter_ || scope->seesOuter() ? scope->getOuter() : nullptr)
        if (YvNode* node = scope->findNode(name)) return node;
    return nullptr;
}

// PROTOs are added to the innermost scope only.
void YvTokenReader::addProto(const YvAtom& name, YvNode* proto) { scopes_->addProto(name, proto); }

YvNode* YvTokenReader::findProto(const YvAtom& name) const {
    return scopes_->findProto(name, true);
}
