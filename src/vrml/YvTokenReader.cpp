#include "vrml/YvTokenReader.h"

#include <locale.h>

#include <cassert>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Reporter.h"
#include "vrml/YvNameScope.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvString.h"

namespace {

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

constexpr int kMaxNameLength = 255;
constexpr int kMaxHeaderLength = 255;
constexpr int kSignedBufferSize = 62;
constexpr int kUnsignedBufferSize = 63;
constexpr int kMaxIntegerDigits = 31;
constexpr int kMaxFractionDigits = 25;
constexpr int kMaxExponentDigits = 4;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Numbers are always converted in the "C" locale, whatever the process locale.
locale_t cLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

}  // namespace

YvTokenReader::YvTokenReader() : scopes_(new YvNameScope), outermost_(scopes_) {}

YvTokenReader::~YvTokenReader() { delete outermost_; }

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

float YvTokenReader::getVersion() {
    if (!headerChecked_) checkHeader();
    return version_;
}

bool YvTokenReader::atEnd() const { return !stream_ || stream_->closed; }

// One character from the pushback text or the stream, without the header
// check. A CR LF pair reads as one LF.
bool YvTokenReader::getRawChar(char& c) {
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

bool YvTokenReader::getChar(char& c) {
    if (!headerChecked_ && !checkHeader()) {
        c = kEndOfInput;
        return false;
    }
    return getRawChar(c);
}

void YvTokenReader::putBack(char c) {
    if (c == kEndOfInput) return;
    if (pushbackPos_ > 0) {
        // Written back in place: the character put back need not be the one
        // just read (a caller may put back two characters around skipped blanks).
        pushback_[size_t(--pushbackPos_)] = c;
    } else if (pushbackPos_ == 0) {
        pushback_.insert(pushback_.begin(), c);
    } else if (stream_) {
        if (stream_->next > stream_->start) {
            --stream_->next;
            *stream_->next = static_cast<unsigned char>(c);
        } else {
            pushback_.assign(1, c);
            pushbackPos_ = 0;
        }
    }
}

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

bool YvTokenReader::checkHeader() {
    headerChecked_ = true;
    char c;
    if (!getRawChar(c) || c != '#') {
        putBack(c);
        reportError(YvNodeMsg::kBadHeader, "%s", YvNodeMsg::kNoHeader);
        headerOk_ = false;
        return false;
    }
    std::string header(1, '#');
    while (getRawChar(c)) {
        if (c == '\r' || c == '\n') {
            ++line_;
            break;
        }
        if (static_cast<int>(header.size()) >= kMaxHeaderLength) break;  // 256th consumed
        header += c;
    }
    float version = 0.0f;
    for (const HeaderRow& row : kHeaders) {
        if (header.compare(0, std::strlen(row.text), row.text) == 0) {
            version = row.version;
            break;
        }
    }
    version_ = version;
    if (version != 0.0f) vrml2_ = version >= 2.0f;
    return true;
}

bool YvTokenReader::isWhiteSpace(char c) const {
    if (vrml2_) return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
    return isSpace(c);
}

bool YvTokenReader::skipWhiteSpace() {
    if (!headerChecked_ && !checkHeader()) return false;
    char c;
    for (;;) {
        if (!getChar(c)) return true;
        if (c == '\r' || c == '\n') {
            ++line_;
            continue;
        }
        if (c == '\0') continue;
        if (vrml2_ ? (c == ' ' || c == '\t' || c == ',') : isSpace(c)) continue;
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

bool YvTokenReader::readChar(char& c) {
    if (!skipWhiteSpace()) {
        c = kEndOfInput;
        return false;
    }
    return getChar(c);
}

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

bool YvTokenReader::readName(YvAtom& name, bool identifierMode) {
    if (!skipWhiteSpace()) return false;
    if (!identifierMode) {
        YvString text;
        if (!readString(text)) return false;
        name = YvAtom(text.getString());
        return true;
    }
    std::string collected;
    char c;
    if (getChar(c)) {
        if (IsIdentFirstChar(c, vrml2_)) {
            collected += c;
            while (getChar(c) && IsIdentChar(c, vrml2_)) {
                if (static_cast<int>(collected.size()) < kMaxNameLength) collected += c;
            }
        }
        putBack(c);
    }
    name = YvAtom(collected.c_str());
    return !collected.empty();
}

bool YvTokenReader::readDefName(YvAtom& name) {
    if (!skipWhiteSpace()) return false;
    char c;
    if (!getChar(c)) return true;
    // A DEF or USE name may start with a digit: only the later-character rule.
    if (!IsIdentChar(c, vrml2_)) {
        putBack(c);
        return true;
    }
    std::string collected(1, c);
    while (getChar(c) && IsIdentChar(c, vrml2_)) {
        if (static_cast<int>(collected.size()) < kMaxNameLength) collected += c;
    }
    putBack(c);
    name = YvAtom(collected.c_str());
    return true;
}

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
    getChar(c);
    if (!isDigit(c)) {
        putBack(c);
        return false;
    }
    bool hex = false;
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
static int32_t toInt32(const char* text) {
    long long v = std::strtoll(text, nullptr, 0);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

static uint32_t toUInt32(const char* text) {
    unsigned long long v = std::strtoull(text, nullptr, 0);
    return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
}

bool YvTokenReader::readInt32(int32_t& value) {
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
    std::string text;
    char c;
    getChar(c);
    if (c == '-' || c == '+') {
        text += c;
        getChar(c);
    }
    int digits = 0;
    for (int n = 0; isDigit(c); getChar(c)) {
        if (++n > kMaxIntegerDigits) return false;
        text += c;
        ++digits;
    }
    if (c == '.') {
        text += c;
        getChar(c);
        for (int n = 0; isDigit(c); getChar(c)) {
            if (++n > kMaxFractionDigits) return false;
            text += c;
            ++digits;
        }
    }
    if (digits == 0) {
        putBack(c);
        return false;
    }
    if (c == 'e' || c == 'E') {
        text += c;
        getChar(c);
        if (c == '-' || c == '+') {
            text += c;
            getChar(c);
        }
        int n = 0;
        for (; isDigit(c); getChar(c)) {
            if (++n > kMaxExponentDigits) return false;
            text += c;
        }
        if (n == 0) {
            putBack(c);
            return false;
        }
    }
    putBack(c);
    value = strtod_l(text.c_str(), nullptr, cLocale());
    return true;
}

bool YvTokenReader::readDouble(double& value) { return readReal(value); }

bool YvTokenReader::readFloat(float& value) {
    double v;
    if (!readReal(v)) return false;
    value = static_cast<float>(v);
    return true;
}

std::string YvTokenReader::formatLocation() const {
    char text[32];
    std::snprintf(text, sizeof text, YvNodeMsg::kLocation, line_);
    return text;
}

void YvTokenReader::reportError(int code, const char* format, ...) {
    lastErrorCode_ = code;  // recorded even when the report is suppressed
    if (lastReportedLine_ == line_ || !reportErrors_) return;
    char message[10000];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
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

void YvTokenReader::pushScope(YvNameScope* scope) {
    scope->setOuter(scopes_);
    scopes_ = scope;
}

void YvTokenReader::popScope() {
    YvNameScope* popped = scopes_;
    assert(popped->getOuter() && "the outermost scope is never popped");
    if (!popped->getOuter()) return;
    scopes_ = popped->getOuter();
    popped->setOuter(nullptr);
}

bool YvTokenReader::defineNode(const YvAtom& name, YvNode* node) {
    bool added = scopes_->addNode(name, node);
    node->setName(name, vrml2_);
    return added;
}

bool YvTokenReader::undefineNode(const YvAtom& name, YvNode* node) {
    return scopes_->removeNodeIf(name, node);
}

YvNode* YvTokenReader::findNode(const YvAtom& name) { return scopes_->findNode(name); }

void YvTokenReader::addProto(const YvAtom& name, YvNode* proto) { scopes_->addProto(name, proto); }

YvNode* YvTokenReader::findProto(const YvAtom& name) const {
    return scopes_->findProto(name, true);
}
