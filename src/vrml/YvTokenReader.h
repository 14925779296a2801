// The lexical layer of the VRML 1.0 and 2.0 reader: header check, white space
// and comments, line counting, pushed-back characters and words, identifiers,
// strings, integers and reals, and syntax errors reported at most once per line.
// It also carries the parsing context: the name-scope stack, the scene and the
// PROTO being read.
#pragma once

#include <cstdint>
#include <string>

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
    // Collects up to max decimal (hexadecimal) digits into buffer; the count.
    int readDigits(char* buffer, int max);
    int readHexDigits(char* buffer, int max);

    // Reports a syntax error at the current line, at most once per line.
    void reportError(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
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

    // Nesting of node bodies being read.
    int getNesting() const { return nesting_; }
    void enterNode() { ++nesting_; }
    void leaveNode() { --nesting_; }
    // Counts a line end read with getChar.
    void countLine() { ++line_; }

    YvScene* getScene() const { return scene_; }
    void setScene(YvScene* scene) { scene_ = scene; }
    YvProto* getProto() const { return proto_; }
    void setProto(YvProto* proto) { proto_ = proto; }

private:
    bool getCharSlow(char& c);
    bool skipWhiteSpaceSlow();
    void putBackSlow(char c);
    bool getRawChar(char& c);
    bool checkHeader();
    bool readIntegerText(char* buffer, int size, bool skip);
    bool readSignedText(char* buffer, int size, bool skip);
    bool readReal(double& value);
    bool fastReal(double& value);
    bool fastInt(int64_t& value, bool allowSign);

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
    bool searchOuter_ = false;
};
